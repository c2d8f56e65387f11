#pragma once

// The section and location notes (wo1, wo2) and the renames of those names: rules over the files,
// used by the note window, the names editor and the work order.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QString>

#include <functional>

namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

using data::RecordId;
using data::UpdateStamp;

// Width of SECTION and LOCATION in the notes files; the items hold 40.
inline constexpr int NoteNameWidth = 20;

// The name a note is filed under: the first 20 characters of the section or location name, so a
// longer name still finds the note it was given. Every look-up of a note by name uses this.
QString NoteNameKey(const QString& name);

// Lines of a note's text as the memo counts them: an empty text has none, and a final line break
// starts no new line.
int NoteLineCount(const QString& text);

// The note of one estimate's section (wo1) or location (wo2), a live record of the notes file.
struct NoteTarget {
    bool section = true; // true: wo1 by SECTION; false: wo2 by LOCATION
    RecordId pid = 0;
    QString name; // the item's name as stored; filed by NoteNameKey
};

struct NewNoteStamps {
    std::function<RecordId()> newId; // a WID free in the file
    UpdateStamp stamp = 0;
    RecordId organisation = 0;
};

// Record number of the live note for the target; 0 when there is none.
int FindNote(dbf::Table& notes, const NoteTarget& target);
// The live note for the target, created (NLINES 0) when there is none yet. Returns its record.
int FindOrCreateNote(dbf::Table& notes, const NoteTarget& target, const NewNoteStamps& stamps);
// A close of the note window: the text, its line count and a new stamp, also when nothing changed.
void StoreNoteOnClose(dbf::Table& notes, int recno, const QString& text, UpdateStamp stamp);
// "Delete note": soft-deletes the note with a new stamp.
void RemoveNote(dbf::Table& notes, int recno, UpdateStamp stamp);

// "Change all to new name": every item whose name equals oldName exactly gets newName, and every
// live note with lines filed under oldName is filed under newName. Rows that already hold the new
// value are not rewritten. Returns the rows of estimate.dbf rewritten.
struct RenameCounts {
    int items = 0;
    int notes = 0;
};
RenameCounts RenameEverywhere(dbf::Table& items, dbf::Table& notes, bool section, const QString& oldName,
                              const QString& newName, const std::function<UpdateStamp()>& stamp);
// "Delete note" of the names editor: the name is cleared from every item that holds it exactly.
int ClearNameEverywhere(dbf::Table& items, bool section, const QString& name,
                        const std::function<UpdateStamp()>& stamp);
// Live notes with lines filed under the name, in any estimate (what the names editor lists).
int CountNotesWithLines(dbf::Table& notes, bool section, const QString& name);

} // namespace costrel::estimates
