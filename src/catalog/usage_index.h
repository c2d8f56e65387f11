#pragma once

#include "platform/dbf/table.h"

#include <QString>

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace costrel::catalog {

// One id field whose live values an index counts. partFlag restricts the records by ISPART: -1 any,
// 1 only part lines, 0 only labor lines.
struct UsageKey {
    const char* field;
    int partFlag = -1;
};

// Counts, per id, the live records (not soft-deleted, not deleted in the file) of one table file that
// hold the id in a key field, and keeps the soft-deleted records in file order. No index tag covers
// these fields, and none may be added (the structure check counts tags), so the counts live here:
// built by one scan, then kept current from the table layer's write journal, re-reading only the
// records written since; anything the journal cannot account for (another workstation, a pack)
// brings a rescan.
class UsageIndex {
public:
    explicit UsageIndex(std::vector<UsageKey> keys);
    UsageIndex(const UsageIndex&) = delete; // the table's release refers to this index
    UsageIndex& operator=(const UsageIndex&) = delete;

    // Follows folder/fileName; a different file than before rescans at the next question.
    void follow(const QString& folder, const QString& fileName);
    void forget();

    // How many live records hold id in key number key (0 for the id 0).
    int liveCount(size_t key, std::int64_t id);
    // The first soft-deleted record after record `after` in file order, 0 when there is none.
    int nextSoftDeleted(int after = 0);
    // Catches up with the file now.
    void sync();
    // Whether the last sync had to scan the whole file (for tests).
    bool lastSyncRescanned() const { return rescanned_; }

private:
    void rescan();
    void apply(int recno);
    void drop(int recno);

    std::vector<UsageKey> keys_;
    QString folder_, fileName_;
    dbf::Table table_;
    bool stale_ = true;
    bool rescanned_ = false;
    std::uint32_t counter_ = 0;
    int records_ = 0;
    std::vector<int> fields_; // the keys' fields, then DELETEDX, then ISPART when a key needs it
    std::vector<dbf::FieldValue> values_;
    int deletedField_ = -1, partField_ = -1;
    // Per record (index recno - 1): the id each key counted for it, 0 for none.
    std::vector<std::vector<std::int64_t>> counted_;
    std::vector<std::unordered_map<std::int64_t, int>> counts_;
    std::set<int> softDeleted_;
};

} // namespace costrel::catalog
