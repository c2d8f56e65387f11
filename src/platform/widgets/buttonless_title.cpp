#include "platform/widgets/buttonless_title.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace costrel::widgets {

namespace {

constexpr int Border = 1;
// How far in from a stretchable window's edge a press takes the edge rather than the window.
constexpr int EdgeGrip = 6;

class TitleStrip : public QWidget {
public:
    explicit TitleStrip(QWidget& window) : QWidget(&window)
    {
        setObjectName(QLatin1String(ButtonlessTitleName));
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setFixedHeight(fontMetrics().height() + 8);
        setAttribute(Qt::WA_StyledBackground, false);
    }

    // The title as drawn, for tests and the window's own width.
    QString title() const { return window()->windowTitle(); }
    int neededWidth() const { return fontMetrics().horizontalAdvance(title()) + 16; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool active = window()->isActiveWindow();
        painter.fillRect(rect(), palette().color(active ? QPalette::Highlight : QPalette::Mid));
        painter.setPen(palette().color(active ? QPalette::HighlightedText : QPalette::WindowText));
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, title());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The window manager moves the window where it can; elsewhere the strip follows the mouse.
        QWindow* handle = window()->windowHandle();
        dragging_ = !(handle && handle->startSystemMove());
        grabbedAt_ = event->globalPosition().toPoint() - window()->pos();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragging_)
            window()->move(event->globalPosition().toPoint() - grabbedAt_);
    }

    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    bool dragging_ = false;
    QPoint grabbedAt_;
};

// The edges of a window a point near them takes: none, or the left, right or bottom edge and the
// corners between them. The top is the title strip's, which moves the window.
Qt::Edges edgesAt(const QWidget& window, QPoint at)
{
    Qt::Edges edges;
    if (at.x() < EdgeGrip)
        edges |= Qt::LeftEdge;
    else if (at.x() >= window.width() - EdgeGrip)
        edges |= Qt::RightEdge;
    if (at.y() >= window.height() - EdgeGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape stretchCursor(Qt::Edges edges)
{
    if (edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges & Qt::BottomEdge)
        return Qt::SizeVerCursor;
    return Qt::SizeHorCursor;
}

// Keeps the strip across the top of the window, draws the border, and repaints the strip when the
// title or the window's activation changes. A window that can change size is stretched from its
// edges, as the manager's frame would have let it be.
class StripKeeper : public QObject {
public:
    StripKeeper(QWidget& window, TitleStrip& strip) : QObject(&window), window_(&window), strip_(&strip)
    {
        window.installEventFilter(this);
        window.setMouseTracking(true);
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!window_ || !strip_)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            place();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
            strip_->update();
            break;
        case QEvent::Paint: {
            QPainter painter(window_);
            painter.setPen(window_->palette().color(QPalette::Dark));
            painter.drawRect(window_->rect().adjusted(0, 0, -1, -1));
            break;
        }
        case QEvent::MouseButtonPress:
            return pressed(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return moved(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (!stretching_)
                return false;
            stretching_ = {};
            return true;
        case QEvent::Leave:
            if (!stretching_)
                window_->unsetCursor();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool stretchable() const { return window_->minimumSize() != window_->maximumSize(); }

    bool pressed(const QMouseEvent& event)
    {
        const Qt::Edges edges = stretchable() ? edgesAt(*window_, event.position().toPoint()) : Qt::Edges();
        if (event.button() != Qt::LeftButton || !edges)
            return false;
        // The window manager stretches the window where it can; elsewhere the edge follows the mouse.
        QWindow* handle = window_->windowHandle();
        if (handle && handle->startSystemResize(edges))
            return true;
        stretching_ = edges;
        pressedAt_ = event.globalPosition().toPoint();
        startGeometry_ = window_->geometry();
        return true;
    }

    bool moved(const QMouseEvent& event)
    {
        if (!stretching_) {
            const Qt::Edges edges =
                stretchable() ? edgesAt(*window_, event.position().toPoint()) : Qt::Edges();
            if (edges)
                window_->setCursor(stretchCursor(edges));
            else
                window_->unsetCursor();
            return false;
        }
        const QPoint by = event.globalPosition().toPoint() - pressedAt_;
        const QSize least = window_->minimumSize(), most = window_->maximumSize();
        QRect to = startGeometry_;
        if (stretching_ & Qt::RightEdge)
            to.setWidth(std::clamp(startGeometry_.width() + by.x(), least.width(), most.width()));
        if (stretching_ & Qt::LeftEdge) {
            const int width = std::clamp(startGeometry_.width() - by.x(), least.width(), most.width());
            to.setLeft(startGeometry_.right() + 1 - width);
        }
        if (stretching_ & Qt::BottomEdge)
            to.setHeight(std::clamp(startGeometry_.height() + by.y(), least.height(), most.height()));
        window_->setGeometry(to);
        return true;
    }

    void place()
    {
        strip_->setGeometry(Border, Border, window_->width() - 2 * Border, strip_->height());
        strip_->raise();
    }

    QPointer<QWidget> window_;
    QPointer<TitleStrip> strip_;
    Qt::Edges stretching_;
    QPoint pressedAt_;
    QRect startGeometry_;
};

} // namespace

void UseButtonlessTitleBar(QWidget& window)
{
    const Qt::WindowFlags kept = window.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowType_Mask);
    window.setWindowFlags(kept | Qt::FramelessWindowHint);
    auto* strip = new TitleStrip(window);
    const int top = Border + strip->height();
    if (QLayout* layout = window.layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + top);
        margins.setLeft(margins.left() + Border);
        margins.setRight(margins.right() + Border);
        margins.setBottom(margins.bottom() + Border);
        layout->setContentsMargins(margins);
    } else {
        // Controls placed by hand keep their places inside, under the strip; the window grows by it.
        // Its contents rectangle is what lies inside, for a window that places them as it changes size.
        window.setContentsMargins(Border, top, Border, Border);
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != strip && !child->isWindow())
                child->move(child->pos() + QPoint(Border, top));
        const QSize grown(2 * Border, top + Border);
        const QSize size = window.size() + grown;
        if (window.minimumSize() == window.maximumSize()) {
            window.setFixedSize(size);
        } else {
            if (!window.minimumSize().isNull())
                window.setMinimumSize(window.minimumSize() + grown);
            window.resize(size);
        }
    }
    window.setMinimumWidth(std::max(window.minimumWidth(), strip->neededWidth() + 2 * Border));
    new StripKeeper(window, *strip);
}

} // namespace costrel::widgets
