/*
 * Opens the parameters and data tables of the two databases in a fixed order, and closes them all
 * again. OpenAndValidateDatabase points both databases at their alias and folder, opens the
 * parameters tables, and requires the data folder to hold the marker table. It then walks the data
 * rows, each checked instance before its plain ones. Every open goes through OpenTableChecked. It
 * can offer to shorten a truncated table and retry, and it keeps reports to one per run through
 * the TablesLeftShort, RefusedChangesShown and DamageReported members of MainState.
 * TableNotOpenReason later explains a table left closed, and the close functions never report.
 */
#include "data/database_open.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/memo_reference_check.h"
#include "data/table_upgrade.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/damaged_table_text.h"
#include "platform/widgets/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <optional>
#include <vector>

namespace costrel::data {

namespace {

using dataset::TableComponent;

const QString productCaption = QStringLiteral("Costrel Works");
const QString defaultDataAlias = QStringLiteral("CWXData");
const QString parametersAlias = QStringLiteral("CWUXData");

// Plain opens report this code when they fail.
constexpr int plainOpenErrorCode = 11;

void pointDatabase(dataset::Database& database, const QString& alias, const QString& folder)
{
    if (database.aliasName() != alias)
        database.setAliasName(alias);
    // Folders are compared after cleanPath, so "/data/x/" and "/data/x" count as equal and the
    // folder is not set again. An empty folder leaves the database's current folder in place.
    if (!folder.isEmpty() && QDir::cleanPath(database.folder()) != QDir::cleanPath(folder))
        database.setFolder(folder);
}

// One row of the data tables: the instance that is checked, and the others opened plainly after it.
struct DataRow {
    // The instance passed to OpenTableChecked with a reference, so it goes through
    // CheckAndUpgradeTable.
    TableComponent* checked;
    TableComponent* reference;
    // When true, the checked instance is refreshed and closed once it has been checked and its
    // memos verified.
    bool closeAfter;
    // Opened after the checked instance, in the listed order, without any check.
    std::vector<TableComponent*> plain;
};

// A table whose file holds fewer records than its header counts (another program cut it short) is
// shortened to its file only when the user agrees, once told what is lost; the answer No stands for
// the run. True when it was shortened.
bool offerToShorten(MainState& state, TableComponent& table, const QString& folder)
{
    const std::optional<dbf::RecordShortfall> found = dbf::findRecordShortfall(folder, table.tableName());
    const QString path = dbf::resolveTablePath(folder, table.tableName());
    const QString name = QFileInfo(path).fileName();
    // The declined set holds the resolved path, so a No or a failed shortening stops later offers
    // for that file while the state lives, whatever name the component uses.
    if (!found || state.TablesLeftShort.contains(path))
        return false;
    const QString question =
        QStringLiteral("Table %1 is shorter than its header says: its header counts %2 records, its file "
                       "holds %3.\n\nShorten the table to the %3 records in its file? The other %4 records "
                       "are lost; Smart restore can load a backup file instead.")
            .arg(name)
            .arg(found->headerCount)
            .arg(found->inFile)
            .arg(found->dropped());
    if (widgets::showMessage(question, productCaption, widgets::MessageIcon::Warning,
                             widgets::MessageButtons::YesNo) != widgets::MessageButton::Yes) {
        state.TablesLeftShort << path;
        return false;
    }
    try {
        // The message uses the counts that shortenToFile returns, because these describe what was
        // actually dropped.
        const dbf::RecordShortfall done = dbf::shortenToFile(folder, name);
        widgets::showMessage(QStringLiteral("Table %1 was shortened to %2 records: %3 records were dropped.")
                                 .arg(name)
                                 .arg(done.inFile)
                                 .arg(done.dropped()),
                             productCaption, widgets::MessageIcon::Information);
        return true;
    } catch (const std::exception& error) {
        // The path is recorded so the offer is not repeated. Returning false makes the caller go
        // on to report the original open failure.
        state.TablesLeftShort << path;
        widgets::showError(
            QStringLiteral("Table %1 could not be shortened: %2").arg(name, os::exceptionText(error)));
        return false;
    }
}

} // namespace

bool IsValidDatabaseFolder(const QString& folder)
{
    // An empty string is rejected first, because QDir("") refers to the current directory and
    // could pass the exists check.
    return !folder.isEmpty() && QDir(folder).exists() && dbf::tableExists(folder, DatabaseMarkerFile);
}

void PointDatabases(MainState& state, TEstimateData& data)
{
    // An empty alias in the state falls back to the default data alias, while the parameters alias
    // is fixed.
    pointDatabase(data.CostrelDatabase,
                  state.DataAliasName.isEmpty() ? defaultDataAlias : state.DataAliasName, state.DataFolder);
    pointDatabase(data.ParametersDatabase, parametersAlias, state.ParametersFolder);
}

QString DataFolderOf(const MainState& state, const TEstimateData& data)
{
    // A folder set in the state wins; otherwise the folder the database already points at is used.
    return state.DataFolder.isEmpty() ? data.CostrelDatabase.folder() : state.DataFolder;
}

QString ParametersFolderOf(const MainState& state, const TEstimateData& data)
{
    return state.ParametersFolder.isEmpty() ? data.ParametersDatabase.folder() : state.ParametersFolder;
}

void OpenAndValidateDatabase(MainState& state, TEstimateData& d, const OpenProgress& progress)
{
    // BusyGuard is cleared on the invalid-folder return too: left set, every change and scroll
    // handler would ignore the user's work from then on.
    const QScopedValueRollback busy(state.BusyGuard, true);
    // The databases are pointed first, so the folder lookups below fall back to the folders just
    // set.
    PointDatabases(state, d);

    const QString parameters = ParametersFolderOf(state, d);
    // ParamsTable has no reference and is opened plainly. QBSetup and Sort are checked and stay
    // open, while ETable and Cest are checked and then closed again.
    OpenTableChecked(state, d.ParamsTable, nullptr, false, false, parameters);
    OpenTableChecked(state, d.QBSetupTable, &d.RQBSetupTable, false, true, parameters);
    OpenTableChecked(state, d.ETable, &d.RETable, true, true, parameters);
    OpenTableChecked(state, d.CestTable, &d.RCestTable, true, true, parameters);
    OpenTableChecked(state, d.SortTable, &d.RSortTable, false, true, parameters);

    const QString folder = DataFolderOf(state, d);
    // The parameters tables opened above stay open on this return; only the data tables are
    // skipped.
    if (!IsValidDatabaseFolder(folder)) {
        // A switch from an open database has closed its tables on the way here.
        state.DatabaseOpen = false;
        widgets::showError(QStringLiteral("Invalid Costrel Works database"), productCaption);
        widgets::showError(QStringLiteral("Find the correct Costrel Works database"), productCaption);
        return;
    }

    // RWorkOrderTable serves as reference for two rows. EstimatorTable is checked in its own row,
    // while EstimatorTable2 is opened plainly after WorkOrder2Table.
    const DataRow rows[] = {
        {&d.TaxesTable, &d.RTaxesTable, false, {}},
        {&d.MarkupsTable, &d.RMarkupsTable, false, {}},
        {&d.BidTable2, &d.RBidTable, false, {&d.BidTable3, &d.BidTable}},
        {&d.FieldsTable, &d.RFieldsTable, false, {}},
        {&d.CostFieldsTable2, &d.RCostFieldsTable, true, {}},
        {&d.MyCompanyTable, &d.RMyCompanyTable, false, {&d.MyCompanyTable2}},
        {&d.IProjectTable2, &d.RIProjectTable, false, {&d.IProjectTable}},
        {&d.IPartsTable2, &d.RIPartsTable, false, {&d.IPartsTable}},
        {&d.ILaborTable2, &d.RILaborTable, false, {&d.ILaborTable}},
        {&d.PartsTable4, &d.RPartsTable, false, {&d.PartsTable, &d.PartsTable3, &d.PartsTable2}},
        {&d.LaborTable4, &d.RLaborTable, false, {&d.LaborTable3, &d.LaborTable2, &d.LaborTable}},
        {&d.AssyTable2, &d.RAssyTable, false, {&d.AssyTable}},
        {&d.RatesTable2, &d.RRatesTable, false, {&d.RatesTable}},
        {&d.EstimatorTable, &d.REstimatorTable, false, {}},
        {&d.BidFormatTable2, &d.RBidFormatTable, false, {&d.BidFormatTable, &d.BidFormatTable3}},
        {&d.OtherTable2, &d.ROtherTable, false, {&d.OtherTable, &d.OtherTable3, &d.OtherTable4}},
        {&d.IOtherTable2, &d.RIOtherTable, false, {&d.IOtherTable}},
        {&d.WorkOrder1Table, &d.RWorkOrderTable, false, {&d.WorkOrder1aTable}},
        {&d.WorkOrder2Table, &d.RWorkOrderTable, false, {&d.WorkOrder2aTable, &d.EstimatorTable2}},
        {&d.MatssumTable, &d.RMatssumTable, false, {}},
        {&d.LocssumTable, &d.RLocssumTable, false, {}},
        {&d.HourssumTable, &d.RHourssumTable, false, {}},
        {&d.CompanyTable3, &d.RCompanyTable, true, {&d.CompanyTable2, &d.CompanyTable}},
        {&d.ProjectsTable3,
         &d.RProjectTable,
         false,
         {&d.ProjectsTable, &d.ProjectsTable2, &d.ProjectsTable4}},
        {&d.EstimateTable4,
         &d.EstimateTableReference,
         true,
         {&d.EstimateTable6, &d.EstimateTable3, &d.EstimateTable5, &d.EstimateTable2, &d.EstimateTable}},
    };
    std::int64_t total = 0;
    // Each row counts its checked instance plus its plain ones. The 25 rows hold 33 plain
    // instances, so total is 58.
    for (const DataRow& row : rows)
        total += 1 + static_cast<std::int64_t>(row.plain.size());
    std::int64_t done = 0;
    auto opened = [&] {
        if (progress)
            progress(++done, total);
    };
    // A failed open is handled inside OpenTableChecked and still advances the progress count, so
    // done reaches total.
    for (const DataRow& row : rows) {
        OpenTableChecked(state, *row.checked, row.reference, row.closeAfter, true, folder);
        opened();
        for (TableComponent* table : row.plain) {
            OpenTableChecked(state, *table, nullptr, false, false, folder);
            opened();
        }
    }
    // The flag is set even when some tables could not be opened; TableNotOpenReason explains those
    // when they are used.
    state.DatabaseOpen = true;
}

namespace {

// A table opened as it stands beside the record of a change its open refused: the user hears which
// file (named as it is on the disk) and what is wrong with it, once a run. The table itself is whole, so
// nothing advises a restore.
void reportRefusedChange(MainState& state, TableComponent& table)
{
    const QString reason = table.engineTable().refusedChange();
    // An empty reason means nothing was refused. Since reasons are remembered by their text, the
    // same reason is reported once per run even across tables.
    if (reason.isEmpty() || state.RefusedChangesShown.contains(reason))
        return;
    state.RefusedChangesShown << reason;
    widgets::showError(QStringLiteral("Table %1 was opened as it stands: a record of an unfinished change "
                                      "beside it was not carried out.\n%2\nIf no other workstation is "
                                      "changing the table, that file can be removed.")
                           .arg(table.engineTable().fileName(), reason),
                       QStringLiteral("Unfinished change not carried out"));
}

// The reason an open was refused because another workstation holds or is replacing the table: no
// damage, so the user is told to try again rather than to restore. Empty for any other failure.
QString busyReason(const std::exception_ptr& failure)
{
    try {
        // Rethrowing is the only way to inspect the stored exception's type. Only a DbfError with
        // TableBusy yields its detail, and every other failure returns an empty string.
        std::rethrow_exception(failure);
    } catch (const dbf::DbfError& error) {
        if (error.code() == dbf::ErrorCode::TableBusy)
            return error.detail();
    } catch (...) {
    }
    return {};
}

// What the system or the engine said of a failed open (the file it concerns and why), for the box.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // A failure that is not a std::exception gives empty text, so the box shows no reason.
        return os::exceptionText(error);
    } catch (...) {
    }
    return {};
}

} // namespace

void OpenTableChecked(MainState& state, TableComponent& table, TableComponent* reference, bool closeAfter,
                      bool check, const QString& folder)
{
    // A component that is already open is skipped, so a repeated open pass leaves it as it is.
    if (table.isOpen())
        return;
    // errorCode records the stage for the box caption. It becomes the result of
    // CheckAndUpgradeTable while checking and 11 during the plain open and the memo check. It
    // stays -1 if CheckAndUpgradeTable itself throws.
    int errorCode = -1;
    bool upgradeRefused = false;
    try {
        if (check && reference) {
            int result = CheckAndUpgradeTable(state, table, *reference, folder);
            errorCode = result;
            // A result of 0 or 1 lets the open go on, while anything above 1 is a refusal. For
            // example, 2 throws here and leads to a box captioned "Error code 2" with no reason
            // text.
            upgradeRefused = result > 1;
            if (upgradeRefused)
                throw std::runtime_error("upgrade refused");
            // The check may leave the table closed; it is then opened plainly with the plain-open
            // code.
            if (!table.isOpen()) {
                errorCode = plainOpenErrorCode;
                table.open();
            }
        } else {
            errorCode = plainOpenErrorCode;
            table.open();
        }
        // Before anything reads a memo or writes after the end of a cut memo file.
        errorCode = plainOpenErrorCode;
        CheckMemoReferences(state, table);
        reportRefusedChange(state, table);
        if (closeAfter) {
            table.refresh();
            table.close();
        }
    } catch (...) {
        // The component is closed first, so both the shortening and a retry start from a closed
        // table.
        table.close();
        if (offerToShorten(state, table, folder))
            return OpenTableChecked(state, table, reference, closeAfter, check, folder);
        const QString busy = busyReason(std::current_exception());
        // A busy table is not damage: DamageReported stays untouched, and the full message text is
        // remembered so it appears once per run.
        if (!busy.isEmpty()) {
            const QString text =
                QStringLiteral(
                    "Table %1 cannot be opened now: another workstation is using or changing it.\n%2")
                    .arg(table.tableName(), busy);
            if (!state.RefusedChangesShown.contains(text)) {
                state.RefusedChangesShown << text;
                widgets::showError(text, QStringLiteral("Table in use"));
            }
            return;
        }
        // Only the first damage report of a run is shown; later failures leave their tables closed
        // silently.
        if (!state.DamageReported) {
            // A refused upgrade has no system text worth showing, so the box gives only the table
            // name.
            const QString reason = upgradeRefused ? QString() : failureText(std::current_exception());
            widgets::showError(widgets::DamagedTableText(table.tableName(), reason),
                               QStringLiteral("Error code ") + QString::number(errorCode));
            state.DamageReported = true;
        }
    }
}

QString TableNotOpenReason(const MainState& state, const TEstimateData& data, const TableComponent& table)
{
    // The path always resolves against the data folder, and the name passed on is the file name as
    // it is on the disk.
    const QString folder = DataFolderOf(state, data);
    const QString name = QFileInfo(dbf::resolveTablePath(folder, table.tableName())).fileName();
    try {
        // A short table is reported first, because a plain open of it would only give the engine's
        // less useful error.
        if (const std::optional<dbf::RecordShortfall> found = dbf::findRecordShortfall(folder, name))
            return QStringLiteral(
                       "Table %1 is shorter than its header says: its header counts %2 records, its "
                       "file holds %3. It was left as it is: restart Costrel Works to shorten it, or "
                       "use Smart restore to load a backup file.")
                .arg(name)
                .arg(found->headerCount)
                .arg(found->inFile);
        dbf::Table probe;
        // The probe open is there only for its exception. When it succeeds, the table can now be
        // opened and Refresh is suggested.
        probe.open(folder, name);
    } catch (const std::exception& error) {
        return QStringLiteral("Table %1 cannot be opened: %2").arg(name, os::exceptionText(error));
    }
    return QStringLiteral(
               "Table %1 could not be opened when the database was opened: Refresh opens it again.")
        .arg(name);
}

void CloseAllTables(MainState& state, TEstimateData& d)
{
    // Both flags are restored to their earlier values when the function returns, even if a close
    // throws through.
    const QScopedValueRollback busy(state.BusyGuard, true);
    const QScopedValueRollback closing(state.ClosingTables, true);
    state.DatabaseOpen = false;
    // Every component, including the reference-checked parameters tables, goes through
    // SafeCloseTable, so a failure on one does not stop the rest.
    for (TableComponent* table : {
             &d.ETable,
             &d.SortTable,
             &d.CWItemsTable,
             &d.QBSetupTable,
             &d.WorkOrder1Table,
             &d.WorkOrder2Table,
             &d.WorkOrder1aTable,
             &d.WorkOrder2aTable,
             &d.FieldsTable,
             &d.CostFieldsTable2,
             &d.CostFieldsTable,
             &d.HourssumTable,
             &d.MatssumTable,
             &d.LocssumTable,
             &d.BidFormatTable,
             &d.BidFormatTable2,
             &d.BidFormatTable3,
             &d.BidTable,
             &d.BidTable2,
             &d.BidTable3,
             &d.OtherTable,
             &d.OtherTable2,
             &d.OtherTable3,
             &d.OtherTable4,
             &d.IOtherTable2,
             &d.IOtherTable,
             &d.IPartsTable2,
             &d.ILaborTable2,
             &d.IPartsTable,
             &d.ILaborTable,
             &d.PartsTable,
             &d.PartsTable4,
             &d.AssyTable,
             &d.AssyTable2,
             &d.PartsTable2,
             &d.LaborTable,
             &d.LaborTable4,
             &d.LaborTable2,
             &d.LaborTable3,
             &d.RatesTable,
             &d.RatesTable2,
             &d.EstimateTable,
             &d.EstimateTable2,
             &d.EstimateTable3,
             &d.EstimateTable4,
             &d.EstimateTable5,
             &d.EstimateTable6,
             &d.ParamsTable,
             &d.PartsTable3,
             &d.CompanyTable,
             &d.CompanyTable2,
             &d.CompanyTable3,
             &d.ProjectsTable,
             &d.ProjectsTable2,
             &d.ProjectsTable3,
             &d.ProjectsTable4,
             &d.EstimatorTable,
             &d.EstimatorTable2,
             &d.IProjectTable,
             &d.IProjectTable2,
             &d.MyCompanyTable,
             &d.MyCompanyTable2,
             &d.CestTable2,
             &d.CestTable,
             // The sync mirrors are opened with the others, so they are closed with them: left open
             // they would keep pack, restore and emptying from having the files to themselves.
             &d.TaxesTable,
             &d.MarkupsTable,
         })
        SafeCloseTable(*table);
}

void SafeCloseTable(TableComponent& table)
{
    // Closed tables are skipped; open ones are refreshed before closing so pending work is written
    // first.
    if (!table.isOpen())
        return;
    try {
        table.refresh();
        table.close();
    } catch (...) {
        // Closing never reports: a second failure is swallowed too, so the tables after this one
        // in CloseAllTables are still closed.
        try {
            table.close();
        } catch (...) {
        }
    }
}

void ShowBdeError(int code)
{
    // The engine's codes lie below 100, the table components' above.
    const QString text = code > 100 ? dataset::dataSetErrorText(static_cast<dataset::DataSetErrorCode>(code))
                                    : dbf::errorText(code);
    widgets::showError(text, QStringLiteral("Dbi error"));
}

void ShowBdeError(int code, const QString& reason)
{
    // With no reason this falls back to the single-code form. Otherwise dbf::errorText is used for
    // every code, even one above 100.
    if (reason.isEmpty()) {
        ShowBdeError(code);
        return;
    }
    widgets::showError(dbf::errorText(code) + QLatin1Char('\n') + reason, QStringLiteral("Dbi error"));
}

} // namespace costrel::data
