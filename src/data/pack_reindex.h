#pragma once

// Maintenance of the data database: packing every table with its indexes rebuilt, removing
// soft-deleted records for good while the installation does not sync, trimming descriptions and
// retiring empty notes; and the physical sort of a table by up to four fields.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::dataset {
class Database;
class TableComponent;
} // namespace costrel::dataset

namespace costrel::data {

struct MainState;
class TEstimateData;

// Progress of a long step, done of total; called often, so that the window can paint between calls.
// Maintenance cannot stop halfway: what it returns is ignored.
using MaintenanceProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// What the maintenance run asks of the pages when the tables are open again.
struct MaintenanceHooks {
    std::function<void()> RebuildPickLists;     // sections, locations, estimators, vendors
    std::function<void()> ApplyCustomerFilters; // after the remembered customer is current again
    std::function<void()> TablesPacked;         // before the database is opened again
};

// The whole maintenance run: close every table, pack the 24 tables (one that fails is skipped),
// reopen, purge soft-deleted records unless SyncEnabled, trim the descriptions, soft-delete empty
// section and location notes, put the customer, estimate and bid back and write today into RIDATE1.
// Stops after the reopen when the database did not open. Tables another workstation has open, and
// tables whose pack failed (with the system's reason), are skipped and named in the status bar, the
// former after start-up in a box too; RIDATE1 is then left as it was, so that the run comes again.
void PackAndReindexAll(MainState& state, TEstimateData& data, const MaintenanceHooks& hooks = {},
                       const MaintenanceProgress& progress = {});

// Packs one table (deleted records and unused memo blocks removed, indexes rebuilt). Returns 1
// when packed, 0 when another user holds the table (no message), when it is a table cut short that
// the user chose to keep as it is this run (no message: its open said so), or when it could not be
// opened or packed ("Dbi error" box with the reason, then "Reindex failed"). The table is left closed.
int PackAndReindexTable(MainState& state, dataset::TableComponent& table, const QString& label,
                        const MaintenanceProgress& progress = {});

// Removes every record whose DELETEDX is set; returns how many. With `progress`, the pass over the file
// and the marking run on another thread while the window paints: the caller must pass a component that
// no control shows and that nothing the window runs from `progress` uses (a work instance of the file);
// debug builds assert it (dataset::TableComponent::LentAside).
int PurgeDeletedRecords(dataset::TableComponent& table, const MaintenanceProgress& progress = {});

// Trims blanks and control characters from both ends of a text field in every record; UPDATE is
// left alone. A closed component is opened for it and closed again. The pass over the file runs aside
// as the purge's does, with the same guarantee asked of the caller.
void TrimFieldInAllRecords(MainState& state, dataset::TableComponent& table, const QString& field,
                           const MaintenanceProgress& progress = {});

struct SortKeySpec {
    int fieldNumber = 0; // 1-based in the table's stored field order; 0: unused
    bool descending = false;
};

// Sorts the table's file in place by up to four keys (the first the most significant), without
// regard to case, equal records keeping their order. The table is opened exclusively through
// sortDatabase meanwhile and left open, shared, on its own database. Returns 1 when sorted, 0 when
// the table could not be had exclusively (no message) or the sort failed ("Dbi error" box, then
// "Sort failed").
int SortTableInPlace(MainState& state, dataset::Database& sortDatabase, dataset::TableComponent& table,
                     const std::vector<SortKeySpec>& keys);

} // namespace costrel::data
