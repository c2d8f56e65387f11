#pragma once

// Opening and closing the two databases as the main window does it: the parameters tables, the
// valid-database test, the 25 data tables in a fixed order with one instance of each checked
// against its reference, and closing them all again. The main window forwards to these.

#include <QString>

#include <cstdint>
#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

struct MainState;
class TEstimateData;

// The file whose presence marks a folder as a data database.
inline const QString DatabaseMarkerFile = QStringLiteral("Estimate.dbf");

// Whether folder holds a data database (DatabaseMarkerFile, found without regard to case).
bool IsValidDatabaseFolder(const QString& folder);

// Points CostrelDatabase at DataAliasName (default CWXData) and DataFolder, ParametersDatabase at
// CWUXData and ParametersFolder. An empty folder leaves the alias to decide. A database whose alias
// or folder changes closes its tables first; one that stays the same is left alone.
void PointDatabases(MainState& state, TEstimateData& data);

// The folders the tables are opened from: the state's, or the alias's when the state has none.
QString DataFolderOf(const MainState& state, const TEstimateData& data);
QString ParametersFolderOf(const MainState& state, const TEstimateData& data);

// Opens the parameters tables and, when the data folder holds a database, every data table; sets
// DatabaseOpen then (also when single tables failed: they have shown their box and stay closed).
// A folder without a database shows "Invalid Costrel Works database" and "Find the correct Costrel
// Works database" and leaves DatabaseOpen clear. Tables already open are not touched.
// progress is told after each table (done of total), so that a window can paint between the opens
// of a large database; the open does not stop halfway, and what it returns is ignored.
using OpenProgress = std::function<bool(std::int64_t done, std::int64_t total)>;
void OpenAndValidateDatabase(MainState& state, TEstimateData& data, const OpenProgress& progress = {});

// Opens a closed table, after the structure check against reference when check is set, and closes
// it again when closeAfter is set. An open table is left alone. A failure closes the table and, the
// first time in a run (DamageReported), shows the "may be damaged" box with the error code as its
// caption: -1 when the check itself failed, 11 when a plain open failed, the check's result when
// it refused the upgrade. A table whose file holds fewer records than its header counts is first
// offered to be shortened to its file, naming both counts; after Yes it is shortened, what was dropped
// is said and the open is tried again; after No it is left as it is (and not offered again this run).
// A table whose records refer past the end of its memo file fails its open in the same way, before
// anything reads it (CheckMemoReferences). Never throws.
void OpenTableChecked(MainState& state, dataset::TableComponent& table, dataset::TableComponent* reference,
                      bool closeAfter, bool check, const QString& folder);

// Why a table of the data database that should be open is not, for the box of an action that needs
// it: its file cut short (both counts, and what the user can do), else the reason its open fails now.
QString TableNotOpenReason(const MainState& state, const TEstimateData& data,
                           const dataset::TableComponent& table);

// Closes every table component the store opens and clears DatabaseOpen; shows nothing.
void CloseAllTables(MainState& state, TEstimateData& data);

// Refreshes and closes an open table; an error on the way closes it anyway and is swallowed.
void SafeCloseTable(dataset::TableComponent& table);

// The engine's own text for an error code in the "Dbi error" box.
void ShowBdeError(int code);
// The same with the system's reason (the file and what went wrong) on the lines after the text.
void ShowBdeError(int code, const QString& reason);

} // namespace costrel::data
