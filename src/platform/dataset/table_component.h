#pragma once

#include "platform/dataset/filter.h"
#include "platform/dataset/parked_rows.h"
#include "platform/dataset/record_access.h"
#include "platform/dbf/table.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace costrel::dataset {

class Database;
class DataSource;
struct LocateCache;
struct FileKeyCache;

// Options of Locate. None: exact and case-sensitive.
struct LocateOptions {
    bool partialKey = false;      // a text key matches a text field that begins with it
    bool caseInsensitive = false; // text keys compare without regard to case
};

// A cursor over one table file of a database, with its own current record, filter, index order and
// master link. Several components over one file each keep their own; one sees another's posted
// changes after Refresh.
//
// Events: BeforeScroll and AfterScroll around First, Last, Next and Prior when they move (First and
// Last on any non-empty table), a Locate that finds, Append, Insert, Delete, the cancel of a new row,
// a filter or index change, Open and a move of the master; never on Refresh, Edit or Post. A
// BeforeScroll handler that throws stops the move. OnCalcFields runs on every fetch of a record
// (the current one and every row a grid shows) and after every field change while a record is edited.
//
// Edits are held by the component and written at Post, so reading other rows meanwhile is safe.
// Moving, Refresh, and a filter or index change first post a modified record and drop an untouched
// new row. A posted record keeps its place among the rows until the next Refresh.
class TableComponent : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Handler = std::function<void(TableComponent&)>;

    explicit TableComponent(const QString& name = {}, QObject* parent = nullptr);
    ~TableComponent() override;

    QString name() const { return objectName(); }

    // Set-up (also allowed while open where noted).
    void setDatabase(Database* database);
    Database* database() const { return database_; }
    void setTableName(const QString& tableName);
    QString tableName() const { return tableName_; }
    // The field a record is known by to the user (a part's code): what a message about the record
    // names it by. Empty: the record has no such name.
    void setCaptionField(const QString& field) { captionField_ = field; }
    QString captionField() const { return captionField_; }
    void setExclusive(bool exclusive);
    bool exclusive() const { return exclusive_; }
    // A tag name; empty for the natural order. While open: the cursor stays on its record; rows not
    // read yet stay unread, with no events, and are read in the new order when first asked for.
    void setIndexName(const QString& tag);
    QString indexName() const { return indexName_; }
    // Without a tag, the rows ordered by a numeric field of the table (ties by record number) instead
    // of the natural order: an order no tag serves, kept in memory. Empty: the natural order.
    void setOrderField(const QString& field);
    QString orderField() const { return orderField_; }
    // Throws FilterError for a text that cannot be used, and then keeps the filter it had.
    void setFilter(const QString& text);
    QString filter() const { return filterText_; }
    // As setFilter, naming every record the filter can pass (file record numbers, in any order): the
    // view is then built from those records only instead of the whole file, so a filter that a pass
    // of its own chose (a find) costs no second pass. A later setFilter forgets the records.
    void setFilter(const QString& text, std::vector<int> records);
    // As setFilter(text, records), the records being exactly those the filter passes as the file
    // stood at its change counter `counter` (a pass of the caller's own found them): while the file's
    // counter is still that, the view is built from them without reading any again. Once anyone has
    // changed the file, each is tested as above. The text is compiled only when a record must be
    // tested, so it must be one the caller built and knows to be good (a find's id set).
    void setFilter(const QString& text, std::vector<int> records, std::uint32_t counter);
    // The sort keys of named records in one tag's order, one after another in the records' order, as
    // dbf::StoredSortKey builds them from the records as the pass that named them met them.
    struct RecordKeys {
        QString tag;
        std::string keys;
    };
    // As setFilter(text, records, counter), with the records' keys in a tag's order: while the file's
    // counter is still that and the view is in that tag's order, its rows are put in order by those
    // keys, no record read. Keys that do not fit the records (records not rising) are not used.
    void setFilter(const QString& text, std::vector<int> records, std::uint32_t counter, RecordKeys keys);
    void setFiltered(bool filtered);
    bool filtered() const { return filtered_; }
    // Follows the current record of source's table: shows only records whose field equals the master's.
    // The detail follows in its own handler of the master's signals: a failure there goes to the
    // follow-failure reporter, never back through the signal to the master's caller.
    void setMasterSource(DataSource* source, const QString& field);
    // Where a detail's failure to follow its master is told (the window layer shows it in its error
    // box); without one it is written to the error output.
    static void setFollowFailureReporter(std::function<void(const std::exception&)> reporter);
    DataSource* masterSource() const { return masterSource_; }
    // A calculated text field of the given width, filled by the OnCalcFields handler.
    void addCalculatedField(const QString& name, int width);
    // While the filter is on, the records the view is rebuilt from: the source names every record
    // the filter can pass (it may name more, in any order), so that a view of a few rows of a large
    // file reads only those. Empty: every record of the file. Takes effect at the next rebuild.
    using RecordSource = std::function<std::vector<int>()>;
    void setRecordSource(RecordSource source);

    void setBeforeScroll(Handler handler) { beforeScroll_ = std::move(handler); }
    void setAfterScroll(Handler handler) { afterScroll_ = std::move(handler); }
    void setOnCalcFields(Handler handler) { onCalcFields_ = std::move(handler); }
    // Runs at the start of every Open, before the file is opened: where what the rows will be built
    // from is made ready (it may let the windows paint meanwhile).
    void setBeforeOpen(Handler handler) { beforeOpen_ = std::move(handler); }

    void open();
    // Drops an edit in progress and closes. Never throws.
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    // Navigation
    void first();
    void last();
    void next();
    void prior();
    bool eof() const
    {
        ensureRows();
        return eof_;
    }
    bool bof() const
    {
        ensureRows();
        return bof_;
    }
    bool isEmpty() const
    {
        ensureRows();
        return rows_.empty() && state_ != State::Insert;
    }
    // Visible records: filter, master range, not deleted.
    int recordCount() const
    {
        ensureRows();
        return static_cast<int>(rows_.size());
    }
    // The file's record numbers of the visible records, in their order: for whole-table passes that
    // read and write through engineTable() instead of moving the cursor record by record.
    const std::vector<int>& visibleRecords() const
    {
        ensureRows();
        return rows_;
    }
    // 1-based position of the current record among the visible ones; 0 without one.
    int recNo() const;
    // The record number in the file of the current record; 0 for a new row or none.
    int physicalRecord() const;

    // Fields: the table's fields in stored order, then the calculated fields.
    const FieldList& fields() const { return fields_; }
    int fieldIndex(const QString& name) const; // -1 when there is none
    int field(const QString& name) const;      // throws DataSetError FieldNotFound
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    bool isBlank(const QString& name) const;
    QString text(const QString& name) const;
    double number(const QString& name) const;
    std::int64_t integer(const QString& name) const;
    bool boolean(const QString& name) const;
    QDate date(const QString& name) const;
    QByteArray bytes(const QString& name) const;
    QVariant value(const QString& name) const; // null when blank
    QVariant value(int field) const;

    // Only while editing (or inside OnCalcFields for calculated fields).
    void setBlank(const QString& name);
    void setText(const QString& name, const QString& text);
    void setNumber(const QString& name, double value);
    void setInteger(const QString& name, std::int64_t value);
    void setBoolean(const QString& name, bool value);
    void setDate(const QString& name, const QDate& date);
    void setBytes(const QString& name, const QByteArray& bytes);
    void setValue(const QString& name, const QVariant& value); // null: blank
    void setValue(int field, const QVariant& value);

    // Editing. Edit on an empty table opens a new row. The record is locked without waiting for as
    // long as it is edited, then read as stored; RecordLocked when another open of its file (another
    // workstation) is changing it. Post and Cancel release it.
    void edit();
    void append();
    void insert();
    void post();
    // Stores a changed record; an edit with nothing changed goes back to browsing; a new row with
    // nothing in it stays open (it is still the current row).
    void postChanges();
    void cancel();
    void deleteRecord();
    // Posts a modified record, drops an untouched new row, re-reads the file; no scroll events.
    void refresh();
    // Marks the records (file record numbers) deleted as one change and drops them from the rows
    // without reading the file again; events as for Delete. RecordLocked when another holds one.
    // With `between`, the marking (a wait for the disk on a large file) runs on a thread of its own
    // while `between` hears how many records are marked, every few milliseconds on this thread (the
    // window paints); the rows follow here once it is done. The table is lent aside meanwhile
    // (LentAside): with `between`, the caller must pass a component that no control shows and that
    // nothing the window runs from `between` uses.
    void deleteRecords(const std::vector<int>& recnos,
                       const std::function<void(std::int64_t done, std::int64_t total)>& between = {});
    // Whether the rows are every live record of the file (no filter, no master): a pass over the
    // file then needs no row list.
    bool showsWholeFile() const { return !filtered_ && !masterSource_; }
    // A new row that holds only starting values dropped when left is not modified.
    bool modified() const
    {
        return !pending_.empty() &&
               !(holdsOnlyStartingValues() && leftWithStartingValues_ == NewRowLeft::Dropped);
    }
    // What becomes of a new row left (a move, a refresh, a command) holding only its starting values.
    enum class NewRowLeft { Dropped, Stored };
    // Takes what the new row holds now as its starting values (what "+" fills in: an id, stamps,
    // defaults). They are stored with the row once anything else is set in it. Alone they leave the
    // row unwritten when it is left, or are stored as they are, as `left` says.
    void keepAsStartingValues(NewRowLeft left = NewRowLeft::Dropped);
    // A new row holding nothing but its starting values: nothing was set in it since.
    bool holdsOnlyStartingValues() const { return state_ == State::Insert && startingValuesOnly_; }
    // Runs `then` once the new row being inserted is stored, after the post; a row dropped instead
    // forgets it.
    void whenNewRowStored(std::function<void()> then);
    // The write of the new row being inserted runs inside `around`, which must call the write it is
    // given (once, or throw): a value the row takes from another record (a number given in turn) is
    // then read, set and handed on under that record's lock, at the moment the row reaches the file.
    // A row dropped instead forgets it.
    using NewRowWrite = std::function<void(const std::function<void()>& write)>;
    void storeNewRowThrough(NewRowWrite around);
    // Whether the last Post failed in writing the record to the file (a file that cannot take it, cut
    // short, or full), as opposed to a value the record's fields cannot hold.
    bool writeRefused() const { return writeRefused_; }

    // Look-ups
    // fields: one name or several joined by ';'; one value per field (null: a blank field).
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    bool locate(const QString& field, std::int64_t id, LocateOptions options = {})
    {
        return locate(field, QVariant::fromValue<qint64>(id), options);
    }
    // Whether a locate by a whole number of `field` would find its row without a pass over a large
    // file: the rows and that field's keys are at hand, or the file is small.
    bool locatesWithoutPass(const QString& field) const;
    // Moves to the row of a record of the file (a move with its events, as Locate); false when it is not
    // among the rows. No record is read.
    bool moveToRecord(int recno);
    // Whether any record of the file holds the value in the field: filters, master range and delete
    // flags are ignored, so a new id can never collide with a record this view does not show. The keys
    // are read once and kept; where rows are read aside (RowReadsAside), a large file's whole-number
    // keys are read by an open of its own on another thread while the window paints.
    bool keyExistsInFile(const QString& field, const QVariant& value);
    bool keyExistsInFile(const QString& field, std::int64_t id)
    {
        return keyExistsInFile(field, QVariant::fromValue<qint64>(id));
    }

    // Controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // Whether the rows are read: an open leaves them unread until something asks for them (a grid in
    // sight, a field, a move). Asking this reads nothing.
    bool rowsRead() const { return isOpen() && !rowsDeferred_; }
    // Rows as a grid shows them: the visible records plus a new row while one is open.
    int rowCount() const;
    int currentRow() const; // -1 without a current row
    // The row of a record of the file (0: the new row while one is open); -1 when no row shows it.
    int rowOfRecord(int recno) const;
    // Open and standing on a record (a new row being inserted counts).
    bool hasRecord() const { return isOpen() && currentRow() >= 0; }
    // Moves to a row as a grid selection does (a move with its events).
    void moveToRow(int row);
    // Values of a row without moving the cursor; calculated fields are computed for that row.
    std::vector<QVariant> rowValues(int row);
    // Where the record of a row lies in its file when reading the row would wait for the disk (see
    // dbf::Table::recordOnDisk); nothing when it is at hand.
    struct RowOnDisk {
        QString path;
        std::int64_t offset = 0, length = 0;
    };
    std::optional<RowOnDisk> rowOnDisk(int row) const;
    // Works the calculated fields out again and tells the views (rowsReset), no record read: for a
    // handler whose look-up had nothing to give a moment ago and has now.
    void recalculate();

    // The engine table, for work the components do not cover (structure, tags, passes over the file).
    // While open it is first brought up to the file as it is now: a pass over it sees every record
    // that any component or process has written, not only those there when this one last read.
    dbf::Table& engineTable();
    // The engine table as this component last read it, for its structure and file name: no look at
    // the file, so it never fails.
    const dbf::Table& engineStructure() const { return table_; }

    // How many times the rows were built by reading the file (for tests and benchmarks). Rows kept
    // across a close and a reopen of the file left untouched are not read again.
    int rowBuilds() const { return rowBuilds_; }

    // Lends the component's table to work on another thread (os::runAside) while this lives: a pass
    // over its file, or a marking of its records, that waits for the disk while the window paints. The
    // lender must guarantee that nothing uses the component until the work has ended: no control shows
    // it (a grid reads its rows as the window paints), and no handler the window runs meanwhile moves,
    // reads, refreshes or closes it; a work instance of the file, which no control is bound to, is what
    // to lend. Debug builds assert that it is lent from its own thread with no edit pending, and that
    // nothing uses it while it is lent.
    class LentAside {
    public:
        explicit LentAside(TableComponent& table);
        ~LentAside();
        LentAside(const LentAside&) = delete;
        LentAside& operator=(const LentAside&) = delete;

    private:
        TableComponent& table_;
    };

signals:
    // Emitted before anything moves the cursor, changes or re-reads the rows, or closes the table,
    // while they are still as they were: a control holding a value typed for the current record
    // stores it now.
    void rowsAboutToChange();
    // Emitted by Cancel before the record being edited or the new row is dropped: what a control holds
    // typed for it is dropped too.
    void aboutToCancel();
    void scrolled();
    void rowsReset();
    void recordEdited(int field);
    void stateChanged();
    void controlsEnabled();

private:
    friend class Database;

    void requireOpen() const;
    void requireCurrent() const;
    // Asserts in debug builds that the table is not lent to work on another thread.
    void requireNotLent() const;
    // Open leaves the rows unread until something asks for them (a grid, a field, a move).
    void ensureRows() const
    {
        if (rowsDeferred_)
            buildDeferredRows();
    }
    void buildDeferredRows() const;
    void readFileAside();
    // Where the rows are read aside (RowReadsAside): the order of `tag` built by an open of the file
    // of its own on another thread, then taken over by this component's table.
    void takeOrderBuiltAside(const QString& tag);
    bool largeFile() const;
    void checkBrowseMode();
    void replaceFilter(const QString& text, std::optional<std::vector<int>> records,
                       std::optional<std::uint32_t> exactAt = std::nullopt,
                       std::optional<RecordKeys> keys = std::nullopt);
    // The rows of named records, exactly those the filter passes, put in the order of indexName_.
    void orderNamedRows(bool exact, bool everyNamed);
    void postPending(bool dropUntouchedNewRow);
    void discardEdit();
    void rebuild();
    // The rows rebuild picks with the master's key being `key`: the records a find or a record source
    // names; or those of the file, in file order or in the order of indexName_, taking `picked` (see
    // takeParkedPicks) when there are such.
    void pickNamedRows(const std::optional<QVariant>& key);
    void pickRowsInFileOrder(const std::optional<QVariant>& key,
                             const std::optional<std::vector<int>>& picked);
    void pickRowsInTagOrder(const std::optional<QVariant>& key,
                            const std::optional<std::vector<int>>& picked);
    // Whether the table's record read now lies in the master's range; whether it is shown: live, in
    // that range and passing the filter.
    bool inMasterRange(const std::optional<QVariant>& key) const;
    bool showsRecordRead(const RecordAccess& record, const std::optional<QVariant>& key) const;
    // The records of the whole file that pass the filter, in file order, read on another thread while
    // the window is called meanwhile (RowReadsAside); nothing when the rows are read in place.
    std::optional<std::vector<int>> filteredAside();
    // The settings rows built now depend on, the master's key being `key`.
    RowSettings rowSettings(const std::optional<QVariant>& key) const;
    // Takes the rows kept at the last close when they fit the file and the settings as they are now.
    bool reuseParkedRows(const RowSettings& now);
    // At close: keeps rows that depend only on the file and the settings, for a reopen.
    void parkRows();
    // The records of the rows parked a moment ago when rows built now with `now` pick the same ones in
    // another order, the file untouched since: taken out of the parked rows.
    std::optional<std::vector<int>> takeParkedPicks(const RowSettings& now);
    // Notes what rows just built or taken depend on.
    void rowsBuilt(RowSettings settings, bool parkable);
    // Orders the rows by orderField_ when no tag orders them.
    void sortByOrderField();
    // Brings the rows up to date after writes this process made (only the written records are read
    // again); false when the view or the changes need a rebuild.
    bool updateRows();
    bool passes(const RecordAccess& record) const;
    void moveTo(int position);
    void fireBefore();
    void fireAfter();
    void runCalc(std::vector<QString>& target);
    // Works out the current record's calculated fields now when open left them for later.
    void catchUpCalc() const;
    const QVariant* pendingFor(int field) const;
    bool readsNewRow() const;
    int readRecord() const;
    void loadRecord(int recno) const;
    int recordOfRow(int row) const;
    void followMaster(bool scrolled);
    void masterChanged(bool scrolled);
    std::optional<QVariant> masterKey() const;
    void applyViewChange(bool toFirst);
    // After a re-read of the file failed: the rows shown before that the file still holds whole.
    void keepRowsAfterFailedRead(std::vector<int> shown, int recno, int oldPosition);
    // Once a re-read found the file cut short by another program: a move reports it again while the
    // file is still short, and reads the rows again once it is whole.
    void checkNotCut();
    // Position of a record among the rows, looked for near `near` first; -1 when not among them.
    int positionOf(int recno, int near) const;
    void repositionOn(int recno, int fallbackPosition);
    void dropCaches();
    void checkWritable(int field) const;
    template <typename Visit> void visitRows(Visit visit);
    int findRow(const std::vector<int>& fieldNumbers, const QVariantList& values, LocateOptions options);
    void cacheIntegerKeys(int field);
    void readFileKeys(int field, FieldKind kind, int count);
    bool readFileKeysAside(int field, int count);
    bool keyMatches(int field, const QVariant& key, LocateOptions options) const;

    Database* database_ = nullptr;
    QString tableName_;
    QString captionField_;
    bool exclusive_ = false;
    QString indexName_;
    QString orderField_;
    QString filterText_;
    bool filtered_ = false;
    mutable Filter compiledFilter_;
    mutable bool filterCompiled_ = true; // else compiled when a record is first tested
    DataSource* masterSource_ = nullptr;
    RecordSource recordSource_;
    std::optional<std::vector<int>> filterRecords_;     // the records the filter can pass, when named
    std::optional<std::uint32_t> filterRecordsExactAt_; // the counter at which they are exactly those
    std::optional<RecordKeys> filterRecordKeys_;        // their keys in a tag's order, as of that counter
    QMetaObject::Connection masterScrolled_;
    QMetaObject::Connection masterReset_;
    QString masterField_;
    std::optional<QVariant> appliedMasterKey_;
    int masterFieldIndex_ = -1;

    mutable dbf::Table table_;
    FieldList fields_;
    int tableFieldCount_ = 0;
    std::vector<std::pair<QString, int>> calculatedDefs_;

    State state_ = State::Inactive;
    std::vector<int> rows_;
    bool rowsDeferred_ = false;
    int pos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    int insertPos_ = 0;
    std::map<int, QVariant> pending_;
    bool startingValuesOnly_ = false; // the new row holds only what keepAsStartingValues() kept
    NewRowLeft leftWithStartingValues_ = NewRowLeft::Dropped;
    std::function<void()> newRowStored_;
    NewRowWrite newRowWrite_;
    int lockedRecord_ = 0;
    bool stale_ = false;
    bool writeRefused_ = false;
    bool cutNoticed_ = false; // a re-read found the file shorter than its header says
    std::uint32_t builtCounter_ = 0;
    // The table's count of another program's writes in place when the rows were built: once it moves,
    // the rows' order may be stale and only a rebuild brings them up.
    std::uint64_t builtOutside_ = 0;
    bool sourceChanged_ = false; // the record source changed since the rows were built
    // The rows depend only on the file and builtWith_ (no record source, no records named by a find).
    bool rowsParkable_ = false;
    std::optional<RowSettings> builtWith_;
    std::optional<ParkedRows> parked_;
    int rowBuilds_ = 0;

    std::vector<QString> calcValues_;
    // Open leaves the calculated fields of the current record to be worked out when first read, as it
    // leaves the rows: working them out needs the rows.
    bool calcPending_ = false;
    bool inCalc_ = false;
    int displayRecord_ = -1; // >= 0 while a grid row is fetched: 0 a new row, else its record
    std::vector<QString>* calcTarget_ = nullptr;

    std::unique_ptr<LocateCache> locateCache_;
    std::unique_ptr<FileKeyCache> fileKeys_;

    Handler beforeScroll_;
    Handler afterScroll_;
    Handler onCalcFields_;
    Handler beforeOpen_;
    int controlsDisabled_ = 0;
    int lentAside_ = 0; // how many LentAside hold the table
};

} // namespace costrel::dataset
