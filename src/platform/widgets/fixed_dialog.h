#pragma once

#include "platform/widgets/screen_fit.h"

#include <QSize>
#include <Qt>

class QDialog;
class QWidget;

namespace costrel::widgets {

// A dialog with a single fixed border and the system menu only: a title bar with its close box and
// no minimise or maximise button.
Qt::WindowFlags SystemMenuOnlyFlags(bool staysOnTop);

// Keeps a dialog at the size its layout asks for (at least as wide as its title needs), so that the
// window manager offers neither stretching nor maximising; never smaller than `least`. Call it again
// after its contents change.
void FixSizeToLayout(QWidget& dialog, QSize least = {});

// The first opening places the dialog's frame, title bar and all, in the middle of the screen rather
// than over the program's window; later openings find it where it was left. A screen smaller than the
// dialog gets it at the screen's size, or with `fit` TitleBar at its own size, its title bar in reach.
void CentreOnScreenAtFirstShow(QDialog& dialog, ScreenFit fit = ScreenFit::Whole);

} // namespace costrel::widgets
