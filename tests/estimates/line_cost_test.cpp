/*
 * Checks the single-precision line cost rules. For each table row, ComputeLineTotal must give the
 * amount bit for bit and LineLength the expected length. The caller's LineCostState must end with
 * the weight and hours the row kind calls for. Part rows take a length from feet and inches or
 * from metres scaled by the unit code, then a weight and an amount from quantity, price and weight
 * per unit; labor rows take hours times rate times quantity.
 */
#include "estimates/line_cost.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace costrel::estimates;

namespace {

// Builds a float from its exact bit pattern, so expected values that no short decimal literal pins
// down can still be written exactly.
constexpr float fromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// What a previous call left in the caller's state; every case must overwrite or keep it as the
// rule says.
constexpr float PreviousWeight = 99;
// Both previous values differ from every result a row computes, so a case expecting one of them
// proves the call left that field untouched.
constexpr float PreviousHours = 77;

struct LineCase {
    const char* name;
    LineInputs line;
    // Worked example, the per-foot row in feet: 10 feet plus 6 inches over 12 gives 10.5.
    float length;
    // Same row: quantity 2 times length 10.5 times weight per unit 1.5 gives 31.5.
    float weight; // LastLineWeight after the call
    // A labor row sets quantity times hours, 2 times 1.5 giving 3; part rows keep PreviousHours.
    float hours;  // LastLineHours after the call
    // Same per-foot row: quantity 2 times price 3 times length 10.5 gives 63; the labor rows give
    // 1.5 hours times rate 40 times quantity 2, which is 120.
    float amount;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Fields in order: isPart, type, hours, rate, qty, price, weightPer, lenType, tType, inches, feet, meters.
const LineCase lineCases[] = {
    {"per foot in feet", {true, 2, 0, 0, 2, 3, 1.5f, 2, 0, 6, 10, 0}, 10.5f, 31.5f, PreviousHours, 63},
    {"per foot in inches", {true, 2, 0, 0, 1, 0.5f, 0, 3, 0, 2, 1, 0}, 14, 0, PreviousHours, 7},
    {"weight by length in feet", {true, 3, 0, 0, 1, 0.5f, 2, 2, 0, 0, 10, 0}, 10, 20, PreviousHours, 10},
    {"per meter in centimetres", {true, 5, 0, 0, 1, 2, 0, 2, 0, 0, 0, 1.5f}, 150, 0, PreviousHours, 300},
    {"per meter in kilometres",
     {true, 5, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1.5f},
     fromBits(0x3ac49ba6), // 0.0015
     0,
     PreviousHours,
     fromBits(0x3ac49ba6)},
    {"per meter in metres", {true, 5, 0, 0, 2, 3, 0.5f, 1, 0, 0, 0, 2.5f}, 2.5f, 2.5f, PreviousHours, 15},
    {"per item priced by weight", {true, 4, 0, 0, 3, 4, 2, 0, 5, 0, 0, 0}, 0, 6, PreviousHours, 24},
    {"per item", {true, 4, 0, 0, 3, 4, 2, 0, 0, 0, 0, 0}, 0, 6, PreviousHours, 12},
    {"named slot ignores lengths",
     {true, 9, 0, 0, 3, 2.5f, 1.25f, 2, 0, 6, 100, 7},
     0,
     3.75f,
     PreviousHours,
     7.5f},
    {"part of type 0 is per item, by weight too",
     {true, 0, 0, 0, 3, 2, 0.5f, 2, 5, 0, 10, 0},
     0,
     1.5f,
     PreviousHours,
     3},
    {"part of type 1 is per item", {true, 1, 0, 0, 3, 2, 0.5f, 2, 0, 0, 10, 0}, 0, 1.5f, PreviousHours, 6},
    {"labor", {false, 1, 1.5f, 40, 2, 0, 0, 0, 0, 0, 0, 0}, 0, PreviousWeight, 3, 120},
    {"labor whatever its type", {false, 2, 1.5f, 40, 2, 5, 1, 2, 5, 0, 10, 0}, 0, PreviousWeight, 3, 120},
    {"empty row", {}, 0, PreviousWeight, 0, 0},
    {"imperial unit code 4 has no length", {true, 2, 0, 0, 1, 3, 1, 4, 0, 6, 10, 0}, 0, 0, PreviousHours, 0},
    {"metric unit code -1 has no length", {true, 6, 0, 0, 1, 3, 1, -1, 0, 0, 0, 5}, 0, 0, PreviousHours, 0},
    // Rounded to single once, from extended intermediates: double intermediates give 0x3cf6f018
    // for the first, plain float arithmetic gives one unit more for feet and for yards.
    {"miles, regression",
     {true, 2, 0, 0, 1, 1, 1, 0, 0, 1.91f, 159, 0},
     fromBits(0x3cf6f017), // 0.0301437806
     fromBits(0x3cf6f017),
     PreviousHours,
     fromBits(0x3cf6f017)},
    {"feet, extended sum",
     {true, 2, 0, 0, 1, 1, 1, 2, 0, 3.42f, 1, 0},
     fromBits(0x3fa47ae1),
     fromBits(0x3fa47ae1),
     PreviousHours,
     fromBits(0x3fa47ae1)},
    {"yards, extended third",
     {true, 2, 0, 0, 1, 1, 1, 1, 0, 0.31f, 314, 0},
     fromBits(0x42d159be),
     fromBits(0x42d159be),
     PreviousHours,
     fromBits(0x42d159be)},
    {"miles, three-factor products",
     {true, 2, 0, 0, 5, 3.99f, 0.37f, 0, 0, 5.5f, 1234, 0},
     fromBits(0x3e6f68fc),
     fromBits(0x3edd7450),
     PreviousHours,
     fromBits(0x409541da)},
    {"yards by weight",
     {true, 3, 0, 0, 7, 2.35f, 1.3f, 1, 0, 4.75f, 23, 0},
     fromBits(0x40f98e39),
     fromBits(0x428def4a),
     PreviousHours,
     fromBits(0x4326c5f7)},
    {"kilometres by weight",
     {true, 6, 0, 0, 3, 0.85f, 12.5f, 0, 0, 0, 0, 2345.6f},
     fromBits(0x40161e50),
     fromBits(0x42afeb86),
     PreviousHours,
     fromBits(0x42958832)},
    {"millimetres by weight",
     {true, 6, 0, 0, 2, 0.013f, 0.0071f, 3, 0, 0, 0, 1.234f},
     1234,
     fromBits(0x418c2eb2),
     PreviousHours,
     fromBits(0x3e694376)},
};

class LineCostTable : public testing::TestWithParam<LineCase> {};

std::uint32_t bits(float value)
{
    // Comparing bit patterns rather than float values makes every check demand the exact single,
    // with no tolerance, and tells -0 from +0.
    return std::bit_cast<std::uint32_t>(value);
}

TEST_P(LineCostTable, GivesExactSingles)
{
    const LineCase& c = GetParam();
    LineCostState state{PreviousWeight, PreviousHours};
    const float amount = ComputeLineTotal(c.line, state);
    EXPECT_EQ(bits(LineLength(c.line)), bits(c.length)) << LineLength(c.line) << " vs " << c.length;
    EXPECT_EQ(bits(state.LastLineWeight), bits(c.weight)) << state.LastLineWeight << " vs " << c.weight;
    EXPECT_EQ(bits(state.LastLineHours), bits(c.hours)) << state.LastLineHours << " vs " << c.hours;
    EXPECT_EQ(bits(amount), bits(c.amount)) << amount << " vs " << c.amount;
}

INSTANTIATE_TEST_SUITE_P(Rows, LineCostTable, testing::ValuesIn(lineCases));

TEST(LineCost, LaborRowKeepsWeightOfPartRowBeforeIt)
{
    LineCostState state;
    // Type 4 part row: quantity 3 times weight per unit 2.5 gives weight 7.5; the fields left out
    // default to zero.
    ComputeLineTotal({true, 4, 0, 0, 3, 4, 2.5f}, state);
    // The labor row sets hours to 1.5 times quantity 2, which is 3, and leaves the 7.5 weight in
    // place.
    ComputeLineTotal({false, 1, 1.5f, 40, 2}, state);
    EXPECT_EQ(state.LastLineWeight, 7.5f);
    EXPECT_EQ(state.LastLineHours, 3);

    // The next part row starts its weight afresh and leaves the hours alone.
    ComputeLineTotal({true, 7, 0, 0, 2, 1, 0}, state);
    // The type 7 row has no weight per unit, so its weight is 0 rather than the 7.5 before it.
    EXPECT_EQ(state.LastLineWeight, 0);
    EXPECT_EQ(state.LastLineHours, 3);
}

TEST(LineCost, StoredUnitCodesOutsideZeroToThreeMeanNoLength)
{
    EXPECT_EQ(LengthUnitFromField(0), 0);
    EXPECT_EQ(LengthUnitFromField(3), 3);
    EXPECT_EQ(LengthUnitFromField(2.0), 2);
    // Non-integral, out-of-range, NaN and infinite stored values must each map to a code that
    // LineLength treats as no length; 1.5 in particular is not cut down to 1.
    for (double stored : {4.0, -1.0, 1.5, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        const int code = LengthUnitFromField(stored);
        // Under a valid code this per-foot row of 10 feet 6 inches would give 10.5, so 0 shows the
        // code was rejected.
        EXPECT_EQ(LineLength({true, 2, 0, 0, 1, 1, 1, code, 0, 6, 10, 0}), 0) << stored;
    }
}

} // namespace
