#pragma once

#include <exception>

class QWidget;

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

// A change the table could not write to its file (the file cut short by another program, too large,
// the disk full): told once with the reason and the table's file, then dropped, the record shown as
// stored again. Kept, it would be refused again at every command and at the close.
void dropUnwritableChange(dataset::TableComponent& table, const std::exception& error);

// After a failure of the table that has been told: the rows are read again quietly, so that rows the
// file no longer holds (another program cut it short) stop showing.
void settleAfterTableFailure(dataset::TableComponent& table);

// Stores what was typed into the data-aware controls of a window, so that a command reads the tables
// as the user sees them: the open cell editors of its grids first, then the changed records of the
// tables behind its grids, edits and navigators. False when a typed value is refused; its message has
// been shown, with `refusalNote` added (why the window stays as it is), and its editor stays open.
bool postPendingEdits(QWidget* window, const QString& refusalNote = {});

// From now on every button and tab of the program's windows posts the pending edits of its window
// (postPendingEdits) before it acts on a click or a key; a refused value stops the command. Installs
// itself once for the application.
void installPendingEditsGate();

} // namespace costrel::widgets
