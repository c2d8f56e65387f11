#pragma once

// What the bid summary prints, read once per run: the bid's estimates with their stored costs,
// its section, location and rate rows, and its other items in the order the Bid contents tab
// lists them.
#include "bids/bid_sums.h"

#include <QString>

#include <vector>

namespace costrel::bids {

// The order of the bid's other items: the Bid contents tab's "Sort by" choice.
enum OtherItemOrder : int { OtherUnsorted = 0, OtherByType = 1, OtherByDesc = 2 };

// Sorts the items as the other-item list shows them (stable: equal keys keep record order).
void OrderOtherItems(std::vector<BidOtherItem>& items, int order);

// One live estimate link of the bid, with the costs the sums stored into it.
struct BidEstimateLine {
    RecordId pid = 0;
    QString desc; // the estimate's description, trimmed; "Unknown" when the estimate is gone
    double material = 0;
    double labor = 0;
};

// One row of matssum or locssum (a location row has no taxable amounts).
struct BidSumRow {
    QString name; // MATSDESC, trimmed
    double labor = 0;
    double material = 0;
    double taxableMaterial = 0;
    double taxableLabor = 0;
};

// One row of hourssum: the labor cost at one hourly rate.
struct BidRateRow {
    QString desc;
    double rate = 0;
    double cost = 0;
};

struct BidSummaryRows {
    std::vector<BidEstimateLine> estimates; // the live links in record order
    std::vector<BidSumRow> sections;        // in name order
    std::vector<BidSumRow> locations;       // in name order
    std::vector<BidRateRow> rates;          // in rate order
    std::vector<BidOtherItem> others;       // in the given order
};

BidSummaryRows ReadBidSummaryRows(data::TEstimateData& data, RecordId bidId, int otherOrder);

} // namespace costrel::bids
