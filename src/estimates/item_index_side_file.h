#pragma once

#include "platform/dbf/file_handle.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace costrel::estimates {

// The record numbers of each estimate's rows by PID, in file order.
using ItemRowLists = std::unordered_map<std::int64_t, std::vector<int>>;

// The state of the items file that lists were read from.
struct ItemFileState {
    dbf::FileStamp stamp;
    std::uint32_t counter = 0; // the header's change counter
    int count = 0;             // records read
};

// The item index kept beside the items file (estimate.pidx), so that a start can show an estimate's
// rows without reading the whole file. It holds the lists, the state of the file they were read from
// and a checksum. It is derived from the table alone: whenever it does not match the table exactly it is
// ignored and made again from a whole read.
QString itemSideFilePath(const QString& tablePath);

// The lists kept beside the table at tablePath, when the side file is whole (checksum, sizes, runs
// within the file) and the table is still exactly as it was read for it: the same stamp (which file,
// its size, its modification and change times to the nanosecond), change counter and record count.
// state gets that state. nullopt otherwise, for any reason.
std::optional<ItemRowLists> loadItemSideFile(const QString& tablePath, ItemFileState& state);

// Writes the side file of a whole read of the table. Made before the read begins: its temporary file
// takes its time from the clock of the table's file system, and the lists are kept only when the table
// was last written well before that time, since a write during the read landing in the same tick of
// the file system's clock would leave the table's times unchanged. The lists go to the temporary file,
// which is renamed over the side file; a failure anywhere removes the temporary file and leaves the old
// side file, which no longer matches the table and is therefore never taken.
class ItemSideFileWriter {
public:
    explicit ItemSideFileWriter(const QString& tablePath);
    ~ItemSideFileWriter();
    ItemSideFileWriter(const ItemSideFileWriter&) = delete;
    ItemSideFileWriter& operator=(const ItemSideFileWriter&) = delete;

    // Writes the lists read from the table in `read`, if the table is still in that state. Returns
    // whether the side file now holds them.
    bool commit(const ItemFileState& read, const ItemRowLists& lists);

    // How long before the read the table must have been last written.
    static constexpr std::int64_t settledNs = 2'000'000'000;

private:
    void discard();

    QString tablePath_, temporary_;
    int fd_ = -1;
    std::int64_t startedNs_ = 0; // the temporary file's modification time when made
};

} // namespace costrel::estimates
