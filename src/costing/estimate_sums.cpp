#include "costing/estimate_sums.h"

#include "platform/money/cents.h"
#include "platform/money/figure_sum.h"

namespace costrel::estimates {

EstimateRowKind RowKindOf(bool s4, bool s5)
{
    if (s4)
        return s5 ? EstimateRowKind::FreeItem : EstimateRowKind::AssemblyHeader;
    return s5 ? EstimateRowKind::AssemblyMember : EstimateRowKind::Unknown;
}

CostAndWeight SumQuickTotal(std::span<const EstimateItemRow> rows)
{
    CostAndWeight sum;
    money::Cents cents = 0;
    money::FigureSum weight;
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        if (row.deleted || !row.s4)
            continue;
        if (RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyHeader) {
            // The header's quantity x its members' exact cost per assembly, rounded once, as the
            // bid counts it; a header without live members is its own per-item line.
            const AssemblyCost members = AssemblyMembersCost(rows, row.pid, row.assyId);
            if (!members.material.IsZero() || !members.labor.IsZero()) {
                money::AddTo(cents, AssemblyLineOf(row.line.qty, members).amount);
                weight += (money::Exact::OfFigure(row.line.qty) * money::Exact::OfFigure(members.weight))
                              .ToFigure();
                continue;
            }
        }
        // Part rows with a type below 2 count as per item here too, so that the total agrees with
        // the grid's "Total" column, whose cents it adds.
        money::AddTo(cents, LineCents(row.line, state));
        if (row.line.isPart)
            weight += state.LastLineWeight;
    }
    sum.cost = money::FromCents(cents);
    sum.weight = weight.figure();
    return sum;
}

AssemblyCost AssemblyMembersCost(std::span<const EstimateItemRow> rows, std::int64_t pid, std::int64_t assyId,
                                 const std::optional<MarkupFractions>& markup)
{
    AssemblyCost sum;
    money::FigureSum weight;
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        // Soft-deleted members never count, whichever table the rows come from.
        if (row.deleted || row.pid != pid || row.assyId != assyId ||
            RowKindOf(row.s4, row.s5) != EstimateRowKind::AssemblyMember)
            continue;
        money::Exact amount = LineExact(row.line, state);
        if (markup) {
            const double fraction = row.line.isPart ? markup->MaterialMarkupRate : markup->LaborMarkupRate;
            amount += amount * money::Exact::OfFigure(fraction);
        }
        (row.line.isPart ? sum.material : sum.labor) += amount;
        if (row.line.isPart)
            weight += state.LastLineWeight;
    }
    sum.weight = weight.figure();
    return sum;
}

CostAndWeight SumAssemblyCostAndWeight(std::span<const EstimateItemRow> rows, std::int64_t pid,
                                       std::int64_t assyId, const std::optional<MarkupFractions>& markup)
{
    const AssemblyCost members = AssemblyMembersCost(rows, pid, assyId, markup);
    return {money::FromCents((members.material + members.labor).RoundedCents()), members.weight};
}

AssemblyLine AssemblyLineOf(double assemblies, const AssemblyCost& perAssembly)
{
    const money::Exact quantity = money::Exact::OfFigure(assemblies);
    AssemblyLine line;
    line.amount = (quantity * (perAssembly.material + perAssembly.labor)).RoundedCents();
    line.material = (quantity * perAssembly.material).RoundedCents();
    line.labor = line.amount - line.material;
    return line;
}

} // namespace costrel::estimates
