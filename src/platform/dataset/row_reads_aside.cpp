#include "platform/dataset/row_reads_aside.h"

#include <QScopedValueRollback>

#include <utility>

namespace costrel::dataset {

namespace {

std::function<void()>& current()
{
    thread_local std::function<void()> between;
    return between;
}

// True while a `between` runs on this thread. A read that starts then (a grid painting in that turn
// of the event loop) reads in place: calling `between` again would turn the event loop inside a
// paint, which paints the window inside its own paint.
bool& insideBetween()
{
    thread_local bool inside = false;
    return inside;
}

std::function<void()> notReentered(std::function<void()> between)
{
    if (!between)
        return between;
    return [between = std::move(between)] {
        const QScopedValueRollback inside(insideBetween(), true);
        between();
    };
}

} // namespace

RowReadsAside::RowReadsAside(std::function<void()> between)
    : outer_(std::exchange(current(), notReentered(std::move(between))))
{
}

RowReadsAside::~RowReadsAside()
{
    current() = std::move(outer_);
}

const std::function<void()>& RowReadsAside::between()
{
    static const std::function<void()> none;
    return insideBetween() ? none : current();
}

} // namespace costrel::dataset
