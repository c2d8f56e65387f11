#pragma once

// Internals shared by the files of the table engine; not for use outside src/platform/dbf.

#include "platform/dbf/codepage.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/file_handle.h"
#include "platform/dbf/file_map.h"
#include "platform/dbf/memo_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/tag_file.h"

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace costrel::dbf {

class SideFileCarry;

// Lock bytes lie far beyond any table's end so they never cover data (readers need no locks).
namespace locks {
constexpr std::int64_t base = std::int64_t(1) << 40;
constexpr std::int64_t open = base;       // shared open: read lock; exclusive open: write lock
constexpr std::int64_t header = base + 1; // appends, counter updates, lost appends taken
// Records rewritten in place take it exclusive for the write; a backup's copy of the records takes it
// shared, so that it sees every record whole and of one moment.
constexpr std::int64_t inPlace = base + 2;
constexpr std::int64_t record(int recno)
{
    return base + 16 + recno;
}
} // namespace locks

// A memo or binary value set in the buffer and not yet written to the .dbt.
struct PendingMemo {
    bool set = false;
    bool blank = false;
    QByteArray data;
};

class SideFileSection;

struct TagOrder {
    bool built = false;
    int keyWidth = 0;
    std::string keys;        // keyWidth bytes per record, in record order, unless waitingKeys
    std::vector<int> recnos; // record numbers in key order
    // Keys of an order taken from a side file, read from it when first needed (takeWaitingKeys): a
    // start shows rows in the order without them. Meanwhile `keys` is empty.
    std::shared_ptr<const SideFileSection> waitingKeys;
    // What the keys were built from, so that a few changed records can be re-keyed in place.
    bool kept = false;         // keys and recnos are whole as of `counter` (even when not `built`)
    std::uint32_t counter = 0; // the table's change counter the keys reflect
    // The file's stamp when the keys were read whole. Another program may write a record in place
    // without moving the counter, so only keys read at the stamp a side file records go into it; keys
    // brought up to date by this process's own writes carry no stamp.
    FileStamp stamp;
    FieldDef field;
    int offset = 0;
    bool upper = false;
    bool descending = false;
};

// Reads the keys of an order that waits for them. False when they cannot be read (the side file
// damaged or cut since): the order is then dropped, to be built again from the table.
bool takeWaitingKeys(TagOrder& order);

// The tag of that name (case-insensitive; the last one when names repeat), else TagNotFound.
const TagDef& tagNamed(const std::vector<TagDef>& tags, std::string_view tag, const QString& path);
// Width of a field's sort key; keys compare with memcmp.
int sortKeyWidth(const FieldDef& field);
// Appends a field's sort key: text (upper-cased when asked) as stored, numbers as order-preserving
// bytes with blank lowest, dates as yyyymmdd, logicals blank < false < true. Descending keys are
// stored inverted so that one ascending comparison serves both directions.
void appendSortKey(std::string& out, const char* fieldBytes, const FieldDef& field, bool upper,
                   bool descending, const CodePage& codePage);
// Record order by keys of keyWidth bytes each (ties keep record order); returns 1-based numbers.
std::vector<int> sortByKeys(const std::string& keys, int keyWidth, int count);

// The records not deleted, as of a change counter, record count and file stamp (another program may
// write a deletion flag without moving the counter).
struct LiveRecords {
    bool built = false;
    std::uint32_t counter = 0;
    int count = 0;
    FileStamp stamp;
    std::vector<int> recnos;
};

// Orders kept while a table is closed: a reopen of the same file left untouched (a pack start with
// nothing to remove in it) takes them instead of reading the file again for the same keys.
struct ParkedOrders {
    QString path;
    FileStamp stamp;           // the file once closed
    std::uint32_t counter = 0; // the change counter every order's keys reflect
    std::vector<TagDef> tags;
    std::map<QString, TagOrder> orders;
};

struct Table::Impl {
    QString path;
    OpenMode mode = OpenMode::Shared;
    QString refusedChange; // why an unfinished change found by the open was not carried out
    FileHandle file;
    MemoFile memo;
    TableHeader header;                             // recordCount and changeCounter are kept current
    const CodePage* codePage = &CodePage::cp1252(); // of the text, by the header's language driver
    std::uint32_t ownCounter = 0;                   // changeCounter as this table's latest change left it
    std::vector<TagDef> tags;
    bool legacyTags = false;
    QString tagPath;

    // The record buffer: `current`, which after read() usually lies in the mapped file and is copied
    // into `record` only before its first change (most reads never change it); else record.data().
    // A remap could move the mapped bytes, so recordBytesSlow() copies first. Use bytes() to read,
    // writable() to change.
    std::string record; // never resized while open, so its data() stays put
    const char* current = nullptr;
    bool inPlace = false; // current lies outside record: in the mapped file or a pass's block
    int recno = 0;
    std::vector<PendingMemo> pendingMemo;
    bool memoPending = false; // some pendingMemo entry is set

    // Field numbers by kind, for readValues(): one tight loop per kind instead of a switch per field.
    struct FieldSlot {
        int field, offset, width, decimals;
    };
    std::vector<FieldSlot> textFields, logicalFields, otherFields;
    struct NumericSlot {
        int field;
        NumericPlan plan;
    };
    std::vector<NumericSlot> numericFields;

    FileMap view; // records on disk, read in place
    // Pieces of the map touched by reads in place since its pages were last given back, the last of
    // them, and the span they lie in (pieces mappedFrom up to mappedTo).
    std::int64_t mappedPieces = 0;
    std::int64_t lastMappedPiece = -1;
    std::int64_t mappedFrom = std::numeric_limits<std::int64_t>::max();
    std::int64_t mappedTo = 0;
    std::int64_t readsInPlace = 0; // since the pages were last given back
    // Reads found scattered over the file (about one to a piece of the map): they go by a call each,
    // which costs no page of the map, until enough of them in a row lie next to each other again.
    bool scattered = false;
    int nearReadsInARow = 0;
    std::vector<char> cache; // read-ahead of whole records, where the file cannot be mapped
    int cacheFirst = 0;
    int cacheCount = 0;

    std::string pendingAppends; // exclusive opens: appended records of a batch not yet written
    bool batch = false;         // between beginBatch() and flush()
    int flushedCount = 0;
    bool headerDirty = false;

    std::map<QString, TagOrder> orders; // by upper-case tag name
    LiveRecords live;
    // The file as this table last took in its state, and this handle's writes up to then: another
    // program may write a record in place without moving the change counter, which only the file's
    // stamp then tells.
    FileStamp seenStamp;
    std::uint64_t seenWrites = 0;
    std::uint64_t outsideWrites = 0;            // such writes found so far
    QString sidePath;                           // of the side file of orders, once asked for
    std::unique_ptr<ParkedOrders> parkedOrders; // while closed, from the last close
    std::set<int> lockedRecords;
    // The side files a change in progress carries to the table's new state; null when none.
    SideFileCarry* carry = nullptr;

    void requireOpen() const
    {
        if (!file.isOpen())
            throwClosed();
    }
    void checkField(int field) const
    {
        if (!file.isOpen() || field < 0 || field >= static_cast<int>(header.fields.size()))
            throwBadField(field);
    }
    [[noreturn]] static void throwClosed();
    [[noreturn]] void throwBadField(int field) const;
    void clearPendingMemos()
    {
        if (memoPending)
            for (auto& m : pendingMemo)
                m = PendingMemo{};
        memoPending = false;
    }
    const char* bytes() const { return current; }
    char* writable()
    {
        if (inPlace)
            ownBuffer();
        return record.data();
    }
    void ownBuffer()
    {
        if (inPlace)
            std::memcpy(record.data(), current, record.size());
        current = record.data();
        inPlace = false;
    }
    const char* fieldBytes(int field) const { return bytes() + header.offsets[field]; }
    char* writableField(int field) { return writable() + header.offsets[field]; }
    std::int64_t recordOffset(int r) const
    {
        return header.headerLength + std::int64_t(r - 1) * header.recordLength;
    }

    // Bytes of record r in the mapped file, or null when they are not mapped yet (or cannot be).
    const char* mappedRecord(int r) const
    {
        if (r >= 1 && r <= flushedCount) {
            const std::int64_t at = recordOffset(r);
            if (at + header.recordLength <= view.validLength())
                return view.data() + at;
        }
        return nullptr;
    }
    // Bytes of record r (1..recordCount): in place in the mapped file, from the pending appends, or
    // from the read-ahead cache. Valid until the next call.
    const char* recordBytes(int r)
    {
        if (const char* p = mappedRecord(r))
            return p;
        return recordBytesSlow(r);
    }
    const char* recordBytesSlow(int r);
    void dropCache() { cacheCount = 0; }
    void invalidateOrders();
    // Notes the file's stamp as seen now. A stamp that moved although neither this handle wrote nor
    // the change counter moved (counterMoved) is another program's write in place: cached records and
    // every order are dropped, none kept for a catch-up. Returns whether it was such a write.
    bool noteFileState(bool counterMoved);
    // Calls f(recno, bytes) for every record in file order, reading in large chunks.
    template <class F> void scan(F&& f);

    void lockHeader();
    void unlockHeader();
    // Re-reads count and counter from the file; under the header lock when writing.
    void readCountAndCounter();
    // Takes records past the header's count that an append left without its header update; throws
    // (ReadFailed) when the file holds fewer whole records than the header counts.
    void checkCount();
    std::int64_t wholeRecordsInFile() const;
    // Records a change: counter + 1 and today's date in the header (shared: written now).
    void noteChange();
    void flushAppends();
    // Writes appended records (with the end-of-file marker) at the end of the records. When the write
    // fails part way (disk full, a size limit) the bytes it covered are put back and the file cut to
    // its former length, so no partial record is left and the end-of-file marker is in place.
    void writeAppended(std::int64_t at, const char* data, std::int64_t n);
    // Whether the file is shorter than its header's records: cut by another program. Mapped bytes past
    // its end must not be touched, so the map is given up.
    void checkNotCut();
    void writeMemos();
    void writeRecordBytes(int r, const char* bytes, std::int64_t n, int offsetInRecord);
    // The same without noting the change: for batches that note it once.
    void placeRecordBytes(int r, const char* bytes, std::int64_t n, int offsetInRecord);
    // Writes over records already in the file, under locks::inPlace when others may read them.
    void writeInPlace(std::int64_t offset, const char* bytes, std::int64_t n);
    // Writes the deletion flag of record r ('*' deleted, ' ' live), under its lock when shared.
    void writeDeletionFlag(int r, char flag);
    // Calls visit(recno, bytes) for records first..last in file order (only those of `only`, an
    // ascending list, when given), read in blocks of about a megabyte; when writing, the records
    // visit() returns true for go back in one write per block. Appends of a batch waiting in memory
    // are visited where they wait.
    using BlockVisitor = std::function<bool(int recno, char* bytes)>;
    void forEachBlock(int first, int last, bool writing, const BlockVisitor& visit,
                      const std::vector<int>* only = nullptr);
    // Limits a range of record numbers to the table; false when nothing is left.
    bool limitToTable(int& first, int& last) const;
    // Loads record r from bytes into the buffer, as read() does.
    void loadBuffer(int r, const char* bytes);
    // Shared opens: locks records first..last for this table, records it holds already apart.
    bool lockRecordRange(int first, int last);
    void unlockRecordRange(int first, int last);
    // forEachBlock with writing, under lockRecordRange (RecordLocked when refused), noted as one
    // change; returns how many records edit() changed.
    int rewriteRange(int first, int last, const BlockVisitor& edit, const std::vector<int>* only = nullptr);
    QByteArray readMemo(int field) const;
    QByteArray readMemoAt(const char* fieldBytes) const; // the value a memo field's bytes point to
};

// "the file is shorter than its header says", with both counts.
DbfError shortFileError(const QString& path, std::int64_t headerCount, std::int64_t inFile);
// The same found while the table is open, with what the user can do about it.
DbfError cutWhileOpenError(const QString& path, std::int64_t headerCount, std::int64_t inFile);

template <class F> void Table::Impl::scan(F&& f)
{
    const int len = header.recordLength;
    const int onDisk = flushedCount;
    // No larger than the records: a small table's pass would otherwise take (and clear) a megabyte.
    const int perChunk = std::max(1, std::min((1 << 20) / len, onDisk));
    std::vector<char> chunk(static_cast<size_t>(perChunk) * len);
    for (int first = 1; first <= onDisk; first += perChunk) {
        const int n = std::min(perChunk, onDisk - first + 1);
        file.readAt(recordOffset(first), chunk.data(), std::int64_t(n) * len);
        for (int i = 0; i < n; ++i)
            f(first + i, chunk.data() + std::int64_t(i) * len);
    }
    for (int r = onDisk + 1; r <= static_cast<int>(header.recordCount); ++r)
        f(r, pendingAppends.data() + std::int64_t(r - onDisk - 1) * len);
}

// Decodes the C, N, L and D fields among `fields` of a record's bytes into out[i]; memo and binary
// fields are left to the caller (they read the .dbt). Field numbers must be valid.
void decodeFields(const TableHeader& header, const CodePage& codePage, const char* record,
                  const std::vector<int>& fields, FieldValue* out);

struct TableAccess {
    using Impl = Table::Impl;
    static Table::Impl& impl(Table& table) { return *table.d; }
    static const Table::Impl& impl(const Table& table) { return *table.d; }
};

// Brings a kept order up to the table's present change counter by re-keying only the records this
// process wrote since (WriteJournal). False when that cannot account for every change (another
// process, a pack, too many records): the order must then be built again from the file.
bool catchUpOrder(TableAccess::Impl& table, TagOrder& order);

// At close, once the file is: the orders whole as of the file's change counter, with the file's
// stamp; nullptr when there are none.
std::unique_ptr<ParkedOrders> parkOrders(TableAccess::Impl& closed);
// At open, once the header and tags are read: takes the orders parked at the last close when the
// file is the one they were built from, untouched (same stamp, change counter and tags).
void adoptParkedOrders(TableAccess::Impl& opened);

// The side file of orders of a large table: an order or the live records whole as of the table's
// present state, taken from it; false when it has none that matches (the table is then read).
bool loadSideOrder(TableAccess::Impl& table, const QString& name, const TagDef& tag, TagOrder& order);
bool loadSideLiveRecords(TableAccess::Impl& table);
// Whether the table at tablePath has a side file of orders that matches it as it is now.
bool hasMatchingSideOrders(const QString& tablePath);
// Made before a read of the whole table for an order or the live records; commit() once they are built
// writes them, with every other order whole as of the same state, to the side file. Does nothing for a
// small table, whose read costs less than the side file would.
class SideOrdersWrite {
public:
    explicit SideOrdersWrite(TableAccess::Impl& table);
    ~SideOrdersWrite();
    void commit();

private:
    TableAccess::Impl& table_;
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

// Runs the step hook installed for tests.
void maintenanceStep(std::string_view step);

} // namespace costrel::dbf
