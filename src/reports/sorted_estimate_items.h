#pragma once

// One estimate's rows in the order of the Estimate tab's sort choice: the order the estimate report
// lists them in after sorting its copy cest.DBF, formed in memory from the item index's records.
#include "bids/bid_line_list.h"

#include <cstdint>
#include <vector>

namespace costrel::data {
class TEstimateData;
}
namespace costrel::estimates {
class EstimateItemIndex;
}

namespace costrel::reports {

class EstimateCopy;

// The live rows (PID = pid, not DELETEDX) ordered by the sort order of the choice, whose keys name
// fields of the copy, compared as the copy's sort compares them; equal rows and choice 0 keep the
// index's order. Nothing is written: the copy table stays as it was.
std::vector<bids::LineListItem> SortedEstimateItems(EstimateCopy& copy, data::TEstimateData& data,
                                                    estimates::EstimateItemIndex& index, std::int64_t pid,
                                                    int sortChoice);

} // namespace costrel::reports
