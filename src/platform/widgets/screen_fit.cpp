#include "platform/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace costrel::widgets {

namespace {

QMargins frameMarginsOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

} // namespace

QPoint FrameCornerInside(QPoint wanted, QSize frameSize, const QRect& available)
{
    if (!available.isValid())
        return wanted;
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - frameSize.width()));
    const int y =
        std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}

QPoint ReachableFrameCorner(QPoint wanted, QSize frameSize, int titleHeight, const QRect& available)
{
    if (!available.isValid())
        return wanted;
    const int across = std::min(ReachableWidth, frameSize.width());
    const int x =
        std::clamp(wanted.x(), available.left() + across - frameSize.width(), available.right() + 1 - across);
    const int y = std::clamp(wanted.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - std::max(titleHeight, 1)));
    return {x, y};
}

QPoint MoveForFrameCorner(QPoint frameCorner, const QMargins& expected, bool created, bool framed)
{
    // Before its native window exists, and once the frame is known, the window's position is its
    // frame's. In between (a dialog being shown) it is the inside's: the frame still to come is
    // counted, else the frame would hang its title bar above the place meant for it.
    if (created && !framed)
        return frameCorner + QPoint(expected.left(), expected.top());
    return frameCorner;
}

QPoint CentredFrameCorner(QSize inside, const QMargins& margins, const QRect& available)
{
    const QSize frame = inside.grownBy(margins);
    return available.center() + QPoint(1, 1) - QPoint(frame.width() / 2, frame.height() / 2);
}

QMargins ExpectedFrameMargins(const QWidget& window)
{
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QMargins own = frameMarginsOf(window); !own.isNull())
        return own;
    // A window not shown yet has no frame; the window manager will give it the one the others have.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && !(other->windowFlags() & Qt::FramelessWindowHint))
            if (const QMargins margins = frameMarginsOf(*other); !margins.isNull())
                return margins;
    return {};
}

QRect AvailableAreaAt(QPoint point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void PlaceFrameOnScreen(QWidget& window, QPoint wanted, ScreenFit fit)
{
    const QMargins margins = ExpectedFrameMargins(window);
    const QRect area = AvailableAreaAt(wanted + QPoint(margins.left(), margins.top()));
    if (fit == ScreenFit::Whole && area.isValid()) {
        const QSize room = area.size().shrunkBy(margins);
        // A screen smaller than the window's smallest size gets the window at the screen's size.
        if (const QSize smallest = window.minimumSize();
            !room.isEmpty() && smallest.boundedTo(room) != smallest)
            window.setMinimumSize(smallest.boundedTo(room));
        const QSize inside = window.size().boundedTo(room).expandedTo(window.minimumSize());
        if (inside != window.size())
            window.resize(inside);
    }
    const QSize frame = window.size().grownBy(margins);
    const QPoint corner = fit == ScreenFit::Whole ? FrameCornerInside(wanted, frame, area)
                                                  : ReachableFrameCorner(wanted, frame, margins.top(), area);
    const bool framed = !frameMarginsOf(window).isNull();
    window.move(MoveForFrameCorner(corner, margins, window.testAttribute(Qt::WA_WState_Created), framed));
}

void PlaceAtStoredCornerOrOver(QWidget& window, QPoint stored, ScreenFit fit)
{
    if (!stored.isNull()) {
        PlaceFrameOnScreen(window, stored, fit);
        return;
    }
    const QWidget* owner =
        window.parentWidget() ? window.parentWidget()->window() : QApplication::activeWindow();
    if (owner == &window || (owner && !owner->isVisible()))
        owner = nullptr;
    const QSize frame = window.size().grownBy(ExpectedFrameMargins(window));
    const QRect over = owner ? owner->frameGeometry() : AvailableAreaAt(QPoint());
    PlaceFrameOnScreen(window, over.center() - QPoint(frame.width() / 2, frame.height() / 2), fit);
}

void CentreOnScreen(QWidget& window, ScreenFit fit)
{
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect area =
        AvailableAreaAt(owner && owner->isVisible() ? owner->frameGeometry().center() : QPoint());
    PlaceFrameOnScreen(window, CentredFrameCorner(window.size(), ExpectedFrameMargins(window), area), fit);
}

namespace {

class WholeWhenFramed : public QObject {
public:
    explicit WholeWhenFramed(QWidget& window) : QObject(&window), window_(&window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!window_ || (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show) ||
            !window_->isVisible())
            return false;
        // Once the window manager's frame around it is known (with the window shown or later): a
        // window sized to the screen without its frame would lose its title bar.
        if (frameMarginsOf(*window_).isNull())
            return false;
        QWidget& window = *window_;
        window.removeEventFilter(this);
        deleteLater();
        const QMargins margins = frameMarginsOf(window);
        const QRect area =
            AvailableAreaAt(window.frameGeometry().topLeft() + QPoint(margins.left(), margins.top()));
        // On a screen smaller than the window's smallest size the window shrinks to the screen.
        if (area.isValid() && !area.contains(window.frameGeometry()) && !window.isMaximized() &&
            !window.isFullScreen())
            PlaceFrameOnScreen(window, window.frameGeometry().topLeft(), ScreenFit::Whole);
        return false;
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void FitWholeOnScreenWhenFramed(QWidget& window)
{
    new WholeWhenFramed(window);
}

int WidthForTitle(const QString& title)
{
    // Window managers write titles in bold and often larger than the program's own text.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * 5 / 4 + TitleBarButtonsRoom;
}

void WidenForTitle(QWidget& window)
{
    const int needed = WidthForTitle(window.windowTitle());
    if (window.maximumWidth() < needed)
        window.setMaximumWidth(needed);
    if (window.minimumWidth() < needed)
        window.setMinimumWidth(needed);
}

} // namespace costrel::widgets
