#pragma once

// Edits of existing estimate rows that need no window: the price or labor rate override and the
// values of a duplicated row.
#include "data/update_stamp.h"
#include "estimates/estimate_item_writer.h"

#include <functional>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

class EstimateItemIndex;

// Reads one record under its lock, lets change set its fields, and writes it back.
void WriteRecordLocked(dbf::Table& file, int recno, const std::function<void(dbf::Table&)>& change);

// Record number of the row with this ESTID among the rows of its estimate; 0 when there is none.
int FindEstimateRecord(EstimateItemIndex& index, RecordId pid, RecordId estid);

// Writes PRICE (part row) or RATE (labor row) and UPDATE into the row with this ESTID, found among
// its estimate's rows, under the record's lock. False when the row is gone (pack, removal).
bool WritePriceOverride(EstimateItemIndex& index, RecordId pid, RecordId estid, bool isPart, double value,
                        data::UpdateStamp stamp);

// Why a row is not duplicated.
enum class DuplicateRefusal { None, NoRow, AssemblyHeader };

// An assembly header is not duplicated: the copy would share the hidden members of the original,
// and both would count them.
DuplicateRefusal CanDuplicate(const dataset::TableComponent& items);

// The values of the current row of the item view as a new free row of the estimate: its own section
// kept, the assembly code left empty.
EstimateItemValues DuplicateItemValues(const dataset::TableComponent& items, RecordId pid);

} // namespace costrel::estimates
