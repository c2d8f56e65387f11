/*
 * Checks the single-precision cost and weight sums over estimate item rows. Small builders make
 * LineInputs for parts and labor and wrap them as free items, assembly headers or hidden members,
 * whose two flags follow RowKindOf. A table of cases runs each through SumQuickTotal or
 * SumAssemblyCostAndWeight, with or without markup. The results are compared as float bit
 * patterns, so any difference in rounding fails.
 */
#include "estimates/estimate_sums.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace costrel::estimates;

namespace {

// Estimate and Assembly are the keys the assembly sums select by; OtherEstimate and Assembly + 1
// make rows that must be left out.
constexpr std::int64_t Estimate = 4711;
constexpr std::int64_t OtherEstimate = 4712;
constexpr std::int64_t Assembly = 88;

LineInputs part(int type, float qty, float price, float weightPer)
{
    LineInputs line;
    line.isPart = true;
    line.type = type;
    line.qty = qty;
    line.price = price;
    line.weightPer = weightPer;
    return line;
}

// Priced by weight means qty times weight times price, so 3 at 4 with 2 each costs 24 and weighs
// 6.
LineInputs perItemByWeight(float qty, float price, float weightPer)
{
    LineInputs line = part(PerItemType, qty, price, weightPer);
    line.tType = PricedByWeightTType;
    return line;
}

// Cost is qty times feet times price times weight per foot, and weight is qty times feet times
// weight: 1 by 10 feet at 0.5 and 2 gives cost 10, weight 20.
LineInputs weightByFeet(float qty, float feet, float price, float weightPer)
{
    LineInputs line = part(PerFootPoundType, qty, price, weightPer);
    line.lenType = 2;
    line.feet = feet;
    return line;
}

// Labor costs qty times hours times rate, so 2 by 1.5 at 40 gives 120, and it adds no weight.
LineInputs labor(float qty, float hours, float rate)
{
    LineInputs line;
    line.type = LaborItemType;
    line.qty = qty;
    line.hours = hours;
    line.rate = rate;
    return line;
}

// The two flags after the assembly id are the ones RowKindOf reads: both true for a free item, the
// first only for a header, the second only for a member. The third flag is the soft delete.
EstimateItemRow freeItem(LineInputs line, std::int64_t pid = Estimate)
{
    return {pid, 0, true, true, false, line};
}
EstimateItemRow member(LineInputs line, std::int64_t pid = Estimate, std::int64_t assyId = Assembly)
{
    return {pid, assyId, false, true, false, line};
}
// A header stands for the whole assembly as one per-item part with its own price and weight.
EstimateItemRow header(float price, float weight)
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
    float cost;
    float weight;
};

void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parts are raised by the first fraction and labor by the second: 4 parts at 25 give 100, plus 10%
// is 110; labor 120 plus 25% is 150.
const MarkupFractions markup{0.1, 0.25};

// Quick totals count free items and headers but skip hidden members: the first case's header 130,
// free part 3 at 4 (12) and free labor 1 by 2 at 30 (60) give 202, weighing 9 plus 6. Assembly
// sums add only live members of the given estimate and assembly, so members 10 and 120 reproduce
// the header's 130 and 9.
const SumCase sumCases[] = {
    {"quick total counts the header once and no hidden member",
     Sum::Quick,
     {header(130, 9), member(part(PerItemType, 2, 5, 4.5f)), member(labor(2, 1.5f, 40)),
      freeItem(part(PerItemType, 3, 4, 2)), freeItem(labor(1, 2, 30))},
     130 + 12 + 60,
     9 + 6},
    {"quick total skips soft-deleted rows; labor adds no weight",
     Sum::Quick,
     {deleted(freeItem(part(PerItemType, 3, 4, 2))), freeItem(labor(2, 1.5f, 40)), deleted(header(50, 5)),
      freeItem(part(PerItemType, 1, 1, 1))},
     120 + 1,
     1},
    {"quick total prices a per-item row by weight", Sum::Quick, {freeItem(perItemByWeight(3, 4, 2))}, 24, 6},
    {"quick total counts a part of type 0 as per item",
     Sum::Quick,
     {freeItem(part(0, 3, 2, 0.5f)), freeItem(part(1, 1, 7, 0))},
     6 + 7,
     1.5f},
    {"quick total of an estimate without rows", Sum::Quick, {}, 0, 0},
    {"assembly sums raise parts and labor by their markups",
     Sum::AssemblyWithMarkup,
     {member(part(PerItemType, 4, 25, 1)), member(labor(2, 1.5f, 40))},
     110 + 150,
     4},
    {"assembly sums without markup match the header",
     Sum::Assembly,
     {header(130, 9), member(part(PerItemType, 2, 5, 4.5f)), member(labor(2, 1.5f, 40))},
     130,
     9},
    {"assembly sums cost each weight-by-length member by its own weight",
     Sum::Assembly,
     {member(weightByFeet(1, 10, 0.5f, 2)), member(weightByFeet(2, 3, 4, 1.5f))},
     10 + 36,
     20 + 9},
    {"assembly sums do not depend on the order of the rows",
     Sum::Assembly,
     {member(weightByFeet(2, 3, 4, 1.5f)), member(weightByFeet(1, 10, 0.5f, 2))},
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
      member(part(PerItemType, 1, 8, 0.5f))},
     8,
     0.5f},
    {"assembly with no hidden members",
     Sum::AssemblyWithMarkup,
     {header(10, 1), freeItem(part(PerItemType, 1, 5, 5))},
     0,
     0},
};

class SumTable : public testing::TestWithParam<SumCase> {};

// Comparing bit patterns rather than values makes any single-precision rounding difference fail,
// and tells +0 from -0.
std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

TEST_P(SumTable, AddsRowsInSinglePrecision)
{
    const SumCase& c = GetParam();
    CostAndWeight result;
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
    EXPECT_EQ(bits(result.cost), bits(c.cost)) << result.cost << " vs " << c.cost;
    EXPECT_EQ(bits(result.weight), bits(c.weight)) << result.weight << " vs " << c.weight;
}

INSTANTIATE_TEST_SUITE_P(Estimates, SumTable, testing::ValuesIn(sumCases));

TEST(EstimateSums, MarkupRoundsOnceToSingle)
{
    // Rounding the markup to single before adding it would give 0x43e6651e.
    const std::vector<EstimateItemRow> rows{member(part(PerItemType, 1, 418.9f, 0))};
    // The two candidate patterns differ by one unit in the last place, so only a bit-for-bit check
    // tells them apart.
    EXPECT_EQ(bits(SumAssemblyCostAndWeight(rows, Estimate, Assembly, markup).cost), 0x43e6651fu);
}

// Only the two flags decide the kind; both false gives Unknown.
TEST(EstimateSums, RowKinds)
{
    EXPECT_EQ(RowKindOf(true, true), EstimateRowKind::FreeItem);
    EXPECT_EQ(RowKindOf(true, false), EstimateRowKind::AssemblyHeader);
    EXPECT_EQ(RowKindOf(false, true), EstimateRowKind::AssemblyMember);
    EXPECT_EQ(RowKindOf(false, false), EstimateRowKind::Unknown);
}

} // namespace
