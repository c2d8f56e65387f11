#pragma once

class QWidget;

namespace costrel::widgets {

// Gives a window a title bar with its title and no buttons at all: no system menu, minimise,
// maximise or close. Window managers such as openbox draw those three buttons on every window that
// has their title bar, whatever the window asks for, so the window goes without the manager's frame
// and carries its own title strip (dragging it moves the window) inside a single border. Call it
// after the window's layout is set and before its size is fixed, or, for a window whose controls
// are placed by hand, once they are placed (they move down by the strip and the window grows by
// it); the title follows setWindowTitle.
void UseButtonlessTitleBar(QWidget& window);

// The strip's object name, for finding it.
inline constexpr const char* ButtonlessTitleName = "ButtonlessTitle";

} // namespace costrel::widgets
