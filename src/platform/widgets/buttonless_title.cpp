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

// Keeps the strip across the top of the window, draws the border, and repaints the strip when the
// title or the window's activation changes.
class StripKeeper : public QObject {
public:
    StripKeeper(QWidget& window, TitleStrip& strip) : QObject(&window), window_(&window), strip_(&strip)
    {
        window.installEventFilter(this);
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
        default:
            break;
        }
        return false;
    }

private:
    void place()
    {
        strip_->setGeometry(Border, Border, window_->width() - 2 * Border, strip_->height());
        strip_->raise();
    }

    QPointer<QWidget> window_;
    QPointer<TitleStrip> strip_;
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
