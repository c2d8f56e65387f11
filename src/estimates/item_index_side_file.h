#pragma once

#include "platform/dbf/side_file.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace costrel::estimates {

// The record numbers of each estimate's rows by PID, in file order.
using ItemRowLists = std::unordered_map<std::int64_t, std::vector<int>>;

// The state of the items file that lists were read from.
using ItemFileState = dbf::TableState;

// The item index kept beside the items file (estimate.pidx), so that a start can show an estimate's
// rows without reading the whole file: a side file of the table (see dbf::SideFileReader) whose one
// section holds the lists as runs of record numbers. Whenever it does not match the table exactly it is
// ignored and made again from a whole read.
QString itemSideFilePath(const QString& tablePath);

// The lists kept beside the table at tablePath, when the side file is whole (checksums, sizes, runs
// within the file) and the table is still exactly as it was read for it: the same stamp (which file,
// its size, its modification and change times to the nanosecond), change counter and record count.
// state gets that state. nullopt otherwise, for any reason.
std::optional<ItemRowLists> loadItemSideFile(const QString& tablePath, ItemFileState& state);

// Writes the side file of a whole read of the table; made before the read begins (see
// dbf::SideFileWriter).
class ItemSideFileWriter {
public:
    explicit ItemSideFileWriter(const QString& tablePath);

    // Writes the lists read from the table in `read`, if the table is still in that state. Returns
    // whether the side file now holds them.
    bool commit(const ItemFileState& read, const ItemRowLists& lists);

private:
    dbf::SideFileWriter side_;
};

} // namespace costrel::estimates
