#pragma once

class QWidget;

namespace costrel::widgets {

// Stores what was typed into the data-aware controls of a window, so that a command reads the tables
// as the user sees them: the open cell editors of its grids first, then the changed records of the
// tables behind its grids, edits and navigators. False when a typed value is refused; its message has
// been shown and its editor stays open.
bool postPendingEdits(QWidget* window);

// From now on every button and tab of the program's windows posts the pending edits of its window
// (postPendingEdits) before it acts on a click or a key; a refused value stops the command. Installs
// itself once for the application.
void installPendingEditsGate();

} // namespace costrel::widgets
