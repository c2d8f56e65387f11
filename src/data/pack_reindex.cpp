#include "data/pack_reindex.h"

#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/own_opens_released.h"
#include "data/purge_scan.h"
#include "data/update_stamp.h"
#include "platform/dataset/database.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_pack.h"
#include "platform/os/clock.h"
#include "platform/os/exception_text.h"
#include "platform/os/real_paths.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>

namespace costrel::data {

namespace {

using dataset::TableComponent;

// The file of an open component.
struct TableFile {
    QString folder;
    QString name;
};

TableFile fileOf(TableComponent& table)
{
    const QFileInfo info(table.engineStructure().filePath());
    return {info.path(), info.fileName()};
}

// Whether the component can be had exclusively now; on success it is open exclusively. A table that
// fails to open for another reason than a user holding it (a file cut short, damage, a permission)
// leaves its failure in `failure`.
bool openExclusive(TableComponent& table, std::optional<dbf::DbfError>& failure)
{
    table.setExclusive(true);
    try {
        table.open();
        return true;
    } catch (const dbf::DbfError& error) {
        if (error.code() != dbf::ErrorCode::TableBusy)
            failure = error;
    } catch (const std::exception& error) {
        failure = dbf::DbfError(dbf::ErrorCode::OpenFailed, os::exceptionText(error));
    }
    table.close();
    table.setExclusive(false);
    return false;
}

std::int64_t currentKey(TableComponent& table, const char* field)
{
    if (!table.isOpen() || table.isEmpty())
        return 0;
    return table.integer(QString::fromLatin1(field));
}

void locateKey(TableComponent& table, const char* field, std::int64_t id)
{
    if (table.isOpen() && id != 0)
        table.locate(QString::fromLatin1(field), id);
}

void refreshIfOpen(TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// Whether the component's file is a table cut short that the user chose to keep as it is this run:
// the open told of it, and maintenance leaves it alone (a pack would refuse it, a trim fail on it).
bool leftShort(const MainState& state, TableComponent& table)
{
    if (state.TablesLeftShort.isEmpty() || !table.database())
        return false;
    const QString file = dbf::resolveTablePath(table.database()->folder(), table.tableName());
    return std::any_of(state.TablesLeftShort.begin(), state.TablesLeftShort.end(),
                       [&](const QString& path) { return os::sameFilePath(path, file); });
}

// Soft-deletes the notes that hold no lines, each with a stamp of its own.
void retireEmptyNotes(MainState& state, TableComponent& work, TableComponent& view)
{
    if (!work.isOpen())
        return;
    work.refresh();
    work.first();
    while (!work.eof()) {
        if (work.integer(QStringLiteral("NLINES")) == 0 && !work.boolean(QStringLiteral("DELETEDX"))) {
            work.edit();
            work.setNumber(QStringLiteral("UPDATE"), CurrentUpdateStamp(state.NoDaylightSaving));
            work.setBoolean(QStringLiteral("DELETEDX"), true);
            work.post();
        }
        work.next();
    }
    work.refresh();
    refreshIfOpen(view);
}

QString trimmedText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

void writeMaintenanceDate(TableComponent& params)
{
    const bool opened = !params.isOpen();
    if (opened)
        params.open();
    params.first();
    params.edit();
    params.setDate(QStringLiteral("RIDATE1"), os::currentDateTime().date());
    params.post();
    if (opened)
        params.close();
}

// What work run aside tells, passed on to the caller's progress on the caller's thread.
os::AsideProgress toldAside(const MaintenanceProgress& progress)
{
    if (!progress)
        return {};
    return [progress](std::int64_t done, std::int64_t total) { progress(done, total); };
}

// The pack writes, forces and renames the table's files, each a wait for the disk: it runs on a
// thread of its own, which touches nothing but those files, while the window paints and shows how far
// it is.
void packAside(const TableFile& file, const MaintenanceProgress& progress)
{
    os::runAside(
        [&](const os::AsideProgress& tell) {
            dbf::packTable(file.folder, file.name, [&tell](std::int64_t done, std::int64_t total) {
                tell(done, total);
                return true;
            });
        },
        toldAside(progress));
}

} // namespace

namespace {

enum class PackOutcome { Packed, InUse, NotPacked };

// What became of one table, and why it was not packed when it was not.
struct PackResult {
    PackOutcome outcome;
    QString reason; // for NotPacked: the system's reason, when there was one
};

// The system's reason in an engine failure's detail ("PATH: No space left on device"), without the path.
QString systemReason(const dbf::DbfError& error)
{
    const QString detail = error.detail();
    const qsizetype colon = detail.lastIndexOf(QStringLiteral(": "));
    return colon < 0 ? detail : detail.mid(colon + 2);
}

PackResult notPacked(const dbf::DbfError& error)
{
    ShowBdeError(error.number(), error.detail());
    widgets::showError(QStringLiteral("Reindex failed"));
    return {PackOutcome::NotPacked, systemReason(error)};
}

const QString stillHeldAside = QStringLiteral("still in use by work of this program that has not ended");

PackResult packOne(MainState& state, TableComponent& table, const QString& label,
                   const MaintenanceProgress& progress)
{
    // Given back on every way out: left set, every change and scroll handler would ignore the user.
    const QScopedValueRollback busy(state.BusyGuard, true);
    table.close();
    if (leftShort(state, table))
        return {PackOutcome::NotPacked, {}};
    const OwnOpensReleased ownOpens(table);
    std::optional<dbf::DbfError> refusal;
    if (!openExclusive(table, refusal)) {
        if (refusal)
            return notPacked(*refusal);
        // Work of this program that outlasted the wait holds it, not another workstation.
        if (ownOpens.heldAside())
            return {PackOutcome::NotPacked, stillHeldAside};
        return {PackOutcome::InUse, {}};
    }
    state.ShowStatusText(0, QStringLiteral("Packing and re-indexing ") + label + QStringLiteral(" table"));
    const TableFile file = fileOf(table);
    table.disableControls();
    // The engine packs through a handle of its own, which needs ours closed.
    table.close();
    std::optional<dbf::DbfError> failure;
    try {
        packAside(file, progress);
    } catch (const dbf::DbfError& e) {
        failure = e;
    }
    table.enableControls();
    table.setExclusive(false);
    if (failure && failure->code() == dbf::ErrorCode::TableBusy) {
        // Someone opened it between our exclusive open and the pack: skipped like a busy table.
        return {PackOutcome::InUse, {}};
    }
    if (failure)
        return notPacked(*failure);
    state.ShowStatusText(0, QString());
    return {PackOutcome::Packed, {}};
}

// The tables a run did not pack: those another workstation held, and those that failed, each with
// its reason ("estimate.dbf (No space left on device)").
struct TablesNotPacked {
    QStringList inUse;
    QStringList failed;
    QStringList failedAside; // held by work of this program past the wait: no box told of them yet
    bool any() const { return !inUse.isEmpty() || !failed.isEmpty(); }
};

// Tells which tables were not packed, so that nobody takes the run for a complete one: in the status
// bar, and in a box when the user asked for the run (at start-up the window is not the user's yet, and
// the run comes again at the next start). A failed pack has shown its own boxes already.
void reportTablesNotPacked(const MainState& state, const TablesNotPacked& missed)
{
    QStringList status;
    if (!missed.inUse.isEmpty())
        status << QStringLiteral("Not packed, open on another workstation: ") +
                      missed.inUse.join(QStringLiteral(", "));
    if (!missed.failed.isEmpty())
        status << QStringLiteral("Not packed: ") + missed.failed.join(QStringLiteral(", "));
    state.ShowStatusText(0, status.join(QStringLiteral("; ")));
    state.ShowStatusText(1, QStringLiteral("Pack and re-index not completed"));
    if (!state.StartupDone)
        return;
    if (!missed.inUse.isEmpty())
        widgets::showMessage(
            QStringLiteral(
                "These tables are open on another workstation and were not packed or re-indexed:\n") +
                missed.inUse.join(QStringLiteral("\n")) +
                QStringLiteral(
                    "\n\nClose Costrel Works on the other workstations, then run Pack and re-index "
                    "again."),
            QStringLiteral("Pack and re-index"), widgets::MessageIcon::Warning);
    if (!missed.failedAside.isEmpty())
        widgets::showMessage(QStringLiteral("These tables were not packed or re-indexed, ") + stillHeldAside +
                                 QStringLiteral(":\n") + missed.failedAside.join(QStringLiteral("\n")) +
                                 QStringLiteral("\n\nRun Pack and re-index again when it has ended."),
                             QStringLiteral("Pack and re-index"), widgets::MessageIcon::Warning);
}

} // namespace

int PackAndReindexTable(MainState& state, TableComponent& table, const QString& label,
                        const MaintenanceProgress& progress)
{
    return packOne(state, table, label, progress).outcome == PackOutcome::Packed ? 1 : 0;
}

namespace {

// A live record as a pass meets it.
struct PassRecord {
    int recno;
    const char* bytes; // as stored: the deletion flag, then the fields at their offsets
    bool loaded;       // in the engine table's buffer already
};

// Calls visit(PassRecord) with each live record of the component's rows in its engine table. Where the
// rows are the whole file, the file is read a block at a time and nothing is loaded into the buffer:
// most records are decided on a few of their bytes, and a call, a decoding or a copy per record would
// cost as much as the read. Progress is told every few thousand records.
//
// That pass waits for the disk: it runs on a thread of its own, with `visit` called there, while the
// window paints and hears the progress. The caller must pass a component no control shows, which
// nothing the window runs meanwhile uses (a work instance of the file: the table is lent aside), and a
// `visit` that touches nothing but the pass's own state and the component's engine table.
template <typename Visit>
void forEachRow(TableComponent& table, const MaintenanceProgress& progress, Visit visit)
{
    dbf::Table& file = table.engineTable();
    constexpr int progressEvery = 8192;
    if (table.showsWholeFile()) {
        const int total = file.recordCount();
        const std::ptrdiff_t length = file.recordLength();
        const TableComponent::LentAside lent(table);
        os::runAside(
            [&](const os::AsideProgress& tell) {
                dbf::forEachStoredBlock(file, 1, total, [&](int first, int count, const char* bytes) {
                    for (int i = 0; i < count; ++i) {
                        const int recno = first + i;
                        const char* record = bytes + i * length;
                        if (recno % progressEvery == 0)
                            tell(recno, total);
                        if (record[0] != '*')
                            visit(PassRecord{recno, record, false});
                    }
                });
            },
            toldAside(progress));
        return;
    }
    const std::vector<int> rows = table.visibleRecords();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (progress && i % progressEvery == progressEvery - 1)
            progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(rows.size()));
        file.read(rows[i]);
        visit(PassRecord{rows[i], dbf::storedRecord(file), true});
    }
}

// The soft-delete mark (DELETEDX) of a table's records, read from their stored bytes.
class SoftDeleteMark {
public:
    explicit SoftDeleteMark(TableComponent& table)
        : offset_(dbf::storedLogicalOffset(table.engineTable(), table.field(QStringLiteral("DELETEDX"))))
    {
    }
    bool isSet(const PassRecord& record) const { return dbf::storedTrue(record.bytes[offset_]); }

private:
    int offset_;
};

// The trim of one text field: the records whose text it changes, found in a pass, then written.
class FieldTrim {
public:
    FieldTrim(dbf::Table& file, int column) : column_(column)
    {
        const dbf::FieldDef& field = file.fields()[static_cast<size_t>(column)];
        stored_ = field.type == dbf::FieldType::Character;
        if (stored_) {
            offset_ = dbf::storedFieldOffset(file, column);
            width_ = field.width;
            atEnds_ = dbf::blankOrControlBytes(file);
        }
    }
    void visit(dbf::Table& file, const PassRecord& record)
    {
        if (mayChange(record))
            applyFullRule(file, record);
    }
    // Writes the trimmed texts; returns whether there were any.
    bool write(dbf::Table& file, const MaintenanceProgress& progress)
    {
        std::int64_t written = 0;
        for (const auto& [recno, trimmed] : changed_) {
            if (progress && ++written % 1024 == 0)
                progress(written, static_cast<std::int64_t>(changed_.size()));
            file.lockRecord(recno);
            try {
                file.read(recno);
                file.setText(column_, trimmed);
                file.write();
            } catch (...) {
                file.unlockRecord(recno);
                throw;
            }
            file.unlockRecord(recno);
        }
        return !changed_.empty();
    }

private:
    // Whether the trim could change the record's text, told from its stored bytes: only when the
    // character it begins or ends with is a blank or a control character. A field of another type
    // goes to the full rule.
    bool mayChange(const PassRecord& record) const
    {
        return !stored_ || dbf::trimMayChange(dbf::storedTextAt(record.bytes + offset_, width_), atEnds_);
    }

    // The text decoded and trimmed, noted when that changed it.
    void applyFullRule(dbf::Table& file, const PassRecord& record)
    {
        if (!record.loaded)
            dbf::loadStoredRecord(file, record.recno, record.bytes);
        file.readText(column_, text_);
        // Only changed records are written: rewriting a million unchanged rows buys nothing.
        QString trimmed = trimmedText(text_);
        if (trimmed.size() != text_.size())
            changed_.emplace_back(record.recno, std::move(trimmed));
    }

    int column_;
    bool stored_ = false;
    int offset_ = 0;
    int width_ = 0;
    std::array<bool, 256> atEnds_{};
    QString text_;
    std::vector<std::pair<int, QString>> changed_;
};

// A component open for a trim for as long as it lives, when it was closed before.
struct OpenForTrim {
    TableComponent& table;
    bool opened = !table.isOpen();
    explicit OpenForTrim(TableComponent& t) : table(t)
    {
        if (opened)
            table.open();
    }
    ~OpenForTrim()
    {
        if (opened)
            table.close();
    }
};

} // namespace

namespace {

// Marks the records deleted. The marking of a fifth of a large file is a pass over most of it, a
// wait for the disk: it runs on a thread of its own while the window paints and shows how far it is,
// and only the component's rows are brought up to date on the window's thread. The table holds one
// lock over the records' range until every flag is written. As for forEachRow, the caller must pass a
// component no control shows and nothing the window runs meanwhile uses.
void deleteAside(TableComponent& table, const std::vector<int>& records, const MaintenanceProgress& progress)
{
    table.deleteRecords(records, toldAside(progress));
}

} // namespace

namespace {

// A scan of the component's file made beforehand that still holds for it, when the component shows the
// whole file (as the pass over it would read it) and the scan looked for what is asked.
const PurgeScan* scanFor(PurgeScans* scans, TableComponent& table, const MaintenanceProgress& progress,
                         const QString& trimField = {})
{
    if (!scans || !table.showsWholeFile())
        return nullptr;
    // Told as progress of unknown length while the scans finish: the window paints meanwhile.
    const PurgeScan* scan = scans->holdingFor(table.engineTable(), [&progress] {
        if (progress)
            progress(0, 0);
    });
    if (scan && !trimField.isEmpty() && !scan->trimCandidates.count(trimField))
        return nullptr;
    return scan;
}

// The trim's full rule on the records a scan picked, each read as the pass would have met it.
void trimCandidates(dbf::Table& file, FieldTrim& trim, const std::vector<int>& candidates,
                    const MaintenanceProgress& progress, const std::vector<int>& skipped = {})
{
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int recno = candidates[i];
        if (progress && i % 1024 == 1023)
            progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(candidates.size()));
        if (std::binary_search(skipped.begin(), skipped.end(), recno))
            continue;
        file.read(recno);
        trim.visit(file, PassRecord{recno, dbf::storedRecord(file), true});
    }
}

int purgeDeletedRecords(TableComponent& table, const MaintenanceProgress& progress, PurgeScans* scans)
{
    table.refresh();
    // One pass over the records and one marking of them all: deleting row by row through the cursor
    // took a lock, a header write and a clock reading for each, and a shift of the row list.
    std::vector<int> purged;
    if (const PurgeScan* scan = scanFor(scans, table, progress)) {
        purged = scan->softDeleted;
    } else {
        const SoftDeleteMark mark(table);
        forEachRow(table, progress, [&](const PassRecord& record) {
            if (mark.isSet(record))
                purged.push_back(record.recno);
        });
    }
    deleteAside(table, purged, progress);
    return static_cast<int>(purged.size());
}

void trimFieldInAllRecords(MainState& state, TableComponent& table, const QString& field,
                           const MaintenanceProgress& progress, PurgeScans* scans)
{
    if (!table.isOpen() && leftShort(state, table))
        return;
    state.ShowStatusText(1, QStringLiteral("Cleaning up ") + table.tableName());
    OpenForTrim open(table);
    dbf::Table& file = table.engineTable();
    FieldTrim trim(file, table.field(field));
    if (const PurgeScan* scan = scanFor(scans, table, progress, field))
        trimCandidates(file, trim, scan->trimCandidates.at(field), progress);
    else
        forEachRow(table, progress, [&](const PassRecord& record) { trim.visit(file, record); });
    if (trim.write(file, progress))
        table.refresh();
}

} // namespace

int PurgeDeletedRecords(TableComponent& table, const MaintenanceProgress& progress)
{
    return purgeDeletedRecords(table, progress, nullptr);
}

void TrimFieldInAllRecords(MainState& state, TableComponent& table, const QString& field,
                           const MaintenanceProgress& progress)
{
    trimFieldInAllRecords(state, table, field, progress, nullptr);
}

namespace {

// Whether the purge of one component and the trim of another can share one pass over the file:
// both show the whole of the same file.
// The file a component has open, or would open.
QString pathOf(TableComponent& t)
{
    if (t.isOpen())
        return t.engineStructure().filePath();
    return t.database() ? dbf::resolveTablePath(t.database()->folder(), t.tableName()) : QString();
}

bool onePassServes(TableComponent& purged, TableComponent& trimmed)
{
    const QString path = pathOf(purged);
    return purged.isOpen() && purged.showsWholeFile() && trimmed.showsWholeFile() && !path.isEmpty() &&
           os::sameFilePath(path, pathOf(trimmed));
}

// PurgeDeletedRecords and then TrimFieldInAllRecords on a file both components show whole, in one
// pass over it: a record the purge removes is not trimmed, as the trim after it would skip it.
void PurgeAndTrim(MainState& state, TableComponent& purged, TableComponent& trimmed, const QString& field,
                  const MaintenanceProgress& progress, PurgeScans* scans)
{
    state.ShowStatusText(1, QStringLiteral("Cleaning up ") + trimmed.tableName());
    purged.refresh();
    OpenForTrim open(trimmed);
    dbf::Table& file = purged.engineTable();
    FieldTrim trim(file, purged.field(field));
    std::vector<int> removed;
    if (const PurgeScan* scan = scanFor(scans, purged, progress, field)) {
        removed = scan->softDeleted;
        trimCandidates(file, trim, scan->trimCandidates.at(field), progress, removed);
    } else {
        const SoftDeleteMark mark(purged);
        forEachRow(purged, progress, [&](const PassRecord& record) {
            if (mark.isSet(record))
                removed.push_back(record.recno);
            else
                trim.visit(file, record);
        });
    }
    deleteAside(purged, removed, progress);
    if (trim.write(trimmed.engineTable(), progress))
        trimmed.refresh();
}

} // namespace

int SortTableInPlace(MainState& state, dataset::Database& sortDatabase, TableComponent& table,
                     const std::vector<SortKeySpec>& keys)
{
    state.ShowStatusText(0, QStringLiteral("Sorting ") + table.tableName());
    state.ShowStatusText(1, QString());
    if (table.isOpen())
        table.refresh();
    table.close();
    dataset::Database* ownDatabase = table.database();
    auto putBack = [&] {
        table.setDatabase(ownDatabase);
        table.enableControls();
        table.setExclusive(false);
    };
    table.setDatabase(&sortDatabase);
    table.disableControls();
    const OwnOpensReleased ownOpens(table);
    std::optional<dbf::DbfError> refusal; // the table is opened again below, which reports it
    if (!openExclusive(table, refusal)) {
        // Left open as the caller had it, so that it can go on reading the unsorted records.
        putBack();
        table.open();
        state.ShowStatusText(0, QString());
        return 0;
    }
    const TableFile file = fileOf(table);
    table.close();

    std::vector<dbf::SortKey> sortKeys;
    for (const SortKeySpec& key : keys)
        if (key.fieldNumber > 0)
            sortKeys.push_back({key.fieldNumber - 1, key.descending});
    int result = 1;
    try {
        dbf::sortTable(file.folder, file.name, sortKeys);
    } catch (const dbf::DbfError& e) {
        result = 0;
        if (e.code() != dbf::ErrorCode::TableBusy) {
            ShowBdeError(e.number(), e.detail());
            widgets::showError(QStringLiteral("Sort failed"));
        }
    }
    putBack();
    table.open();
    state.ShowStatusText(0, QString());
    state.ShowStatusText(1, QString());
    return result;
}

namespace {

// Where the window stood before the run: put back once the tables are open again.
struct WindowPlace {
    std::int64_t customer = 0;
    std::int64_t estimate = 0;
    std::int64_t bid = 0;
};

WindowPlace placeOf(TEstimateData& d)
{
    return {currentKey(d.CompanyTable, "CID"), currentKey(d.ProjectsTable, "PID"),
            currentKey(d.BidTable, "BIDID")};
}

using FieldOf = std::pair<TableComponent*, const char*>;

// The work instances the run goes through: no control shows them, so their files can be read and
// marked aside while the window paints.
struct MaintainedTables {
    explicit MaintainedTables(TEstimateData& d)
        : trimmed{
              {&d.ProjectsTable3, "DESC"}, {&d.BidTable2, "DESC"},          {&d.CompanyTable3, "NAME"},
              {&d.PartsTable3, "DESC"},    {&d.LaborTable3, "DESC"},        {&d.OtherTable2, "DESC"},
              {&d.RatesTable2, "DESC"},    {&d.EstimateTable4, "LOCATION"},
          },
          purged{
              &d.MyCompanyTable2, &d.CompanyTable2,   &d.ProjectsTable4,   &d.PartsTable4,
              &d.LaborTable4,     &d.IPartsTable2,    &d.ILaborTable2,     &d.IProjectTable2,
              &d.EstimateTable6,  &d.AssyTable2,      &d.RatesTable2,      &d.EstimatorTable2,
              &d.BidTable3,       &d.BidFormatTable3, &d.FieldsTable,      &d.OtherTable4,
              &d.IOtherTable2,    &d.WorkOrder1aTable, &d.WorkOrder2aTable,
          },
          packed{
              {&d.MyCompanyTable2, "my company"},
              {&d.CompanyTable2, "companies"},
              {&d.ProjectsTable4, "projects"},
              {&d.PartsTable4, "parts"},
              {&d.LaborTable4, "labor"},
              {&d.IPartsTable2, "parts"},
              {&d.ILaborTable2, "labor"},
              {&d.IProjectTable2, "projects"},
              {&d.EstimateTable6, "estimates"},
              {&d.AssyTable2, "assemblies"},
              {&d.RatesTable2, "rates"},
              {&d.EstimatorTable2, "estimators"},
              {&d.BidTable3, "bids"},
              {&d.BidFormatTable3, "bids"},
              {&d.FieldsTable, "estimate fields"},
              {&d.CostFieldsTable2, "parts fields"},
              {&d.OtherTable4, "other items"},
              {&d.IOtherTable2, "other items"},
              {&d.HourssumTable, "hours sum"},
              {&d.MatssumTable, "mats sum"},
              {&d.LocssumTable, "locs sum"},
              {&d.CestTable, "sorted estimate"},
              {&d.WorkOrder1Table, "work order"},
              {&d.WorkOrder2Table, "work order"},
          }
    {
    }
    // Texts trimmed, each in the pass that purges its file where there is one.
    const std::vector<FieldOf> trimmed;
    // Soft-deleted records removed for good, unless the installation syncs.
    const std::vector<TableComponent*> purged;
    // Every table packed, with the name its status text gives it.
    const std::vector<FieldOf> packed;
};

// Told between the steps of the run too: many are small enough to tell no progress of their own.
void tellStep(const MaintenanceProgress& progress, size_t done, size_t total)
{
    if (progress)
        progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
}

// What the purge and the trims look for is read on another thread while the tables are packed and
// opened again: a file the pack leaves as it was needs no pass of its own after the reopen.
void startScans(const MainState& state, const MaintainedTables& tables, PurgeScans& scans)
{
    std::vector<PurgeScanRequest> requests;
    auto requestFor = [&](TableComponent& t) -> PurgeScanRequest* {
        const QString path = pathOf(t);
        if (path.isEmpty())
            return nullptr;
        for (PurgeScanRequest& r : requests)
            if (os::sameFilePath(r.path, path))
                return &r;
        return &requests.emplace_back(PurgeScanRequest{path, false, {}});
    };
    if (!state.SyncEnabled)
        for (TableComponent* t : tables.purged)
            if (PurgeScanRequest* r = requestFor(*t))
                r->purge = true;
    for (const auto& [t, field] : tables.trimmed)
        if (PurgeScanRequest* r = requestFor(*t))
            r->trimFields << QString::fromLatin1(field);
    // The largest first: it is the one the reopen leaves least time for.
    std::stable_sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
        return QFileInfo(a.path).size() > QFileInfo(b.path).size();
    });
    scans.start(std::move(requests));
}

// Packs every table; returns those not packed, named as the folder holds them.
TablesNotPacked packAll(MainState& state, const MaintainedTables& tables, const MaintenanceProgress& progress)
{
    state.ShowStatusText(1, QStringLiteral("Re-indexing"));
    TablesNotPacked missed;
    for (size_t i = 0; i < tables.packed.size(); ++i) {
        TableComponent& table = *tables.packed[i].first;
        const PackResult result =
            packOne(state, table, QString::fromLatin1(tables.packed[i].second), progress);
        const QString file = QFileInfo(pathOf(table)).fileName();
        const QString name = file.isEmpty() ? table.tableName() : file;
        if (result.outcome == PackOutcome::InUse && !missed.inUse.contains(name, Qt::CaseInsensitive))
            missed.inUse << name;
        if (result.outcome == PackOutcome::NotPacked && !result.reason.isEmpty()) {
            missed.failed << name + QStringLiteral(" (") + result.reason + QLatin1Char(')');
            if (result.reason == stillHeldAside)
                missed.failedAside << name;
        }
        tellStep(progress, i + 1, tables.packed.size());
    }
    return missed;
}

// Removes the soft-deleted records of every purged table (with the trim of its file in the same pass
// where one serves both), then trims the texts left.
void purgeAndTrimAll(MainState& state, const MaintainedTables& tables, const MaintenanceProgress& progress,
                     PurgeScans& scans)
{
    std::set<TableComponent*> trimDone;
    // While the installation syncs, soft-deleted records wait for the sync to send the deletion.
    if (!state.SyncEnabled) {
        for (size_t i = 0; i < tables.purged.size(); ++i) {
            TableComponent* table = tables.purged[i];
            tellStep(progress, i + 1, tables.purged.size());
            if (!table->isOpen())
                continue;
            const auto shared =
                std::find_if(tables.trimmed.begin(), tables.trimmed.end(), [&](const FieldOf& t) {
                    return !trimDone.count(t.first) && onePassServes(*table, *t.first);
                });
            if (shared == tables.trimmed.end()) {
                purgeDeletedRecords(*table, progress, &scans);
                continue;
            }
            PurgeAndTrim(state, *table, *shared->first, QString::fromLatin1(shared->second), progress,
                         &scans);
            trimDone.insert(shared->first);
        }
    }
    for (size_t i = 0; i < tables.trimmed.size(); ++i) {
        const auto& [table, field] = tables.trimmed[i];
        if (!trimDone.count(table))
            trimFieldInAllRecords(state, *table, QString::fromLatin1(field), progress, &scans);
        tellStep(progress, i + 1, tables.trimmed.size());
    }
}

// The steps that put the window back, each short on its own but not all together on a large database:
// told between them, so that the window paints.
void putWindowBack(MainState& state, TEstimateData& d, const MaintenanceHooks& hooks,
                   const WindowPlace& place, const MaintenanceProgress& progress)
{
    const std::function<void()> steps[] = {
        // Walked through the work instances, so a note view's filter hides none of them.
        [&] { retireEmptyNotes(state, d.WorkOrder1aTable, d.WorkOrder1Table); },
        [&] { retireEmptyNotes(state, d.WorkOrder2aTable, d.WorkOrder2Table); },
        [&] {
            if (hooks.RebuildPickLists)
                hooks.RebuildPickLists();
        },
        [&] { locateKey(d.CompanyTable, "CID", place.customer); },
        [&] {
            if (hooks.ApplyCustomerFilters)
                hooks.ApplyCustomerFilters();
        },
        [&] { locateKey(d.ProjectsTable, "PID", place.estimate); },
        [&] { locateKey(d.BidTable, "BIDID", place.bid); },
        [&] { refreshIfOpen(d.LaborTable); },
        [&] { refreshIfOpen(d.PartsTable); },
        [&] { refreshIfOpen(d.EstimateTable); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        tellStep(progress, i + 1, std::size(steps));
    }
}

} // namespace

void PackAndReindexAll(MainState& state, TEstimateData& d, const MaintenanceHooks& hooks,
                       const MaintenanceProgress& progress)
{
    widgets::BusyCursor busy;
    // The window paints while the views read the packed files afresh.
    const dataset::RowReadsAside readsAside([&progress] {
        if (progress)
            progress(0, 0);
    });
    const WindowPlace place = placeOf(d);
    const MaintainedTables tables(d);

    CloseAllTables(state, d);
    PurgeScans scans;
    startScans(state, tables, scans);
    const TablesNotPacked missed = packAll(state, tables, progress);
    if (hooks.TablesPacked)
        hooks.TablesPacked();
    OpenAndValidateDatabase(state, d, progress);
    if (state.DatabaseOpen) {
        purgeAndTrimAll(state, tables, progress, scans);
        putWindowBack(state, d, hooks, place, progress);
    }
    if (missed.any()) {
        // Not done: the date stays, so that the run comes again at the next start.
        reportTablesNotPacked(state, missed);
        return;
    }
    if (!state.DatabaseOpen)
        return;
    writeMaintenanceDate(d.ParamsTable);
    // A run the user asked for says that it ended; at start-up the panels are left for the counts.
    state.ShowStatusText(0, QString());
    state.ShowStatusText(1, state.StartupDone ? QStringLiteral("Pack and re-index completed") : QString());
}

} // namespace costrel::data
