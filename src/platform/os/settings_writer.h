#pragma once

#include "platform/os/ini_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace costrel::os {

// The settings and alias files saved aside (an os::AsideQueue), for a program whose window's thread must
// not wait for the disk. While a SettingsWriter lives, IniDocument::save hands the document over and
// returns, and IniDocument::load gives the document last handed over for that file until it is on
// disk, so that every reader in the process sees a value at once. Each file takes its turn in the order
// of the saves that gave it one, and goes out as a save does (a new file forced to disk, renamed over
// the old one keeping its mode, the folder forced to disk); a file saved again before its turn, whatever
// was saved between, goes out once, with its latest content.
//
// A save that fails is not tried again: the file keeps what it had, readers see that again, and the
// reason is kept for takeFailures(). `failed` is called on the writer's thread after each failure, so
// that the owner can fetch the reasons and show them on its own thread.
class SettingsWriter {
public:
    explicit SettingsWriter(std::function<void()> failed = {});
    // Waits for every save handed over; later saves are made at once on the caller's thread. The
    // reasons of failures not yet taken stay for takeFailures() on the next writer.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Whether a writer lives (there is one at most: a second one is refused with OsError).
    static bool active();
    // Returns once every save handed over so far is on disk or has failed.
    static void waitForSaves();
    // The reasons of the saves that failed since the last call, oldest first.
    static QStringList takeFailures();

    // For IniDocument: hands `document` over when a writer lives and returns true; false otherwise.
    static bool handOver(const QString& path, const IniDocument& document);
    // The document handed over for `path` and not yet on disk or failed.
    static std::optional<IniDocument> pending(const QString& path);
};

} // namespace costrel::os
