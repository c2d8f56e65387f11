/*
 * Reads and edits the registry-style settings file. Every read loads it through IniDocument, and
 * every write runs an edit function on a loaded document through change(), which saves the result.
 * While a Batch is open, both reads and edits go to the store's in-memory batch copy instead, and
 * only commit() writes that copy to disk.
 */
#include "platform/os/settings_store.h"

#include "platform/os/app_paths.h"
#include "platform/os/os_error.h"

namespace costrel::os {

namespace {

// True when `section` lies anywhere below `key`. With key "Software\A", "Software\a\B" matches,
// while "Software\AB" fails the backslash check. Checking the size first keeps at() in range.
bool isBelow(const QString& section, const QString& key)
{
    return section.size() > key.size() && section.at(key.size()) == u'\\' &&
           section.startsWith(key, Qt::CaseInsensitive);
}

} // namespace

SettingsStore::SettingsStore() : SettingsStore(AppPaths::settingsFile()) {}

SettingsStore::SettingsStore(const QString& filePath) : filePath_(filePath) {}

QString SettingsStore::normalizedKey(const QString& key)
{
    // "Software\\A\\\\B\\" splits into Software, A and B and joins as "Software\A\B". A key of
    // only backslashes leaves no parts.
    const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw OsError(OsError::Code::BadArgument, QStringLiteral("A settings key needs a name"));
    return parts.join(u'\\');
}

IniDocument SettingsStore::current() const
{
    // Inside a batch, reads see the batch copy, so values written earlier in the same batch read
    // back before they are saved.
    return inBatch_ ? batchDocument_ : IniDocument::load(filePath_);
}

void SettingsStore::change(const std::function<bool(IniDocument&)>& edit)
{
    // Within a batch, the edit's return value does not matter: nothing is saved until commit().
    if (inBatch_) {
        edit(batchDocument_);
        return;
    }
    IniDocument doc = IniDocument::load(filePath_);
    // An edit returns false when it changed nothing, so the file is not rewritten for nothing.
    if (edit(doc))
        doc.save(filePath_);
}

QList<int> SettingsStore::ignoredLines() const
{
    return IniDocument::load(filePath_).ignoredLines();
}

bool SettingsStore::keyExists(const QString& key) const
{
    const QString path = normalizedKey(key);
    const IniDocument doc = current();
    for (int i = 0; i < doc.sectionCount(); ++i) {
        const QString& name = doc.section(i).name;
        // As in the registry, a key also exists when only keys below it were ever written.
        if (name.compare(path, Qt::CaseInsensitive) == 0 || isBelow(name, path))
            return true;
    }
    return false;
}

bool SettingsStore::valueExists(const QString& key, const QString& name) const
{
    const IniDocument doc = current();
    const int section = doc.sectionIndex(normalizedKey(key));
    return section >= 0 && IniDocument::entryIndex(doc.section(section), name) >= 0;
}

QStringList SettingsStore::valueNames(const QString& key) const
{
    const IniDocument doc = current();
    const int section = doc.sectionIndex(normalizedKey(key));
    QStringList names;
    if (section < 0)
        return names;
    for (const IniEntry& entry : doc.section(section).entries) {
        // Entries marked verbatim are kept as they stand in the file and are not listed as values.
        if (!entry.verbatim)
            names << entry.name;
    }
    return names;
}

QStringList SettingsStore::subKeyNames(const QString& key) const
{
    const QString path = normalizedKey(key);
    const IniDocument doc = current();
    QStringList names;
    for (int i = 0; i < doc.sectionCount(); ++i) {
        const QString& name = doc.section(i).name;
        if (!isBelow(name, path))
            continue;
        // With path "A" and section "A\B\C", mid gives "B\C", and section(…, 0, 0) gives "B".
        // Names are compared without case, so the first spelling found is the one kept.
        const QString child = name.mid(path.size() + 1).section(u'\\', 0, 0);
        if (!names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

QString SettingsStore::readString(const QString& key, const QString& name, const QString& fallback) const
{
    const IniDocument doc = current();
    const int section = doc.sectionIndex(normalizedKey(key));
    if (section < 0)
        return fallback;
    const int entry = IniDocument::entryIndex(doc.section(section), name);
    return entry < 0 ? fallback : doc.section(section).entries[entry].value;
}

int SettingsStore::readInt(const QString& key, const QString& name, int fallback) const
{
    bool ok = false;
    // Surrounding blanks are trimmed, so " 42 " reads as 42. An empty or missing value fails
    // toInt, and the fallback is returned.
    const int value = readString(key, name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool SettingsStore::readBool(const QString& key, const QString& name, bool fallback) const
{
    const QString text = readString(key, name).trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"1")
        return true;
    if (text == u"false" || text == u"no" || text == u"0")
        return false;
    return fallback;
}

void SettingsStore::createKey(const QString& key)
{
    const QString path = normalizedKey(key);
    change([&](IniDocument& doc) {
        // A key that already exists needs no save.
        if (doc.sectionIndex(path) >= 0)
            return false;
        doc.ensureSection(path);
        return true;
    });
}

void SettingsStore::writeString(const QString& key, const QString& name, const QString& value)
{
    const QString path = normalizedKey(key);
    // A line "=value" would read back as a hand-written line, not as a value: refuse rather than
    // report a write that cannot be read.
    if (name.isEmpty())
        throw OsError(OsError::Code::BadArgument, QStringLiteral("A settings value needs a name"));
    change([&](IniDocument& doc) {
        IniSection& section = doc.section(doc.ensureSection(path));
        const int entry = IniDocument::entryIndex(section, name);
        if (entry >= 0)
            section.entries[entry].value = value;
        else
            section.entries.append(IniEntry{name, value, false});
        // This always reports a change, so the file is saved even when the value stays the same.
        return true;
    });
}

void SettingsStore::writeInt(const QString& key, const QString& name, int value)
{
    writeString(key, name, QString::number(value));
}

void SettingsStore::writeBool(const QString& key, const QString& name, bool value)
{
    writeString(key, name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool SettingsStore::deleteValue(const QString& key, const QString& name)
{
    const QString path = normalizedKey(key);
    bool deleted = false;
    change([&](IniDocument& doc) {
        const int section = doc.sectionIndex(path);
        if (section < 0)
            return false;
        const int entry = IniDocument::entryIndex(doc.section(section), name);
        if (entry < 0)
            return false;
        doc.section(section).entries.removeAt(entry);
        deleted = true;
        return true;
    });
    return deleted;
}

bool SettingsStore::deleteKey(const QString& key)
{
    const QString path = normalizedKey(key);
    bool deleted = false;
    change([&](IniDocument& doc) {
        // Walking backwards means removing a section never shifts the index of a section still to
        // be visited.
        for (int i = doc.sectionCount() - 1; i >= 0; --i) {
            const QString& name = doc.section(i).name;
            if (name.compare(path, Qt::CaseInsensitive) == 0 || isBelow(name, path)) {
                doc.removeSection(i);
                deleted = true;
            }
        }
        return deleted;
    });
    return deleted;
}

SettingsStore::Batch::Batch(SettingsStore& store) : store_(store)
{
    // Only one batch can be open per store: a nested batch would replace the outer one's copy and
    // lose its edits.
    if (store_.inBatch_)
        throw OsError(OsError::Code::BadArgument, QStringLiteral("Settings batches do not nest"));
    // The copy is loaded before inBatch_ is set, so current() does not hand back an empty copy.
    store_.batchDocument_ = IniDocument::load(store_.filePath_);
    store_.inBatch_ = true;
}

SettingsStore::Batch::~Batch()
{
    // A batch that is never committed drops its edits, and the file stays as it was.
    if (open_) {
        store_.inBatch_ = false;
        store_.batchDocument_ = {};
    }
}

void SettingsStore::Batch::commit()
{
    if (!open_)
        return;
    // The batch is closed before saving, so the store leaves batch mode even if save() throws, and
    // the destructor has nothing left to undo.
    open_ = false;
    store_.inBatch_ = false;
    const IniDocument doc = std::move(store_.batchDocument_);
    // The copy is cleared so it holds nothing, whatever state the move left behind.
    store_.batchDocument_ = {};
    doc.save(store_.filePath_);
}

} // namespace costrel::os
