#pragma once

#include "platform/lha/lha_header.h"

#include <QString>

#include <functional>
#include <vector>

namespace costrel::lha {

// Why an entry may not be extracted, or an empty text when it may. An entry may be extracted only as
// a plain file of its own name in the target folder, with a method this library decodes.
QString UnsafeEntryReason(const LhaEntry& entry);

// Reads an archive: its directory and its entries' contents. The directory is read and every entry
// checked when the archive is opened, so an unsafe or truncated archive is refused before anything
// is written anywhere.
class LhaReader {
public:
    // Throws LhaError when the archive cannot be read, is damaged or truncated, holds an unsafe entry
    // or two entries whose names differ only in case.
    explicit LhaReader(const QString& archivePath);
    ~LhaReader();
    LhaReader(const LhaReader&) = delete;
    LhaReader& operator=(const LhaReader&) = delete;

    const std::vector<LhaEntry>& entries() const { return entries_; }

    // The entry's contents, decoded and checked against its CRC-16.
    QByteArray contents(const LhaEntry& entry) const;

    // Writes every entry into targetFolder under its own name, replacing files of that name. Entries
    // are first decoded and checked into a private folder inside targetFolder and moved into place only
    // when all of them are sound: a damaged entry leaves the target folder as it was. afterEach gets
    // each entry's name once it is in place.
    void extractAll(const QString& targetFolder,
                    const std::function<void(const QString&)>& afterEach = {}) const;
    // The same for the entries whose names `wanted` accepts; the others are not written anywhere.
    // With betweenPieces the work runs on a thread of its own, which waits for the disk, while the
    // caller's thread calls betweenPieces every few milliseconds (its window paints there) and
    // afterEach as files are put in place.
    void extractWanted(const QString& targetFolder, const std::function<bool(const QString&)>& wanted,
                       const std::function<void(const QString&)>& afterEach = {},
                       const std::function<void()>& betweenPieces = {}) const;

private:
    // Decodes the entry in pieces, checking its CRC-16 once all are out.
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    void decode(const LhaEntry& entry, const Sink& sink) const;
    void extractChosen(const QString& targetFolder, const std::vector<const LhaEntry*>& chosen,
                       const std::function<void(const QString&)>& afterEach) const;

    QString path_;
    class Mapping;
    Mapping* mapping_ = nullptr;
    std::vector<LhaEntry> entries_;
};

} // namespace costrel::lha
