#pragma once

#include <functional>

namespace costrel::dataset {

// While one lives on a thread, the components of that thread that build the row list of a large file
// read the file (the order of its tag, its live records) on another thread, with `between`
// called meanwhile: where a window paints through a reopen of every table. Nested, the innermost holds.
class RowReadsAside {
public:
    explicit RowReadsAside(std::function<void()> between);
    ~RowReadsAside();
    RowReadsAside(const RowReadsAside&) = delete;
    RowReadsAside& operator=(const RowReadsAside&) = delete;

    // What the innermost living on this thread calls between, or nothing; nothing too while that
    // call runs, so a read started inside it reads in place.
    static const std::function<void()>& between();

private:
    std::function<void()> outer_;
};

} // namespace costrel::dataset
