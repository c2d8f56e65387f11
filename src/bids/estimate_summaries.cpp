/*
 * Gathers what the project description shows for a bid: each live linked estimate with its link's
 * stored costs, markups and taxes, and the bid's own GTOTAL, tax slots and captions. The
 * estimates' markup comes from running BidTotalsCollector over one section row holding their
 * summed costs, so it follows the bid summary's own markup arithmetic.
 */
#include "bids/estimate_summaries.h"

#include "bids/bid_totals.h"
#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "platform/money/cents.h"

#include <QVariant>

namespace costrel::bids {

namespace {

using dataset::TableComponent;

// TAX1..3 and TAXCODE1..3 of a bid or an estimate link, as stored.
TaxSlots taxSlotsOf(const TableComponent& record)
{
    TaxSlots result;
    // Slot 0..2 reads the fields numbered 1..3.
    for (int slot = 0; slot < 3; ++slot) {
        result.tax[size_t(slot)] = record.number(QStringLiteral("TAX%1").arg(slot + 1));
        result.code[size_t(slot)] =
            static_cast<int>(record.integer(QStringLiteral("TAXCODE%1").arg(slot + 1)));
    }
    return result;
}

} // namespace

std::vector<EstimateSummary> ReadEstimateSummaries(data::TEstimateData& d, std::int64_t bidId)
{
    std::vector<EstimateSummary> estimates;
    TableComponent& links = d.IProjectTable2;
    TableComponent& projects = d.ProjectsTable2;
    // Every link is scanned; only undeleted links of this bid are kept, in table order.
    for (links.first(); !links.eof(); links.next()) {
        if (links.integer(QStringLiteral("BIDID")) != bidId || links.boolean(QStringLiteral("DELETEDX")))
            continue;
        // Locating moves the projects cursor onto the live estimate, so DESC below is that
        // estimate's; a link without one is skipped.
        if (!projects.locate(QStringLiteral("PID;DELETEDX"),
                             {QVariant::fromValue<qint64>(links.integer(QStringLiteral("PID"))), false}))
            continue;
        EstimateSummary e;
        e.pid = links.integer(QStringLiteral("PID"));
        e.desc = projects.text(QStringLiteral("DESC"));
        e.matCost = links.number(QStringLiteral("MATCOST"));
        e.laborCost = links.number(QStringLiteral("LABORCOST"));
        e.matMarkup = links.number(QStringLiteral("MATMRKUP"));
        e.laborMarkup = links.number(QStringLiteral("LABORMRKUP"));
        e.taxes = taxSlotsOf(links);
        estimates.push_back(e);
    }
    return estimates;
}

SpreadMarkup BidEstimateMarkup(data::TEstimateData& data, std::int64_t bidId, money::Cents material,
                               money::Cents labor)
{
    const std::vector<BidOtherItem> items = ReadBidOtherItems(data, bidId);
    BidTotalsCollector collector;
    // Only markup items (type 3) are fed below, so no tax, commission, general or freight item
    // enters this run.
    collector.begin(ComputeMarkupRates(items), 0);
    // The summed costs enter as one untaxed section row, so no part of this markup counts as
    // taxable.
    collector.addSectionRow(money::FromCents(labor), money::FromCents(material), 0, 0);
    for (const BidOtherItem& item : items)
        if (item.type == 3) // the markups alone
            collector.addOtherItem(item);
    return SpreadMarkupOf(collector.summary());
}

void AddEstimateMarkup(DescriptionTotals& totals, const std::vector<EstimateSummary>& estimates,
                       data::TEstimateData& data, std::int64_t bidId)
{
    // Each stored cost is rounded to cents before it is summed, so the total is the sum of rounded
    // costs.
    money::Cents material = 0, labor = 0;
    for (const EstimateSummary& e : estimates) {
        money::AddTo(material, money::ToCents(e.matCost));
        money::AddTo(labor, money::ToCents(e.laborCost));
    }
    const SpreadMarkup markup = BidEstimateMarkup(data, bidId, material, labor);
    totals.hasEstimateMarkup = true;
    totals.estimateMaterialMarkup = money::FromCents(markup.material);
    totals.estimateLaborMarkup = money::FromCents(markup.labor);
}

DescriptionTotals DescriptionTotalsOf(const TableComponent& bid)
{
    DescriptionTotals totals;
    // GTOTAL holds the total before taxes, as StoreBidTotals writes it.
    totals.grandTotalBeforeTaxes = bid.number(QStringLiteral("GTOTAL"));
    totals.taxes = taxSlotsOf(bid);
    totals.subtotalCaption = bid.text(QStringLiteral("TEXT4"));
    totals.taxesCaption = bid.text(QStringLiteral("TEXT5"));
    totals.grandTotalCaption = bid.text(QStringLiteral("TEXT6"));
    return totals;
}

} // namespace costrel::bids
