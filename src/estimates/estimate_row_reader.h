#pragma once

// Reading estimate items into the rows the line-cost rule and the sums take: one field list and
// one conversion, so every reader of estimate.dbf builds its rows alike.

#include "costing/estimate_sums.h"
#include "platform/dbf/table.h"

#include <vector>

namespace costrel::estimates {

// How many fields EstimateRowFields lists; a caller's own fields follow them.
constexpr int EstimateRowFieldCount = 17;

// The numbers of the fields an EstimateItemRow is read from, in the order EstimateRowFrom expects.
std::vector<int> EstimateRowFields(dbf::Table& file);

// The row held by the first EstimateRowFieldCount values (read with EstimateRowFields).
EstimateItemRow EstimateRowFrom(const std::vector<dbf::FieldValue>& v);

} // namespace costrel::estimates
