/*
 * Keeps the aliases as sections of an INI file, loading the whole document through IniDocument on
 * every call and saving it straight after each change. Lookups go through find, which turns one
 * section's PATH entry into an Alias, while list walks every named section. Nothing is cached
 * between calls, so each call sees the file as it stands at that moment.
 */
#include "platform/os/alias_store.h"

#include "platform/os/app_paths.h"
#include "platform/os/ini_file.h"
#include "platform/os/os_error.h"

#include <algorithm>

namespace costrel::os {

namespace {

const QString pathName = QStringLiteral("PATH");
const QString typeName = QStringLiteral("TYPE");

// A section without a PATH entry still gives an alias, with an empty path.
Alias aliasOf(const IniSection& section)
{
    const int entry = IniDocument::entryIndex(section, pathName);
    return Alias{section.name, entry >= 0 ? section.entries[entry].value : QString()};
}

} // namespace

AliasStore::AliasStore() : AliasStore(AppPaths::aliasFile()) {}

AliasStore::AliasStore(const QString& filePath) : filePath_(filePath) {}

QList<int> AliasStore::ignoredLines() const
{
    return IniDocument::load(filePath_).ignoredLines();
}

QList<Alias> AliasStore::list() const
{
    const IniDocument doc = IniDocument::load(filePath_);
    QList<Alias> aliases;
    for (int i = 0; i < doc.sectionCount(); ++i) {
        // A section with an empty name is not an alias and is skipped.
        if (!doc.section(i).name.isEmpty())
            aliases << aliasOf(doc.section(i));
    }
    // Stable, so names equal but for case keep their order in the file.
    std::stable_sort(aliases.begin(), aliases.end(), [](const Alias& a, const Alias& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return aliases;
}

QStringList AliasStore::names() const
{
    QStringList names;
    for (const Alias& alias : list())
        names << alias.name;
    return names;
}

std::optional<Alias> AliasStore::find(const QString& name) const
{
    // An empty name is answered without reading the file.
    if (name.isEmpty())
        return std::nullopt;
    const IniDocument doc = IniDocument::load(filePath_);
    const int section = doc.sectionIndex(name);
    if (section < 0)
        return std::nullopt;
    return aliasOf(doc.section(section));
}

QString AliasStore::path(const QString& name) const
{
    const std::optional<Alias> alias = find(name);
    return alias ? alias->path : QString();
}

QStringList AliasStore::parameters(const QString& name) const
{
    const std::optional<Alias> alias = find(name);
    return alias ? QStringList{pathName + u'=' + alias->path} : QStringList();
}

bool AliasStore::addOrReplace(const QString& name, const QString& path)
{
    if (name.isEmpty())
        throw OsError(OsError::Code::BadArgument, QStringLiteral("A database alias needs a name"));
    IniDocument doc = IniDocument::load(filePath_);
    // Asked before ensureSection, which may create the section and so hide whether it was there.
    const bool existed = doc.sectionIndex(name) >= 0;
    IniSection& section = doc.section(doc.ensureSection(name));
    // Replaces every entry of the section, so any other keys in it are dropped; TYPE is written
    // before PATH.
    section.entries = {IniEntry{typeName, QStringLiteral("DBASE"), false}, IniEntry{pathName, path, false}};
    doc.save(filePath_);
    return existed;
}

bool AliasStore::remove(const QString& name)
{
    IniDocument doc = IniDocument::load(filePath_);
    // An empty name counts as absent and leaves the file untouched.
    const int section = name.isEmpty() ? -1 : doc.sectionIndex(name);
    if (section < 0)
        return false;
    doc.removeSection(section);
    doc.save(filePath_);
    return true;
}

} // namespace costrel::os
