#pragma once

#include <QString>

class QKeyEvent;

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

// What the user is told when a record another workstation is changing is to be changed here too.
QString RecordHeldElsewhereText(const QString& caption);
// What the user is told when the record is being changed in another window or view of this program.
QString RecordHeldHereText(const QString& caption);

// The start of a change to the table's current record, made before the first key of it is taken: the
// record is locked, without waiting, and read as stored, so the change starts from the stored value.
// True when the key may be taken. When another workstation, or another view of this program, is
// changing the record, one box says which, naming the record by the table's caption field, and false
// is returned: whatever was about to change it is not to be taken. Any other failure (a file cut short) is
// left to the store of what is typed, which tells it once, as a change that could not be saved.
bool BeginRecordEdit(dataset::TableComponent& table);

// Whether a key typed into a text box changes its text (a character, Backspace, Delete, paste, cut,
// undo): the keys that start a change of the record the box shows.
bool ChangesText(const QKeyEvent& event);

} // namespace costrel::widgets
