#pragma once

#include "costing/line_cost.h"
#include "platform/money/cents.h"

#include <cstdint>
#include <optional>
#include <span>

namespace costrel::estimates {

// How a row shows, by its flags (`S4`, `S5`).
enum class EstimateRowKind {
    FreeItem,       // (true, true): added singly, or an assembly inserted as separate rows
    AssemblyHeader, // (true, false): stands for an assembly inserted as a single item
    AssemblyMember, // (false, true): hidden; its cost reaches totals through its header
    Unknown,        // (false, false): never written by the program
};

EstimateRowKind RowKindOf(bool s4, bool s5);

// One estimate row as the sums read it.
struct EstimateItemRow {
    std::int64_t pid = 0;    // `PID`: the estimate
    std::int64_t assyId = 0; // `ASSYID`: the assembly, 0 for items added singly
    bool s4 = true;          // `S4`: shown in the grid and counted in totals
    bool s5 = true;          // `S5`
    bool deleted = false;    // `DELETEDX`
    LineInputs line;
};

// Sums of row amounts and weights. Each row's amount is the line-cost rule's cents, added in whole
// cents: a total is always the sum of the line figures shown above it. The cost is that sum.
struct CostAndWeight {
    double cost = 0;
    double weight = 0;
};

// Markup fractions of the current bid (0.1 for ten percent): the exact decimal sums of the bid's
// markup items' PRICE fields, each held as the double whose shortest text is that decimal.
struct MarkupFractions {
    double MaterialMarkupRate = 0;
    double LaborMarkupRate = 0;
};

// The quick total of one estimate: every live, shown row (free items and assembly headers, never
// the hidden members, whose cost is in their header) costed by the line-cost rule, its cents added;
// a header with live members counts as its quantity x their exact cost (AssemblyLineOf).
// Labor rows add no weight. The rows are those of one estimate, in stored order. A line or a sum
// beyond what cents hold throws money::OutOfRange rather than a wrapped total.
CostAndWeight SumQuickTotal(std::span<const EstimateItemRow> rows);

// The hidden members of one assembly inserted as a single item: the rows with this `PID` and
// `ASSYID` and flags (false, true) that are not soft-deleted; all other rows are ignored. Each
// member's exact amount by the line-cost rule, not rounded; with markup, raised exactly by the
// member's fraction (material or labor). Part members add to material, labor members to labor.
struct AssemblyCost {
    money::Exact material;
    money::Exact labor;
    double weight = 0;
};
AssemblyCost AssemblyMembersCost(std::span<const EstimateItemRow> rows, std::int64_t pid, std::int64_t assyId,
                                 const std::optional<MarkupFractions>& markup = std::nullopt);

// Cost and weight of those members: their exact amounts added, rounded once to the cent. Without
// markup it is what the header row is given when the assembly is inserted or refreshed.
CostAndWeight SumAssemblyCostAndWeight(std::span<const EstimateItemRow> rows, std::int64_t pid,
                                       std::int64_t assyId,
                                       const std::optional<MarkupFractions>& markup = std::nullopt);

// The line of an assembly inserted as a single item, as every sum counts it: quantity x the exact
// cost per assembly of its members, rounded once. Its material share is quantity x the members'
// material, rounded once; labor takes the difference, so the two shares always add to the line.
struct AssemblyLine {
    money::Cents amount = 0;
    money::Cents material = 0;
    money::Cents labor = 0;
};
AssemblyLine AssemblyLineOf(double assemblies, const AssemblyCost& perAssembly);

} // namespace costrel::estimates
