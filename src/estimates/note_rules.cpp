/*
 * Finds, creates, saves and removes the section (SECTION) and location (LOCATION) notes in a notes
 * dbf file, and renames or clears those names across the items file. A note is live when its
 * record is neither deletion-flagged nor marked DELETEDX. Notes are matched by PID and by the name
 * as cut by NoteNameKey. Look-ups refresh the table and scan every record in file order.
 * Single-note writes go through WriteLocked, while renames make one pass over the whole file with
 * rewriteRecords.
 */
#include "estimates/note_rules.h"

#include "estimates/locked_write.h"
#include "platform/dbf/table.h"

namespace costrel::estimates {

namespace {

const char* nameField(bool section)
{
    return section ? "SECTION" : "LOCATION";
}

bool liveNote(const dbf::Table& notes)
{
    return !notes.isDeleted() && !notes.boolean("DELETEDX");
}

} // namespace

QString NoteNameKey(const QString& name)
{
    // A 25-character name keeps its first 20 characters. If the 20th unit is a high surrogate it
    // is dropped, leaving 19. Trailing blanks are then removed.
    QString key = name.left(NoteNameWidth);
    // Never cut a character in half.
    if (key.size() == NoteNameWidth && key.back().isHighSurrogate())
        key.chop(1);
    while (!key.isEmpty() && key.back() == QLatin1Char(' '))
        key.chop(1);
    return key;
}

int NoteLineCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QString t = text;
    // CRLF pairs become single breaks so that each counts once. "a\r\nb" gives 1 break plus 1 for
    // the unterminated last line, so 2, while "a\n" gives 1.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int lines = static_cast<int>(t.count(QLatin1Char('\n')));
    if (!t.endsWith(QLatin1Char('\n')))
        ++lines;
    return lines;
}

int FindNote(dbf::Table& notes, const NoteTarget& target)
{
    notes.refresh();
    const QString key = NoteNameKey(target.name);
    const int pidField = notes.field("PID");
    const int nameAt = notes.field(nameField(target.section));
    // The first live match in file order wins; 0 means none, since record numbers start at 1.
    for (int r = 1; r <= notes.recordCount(); ++r) {
        notes.read(r);
        if (liveNote(notes) && notes.integer(pidField) == target.pid && notes.text(nameAt) == key)
            return r;
    }
    return 0;
}

int FindOrCreateNote(dbf::Table& notes, const NoteTarget& target, const NewNoteStamps& stamps)
{
    if (const int found = FindNote(notes, target))
        return found;
    // Clearing the buffer first makes the fields not set below start empty, instead of holding
    // whatever record FindNote read last.
    notes.clearBuffer();
    notes.setInteger("ORGID", stamps.organisation);
    notes.setNumber("UPDATE", stamps.stamp);
    notes.setNumber("CREATION", 0);
    notes.setBoolean("DELETEDX", false);
    notes.setInteger("PID", target.pid);
    notes.setInteger("WID", stamps.newId());
    notes.setNumber("NLINES", 0);
    notes.setText(nameField(target.section), NoteNameKey(target.name));
    // The record number returned by append becomes the note's record for later reads and writes.
    return notes.append();
}

void StoreNoteOnClose(dbf::Table& notes, int recno, const QString& text, UpdateStamp stamp)
{
    WriteLocked(notes, recno, [&] {
        notes.setText("NOTES", text);
        notes.setNumber("NLINES", NoteLineCount(text));
        notes.setNumber("UPDATE", stamp);
    });
}

void RemoveNote(dbf::Table& notes, int recno, UpdateStamp stamp)
{
    WriteLocked(notes, recno, [&] {
        notes.setNumber("UPDATE", stamp);
        // The record stays in the file, but FindNote skips it from now on, so the next open of the
        // same target creates a new note.
        notes.setBoolean("DELETEDX", true);
    });
}

namespace {

// Gives every record whose name field equals from exactly the name to; skips records already right.
// One pass over the file under one lock, the changed records written back in blocks: a rename
// touches rows of every estimate, and a locked write per row costs far more than the pass.
int renameRecords(dbf::Table& file, const char* field, const QString& from, const QString& to,
                  const std::function<bool(const dbf::Table&)>& eligible,
                  const std::function<UpdateStamp()>& stamp)
{
    if (from == to)
        return 0;
    file.refresh();
    const int at = file.field(field);
    const int updateAt = file.field("UPDATE");
    // Cut to the field beforehand: a text too long for it would stop the pass half-way.
    const QString stored = to.left(file.fields()[static_cast<std::size_t>(at)].width);
    QString value;
    return file.rewriteRecords(1, file.recordCount(), [&] {
        file.readText(at, value);
        // Returning false leaves the record as it is, so records with another name, records
        // already holding the new name, and ineligible records are not written.
        if (value != from || !eligible(file))
            return false;
        file.setText(at, stored);
        // The stamp is asked for once per changed record, not once per pass.
        file.setNumber(updateAt, stamp());
        return true;
    });
}

} // namespace

RenameCounts RenameEverywhere(dbf::Table& items, dbf::Table& notes, bool section, const QString& oldName,
                              const QString& newName, const std::function<UpdateStamp()>& stamp)
{
    RenameCounts counts;
    // An empty new name, or the same name, leaves both files untouched and returns zero counts;
    // clearing a name goes through ClearNameEverywhere instead.
    if (newName.isEmpty() || newName == oldName)
        return counts;
    const auto any = [](const dbf::Table&) { return true; };
    counts.items = renameRecords(items, nameField(section), oldName, newName, any, stamp);
    const auto withLines = [](const dbf::Table& n) { return liveNote(n) && n.number("NLINES") > 0; };
    // The notes are compared by key, so two names that differ only after the 20th character give
    // equal keys, and no note is changed.
    counts.notes = renameRecords(notes, nameField(section), NoteNameKey(oldName), NoteNameKey(newName),
                                 withLines, stamp);
    return counts;
}

int ClearNameEverywhere(dbf::Table& items, bool section, const QString& name,
                        const std::function<UpdateStamp()>& stamp)
{
    // The empty text as the new value clears the field, and every record is eligible.
    return renameRecords(
        items, nameField(section), name, QString(), [](const dbf::Table&) { return true; }, stamp);
}

int CountNotesWithLines(dbf::Table& notes, bool section, const QString& name)
{
    notes.refresh();
    const QString key = NoteNameKey(name);
    const int at = notes.field(nameField(section));
    int count = 0;
    for (int r = 1; r <= notes.recordCount(); ++r) {
        notes.read(r);
        if (liveNote(notes) && notes.number("NLINES") > 0 && notes.text(at) == key)
            ++count;
    }
    return count;
}

} // namespace costrel::estimates
