#pragma once

#include "data/record_ids.h"
#include "platform/dbf/table.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {
struct MainState;
class OwnOpensReleased;
} // namespace costrel::data

namespace costrel::exchange {

// A table an import writes to, opened on its own beside the program's components: its live records by
// a text key (CODE, NAME, ...), the ids in its whole file, and the record being written. Everything is
// read once, so each row's look-up costs the same however large the table is.
//
// While no other workstation has the file open, the program's own components and other opens of it
// let go of it for the run (an edit in progress is posted first) and the file is held alone, so that
// appends are gathered and written together; they are opened again when the target goes. Otherwise
// the file is shared and every record is written as it is made.
class ImportTarget {
public:
    using Reading = std::function<bool(qint64 done, qint64 total)>;
    // keyField: the text field records are found by (empty: none); idField: the record id. Reading a
    // large table's keys reports its progress, records read of the file's records, to `reading`.
    ImportTarget(data::MainState& state, dataset::TableComponent& component, const char* keyField,
                 const char* idField, const Reading& reading = {});
    ~ImportTarget();
    ImportTarget(const ImportTarget&) = delete;
    ImportTarget& operator=(const ImportTarget&) = delete;

    // The key as the table holds it: cut to the field's width, trailing blanks dropped.
    QString storedKey(const QString& key) const;
    // The record number of the first live record (DELETEDX false) whose key equals key exactly; 0
    // when there is none.
    int findLive(const QString& key) const;

    // Makes the record a source row writes to current: the first live record whose key equals key
    // exactly, with a new UPDATE; else a new record with a new id, the organisation id, CREATION 0,
    // UPDATE and DELETEDX false. Returns true for a new record.
    bool openRow(const QString& key);
    // A new record (no key look-up), stamped as openRow stamps one.
    void openNewRow();
    // Writes the current record, appending a new one; its key then finds it.
    void postRow();
    // Writes what is still gathered; throws dbf::DbfError when that fails. The destructor writes it
    // too, but cannot report a failure. With `progress`, the look-ups of a large table are then let
    // go of beside the caller, which hears `progress` meanwhile.
    void finish(const Reading& progress = {});
    bool heldAlone() const { return table_.mode() == dbf::OpenMode::Exclusive; }

    dbf::Table& row() { return table_; }
    std::int64_t currentId() const { return currentId_; }
    // Records in the file (deleted ones too), read when the table was opened plus those appended.
    int fileRecordCount() const { return table_.recordCount(); }
    // The UPDATE that openRow and openNewRow write until the next call: one clock reading per source row
    // serves every record the row writes. 0: a reading per record.
    void setRowStamp(double stamp) { rowStamp_ = stamp; }
    // Cuts a text to a field's width and writes it.
    void setText(const char* field, const QString& text);
    // The width of a text field.
    int fieldWidth(const char* field) const;

private:
    double stamp() const;
    void open(dataset::TableComponent& component);
    void reopenClosed();

    data::MainState& state_;
    std::vector<dataset::TableComponent*> closed_;
    std::unique_ptr<data::OwnOpensReleased> otherOpens_; // this program's other opens, let go of
    dbf::Table table_;
    int keyField_ = -1, idField_ = -1, deletedField_ = -1;
    QHash<QString, int> live_;
    std::unordered_set<std::int64_t> ids_;
    std::int64_t currentId_ = 0;
    double rowStamp_ = 0;
    bool isNew_ = false;
};

// Runs work that touches no table (freeing what an import gathered) aside (os::runAside), while the
// caller's thread hears `progress` every few milliseconds.
void RunBeside(const ImportTarget::Reading& progress, const std::function<void()>& work);

// A text as a character field keeps it: without the blanks at its end.
QString WithoutTrailingBlanks(const QString& text);

// The records a table file holds on the disk now, as a fresh open reads them; 0 when it cannot be read.
// After a failed write it tells what an import did write.
int RecordsOnDisk(const QString& tablePath);

// An import's progress held at `done` of `rows` while its targets are read or let go of.
ImportTarget::Reading HoldingProgress(const std::function<bool(qint64 done, qint64 total)>& progress,
                                      qint64 done, qint64 rows);

} // namespace costrel::exchange

namespace costrel::exchange {

// Inserts into a hash unless the key is there already: the first record found stays.
template <typename Hash, typename Key, typename Value>
void keepFirst(Hash& hash, const Key& key, Value&& value)
{
    if (!hash.contains(key))
        hash.insert(key, std::forward<Value>(value));
}

} // namespace costrel::exchange
