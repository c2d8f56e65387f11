#pragma once

#include "costing/estimate_sums.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimates_context.h"

#include <QString>

#include <vector>

namespace costrel::estimates {

// The rows of one estimate as the sums read them, looked up through the index (deletion-flagged
// records left out; soft-deleted ones kept with their flag).
std::vector<EstimateItemRow> ReadEstimateRows(EstimateItemIndex& index, RecordId pid);

// The item view of the Estimate tab as far as the estimate list drives it: which estimate's rows it
// shows, in which order, and the quick totals. The view reads only the rows of its estimate,
// through the index, never the whole items file.
class EstimateItemsView {
public:
    explicit EstimateItemsView(EstimatesContext& context) : ctx_(context) {}

    // Points the item view and the index at the data module's components.
    void attach();

    // The current estimate's visible rows (free items and assembly headers that are not
    // soft-deleted), in the order "Sort estimate items by" names.
    void ShowEstimateItems();
    // The amount and weight of the current estimate, as the "Quick totals" box shows them.
    // A total beyond what cents hold shows "too large", and refusal says why, naming the estimate.
    struct Totals {
        QString amount;
        QString weight;
        QString refusal;
    };
    Totals QuickTotals();

    EstimateItemIndex& index() { return index_; }
    // The filter that shows an estimate's visible rows.
    static QString VisibleRowsFilter(RecordId pid);

private:
    EstimatesContext& ctx_;
    EstimateItemIndex index_;
    RecordId shownPid_ = 0;
};

} // namespace costrel::estimates
