#pragma once

#include "exchange/live_key_index.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace costrel::dbf {
class Table;
}

namespace costrel::exchange {

// What a merge did with the restored records.
struct MergeCounts {
    int handled = 0;     // restored records looked at
    int appended = 0;    // keys the live table lacked
    int overwritten = 0; // live records the restored copy had changed later
    int kept = 0;        // live records as new as the restored ones, or newer
    int leftOut = 0;     // soft-deleted restored records without a live counterpart
};

// Merges a restored copy of a table into the live table, record by record by key: a restored record
// replaces the live one only when its UPDATE is strictly greater (compared in double precision, so
// stamps a few seconds apart still differ); a key the live table lacks is appended; either way the
// record written gets the organisation id and the given UPDATE, an appended one CREATION 0 and
// DELETEDX false. A soft-deleted restored record whose key the live table lacks stays out. Both
// tables are open, the live one writable; fields are copied by name. Its memory does not grow with
// the records' contents: eight bytes a live record for the look-up, the records read in place.
class RestoredTableMerge {
public:
    // betweenRecords is called now and then while the tables are read (a caller's window paints there).
    RestoredTableMerge(dbf::Table& source, dbf::Table& destination, const QString& keyField,
                       const std::function<void()>& betweenRecords = {});

    // The records of the restored copy (those not deleted in the file): the n of "Record i of n".
    int sourceCount() const { return sourceCount_; }

    // progress hears (records handled, sourceCount()) at the first record, at most every 100 ms
    // after it, and at the end.
    MergeCounts run(std::int64_t organizationId, double updateStamp,
                    const std::function<void(int handled, int count)>& progress = {});

private:
    struct FieldCopy {
        int from = 0;
        int to = 0;
        bool stored = false; // same type and size: the stored bytes are copied
    };

    void indexDestination(const std::function<void()>& betweenRecords);
    int liveRecordOf(std::int64_t key);
    void copyFields();
    void stamp(std::int64_t organizationId, double updateStamp, bool appended);

    dbf::Table& source_;
    dbf::Table& destination_;
    int sourceKey_ = -1, sourceUpdate_ = -1, sourceDeleted_ = -1;
    int destKey_ = -1, destUpdate_ = -1, destOrg_ = -1, destCreation_ = -1, destDeleted_ = -1;
    std::vector<FieldCopy> copies_;
    std::unique_ptr<LiveKeyIndex> live_;
    int sourceCount_ = 0;
    // Whether no key is on two live records: a record that holds the key is then the one to merge.
    bool keysUnique_ = true;
    int nextGuess_ = 1; // the live record after the last one found
};

// Deletes (physically) every record of a single-record table but the newest: the greatest UPDATE,
// compared in double precision, the later in file order among equals. Nothing happens to a table of
// fewer than two records. Returns how many records were deleted.
int KeepNewestRecord(dbf::Table& table);

} // namespace costrel::exchange
