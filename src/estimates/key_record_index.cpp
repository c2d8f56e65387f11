/*
 * Keeps, for one key field of a dbf table, a map from each key value to the record numbers that
 * carry it, together with how many records have been read into it so far. recordsOf refreshes the
 * table and reads only the records appended since the last call. It then reads back every listed
 * record of the wanted keys. A record past the end, or one whose key has changed, drops the map
 * and rebuilds it with one whole read.
 */
#include "estimates/key_record_index.h"

#include "platform/dbf/table.h"

#include <algorithm>

namespace costrel::estimates {

void KeyRecordIndex::reset()
{
    recordsOf_.clear();
    scanned_ = 0;
}

void KeyRecordIndex::catchUp(dbf::Table& file)
{
    // A different file, or one with fewer records than were read, cannot be extended, so the map
    // is dropped and reading starts again at record 1.
    if (file.filePath() != path_ || file.recordCount() < scanned_) {
        reset();
        path_ = file.filePath();
    }
    const int count = file.recordCount();
    // This counts only reads that start at record 1 of a non-empty file. With 1000 records read
    // and 50 appended, only records 1001 to 1050 are read, and nothing is counted.
    if (scanned_ == 0 && count > 0)
        ++fullReads_;
    const int key = file.field(field_);
    for (int recno = scanned_ + 1; recno <= count; ++recno) {
        file.read(recno);
        recordsOf_[file.integer(key)].push_back(recno);
    }
    scanned_ = count;
}

bool KeyRecordIndex::collect(dbf::Table& file, const std::unordered_set<RecordId>& keys,
                             std::vector<int>& records)
{
    const int key = file.field(field_);
    records.clear();
    for (RecordId id : keys) {
        const auto found = recordsOf_.find(id);
        if (found == recordsOf_.end())
            continue;
        for (int recno : found->second) {
            if (recno > file.recordCount())
                return false;
            file.read(recno);
            // A changed key shows that the file was rewritten under the map, so the partial result
            // is abandoned and the caller rebuilds the map.
            if (file.integer(key) != id)
                return false;
            if (!file.isDeleted())
                records.push_back(recno);
        }
    }
    std::sort(records.begin(), records.end());
    return true;
}

std::vector<int> KeyRecordIndex::recordsOf(dbf::Table& file, const std::unordered_set<RecordId>& keys)
{
    std::vector<int> records;
    if (keys.empty())
        return records;
    file.refresh();
    catchUp(file);
    if (!collect(file, keys, records)) {
        reset();
        catchUp(file);
        collect(file, keys, records);
    }
    return records;
}

} // namespace costrel::estimates
