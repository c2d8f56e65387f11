#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

namespace costrel::core {

// Windows are laid out in pixels for a small 8-point sans-serif at 96 dots per inch; Liberation
// Sans has the same widths, and 11 pixels is its 8 points at that density on every screen.
inline constexpr int ApplicationFontPixels = 11;
QFont ApplicationFont();

// The program's icon, on every window and in the desktop entry.
QIcon ApplicationIcon();

// A hint as the tooltip shows it: the paragraphs of a hint are separated by carriage returns, which
// a tooltip shows only as line feeds.
QString HintText(const QString& hint);

// The font, a style whose tabs and buttons are no wider than their captions need (so that the
// window's fixed geometry holds), the window icon and the hint paragraphs, for the whole program.
void ApplyApplicationLook(QApplication& app);

} // namespace costrel::core
