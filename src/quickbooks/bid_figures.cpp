#include "quickbooks/bid_figures.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"

#include <algorithm>

namespace costrel::quickbooks {

void SortOtherItems(std::vector<bids::BidOtherItem>& items, int otherSortBy)
{
    if (otherSortBy == 0)
        return;
    if (otherSortBy == 1) {
        std::stable_sort(
            items.begin(), items.end(),
            [](const bids::BidOtherItem& a, const bids::BidOtherItem& b) { return a.type < b.type; });
        return;
    }
    // The description index is on the upper-case text.
    std::stable_sort(items.begin(), items.end(),
                     [](const bids::BidOtherItem& a, const bids::BidOtherItem& b) {
                         return a.desc.toUpper() < b.desc.toUpper();
                     });
}

BidFigures ReadBidFigures(data::TEstimateData& data, bids::RecordId bidId, int otherSortBy)
{
    BidFigures figures;
    {
        bids::FileScope scope(data.MatssumTable);
        scope.file().refresh();
        bids::ForEachRecord(
            scope.file(), {"BIDID", "MATSDESC", "MATSSUM", "LABORSUM", "MTAXAMT", "LTAXAMT", "DELETEDX"},
            [&](int, const std::vector<dbf::FieldValue>& v) {
                if (v[0].integer != bidId || v[6].boolean)
                    return;
                figures.sections.push_back({v[1].text, v[2].number, v[3].number, v[4].number, v[5].number});
            });
    }
    std::stable_sort(figures.sections.begin(), figures.sections.end(),
                     [](const SectionSum& a, const SectionSum& b) { return a.desc < b.desc; });
    figures.others = bids::ReadBidOtherItems(data, bidId);
    SortOtherItems(figures.others, otherSortBy);
    return figures;
}

} // namespace costrel::quickbooks
