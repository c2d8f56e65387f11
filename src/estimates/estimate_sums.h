#pragma once

#include "estimates/line_cost.h"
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

// Sums of row amounts and weights. Each row's amount is the single-precision result of the line-cost
// rule, and it enters a sum as the cents it shows (money::ToCents), added in whole cents: a total
// is always the sum of the line figures shown above it. The cost is that sum of cents.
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
// the hidden members, whose cost is in their header) costed by the line-cost rule, its cents added.
// Labor rows add no weight. The rows are those of one estimate, in stored order.
CostAndWeight SumQuickTotal(std::span<const EstimateItemRow> rows);

// Cost and weight of the hidden members of one assembly inserted as a single item: the rows with
// this `PID` and `ASSYID` and flags (false, true) that are not soft-deleted; all other rows are
// ignored. Each member is its line's cents; with markup, those cents raised by the member's fraction
// (material or labor) and rounded once, half away from zero. The cost adds them in cents. Without
// markup the result equals what the header row was given when the assembly was inserted or
// refreshed.
CostAndWeight SumAssemblyCostAndWeight(std::span<const EstimateItemRow> rows, std::int64_t pid,
                                       std::int64_t assyId,
                                       const std::optional<MarkupFractions>& markup = std::nullopt);

// The line of an assembly inserted as a single item, as every sum counts it: the cents its header's
// line shows, quantity x the members' cost per assembly by the line-cost rule, rounded once. Its
// material share is quantity x the members' material per assembly by the same rule; labor takes
// the difference, so the two shares always add to the line.
struct AssemblyLine {
    money::Cents amount = 0;
    money::Cents material = 0;
    money::Cents labor = 0;
};
AssemblyLine AssemblyLineOf(float assemblies, money::Cents materialPerAssembly,
                            money::Cents laborPerAssembly);

} // namespace costrel::estimates
