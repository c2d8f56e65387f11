#pragma once

// The costing pass of a bid: its markup fractions, the section, location and hourly-rate sums and
// each estimate link's costs. Plain functions over the data module, no window.
#include "costing/estimate_sums.h"
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::data {
class TEstimateData;
}
namespace costrel::estimates {
class EstimateItemIndex;
}

namespace costrel::bids {

using data::RecordId;
using data::UpdateStamp;
using estimates::MarkupFractions;

// One live other item of a bid, with the quantity the bid gives it.
struct BidOtherItem {
    RecordId otherId = 0;
    int type = 0;        // OtherItemType: 0 general, 1 freight, 2 tax, 3 markup, 4 commission
    double price = 0;    // PRICE, the field's exact decimal (never narrowed: 12,345,678.91 stays)
    double quantity = 0; // the link's QTY, likewise
    QString desc;        // trimmed
    QString storedDesc;  // DESC as stored, leading blanks kept: what the DESC tag orders by
    int etaxi = 0;
    int otaxi = 0;
    bool epiggy = false; // a tax: PST on GST
    bool opiggy = false; // a markup: exempt general and freight items
    bool labor = false;
    bool untax = false;
};

// The bid's live other items (live links to live items), in the record order of other.dbf.
std::vector<BidOtherItem> ReadBidOtherItems(data::TEstimateData& data, RecordId bidId);

// The material and labor markup fractions of a bid's markup items: kind 0 adds to both, 1 to
// labor, 2 to material; each the exact decimal sum of the rates added.
MarkupFractions ComputeMarkupRates(const std::vector<BidOtherItem>& items);

// What the sums write besides the figures.
struct SumStamps {
    std::function<UpdateStamp()> stamp;
    // A fresh key for a new row of hourssum (HOURSID), matssum or locssum (MATSID).
    std::function<RecordId(const QString& table)> newId;
    RecordId organisation = 0;
};

// The costs of one estimate of the bid, as written into its link.
struct EstimateCosts {
    RecordId pid = 0;
    double material = 0;
    double labor = 0;
    bool linkWritten = false;
};

// Replaces the bid's rows of hourssum, matssum and locssum with fresh sums over the items of its
// live estimates (read through the item index), and writes MATCOST, LABORCOST, MATMRKUP and
// LABORMRKUP into each live link of the bid without touching its UPDATE. Rows of other bids stay.
// Each row is written once, after every item has been added up.
std::vector<EstimateCosts> ComputeBidSums(data::TEstimateData& data, estimates::EstimateItemIndex& index,
                                          RecordId bidId, const MarkupFractions& markup,
                                          const SumStamps& stamps);

} // namespace costrel::bids
