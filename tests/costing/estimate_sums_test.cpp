/*
 * Checks the estimate sums: SumQuickTotal over a whole estimate, SumAssemblyCostAndWeight over one
 * assembly's members with or without markup, AssemblyMembersCost with AssemblyLineOf for a
 * header's line in cents, and RowKindOf. Small helpers build LineInputs for parts and labor and
 * wrap them as free items, assembly members or headers tied to the Estimate and Assembly ids. A
 * table of cases runs through one parameterized test with exact expected cost and weight. Further
 * tests follow a sprinkler zone through a single rounding and take quick totals to the edge of the
 * range that cents can hold.
 */
#include "costing/estimate_sums.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace costrel::estimates;

namespace {

// Sums pick rows by these ids; OtherEstimate and Assembly + 1 give rows that the assembly sums
// must skip.
constexpr std::int64_t Estimate = 4711;
constexpr std::int64_t OtherEstimate = 4712;
constexpr std::int64_t Assembly = 88;

// A part line. Cost and weight scale with qty, and weightPer is per unit, so part(PerItemType, 3,
// 4, 2) costs 12 and weighs 6.
LineInputs part(int type, double qty, double price, double weightPer)
{
    LineInputs line;
    line.isPart = true;
    line.type = type;
    line.qty = qty;
    line.price = price;
    line.weightPer = weightPer;
    return line;
}

// Priced by weight, the cost is qty x weightPer x price: with 3, 4, 2 it costs 24 and weighs 6.
LineInputs perItemByWeight(double qty, double price, double weightPer)
{
    LineInputs line = part(PerItemType, qty, price, weightPer);
    line.tType = PricedByWeightTType;
    return line;
}

// By length, the weight is qty x feet x weightPer and the cost is that weight x price: with 1, 10,
// 0.5, 2 it weighs 20 and costs 10.
LineInputs weightByFeet(double qty, double feet, double price, double weightPer)
{
    LineInputs line = part(PerFootPoundType, qty, price, weightPer);
    line.lenType = 2;
    line.feet = feet;
    return line;
}

// Labor costs qty x hours x rate and adds no weight: 2 x 1.5 x 40 = 120.
LineInputs labor(double qty, double hours, double rate)
{
    LineInputs line;
    line.type = LaborItemType;
    line.qty = qty;
    line.hours = hours;
    line.rate = rate;
    return line;
}

// The two flags are the pair that RowKindOf maps to a free item; member and header below use the
// other two pairs.
EstimateItemRow freeItem(LineInputs line, std::int64_t pid = Estimate)
{
    return {pid, 0, true, true, false, line};
}
EstimateItemRow member(LineInputs line, std::int64_t pid = Estimate, std::int64_t assyId = Assembly)
{
    return {pid, assyId, false, true, false, line};
}
// A header carries the assembly's own price and weight at quantity 1. The quick total counts it
// and not its members, and the assembly sums skip it.
EstimateItemRow header(double price, double weight)
{
    return {Estimate, Assembly, true, false, false, part(PerItemType, 1, price, weight)};
}
EstimateItemRow deleted(EstimateItemRow row)
{
    row.deleted = true;
    return row;
}

enum class Sum { Quick, Assembly, AssemblyWithMarkup };

struct SumCase {
    const char* name;
    Sum sum;
    std::vector<EstimateItemRow> rows;
    double cost;
    double weight;
};

// Shows each case by its name in failure output.
void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parts are raised by 10% and labor by 25%, so 4 x 25 = 100 becomes 110 and the labor's 120
// becomes 150.
const MarkupFractions markup{0.1, 0.25};

// In the first case the quick total takes the header's 130, the free part's 3 x 4 = 12 and the
// free labor's 1 x 2 x 30 = 60, with weight 9 + 3 x 2. The members' 10 and 120 add up to the
// header's 130, as the no-markup assembly case shows.
const SumCase sumCases[] = {
    {"quick total counts the header once and no hidden member",
     Sum::Quick,
     {header(130, 9), member(part(PerItemType, 2, 5, 4.5)), member(labor(2, 1.5, 40)),
      freeItem(part(PerItemType, 3, 4, 2)), freeItem(labor(1, 2, 30))},
     130 + 12 + 60,
     9 + 6},
    {"quick total skips soft-deleted rows; labor adds no weight",
     Sum::Quick,
     {deleted(freeItem(part(PerItemType, 3, 4, 2))), freeItem(labor(2, 1.5, 40)), deleted(header(50, 5)),
      freeItem(part(PerItemType, 1, 1, 1))},
     120 + 1,
     1},
    {"quick total prices a per-item row by weight", Sum::Quick, {freeItem(perItemByWeight(3, 4, 2))}, 24, 6},
    {"quick total counts a part of type 0 as per item",
     Sum::Quick,
     {freeItem(part(0, 3, 2, 0.5)), freeItem(part(1, 1, 7, 0))},
     6 + 7,
     1.5},
    {"quick total of an estimate without rows", Sum::Quick, {}, 0, 0},
    {"assembly sums raise parts and labor by their markups",
     Sum::AssemblyWithMarkup,
     {member(part(PerItemType, 4, 25, 1)), member(labor(2, 1.5, 40))},
     110 + 150,
     4},
    {"assembly sums without markup match the header",
     Sum::Assembly,
     {header(130, 9), member(part(PerItemType, 2, 5, 4.5)), member(labor(2, 1.5, 40))},
     130,
     9},
    {"assembly sums cost each weight-by-length member by its own weight",
     Sum::Assembly,
     {member(weightByFeet(1, 10, 0.5, 2)), member(weightByFeet(2, 3, 4, 1.5))},
     10 + 36,
     20 + 9},
    {"assembly sums do not depend on the order of the rows",
     Sum::Assembly,
     {member(weightByFeet(2, 3, 4, 1.5)), member(weightByFeet(1, 10, 0.5, 2))},
     36 + 10,
     9 + 20},
    {"assembly sums keep per-item pricing by weight",
     Sum::Assembly,
     {member(perItemByWeight(3, 4, 2)), member(part(0, 2, 3, 1))},
     24 + 6,
     6 + 2},
    {"assembly sums take only the hidden live members of this estimate and assembly",
     Sum::Assembly,
     {header(999, 99), freeItem(part(PerItemType, 1, 50, 5)),
      member(part(PerItemType, 1, 1, 1), OtherEstimate),
      member(part(PerItemType, 1, 2, 2), Estimate, Assembly + 1), deleted(member(part(PerItemType, 1, 3, 3))),
      member(part(PerItemType, 1, 8, 0.5))},
     8,
     0.5},
    {"assembly with no hidden members",
     Sum::AssemblyWithMarkup,
     {header(10, 1), freeItem(part(PerItemType, 1, 5, 5))},
     0,
     0},
};

class SumTable : public testing::TestWithParam<SumCase> {};

TEST_P(SumTable, AddsRows)
{
    const SumCase& c = GetParam();
    CostAndWeight result;
    // Both assembly sums filter on Estimate and Assembly; only the markup argument differs.
    switch (c.sum) {
    case Sum::Quick:
        result = SumQuickTotal(c.rows);
        break;
    case Sum::Assembly:
        result = SumAssemblyCostAndWeight(c.rows, Estimate, Assembly);
        break;
    case Sum::AssemblyWithMarkup:
        result = SumAssemblyCostAndWeight(c.rows, Estimate, Assembly, markup);
        break;
    }
    // EXPECT_EQ on doubles, so each expected value must come out exactly, not merely close.
    EXPECT_EQ(result.cost, c.cost);
    EXPECT_EQ(result.weight, c.weight);
}

INSTANTIATE_TEST_SUITE_P(Estimates, SumTable, testing::ValuesIn(sumCases));

// One zone of a sprinkler assembly: $413.34, of which two members end on half a cent.
std::vector<EstimateItemRow> zoneMembers(double zones)
{
    // 62 feet 6 inches is 62.5 feet, so per zone the pipe costs 62.5 x 0.42 = 26.25 and weighs
    // nothing.
    LineInputs pipe = part(PerFootType, 1 * zones, 0.42, 0);
    pipe.lenType = 2;
    pipe.feet = 62;
    pipe.inches = 6;
    // Per zone, parts come to 27.6 + 24.99 + 26.25 + 16.125 = 94.965 and labor to 157.5 + 117 +
    // 43.875 = 318.375, which makes 413.34. The half-cent members are 16.125 and 43.875.
    return {member(part(PerItemType, 8 * zones, 3.45, 0.5)),
            member(part(PerItemType, 1 * zones, 24.99, 2)),
            member(pipe),
            member(part(PerItemType, 0.125 * zones, 129, 0)),
            member(labor(2.5 * zones, 1.5, 42)),
            member(labor(8 * zones, 0.25, 58.5)),
            member(labor(0.75 * zones, 1, 58.5))};
}

TEST(EstimateSums, AssemblyIsItsMembersExactCostRoundedOnce)
{
    // Inserted three times: 48.375 and 131.625 are not rounded up before they are added.
    EXPECT_EQ(SumAssemblyCostAndWeight(zoneMembers(3), Estimate, Assembly).cost, 1240.02);
    EXPECT_EQ(SumAssemblyCostAndWeight(zoneMembers(1), Estimate, Assembly).cost, 413.34);

    // A header of quantity 3 over members of one zone: 3 x the exact cost per zone.
    const AssemblyCost perZone = AssemblyMembersCost(zoneMembers(1), Estimate, Assembly);
    const AssemblyLine line = AssemblyLineOf(3, perZone);
    // 3 x 413.34 = 1240.02, held in cents.
    EXPECT_EQ(line.amount, 124002);
    EXPECT_EQ(line.material, 28490); // 3 x 94.965 = 284.895
    // Labor is the rest, 95512 cents, so material and labor add up to the one rounded amount.
    EXPECT_EQ(line.material + line.labor, line.amount);
    EXPECT_EQ(AssemblyLineOf(0.125, perZone).amount, 5167); // 51.6675

    // With markup every member is raised exactly before the one rounding.
    const CostAndWeight marked = SumAssemblyCostAndWeight(zoneMembers(3), Estimate, Assembly, markup);
    EXPECT_EQ(marked.cost, 1507.29); // 284.895 x 1.1 + 955.125 x 1.25 = 313.3845 + 1193.90625
}

// Four lines of $46,116,860,184,280,000.00 once wrapped to a quick total of $24,483.84; a sum past
// what cents hold is refused, naming it. A price another program wrote as 1E-200 costs nothing.
TEST(EstimateSums, QuickTotalsAreCheckedSums)
{
    // Each line is 4,611,686.018428 x 10,000,000,000 = 46,116,860,184,280,000.00. Two lines make
    // 9,223,372,036,856,000,000 cents, just past the 9,223,372,036,854,775,807 that a signed
    // 64-bit integer holds.
    const struct {
        const char* what;
        int lines;
        double price;
        const char* refusal; // empty: the total is taken
        double total;
    } cases[] = {
        {"one line at the edge", 1, 10'000'000'000, "", 46'116'860'184'280'000.00},
        {"two lines past the range", 2, 10'000'000'000, "The sum 92233720368560000.00 is too large", 0},
        {"four lines", 4, 10'000'000'000, "The sum 92233720368560000.00 is too large", 0},
        {"lines of 1E-200", 4, 1e-200, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets only the estimate id and its line; its other fields keep their defaults.
        std::vector<EstimateItemRow> rows(std::size_t(c.lines));
        for (EstimateItemRow& row : rows) {
            row.pid = Estimate;
            row.line = part(PerItemType, 4'611'686.018428, c.price, 0);
        }
        // A case with a refusal must throw. If the sum returns, the empty-refusal check fails. If
        // an accepted case throws, the non-empty check fails, because finding an empty string
        // always matches.
        try {
            EXPECT_DOUBLE_EQ(SumQuickTotal(rows).cost, c.total);
            EXPECT_STREQ(c.refusal, "");
        } catch (const costrel::money::OutOfRange& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            EXPECT_STRNE(c.refusal, "");
        }
    }
}

// The pair of two falses is the only one with no kind.
TEST(EstimateSums, RowKinds)
{
    EXPECT_EQ(RowKindOf(true, true), EstimateRowKind::FreeItem);
    EXPECT_EQ(RowKindOf(true, false), EstimateRowKind::AssemblyHeader);
    EXPECT_EQ(RowKindOf(false, true), EstimateRowKind::AssemblyMember);
    EXPECT_EQ(RowKindOf(false, false), EstimateRowKind::Unknown);
}

} // namespace
