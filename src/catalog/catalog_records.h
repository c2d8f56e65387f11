#pragma once

// The catalog's record operations on parts, labor items and rates, without any window: what the
// tab's buttons, navigators and keys do to the tables. The handlers of the tabs call these and then
// refresh their views.

#include <QString>

#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

class CatalogStore;

// Fills the row open in view (append or insert state) as a new part of the cost basis slot, with a
// new PARTID and RN = every record of the file + 1. Does not post. Returns the id.
std::int64_t FillNewPart(CatalogStore& store, dataset::TableComponent& view, int slot);
// Fills the open row as a new labor item priced by rateId. Does not post. Returns the id.
std::int64_t FillNewLaborItem(CatalogStore& store, dataset::TableComponent& view, std::int64_t rateId);
// Fills the open row as a new, blank labor rate. Does not post. Returns the id.
std::int64_t FillNewRate(CatalogStore& store, dataset::TableComponent& view);

// Copies the current part of PartsTable (or labor item of LaborTable): into the first soft-deleted
// record of the file, which keeps its key and RN, or else into a new record appended to the view.
// The copy carries MARKUP, ACTIVE and (parts) TTYPE too, so that it prices as its source does.
// Returns the copy's id; 0 when the file is empty or nothing is current.
struct DuplicateResult {
    std::int64_t id = 0;
    bool reused = false;
};
DuplicateResult DuplicatePart(CatalogStore& store);
DuplicateResult DuplicateLaborItem(CatalogStore& store);

// Soft-deletes the current record of view with a new UPDATE.
void SoftDeleteCurrent(CatalogStore& store, dataset::TableComponent& view);

// Swaps the RN of the current row and the next (down) or previous row of view, stamping both, and
// stays on the moved record. With no neighbour only the current row's UPDATE changes; with fewer
// than 2 rows nothing happens.
void MoveInUnsortedOrder(CatalogStore& store, dataset::TableComponent& view, const QString& keyField,
                         bool down);

// Gives the current part of PartsTable the cost basis slot (and an id when it had none).
void ChangeCostBasis(CatalogStore& store, int slot);

// Gives labor items the rate: every row view shows when wholeView, else only its current row; an item
// without an id gets one. Returns how many items were written.
int AssignRate(CatalogStore& store, dataset::TableComponent& view, std::int64_t rateId, bool wholeView);

// Writes the current record's code in upper case by the locale's rules (a new row takes it unwritten);
// false when it already was.
bool UpperCaseCode(dataset::TableComponent& view);

} // namespace costrel::catalog
