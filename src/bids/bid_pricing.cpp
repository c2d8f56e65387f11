#include "bids/bid_pricing.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"

#include <QDir>
#include <QLockFile>

namespace costrel::bids {

namespace {

// Rows of the shared sum tables are told apart by bid only, so two workstations pricing at once
// would mix them: one run at a time per database.
constexpr int StaleLockMs = 60000;

QString LockPath(data::TEstimateData& data)
{
    return QDir(data.CostrelDatabase.folder()).filePath(QStringLiteral("pricing.lck"));
}

} // namespace

BidTotals CollectBidTotals(data::TEstimateData& data, RecordId bidId, const std::vector<BidOtherItem>& items,
                           const MarkupFractions& markup, int country, std::vector<TaxEntry>* taxes)
{
    BidTotalsCollector collector;
    collector.begin(markup, country);
    {
        FileScope scope(data.MatssumTable);
        ForEachRecord(scope.file(), {"BIDID", "DELETEDX", "LABORSUM", "MATSSUM", "MTAXAMT", "LTAXAMT"},
                      [&](int, const auto& v) {
                          if (v[0].integer == bidId && !v[1].boolean)
                              collector.addSectionRow(v[2].number, v[3].number, v[4].number, v[5].number);
                      });
    }
    collector.noteExemptions(items);
    for (const BidOtherItem& item : items)
        collector.addOtherItem(item);
    if (taxes)
        *taxes = collector.taxList();
    return collector.summary();
}

PricingResult PriceBid(data::TEstimateData& data, estimates::EstimateItemIndex& index, RecordId bidId,
                       const PricingOptions& options)
{
    PricingResult result;
    const std::vector<BidOtherItem> items = ReadBidOtherItems(data, bidId);
    result.validation = ValidateOtherItems(items, options.country);
    if (!result.validation.isEmpty())
        return result;

    QLockFile lock(LockPath(data));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(options.lockWaitMs)) {
        result.busy = PricingBusyMessage;
        return result;
    }
    result.markup = ComputeMarkupRates(items);
    ComputeBidSums(data, index, bidId, result.markup, options.stamps);
    result.totals = CollectBidTotals(data, bidId, items, result.markup, options.country, &result.taxes);
    StoreBidTotals(data, bidId, result.totals);
    ComputeProjectTaxes(data, bidId, result.taxes);
    return result;
}

} // namespace costrel::bids
