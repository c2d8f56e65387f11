#pragma once

#include <QString>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

struct MainState;

// Result of the structure check of a table against its reference table.
enum TableCheckResult {
    TableMatches = 0,
    TableRebuilt = 1,
    MissingRefField = 2,
    MissingTargetField = 3,
    IndexesNeedUpdating = 4,
};

// Compares a table with its reference (field names and types both ways, and the number of tags) and
// rebuilds it in the reference structure when they differ: the records are copied field by field
// by name, and the fields the old structure lacked get their per-table starting values (fields it
// carried keep their values). The table's files are replaced in one step, so a failure leaves the
// old table or the new one. Leaves the table open (on its first record after a rebuild).
//
// When state.DataFolder lies on a network file system nothing is rebuilt: the refusal box is shown,
// DamageReported is set, the table is closed, the main window is asked to close and the difference
// (2, 3 or 4) is returned. Errors of opening, copying records or replacing the files reach the
// caller (the last after the "Dbi error" box).
//
// folder is the folder of the table's database; the file rebuilt is the one the component opens
// there.
int CheckAndUpgradeTable(MainState& state, dataset::TableComponent& table, dataset::TableComponent& reference,
                         const QString& folder);

} // namespace costrel::data
