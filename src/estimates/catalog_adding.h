#pragma once

// Parts and labor items of the catalog views put into the current estimate as free rows.
#include "estimates/catalog_item_values.h"

#include <functional>
#include <optional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::estimates {

class EstimateItemWriter;

// RATE of the live labor rate with this RATEID (rates.DBF), read from the file; nothing when the
// rate is missing or soft-deleted.
std::optional<double> LaborRateOf(const dataset::TableComponent& rates, RecordId rateId);

// Progress of an "Add all": rows done of the total, and the code of the row just added.
using AddProgress = std::function<void(int done, int total, const QString& code)>;

// Adds every row the view shows (at most limit rows, from its first), each with QTY 1 and a length
// of one unit; returns how many rows were written. The view's cursor does not move.
int AddAllParts(const dataset::TableComponent& parts, int limit, RecordId pid, EstimateItemWriter& writer,
                const AddProgress& progress = {});
// The same for labor items; an item whose rate is missing is skipped.
int AddAllLabor(const dataset::TableComponent& labor, const dataset::TableComponent& rates, int limit,
                RecordId pid, EstimateItemWriter& writer, const AddProgress& progress = {});

} // namespace costrel::estimates
