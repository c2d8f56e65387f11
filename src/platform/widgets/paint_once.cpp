#include "platform/widgets/paint_once.h"

#include "platform/widgets/long_work.h"

#include <QWidget>

namespace costrel::widgets {

namespace {
int depth = 0; // the window's thread alone makes and ends these
} // namespace

PaintOnce::PaintOnce()
{
    ++depth;
}

PaintOnce::~PaintOnce()
{
    --depth;
}

bool PaintOnce::active()
{
    return depth > 0;
}

void showNow(QWidget& widget)
{
    if (PaintOnce::active() || LongWork::current())
        widget.update();
    else
        widget.repaint();
}

} // namespace costrel::widgets
