#pragma once

// dBASE IV tables (.dbf, memo/binary values in a .dbt, tag definitions in a .ctg beside them).
//
// How to use it:
//
//   dbf::Table parts;
//   parts.open(folder, "parts.DBF");              // shared; "wo1" gets ".dbf"; case of the name is free
//   for (int r = 1; r <= parts.recordCount(); ++r) {
//       parts.read(r);                            // loads record r into the table's record buffer
//       if (parts.isDeleted()) continue;
//       QString code = parts.text("CODE");        // UTF-8/QString at the edge, cp1252 in the file
//       double price = parts.number("PRICE");     // blank reads as 0; test isBlank() when it matters
//   }
//
//   parts.lockRecord(r);                          // edit: lock, re-read, change, write, unlock
//   parts.read(r);
//   parts.setNumber("PRICE", 12.5);
//   parts.write();
//   parts.unlockRecord(r);
//
//   parts.clearBuffer();                          // append: blank buffer, set fields, append()
//   parts.setText("CODE", "AB-1");
//   int recno = parts.append();
//
//   const std::vector<int>& byCode = parts.order("CODE");   // record numbers in tag order
//
//   std::vector<FieldValue> values;               // scans: decode a whole record in one call
//   const std::vector<int> wanted{parts.field("CODE"), parts.field("PRICE")};
//   for (int r = 1; r <= parts.recordCount(); ++r) {
//       parts.read(r);
//       parts.readValues(wanted, values);         // values[0].text, values[1].number; strings reused
//   }
//
// Record numbers are 1-based, as in dBASE. Field numbers are 0-based positions in stored order;
// every accessor also takes the field's name. Records are read in place from a read-only map of the
// file, so a read anywhere costs about as much as a read of the next record, and sees other
// processes' writes to existing records at once (where a file cannot be mapped, a read-ahead cache
// serves instead); call refresh() (cheap when nothing changed) to see their appends. The buffer is not
// copied out of the map until it is first changed, so until then it also shows writes made to that
// record after read() (edit under lockRecord() to hold a record still). changeCounter() tells
// whether anything changed, lastOwnChangeCounter() whether it was this table's own doing. append()
// writes the record before it returns; an exclusive open may gather many appends into one write
// between beginBatch() and flush(), which reports a failed write.
//
// Logical types (what the structure check compares), see logicalTypeOf():
//   C -> String, N(w<=4, 0 decimals) -> SmallInt, N(5..9, 0) -> Integer, other N -> Float,
//   L -> Boolean, D -> Date, M -> Memo, B -> Binary.
//
// Every failure throws DbfError with a code from dbf_error.h.

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/field.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace costrel::dbf {

enum class OpenMode { Shared, Exclusive };

class BuiltOrder;
struct FileStamp;

// One field's value from Table::readValues(). Callers keep these and reuse them record after record,
// so that text is decoded into storage already there. Only the members of the field's type are set.
struct FieldValue {
    bool blank = true;        // as Table::isBlank()
    double number = 0;        // N (blank -> 0)
    std::int64_t integer = 0; // N rounded (blank -> 0)
    bool boolean = false;     // L (blank -> false)
    QDate date;               // D (blank or unreadable -> invalid)
    QString text;             // C without trailing blanks; M as text
    QByteArray bytes;         // B
};

class Table {
public:
    Table();
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens folder/name (name resolved without regard to case, ".dbf" added when it has no
    // extension). Throws TableNotFound, TableBusy (exclusive refused or held elsewhere), NotATable...
    // Records past the header's count that an append left without its header update are taken; a
    // file holding fewer whole records than the header counts fails (see RecordShortfall).
    void open(const QString& folder, const QString& name, OpenMode mode = OpenMode::Shared);
    // Writes what a batch left unflushed and releases the files; never throws (end batches with
    // flush() to hear of a failed write).
    void close();
    bool isOpen() const;
    OpenMode mode() const;
    QString filePath() const; // the resolved .dbf path
    QString fileName() const; // file name part of filePath()
    // When the open found an unfinished change of the table that it refused (its record names files
    // that are not the table's own, or is no such record at all): the marker and what is wrong with
    // it. The table was opened as it stands. Empty otherwise.
    QString refusedChange() const;

    // Structure
    const std::vector<FieldDef>& fields() const;
    int fieldCount() const;
    int fieldIndex(std::string_view name) const; // -1 when there is no such field (case-insensitive)
    int field(std::string_view name) const;      // like fieldIndex, but throws FieldNotFound
    const std::vector<TagDef>& tags() const;     // from our tag file, or a legacy .mdx tag table
    int tagCount() const;                        // what the structure check counts (incl. legacy .mdx)
    TableDef definition() const;                 // fields + tags
    int recordLength() const;

    // Header
    int recordCount() const; // records in the file, deleted ones included
    // The records the file holds whole as it is now: recordCount(), or fewer when another program cut
    // the file short since it was opened.
    int recordsInFile() const;
    QDate lastUpdate() const;
    // Changes with every write, append, delete or pack by any process; read from the file.
    std::uint32_t changeCounter() const;
    // The counter value this table's own latest change left (0 before its first). Each change adds
    // one, so a counter that moved from c to lastOwnChangeCounter() == c + 1 across one own change
    // was moved by nobody else; changeCounter() == lastOwnChangeCounter() means no one changed the
    // file since this table last did.
    std::uint32_t lastOwnChangeCounter() const;
    // Which file this open reads, though another may have replaced it under its path since (see
    // file_handle.h); a size of -1 where it cannot be told.
    FileStamp openFileStamp() const;
    // Re-reads the header and drops cached records and orders when another process changed the file,
    // by its change counter or, for a write in place that moved no counter, by the file's stamp (its
    // size and times). Returns true when something had changed.
    bool refresh();
    // How many writes in place that moved no change counter (another program's) this open has found,
    // the file looked at now. A view built at one count holds records of an order that may be stale
    // once it moves. 0 while closed.
    std::uint64_t outsideWrites();
    // Exclusive opens: appends until flush() are kept in memory and written together (also whenever
    // they pass a few megabytes). Shared opens write every append at once regardless.
    void beginBatch();
    void flush(); // ends a batch: writes its appends and the header; throws when that fails
    // Puts what has been written to the table (and its memos) on the disk, a piece at a time on a
    // thread of its own while the caller's thread calls between() (see os::runAside): a table just
    // filled with a great many records is on the disk before the work goes on, rather than being
    // waited for later by whoever touches it. Throws when the disk reports a failed write.
    void writeToDisk(const std::function<void()>& between);

    // Where record `recno` lies in the file (its byte offset and length) when read() would wait for the
    // disk for it: its bytes are not in memory. Nothing when it is at hand, or when it is not a record
    // of the file. A reader that must not wait has the bytes read elsewhere first (a read of the file
    // on another thread brings them into memory). A record beyond the part of the file mapped so far
    // (another program appended it) is mapped first, as read() would map it: that may map the file
    // again elsewhere, so the record in the buffer is copied out of the map before. Const for what
    // the table holds: its buffer has the same record with the same bytes afterwards.
    struct FileSpan {
        std::int64_t offset = 0, length = 0;
    };
    std::optional<FileSpan> recordOnDisk(int recno) const;

    // Record buffer: read() loads a record, clearBuffer() starts a blank one.
    void read(int recno);
    void clearBuffer();
    int recno() const; // record in the buffer; 0 for a new one
    bool isDeleted() const;

    bool isBlank(int field) const;
    QString text(int field) const; // C (trailing blanks removed) and M as text; others formatted
    void readText(int field, QString& into) const; // text() into a reused string: no allocation in scans
    double number(int field) const;                // N; blank -> 0
    std::int64_t integer(int field) const;         // N rounded; blank -> 0
    bool boolean(int field) const;                 // L; blank -> false
    QDate date(int field) const;                   // D; blank -> invalid QDate
    QByteArray bytes(int field) const;             // M and B raw bytes; C raw cp1252 bytes
    QVariant value(int field) const;               // typed value; null QVariant when blank
    // Decodes fields[i] of the buffer into values[i] for every i (values is resized to fit): one call
    // per record for scans, much cheaper than one accessor call per field. The field numbers are
    // checked once per call.
    void readValues(const std::vector<int>& fields, std::vector<FieldValue>& values) const;
    // Every field, in stored order.
    void readValues(std::vector<FieldValue>& values) const;

    void setBlank(int field);
    void setText(int field, const QString& text); // C, M; ValueOutOfRange when C text is too long
    void setNumber(int field, double value);      // N; ValueOutOfRange when it does not fit the width
    void setInteger(int field, std::int64_t value);
    void setBoolean(int field, bool value);
    void setDate(int field, const QDate& date);        // invalid date -> blank
    void setBytes(int field, const QByteArray& bytes); // M, B (binary-safe)
    void setValue(int field, const QVariant& value);   // null -> blank
    // Copies a field's stored bytes from another table's buffer, for copies between structures
    // that share the field: no decoding and encoding. Both fields of one type, width and decimals
    // (not memo or binary), else InvalidDefinition.
    void copyStoredValue(int field, const Table& from, int fromField);

    // Many fields' stored bytes copied at once, for copies of many records between structures that
    // share fields: planned once from pairs {field of this table, field of `from`} of one type, width
    // and decimals (C, N or L), applied to each record as a few block copies. Blank numbers and
    // logicals arrive as 0 and false, as setInteger(0) and setBoolean(false) write them.
    struct StoredCopyPlan {
        struct Range {
            int from, to, length; // byte offsets in the two records
        };
        std::vector<Range> ranges;
        std::vector<int> numbers, logicals; // fields of this table checked for blanks
    };
    StoredCopyPlan planStoredCopy(const Table& from, const std::vector<std::pair<int, int>>& fields) const;
    void copyStored(const Table& from, const StoredCopyPlan& plan);

    bool isBlank(std::string_view name) const { return isBlank(field(name)); }
    QString text(std::string_view name) const { return text(field(name)); }
    double number(std::string_view name) const { return number(field(name)); }
    std::int64_t integer(std::string_view name) const { return integer(field(name)); }
    bool boolean(std::string_view name) const { return boolean(field(name)); }
    QDate date(std::string_view name) const { return date(field(name)); }
    QByteArray bytes(std::string_view name) const { return bytes(field(name)); }
    QVariant value(std::string_view name) const { return value(field(name)); }
    void setBlank(std::string_view name) { setBlank(field(name)); }
    void setText(std::string_view name, const QString& t) { setText(field(name), t); }
    void setNumber(std::string_view name, double v) { setNumber(field(name), v); }
    void setInteger(std::string_view name, std::int64_t v) { setInteger(field(name), v); }
    void setBoolean(std::string_view name, bool v) { setBoolean(field(name), v); }
    void setDate(std::string_view name, const QDate& d) { setDate(field(name), d); }
    void setBytes(std::string_view name, const QByteArray& b) { setBytes(field(name), b); }
    void setValue(std::string_view name, const QVariant& v) { setValue(field(name), v); }

    // Writes the buffer back to its record (locking it for the write when not locked already).
    void write();
    // Appends the buffer as a new record under the header lock; returns its number.
    int append();

    // Passes over many records. They read the file in blocks of about a megabyte: reading every
    // record of a large file in place from the map takes a page fault every few records.
    //
    // Loads records first..last (limited to the table) into the buffer in file order and calls
    // visit() with each, deleted ones included. No locks: a record shows the file as its block was
    // read, a moment before visit() sees it. The buffer keeps the last record.
    void forEachRecord(int first, int last, const std::function<void()>& visit);
    // The same pass as one change to many records (a re-stamp, a mass update): edit() changes the
    // buffer with the set...() calls and setDeleted() and returns whether it did; changed records go
    // back to the file in blocks. A shared open holds one lock over the range meanwhile (RecordLocked,
    // before anything is written, when another holds a record in it; records this table holds
    // locked stay so); the header is written once. Records are written whole, so a failure part-way
    // leaves each record as it was or as edit() left it. Returns how many records changed.
    int rewriteRecords(int first, int last, const std::function<bool()>& edit);
    // Sets the buffer's deletion flag; it goes to the file with the record (write(), rewriteRecords()).
    void setDeleted(bool deleted);

    void markDeleted(int recno);
    // Marks many records deleted as one change (one lock over their range, one header write):
    // what a purge of many records needs. RecordLocked when another holds one of them. `told`, when
    // given, hears every few thousand records how many of them are marked.
    void markDeleted(const std::vector<int>& recnos,
                     const std::function<void(std::int64_t done, std::int64_t total)>& told = {});
    void undelete(int recno);
    bool isDeleted(int recno) const;

    // Record locks hold against other processes and other Table objects; RecordLocked when taken.
    void lockRecord(int recno);
    void unlockRecord(int recno);
    bool isRecordLockedByMe(int recno) const;

    // Record numbers of all records (deleted ones included) in the order of a tag, built in memory
    // on first use and rebuilt after a change. Equal keys keep record order.
    const std::vector<int>& order(std::string_view tag);
    // Record numbers of the records not deleted, ascending; read on first use and again after a change.
    // Orders and this list of a large table are kept beside it in a side file (see dbf::SideFileReader),
    // so that another open of the same file, in this process or the next, need not read it again.
    const std::vector<int>& liveRecords();
    // How many orders and lists of live records this process took from side files (for tests and
    // benchmarks).
    static int sideFileTakes();
    // The given records (sorted and made unique first) in the order order(tag) lists them, keyed from
    // the records themselves: a few records of a large file without the whole file's order. Loads
    // each record into the buffer; TagNotFound, RecordOutOfRange as read().
    std::vector<int> inTagOrder(std::string_view tag, std::vector<int> recnos);
    // The same for records named rising (no repeat) with their keys, one after another as StoredSortKey
    // builds them for the tag from the records as they stand: no record is read. std::invalid_argument
    // when the records do not rise or the keys are not one of the tag's width for each.
    std::vector<int> inTagOrder(std::string_view tag, const std::vector<int>& recnos, std::string_view keys);
    // A record's sort key in order(tag) as last built: orders compare keys bytewise (memcmp), equal
    // keys by record number. Valid until the next change; RecordOutOfRange when not built.
    std::string_view orderKey(std::string_view tag, int recno);
    // Position in order(tag) of the first record whose key is >= key (partial: key is a prefix for
    // text keys). Returns -1 when the key is past the end.
    int seek(std::string_view tag, const QVariant& key);

    // Whether order(tag) is at hand without a read of the file: built, and the file unchanged since.
    bool hasOrder(std::string_view tag);
    // The same for liveRecords().
    bool hasLiveRecords();
    // An order taken from the side file leaves its keys there until a seek needs them: this reads them
    // now, on a thread of its own while `between` runs on this one (os::runAside), when order(tag) is
    // at hand and they still wait. Returns whether order(tag) is at hand with its keys. Keys that
    // cannot be read, or an order that `between` changed meanwhile, are left to the seek, which reads
    // them or builds the order as before.
    bool readWaitingKeys(std::string_view tag, const std::function<void()>& between);
    // Takes over an order built aside (see BuiltOrder) from the same file, with its live records when
    // it holds them: a move, nothing read. Taken only when the file is still as the order was built
    // from (same change counter, record count, stamp and tags, as this table sees it now); returns
    // whether it was, and order() builds what was not taken as usual.
    bool takeOrder(BuiltOrder built);

    // Drops the orders a close kept for the next open of the same file: for a closed table whose file
    // is about to be rewritten, so that they do not hold memory meanwhile.
    void forgetKeptOrders();

    // Exclusive opens only: add a tag definition.
    void addTag(const TagDef& tag);

private:
    struct Impl;
    friend struct TableAccess;
    std::unique_ptr<Impl> d;
};

// An order of one tag of a table file, with its live records when asked, built by an open of its own:
// the whole-file read and the sort (or the load from the side file) run wherever build() is called, a
// thread of its own while the table in use stays as it was and answers the window meanwhile. The
// table in use then takes it with Table::takeOrder() in one cheap step.
class BuiltOrder {
public:
    BuiltOrder();
    ~BuiltOrder();
    BuiltOrder(BuiltOrder&&) noexcept;
    BuiltOrder& operator=(BuiltOrder&&) noexcept;

    // Opens the table file at `path` shared, builds order(tag) (and liveRecords() when asked), and
    // closes it. Throws as open() and order() do.
    static BuiltOrder build(const QString& path, std::string_view tag, bool withLiveRecords);

private:
    friend class Table;
    struct Parts;
    std::unique_ptr<Parts> d;
};

// The path a table name resolves to in a folder: an existing file matched without regard to case,
// with ".dbf" added when the name has no extension; folder/name(.dbf) when nothing matches.
QString resolveTablePath(const QString& folder, const QString& name);
bool tableExists(const QString& folder, const QString& name);

// Creates (or replaces) a table with its .dbt when it has memo or binary fields, and its tag file.
// InvalidDefinition for bad names, widths or tag expressions.
void createTable(const QString& folder, const QString& name, const TableDef& definition);
// Fields and tags of a table on disk (tag count includes a legacy .mdx tag table).
TableDef readStructure(const QString& folder, const QString& name);
// Number of index tags of a table on disk, as the structure check counts them.
int tagCount(const QString& folder, const QString& name);
// Checks a table that nobody writes to (a copy taken from an archive) before its records are used:
// its header length must end with its field list's terminator (zero bytes after it allowed, as some
// dBASE programs pad it), and with the record
// length and count fill the file exactly, an end-of-file byte allowed after the records.
// HeaderDamaged (or NotATable) with the reason when not.
void checkTableLengths(const QString& folder, const QString& name);

// A table whose file holds fewer whole records than its header counts, as when another program cut it
// short. Its open fails (ReadFailed, "the file is shorter than its header says", with both numbers)
// and nothing is changed until the user has agreed to shortenToFile().
struct RecordShortfall {
    std::int64_t headerCount = 0; // records the header counts
    std::int64_t inFile = 0;      // whole records the file holds
    std::int64_t dropped() const { return headerCount - inFile; }
};
// The shortfall of a table on disk; nothing when its file holds every record its header counts, or
// cannot be read as a table (its open tells why).
std::optional<RecordShortfall> findRecordShortfall(const QString& folder, const QString& name);
// Lowers the header's count to the whole records in the file, with the end-of-file marker after them
// (the bytes of a record cut part way go). Needs the table closed by everyone (TableBusy). Returns
// what it found: dropped() records are gone.
RecordShortfall shortenToFile(const QString& folder, const QString& name);

// Removes deleted records and unused memo blocks; orders are rebuilt on the next use. Opens the table
// exclusively (TableBusy when someone has it open). Atomic: a failure at any step leaves the original.
// A table without deleted records whose memo file (if any) holds only the values its records point
// to, one after another in record order as a pack writes them, is left as it is: nothing to remove.
void packTable(const QString& folder, const QString& name);
// Copies the table's files (.dbf, .dbt, tags) over another table's; the target is replaced whole.
void copyTable(const QString& fromFolder, const QString& fromName, const QString& toFolder,
               const QString& toName);
// Moves a table's files (.dbf, .dbt, tags) over another table's in a folder of the same file system,
// committed like copyTable; the source is gone afterwards. For tables built in a work folder.
void moveTable(const QString& fromFolder, const QString& fromName, const QString& toFolder,
               const QString& toName);
// Removes every record; fields and tags stay. Exclusive.
void emptyTable(const QString& folder, const QString& name);
// Removes the table's files; nothing happens when it does not exist.
void deleteTable(const QString& folder, const QString& name);

struct SortKey {
    int field = 0; // 0-based position in stored order
    bool descending = false;
};
// Reorders the records physically by up to four keys, case-insensitive, equal records keeping their
// order. Exclusive; atomic like packTable.
void sortTable(const QString& folder, const QString& name, const std::vector<SortKey>& keys);
// The given records of an open table in the order sortTable() would give them, in memory: equal
// records keep their order in the list. Nothing is written.
std::vector<int> sortRecords(Table& table, const std::vector<int>& records, const std::vector<SortKey>& keys);

// Outcome of comparing a table's structure with its reference.
enum class StructureDifference {
    Same = 0,
    MissingInReference = 2, // a field of the table has no field of that name and logical type
    MissingInTable = 3,     // a field of the reference has no field of that name and logical type
    TagCount = 4,           // the numbers of index tags differ
};
struct StructureComparison {
    StructureDifference difference = StructureDifference::Same;
    std::string fieldName; // the first field that differs, for 2 and 3
};
// Field names compared exactly, both directions, then the tag counts (order and widths are ignored).
// tagCount of each side is the size of its tags vector.
StructureComparison compareStructures(const TableDef& table, const TableDef& reference);

// For tests: called with a step name at each step of pack, sort and copy; throwing from it simulates
// a crash at that point. nullptr removes it.
void setMaintenanceStepHook(std::function<void(std::string_view step)> hook);

} // namespace costrel::dbf
