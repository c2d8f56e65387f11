#include "estimates/estimate_sums.h"

#include "platform/money/cents.h"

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
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        if (row.deleted || !row.s4)
            continue;
        // Part rows with a type below 2 count as per item here too, so that the total agrees with
        // the grid's "Total" column, whose cents it adds.
        cents += money::ToCents(ComputeLineTotal(row.line, state));
        if (row.line.isPart)
            sum.weight += state.LastLineWeight;
    }
    sum.cost = money::FromCents(cents);
    return sum;
}

CostAndWeight SumAssemblyCostAndWeight(std::span<const EstimateItemRow> rows, std::int64_t pid,
                                       std::int64_t assyId, const std::optional<MarkupFractions>& markup)
{
    CostAndWeight sum;
    money::Cents cents = 0;
    LineCostState state;
    for (const EstimateItemRow& row : rows) {
        // Soft-deleted members never count, whichever table the rows come from.
        if (row.deleted || row.pid != pid || row.assyId != assyId ||
            RowKindOf(row.s4, row.s5) != EstimateRowKind::AssemblyMember)
            continue;
        const money::Cents amount = money::ToCents(ComputeLineTotal(row.line, state));
        cents += amount;
        if (markup)
            cents +=
                money::RateOf(row.line.isPart ? markup->MaterialMarkupRate : markup->LaborMarkupRate, amount);
        if (row.line.isPart)
            sum.weight += state.LastLineWeight;
    }
    sum.cost = money::FromCents(cents);
    return sum;
}

namespace {

// quantity x a cost per assembly, as a per-item line of that price costs it.
money::Cents PerItemCents(float quantity, money::Cents each)
{
    LineInputs line;
    line.isPart = true;
    line.type = PerItemType;
    line.qty = quantity;
    line.price = static_cast<float>(money::FromCents(each));
    LineCostState state;
    return money::ToCents(ComputeLineTotal(line, state));
}

} // namespace

AssemblyLine AssemblyLineOf(float assemblies, money::Cents materialPerAssembly, money::Cents laborPerAssembly)
{
    AssemblyLine line;
    line.amount = PerItemCents(assemblies, materialPerAssembly + laborPerAssembly);
    line.material = PerItemCents(assemblies, materialPerAssembly);
    line.labor = line.amount - line.material;
    return line;
}

} // namespace costrel::estimates
