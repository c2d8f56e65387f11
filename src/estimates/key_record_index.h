#pragma once

// Record numbers of a catalog file by a numeric key, kept in memory: parts.DBF has no PARTID tag and
// labor.dbf no LABORID tag, and new tags would make the structure check rebuild the tables, so
// finding an assembly's items would otherwise read the whole file each time.
#include "data/record_ids.h"

#include <QString>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

using data::RecordId;

class KeyRecordIndex {
public:
    explicit KeyRecordIndex(std::string keyField) : field_(std::move(keyField)) {}

    // The records of the file that carry one of the keys (deletion-flagged ones left out), in file
    // order. Records appended since the last call are read first; a listed record that no longer
    // carries its key (the file was packed or rewritten) makes the index read the whole file again.
    std::vector<int> recordsOf(dbf::Table& file, const std::unordered_set<RecordId>& keys);

    // Whole-file reads so far (for tests and benchmarks).
    int fullReads() const { return fullReads_; }

private:
    void catchUp(dbf::Table& file);
    bool collect(dbf::Table& file, const std::unordered_set<RecordId>& keys, std::vector<int>& records);
    void reset();

    std::string field_;
    QString path_;
    std::unordered_map<RecordId, std::vector<int>> recordsOf_;
    int scanned_ = 0;
    int fullReads_ = 0;
};

} // namespace costrel::estimates
