#include "estimates/estimate_sums.h"

#include "platform/money/cents.h"

namespace costrel::estimates {

namespace {

using Extended = long double;

float raisedBy(float value, float fraction)
{
    return static_cast<float>(static_cast<Extended>(value) + static_cast<Extended>(value) * fraction);
}

} // namespace

EstimateRowKind RowKindOf(bool s4, bool s5)
{
    if (s4)
        return s5 ? EstimateRowKind::FreeItem : EstimateRowKind::AssemblyHeader;
    return s5 ? EstimateRowKind::AssemblyMember : EstimateRowKind::Unknown;
}

CostAndWeight SumQuickTotal(std::span<const EstimateItemRow> rows)
{
    CostAndWeight sum;
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        if (row.deleted || !row.s4)
            continue;
        // Part rows with a type below 2 count as per item here too, so that the total agrees with
        // the grid's "Total" column.
        // Each amount enters the sum as the figure it shows (1.005, not 1.00499999...), so the total
        // rounds as the grid's lines read.
        sum.cost += money::DecimalValue(ComputeLineTotal(row.line, state));
        if (row.line.isPart)
            sum.weight += state.LastLineWeight;
    }
    return sum;
}

CostAndWeight SumAssemblyCostAndWeight(std::span<const EstimateItemRow> rows, std::int64_t pid,
                                       std::int64_t assyId, const std::optional<MarkupFractions>& markup)
{
    CostAndWeight sum;
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        // Soft-deleted members never count, whichever table the rows come from.
        if (row.deleted || row.pid != pid || row.assyId != assyId ||
            RowKindOf(row.s4, row.s5) != EstimateRowKind::AssemblyMember)
            continue;
        if (row.line.isPart) {
            float amount = ComputeLineTotal(row.line, state);
            if (markup)
                amount = raisedBy(amount, markup->MaterialMarkupRate);
            sum.cost += amount;
            sum.weight += state.LastLineWeight;
        } else {
            LineInputs labor = row.line;
            if (markup)
                labor.rate = raisedBy(labor.rate, markup->LaborMarkupRate);
            sum.cost += ComputeLineTotal(labor, state);
        }
    }
    return sum;
}

} // namespace costrel::estimates
