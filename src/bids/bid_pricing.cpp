/*
 * Prices a bid from its other items and estimate sums. The other items are read, ordered and
 * validated first. Then, while a lock file in the database folder is held, the markup rates are
 * worked out from the items, the bid's sums are computed with them, and the totals and taxes are
 * collected from the bid's summary rows and stored. A money range error is thrown again named
 * after the bid.
 */
#include "bids/bid_pricing.h"

#include "bids/bid_summary_rows.h"
#include "bids/table_file_scope.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"

#include <QDir>

namespace costrel::bids {

namespace {

// A run that crashed leaves its lock behind; a run takes well under this.
constexpr int StaleLockMs = 60000;

// Every run on the same database folder contends for this one lock file.
QString LockPath(data::TEstimateData& data)
{
    return QDir(data.CostrelDatabase.folder()).filePath(QStringLiteral("pricing.lck"));
}

} // namespace

PricingLock::PricingLock(data::TEstimateData& data, int waitMs) : lock_(LockPath(data))
{
    // A lock older than a minute is taken as left by a crashed run and can be taken over.
    lock_.setStaleLockTime(StaleLockMs);
    // tryLock waits at most waitMs, and held_ records whether the lock was won.
    held_ = lock_.tryLock(waitMs);
}

SumStamps ProgramSumStamps(data::MainState& state, data::TEstimateData& data)
{
    SumStamps stamps;
    stamps.stamp = [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); };
    // The hourssum table draws new HOURSID values from the hours table. Any other name draws
    // MATSID from the locssum table if it names it, otherwise from matssum.
    stamps.newId = [&state, &data](const QString& table) {
        if (table == QLatin1String("hourssum"))
            return data::NewUniqueId(state, data.HourssumTable, QStringLiteral("HOURSID"));
        return data::NewUniqueId(state,
                                 table == QLatin1String("locssum") ? data.LocssumTable : data.MatssumTable,
                                 QStringLiteral("MATSID"));
    };
    stamps.organisation = state.OrganizationId;
    return stamps;
}

std::string BidName(data::TEstimateData& data, RecordId bidId)
{
    QString desc;
    FileScope scope(data.BidTable2);
    ForEachRecord(scope.file(), {"BIDID", "DESC"}, [&](int, const auto& v) {
        // Only the first record with the bid's id names it, since desc is no longer null after
        // that.
        if (v[0].integer == bidId && desc.isNull())
            desc = v[1].text.trimmed();
    });
    // With no matching record the id stands in, e.g. Bid "17".
    return "Bid \"" + (desc.isNull() ? std::to_string(bidId) : desc.toStdString()) + "\"";
}

BidTotals CollectBidTotals(data::TEstimateData& data, RecordId bidId, const std::vector<BidOtherItem>& items,
                           const MarkupFractions& markup, int country, std::vector<TaxEntry>* taxes)
{
    BidTotalsCollector collector;
    collector.begin(markup, country);
    try {
        for (const BidSumRow& row : ReadBidSummaryRows(data, bidId, OtherUnsorted).sections)
            collector.addSectionRow(row.labor, row.material, row.taxableMaterial, row.taxableLabor);
        // Exemptions are noted from all the items before any one is added.
        collector.noteExemptions(items);
        for (const BidOtherItem& item : items)
            collector.addOtherItem(item);
        if (taxes)
            *taxes = collector.taxList();
        return collector.summary();
    } catch (const money::OutOfRange& e) {
        throw e.In(BidName(data, bidId));
    }
}

std::vector<BidOtherItem> OrderedBidOtherItems(data::TEstimateData& data, RecordId bidId,
                                               const PricingOptions& options)
{
    std::vector<BidOtherItem> items = ReadBidOtherItems(data, bidId);
    OrderOtherItems(items, options.otherOrder);
    return items;
}

MarkupFractions PriceBidSums(data::TEstimateData& data, estimates::EstimateItemIndex& index, RecordId bidId,
                             const PricingOptions& options)
{
    // The rates come from the items in the configured order, so otherOrder can change them.
    const MarkupFractions markup = ComputeMarkupRates(OrderedBidOtherItems(data, bidId, options));
    try {
        ComputeBidSums(data, index, bidId, markup, options.stamps);
    } catch (const money::OutOfRange& e) {
        throw e.In(BidName(data, bidId));
    }
    return markup;
}

PricingResult PriceBid(data::TEstimateData& data, estimates::EstimateItemIndex& index, RecordId bidId,
                       const PricingOptions& options)
{
    PricingResult result;
    const std::vector<BidOtherItem> items = OrderedBidOtherItems(data, bidId, options);
    result.validation = ValidateOtherItems(items, options.country);
    // A bid with invalid items returns here without taking the lock or writing anything.
    if (!result.validation.isEmpty())
        return result;

    const PricingLock lock(data, options.lockWaitMs);
    if (!lock.held()) {
        // If the lock is not won within lockWaitMs, only the busy message is returned.
        result.busy = PricingBusyMessage;
        return result;
    }
    result.markup = PriceBidSums(data, index, bidId, options);
    // Totals are read from the summary rows after the sums are priced with the same markup.
    result.totals = CollectBidTotals(data, bidId, items, result.markup, options.country, &result.taxes);
    StoreBidTotals(data, bidId, result.totals);
    ComputeProjectTaxes(data, bidId, result.taxes);
    return result;
}

} // namespace costrel::bids
