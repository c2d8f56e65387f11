#pragma once

#include "platform/os/ini_file.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace costrel::os {

// The key every setting of the program lives under, and the key of this version's settings below it.
inline const QString ProgramSettingsKey = QStringLiteral("Software\\Marrowfen Software\\CostrelX");
inline const QString VersionSettingsKey = ProgramSettingsKey + QStringLiteral("\\6.0");

// Settings in place of the registry: keys are registry key paths such as
// "Software\Marrowfen Software\CostrelX\6.0", values are named texts such as "Db alias name".
// Key paths and value names compare without regard to case and keep the spelling they were first
// written with; a key exists when it was created or written, and a key exists when any key below it
// does, as in the registry. Every value is a text: integers are decimal texts, booleans "true"/"false".
//
// Every call reads the file as it is now, so several stores on the same file agree (it is parsed
// once per change of it, IniDocument::load); every change is saved at once through a temporary file
// and a rename, or once at the end of a Batch (handed to the SettingsWriter while one lives, and read
// back from it until it is on disk).
// A missing file reads as empty; a file that cannot be read or written throws OsError.
class SettingsStore {
public:
    // The program's settings file (AppPaths::settingsFile()) unless another is given.
    SettingsStore();
    explicit SettingsStore(const QString& filePath);

    QString filePath() const { return filePath_; }
    // The lines of the file too long to be settings (IniDocument::MaxLineBytes): read without them.
    QList<int> ignoredLines() const;

    bool keyExists(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;
    QStringList valueNames(const QString& key) const;
    // The names of the keys one level below `key`.
    QStringList subKeyNames(const QString& key) const;

    // A missing key or value reads as the default. Integers: a missing, empty or non-numeric text
    // reads as the default. Booleans: true/false, yes/no, 1/0 in any case; anything else, the default.
    QString readString(const QString& key, const QString& name, const QString& fallback = {}) const;
    int readInt(const QString& key, const QString& name, int fallback) const;
    bool readBool(const QString& key, const QString& name, bool fallback) const;

    // Writing a value creates its key (and so its parent keys). A value needs a name: the registry's
    // unnamed default value has no place here and is refused (OsError BadArgument).
    void createKey(const QString& key);
    void writeString(const QString& key, const QString& name, const QString& value);
    void writeInt(const QString& key, const QString& name, int value);
    void writeBool(const QString& key, const QString& name, bool value);

    // Both return whether there was anything to delete. Deleting a key deletes the keys below it.
    bool deleteValue(const QString& key, const QString& name);
    bool deleteKey(const QString& key);

    // Groups changes into one save of the file (window settings write some seventy values).
    // The changes are saved by commit(); a batch left without commit() discards them.
    class Batch {
    public:
        explicit Batch(SettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        SettingsStore& store_;
        bool open_ = true;
    };

    // "Software\\A\\\\B\\" and "Software\\A\\B" name the same key; an empty path is refused (OsError).
    static QString normalizedKey(const QString& key);

private:
    IniDocument current() const;
    void change(const std::function<bool(IniDocument&)>& edit);

    QString filePath_;
    IniDocument batchDocument_;
    bool inBatch_ = false;
};

} // namespace costrel::os
