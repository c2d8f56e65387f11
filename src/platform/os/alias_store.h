#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace costrel::os {

// A database alias: a name standing for a folder of dBASE tables (driver "DBASE", one parameter
// "PATH=" and the folder).
struct Alias {
    QString name;
    QString path;
};

// The aliases of the installation, in an INI file beside the settings (one section per alias with
// TYPE=DBASE and PATH=). Names compare without regard to case and keep the spelling they were created
// with. The file is read afresh by every call and every change is saved at once, atomically
// (through the SettingsWriter while one lives).
// Write failures throw OsError.
class AliasStore {
public:
    // The program's alias file (AppPaths::aliasFile()) unless another is given.
    AliasStore();
    explicit AliasStore(const QString& filePath);

    QString filePath() const { return filePath_; }
    // The lines of the file too long to be read (IniDocument::MaxLineBytes): read without them.
    QList<int> ignoredLines() const;

    // Sorted without regard to case.
    QStringList names() const;
    QList<Alias> list() const;
    std::optional<Alias> find(const QString& name) const;
    bool exists(const QString& name) const { return find(name).has_value(); }
    // The folder of the alias; empty when there is no such alias.
    QString path(const QString& name) const;
    // The parameter lines, first "PATH=" and the folder; empty when there is no such alias.
    QStringList parameters(const QString& name) const;

    // Creates the alias, or points an existing one at `path`. Returns whether it existed.
    // An empty name is refused (OsError BadArgument).
    bool addOrReplace(const QString& name, const QString& path);
    // Returns whether it existed.
    bool remove(const QString& name);

private:
    QString filePath_;
};

} // namespace costrel::os
