/*
 * Gathers the figures a bid's estimate is made from. It reads the bid's section sums from the
 * matssum table and sorts them by description, then reads the bid's other items and puts them in
 * the chosen order.
 */
#include "quickbooks/bid_figures.h"

#include "bids/bid_summary_rows.h"
#include "bids/table_file_scope.h"
#include "data/estimate_data.h"

#include <algorithm>

namespace costrel::quickbooks {

BidFigures ReadBidFigures(data::TEstimateData& data, bids::RecordId bidId, int otherSortBy)
{
    BidFigures figures;
    {
        bids::FileScope scope(data.MatssumTable);
        // The file is refreshed before the scan, so the rows read are its current ones.
        scope.file().refresh();
        bids::ForEachRecord(
            scope.file(), {"BIDID", "MATSDESC", "MATSSUM", "LABORSUM", "MTAXAMT", "LTAXAMT", "DELETEDX"},
            [&](int, const std::vector<dbf::FieldValue>& v) {
                // The indexes into v follow the field list above. Rows of other bids, and rows
                // flagged DELETEDX, are skipped.
                if (v[0].integer != bidId || v[6].boolean)
                    return;
                figures.sections.push_back({v[1].text, v[2].number, v[3].number, v[4].number, v[5].number});
            });
    }
    // A stable sort keeps file order among sections that share a description.
    std::stable_sort(figures.sections.begin(), figures.sections.end(),
                     [](const SectionSum& a, const SectionSum& b) { return a.desc < b.desc; });
    figures.others = bids::ReadBidOtherItems(data, bidId);
    bids::OrderOtherItems(figures.others, otherSortBy);
    return figures;
}

} // namespace costrel::quickbooks
