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
// rebuilds it in the reference structure when they differ. Leaves the table open. Returns a
// TableCheckResult; errors of opening or copying reach the caller.
int CheckAndUpgradeTable(MainState& state, dataset::TableComponent& table, dataset::TableComponent& reference,
                         const QString& folder);

} // namespace costrel::data
