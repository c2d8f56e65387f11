#pragma once

// The whole pricing of one bid, as every action that needs a priced bid runs it before its output
// (the bid document, its e-mail, the bid summary): the other items checked, the sums, the bid
// totals and taxes stored in the bid, and each estimate's taxes in its link.
#include "bids/bid_sums.h"
#include "bids/bid_taxes.h"
#include "bids/bid_totals.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <string>

namespace costrel::data {
struct MainState;
}

namespace costrel::bids {

// Shown when another workstation holds the pricing of the shared sum tables.
inline const QString PricingBusyMessage =
    QStringLiteral("The bid is being priced on another workstation. Please try again in a moment.");

struct PricingOptions {
    int country = 0; // 0 Canada, 1 United States, 2 other
    SumStamps stamps;
    int lockWaitMs = 5000; // how long to wait for another workstation's pricing run
    int otherOrder = 0;    // OtherItemOrder: the order the bid's tax items take their slots in
};

// The hold of one pricing run on the shared sum tables (a lock file in the data folder). Rows are
// told apart by bid only, so two workstations pricing at once would mix them.
class PricingLock {
public:
    PricingLock(data::TEstimateData& data, int waitMs);
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

struct PricingResult {
    QStringList validation; // failed checks of the other items, in order; nothing was priced
    QString busy;           // PricingBusyMessage when the sum tables were held elsewhere
    MarkupFractions markup;
    std::vector<TaxEntry> taxes;
    BidTotals totals;
    bool ok() const { return validation.isEmpty() && busy.isEmpty(); }
};

// The stamps of the program's own runs: the current UPDATE stamp, the organisation and fresh keys
// drawn on the sum tables.
SumStamps ProgramSumStamps(data::MainState& state, data::TEstimateData& data);

// The bid's live other items in the order of the options.
std::vector<BidOtherItem> OrderedBidOtherItems(data::TEstimateData& data, RecordId bidId,
                                               const PricingOptions& options);

// "Bid \"Spring works\"": a bid named in a refusal (its number when it has no record).
std::string BidName(data::TEstimateData& data, RecordId bidId);

// The first half of every pricing run, under the caller's pricing lock: the markup fractions of the
// bid's other items (in the options' order) and the sums over its estimates, stored. Returns the
// fractions, which the totals and the line list take.
MarkupFractions PriceBidSums(data::TEstimateData& data, estimates::EstimateItemIndex& index, RecordId bidId,
                             const PricingOptions& options);

// Totals from the bid's section rows (as stored in matssum) and its other items, fed in the order
// the bid summary's bands feed them (sections by name, the items as given), so both reach the same
// figures to the last bit. What the report's bands collect, without a report.
BidTotals CollectBidTotals(data::TEstimateData& data, RecordId bidId, const std::vector<BidOtherItem>& items,
                           const MarkupFractions& markup, int country,
                           std::vector<TaxEntry>* taxes = nullptr);

// Prices a bid: checks its other items, then under the pricing lock computes the sums, the
// totals (stored into the bid) and each live estimate link's taxes.
PricingResult PriceBid(data::TEstimateData& data, estimates::EstimateItemIndex& index, RecordId bidId,
                       const PricingOptions& options);

} // namespace costrel::bids
