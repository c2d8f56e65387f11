#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace costrel::dbf {
class Table;
}

namespace costrel::dataset {

// Runs `read` on a second open of the file on another thread, `between` keeping the window painting,
// but only while the file is as this program's table last saw it: the same change counter and record
// count. Returns whether `read` ran; what another program wrote since is left to a read in place,
// which sees that change. A file that cannot be opened throws dbf::DbfError.
bool readUnchangedFileAside(const QString& filePath, std::uint32_t counter, int count,
                            const std::function<void(dbf::Table&)>& read,
                            const std::function<void()>& between);

} // namespace costrel::dataset
