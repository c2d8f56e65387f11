#pragma once

// What "Add estimate desc" reads for the project description: each live estimate of the bid with
// its link's stored costs, markups and taxes, and the bid's own totals and captions.
#include "bids/bid_document_rules.h"
#include "bids/bid_line_list.h"

#include <cstdint>
#include <vector>

namespace costrel::data {
class TEstimateData;
}
namespace costrel::dataset {
class TableComponent;
}

namespace costrel::bids {

// The bid's live links whose estimate is live, in link order (IProjectTable2, ProjectsTable2).
std::vector<EstimateSummary> ReadEstimateSummaries(data::TEstimateData& data, std::int64_t bidId);

// The markup the bid's markup items put on the estimates' stored costs, as the bid summary takes
// it; the totals then share it out over the estimates.
void AddEstimateMarkup(DescriptionTotals& totals, const std::vector<EstimateSummary>& estimates,
                       data::TEstimateData& data, std::int64_t bidId);

// The markup the bid's markup items put on estimates costing material and labor, as the bid summary
// prints it.
SpreadMarkup BidEstimateMarkup(data::TEstimateData& data, std::int64_t bidId, money::Cents material,
                               money::Cents labor);

// GTOTAL, the tax slots and the captions TEXT4..TEXT6 of the bid record the view stands on.
DescriptionTotals DescriptionTotalsOf(const dataset::TableComponent& bid);

} // namespace costrel::bids
