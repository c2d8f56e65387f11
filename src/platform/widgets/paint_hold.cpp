#include "platform/widgets/paint_hold.h"

#include <QWidget>

namespace costrel::widgets {

PaintHold::~PaintHold()
{
    release();
}

void PaintHold::hold(QWidget* widget)
{
    if (!widget || widget_ || !widget->updatesEnabled())
        return;
    widget->setUpdatesEnabled(false);
    widget_ = widget;
}

void PaintHold::release()
{
    if (QWidget* widget = widget_) {
        widget_.clear();
        widget->setUpdatesEnabled(true); // asks for a paint of the whole widget
    }
}

} // namespace costrel::widgets
