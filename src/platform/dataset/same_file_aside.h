#pragma once

#include <functional>

namespace costrel::dbf {
class Table;
}

namespace costrel::dataset {

// Runs `read` on a second open of the file `table` reads, on another thread, `between` keeping the
// window painting, as long as the path still leads to that same file and it holds at least `count`
// records whole: its first `count` records then read there as they read in place, whatever was written
// to them or appended since `table` last looked. Returns whether `read` ran; a file replaced under the
// path, or cut short, is left to a read in place, which tells what is wrong. A file that cannot be
// opened throws dbf::DbfError.
bool readSameFileAside(const dbf::Table& table, int count, const std::function<void(dbf::Table&)>& read,
                       const std::function<void()>& between);

} // namespace costrel::dataset
