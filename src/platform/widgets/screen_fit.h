#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace costrel::widgets {

// Where a window's frame of the given size goes so that it lies inside the available area (the
// screen less its panels and docks): the wanted corner when the frame fits there, otherwise moved in
// by as little as it takes. A frame larger than the area keeps its top-left corner inside, where its
// title bar and its buttons are.
QPoint FrameCornerInside(QPoint wanted, QSize frameSize, const QRect& available);

// Where a window's frame goes so that its title bar can still be reached: the wanted corner unless
// the top edge lies above the area or below its bottom less the title bar, or less than
// ReachableWidth of the frame lies inside the area across; then moved in by as little as it takes.
inline constexpr int ReachableWidth = 100;
QPoint ReachableFrameCorner(QPoint wanted, QSize frameSize, int titleHeight, const QRect& available);

// The position to give a window (QWidget::move) for its frame to come at `frameCorner`, the frame's
// margins expected as given: whether its native window exists yet and whether its frame is known.
QPoint MoveForFrameCorner(QPoint frameCorner, const QMargins& expected, bool created, bool framed);

// The corner of a frame of the given inside size and margins in the middle of the available area.
QPoint CentredFrameCorner(QSize inside, const QMargins& margins, const QRect& available);

// The margins a window manager puts around a window: the window's own once it has been shown, else
// those of another shown top-level window (the window manager decorates them alike), else none.
QMargins ExpectedFrameMargins(const QWidget& window);

// The available area of the screen that holds the point, or of the primary screen.
QRect AvailableAreaAt(QPoint point);

// Places a top-level window's frame at the wanted corner on the screen there. Whole: the window's
// inside no larger than the available area leaves, and the whole frame inside the area. TitleBar:
// the size kept, and only as far in as the title bar needs. The position is the frame's, as the
// window's pos() reads it back. Called between its native window's creation and its showing (in its
// show event), when the frame is not known yet, the frame the other windows have is counted for it.
enum class ScreenFit { Whole, TitleBar };
void PlaceFrameOnScreen(QWidget& window, QPoint wanted, ScreenFit fit);

// Where a window goes that keeps a corner of its own across runs: at the stored corner, or, while
// none was stored (the corner 0,0 the settings start from), centred over the program's window it
// belongs to (its parent's window, else the active one, else the screen). Placed as
// PlaceFrameOnScreen places it.
void PlaceAtStoredCornerOrOver(QWidget& window, QPoint stored, ScreenFit fit);

// Places a window's frame in the middle of the available area of the screen that holds the program's
// window it belongs to (its parent's window, else the primary screen), whole on it (with `fit` TitleBar,
// at its own size with its title bar in reach).
void CentreOnScreen(QWidget& window, ScreenFit fit = ScreenFit::Whole);

// A window placed before it shows (by a corner and size kept from a larger screen, say) is brought
// whole inside the screen (as ScreenFit::Whole), frame and all, once the window manager's frame
// around it is known; after that it is left where the user puts it.
void FitWholeOnScreenWhenFramed(QWidget& window);

// The width a window needs for its title to show whole in the title bar, beside the window manager's
// icon and buttons (the title's font and their room are estimated: the program cannot ask for them).
inline constexpr int TitleBarButtonsRoom = 110;
int WidthForTitle(const QString& title);
// Makes a window (a fixed-size one too) at least as wide as its present title needs.
void WidenForTitle(QWidget& window);

} // namespace costrel::widgets
