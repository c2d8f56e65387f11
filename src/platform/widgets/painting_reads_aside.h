#pragma once

#include "platform/dataset/row_reads_aside.h"
#include "platform/widgets/long_work.h"

#include <optional>

namespace costrel::widgets {

// While one lives on the window's thread, a large list's file that a step reads for its rows (the
// order of a tag, its live records) is read on another thread while the windows paint; the user's
// input waits only once such a read has begun. For a click that may sort, filter or show a large list.
class PaintingReadsAside {
public:
    PaintingReadsAside();
    PaintingReadsAside(const PaintingReadsAside&) = delete;
    PaintingReadsAside& operator=(const PaintingReadsAside&) = delete;

private:
    std::optional<LongWork> reading_; // made at the first read aside, and outlives the reads
    dataset::RowReadsAside aside_;
};

} // namespace costrel::widgets
