#pragma once

// The bid's figures that an estimate is made from, read from the tables after the bid was priced.

#include "quickbooks/estimate_send.h"

namespace costrel::data {
class TEstimateData;
}

namespace costrel::quickbooks {

// The bid's live section sums (matssum.DBF) in MATSDESC order, and its live other items in the
// order of the sort choice (bids::OrderOtherItems).
BidFigures ReadBidFigures(data::TEstimateData& data, bids::RecordId bidId, int otherSortBy);

} // namespace costrel::quickbooks
