#include "platform/dataset/row_reads_aside.h"

#include <utility>

namespace costrel::dataset {

namespace {

std::function<void()>& current()
{
    thread_local std::function<void()> between;
    return between;
}

} // namespace

RowReadsAside::RowReadsAside(std::function<void()> between)
    : outer_(std::exchange(current(), std::move(between)))
{
}

RowReadsAside::~RowReadsAside()
{
    current() = std::move(outer_);
}

const std::function<void()>& RowReadsAside::between()
{
    return current();
}

} // namespace costrel::dataset
