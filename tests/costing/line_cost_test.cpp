/*
 * Checks the line-costing functions against a table of rows and against exact decimal arithmetic.
 * A parameterised table drives ComputeLineTotal and LineLength with one LineInputs row each,
 * starting from a LineCostState that holds the previous call's weight and hours, so each case
 * shows which of the two a row overwrites and which it keeps. The exact tests build quantities,
 * prices, lengths, hours and rates from decimal text. Each text is read both as a double for the
 * program and as an integer over a power of ten, and LineCents is compared with cents worked out
 * in 128-bit integers. Further tests cover overflow, state carried between rows and stored length
 * unit codes.
 */
#include "costing/line_cost.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace costrel::estimates;

namespace {

// What a previous call left in the caller's state; every case must overwrite or keep it as the
// rule says.
constexpr double PreviousWeight = 99;
constexpr double PreviousHours = 77;

// One row of the table: the inputs and every figure the row must give, each compared exactly as a
// double.
struct LineCase {
    const char* name;
    LineInputs line;
    // What LineLength returns for the row, in the row's own unit: 10.5 for 10 feet 6 inches with
    // unit code 2, 14 for 1 foot 2 inches with unit code 3, and 0 where the type has no length.
    double length;
    // Part rows set it to qty × length × weightPer where the type has a length (2 × 10.5 × 1.5 =
    // 31.5) and to qty × weightPer otherwise (3 × 2 = 6); a length of 0 gives 0.
    double weight; // LastLineWeight after the call
    // Labor rows set it to qty × hours (2 × 1.5 = 3); part rows leave PreviousHours.
    double hours;  // LastLineHours after the call
    // What ComputeLineTotal returns: qty × length × price (2 × 10.5 × 3 = 63), qty × price per
    // item (3 × 4 = 12), weight × price where tType is 5 or the type goes by weight and length (6
    // × 4 = 24, 20 × 0.5 = 10), qty × hours × rate for labor (120); 1 × 1 × 0.0015 rounds to 0 at
    // the cent.
    double amount;
};

// googletest finds this overload by argument-dependent lookup and prints only the case name when a
// parameterised case fails.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Fields in order: isPart, type, hours, rate, qty, price, weightPer, lenType, tType, inches, feet, meters.
const LineCase lineCases[] = {
    {"per foot in feet", {true, 2, 0, 0, 2, 3, 1.5, 2, 0, 6, 10, 0}, 10.5, 31.5, PreviousHours, 63},
    {"per foot in inches", {true, 2, 0, 0, 1, 0.5, 0, 3, 0, 2, 1, 0}, 14, 0, PreviousHours, 7},
    {"weight by length in feet", {true, 3, 0, 0, 1, 0.5, 2, 2, 0, 0, 10, 0}, 10, 20, PreviousHours, 10},
    {"per meter in centimetres", {true, 5, 0, 0, 1, 2, 0, 2, 0, 0, 0, 1.5}, 150, 0, PreviousHours, 300},
    {"per meter in kilometres", {true, 5, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1.5}, 0.0015, 0, PreviousHours, 0},
    {"per meter in metres", {true, 5, 0, 0, 2, 3, 0.5, 1, 0, 0, 0, 2.5}, 2.5, 2.5, PreviousHours, 15},
    {"per item priced by weight", {true, 4, 0, 0, 3, 4, 2, 0, 5, 0, 0, 0}, 0, 6, PreviousHours, 24},
    {"per item", {true, 4, 0, 0, 3, 4, 2, 0, 0, 0, 0, 0}, 0, 6, PreviousHours, 12},
    {"named slot ignores lengths",
     {true, 9, 0, 0, 3, 2.5, 1.25, 2, 0, 6, 100, 7},
     0,
     3.75,
     PreviousHours,
     7.5},
    {"part of type 0 is per item, by weight too",
     {true, 0, 0, 0, 3, 2, 0.5, 2, 5, 0, 10, 0},
     0,
     1.5,
     PreviousHours,
     3},
    {"part of type 1 is per item", {true, 1, 0, 0, 3, 2, 0.5, 2, 0, 0, 10, 0}, 0, 1.5, PreviousHours, 6},
    {"labor", {false, 1, 1.5, 40, 2, 0, 0, 0, 0, 0, 0, 0}, 0, PreviousWeight, 3, 120},
    {"labor whatever its type", {false, 2, 1.5, 40, 2, 5, 1, 2, 5, 0, 10, 0}, 0, PreviousWeight, 3, 120},
    {"empty row", {}, 0, PreviousWeight, 0, 0},
    {"imperial unit code 4 has no length", {true, 2, 0, 0, 1, 3, 1, 4, 0, 6, 10, 0}, 0, 0, PreviousHours, 0},
    {"metric unit code -1 has no length", {true, 6, 0, 0, 1, 3, 1, -1, 0, 0, 0, 5}, 0, 0, PreviousHours, 0},
    // Lengths in yards and miles are fractions of inches: a third of a yard and the like are
    // carried exactly into the amount, rounded once.
    {"yards, a third", {true, 2, 0, 0, 1, 3, 0, 1, 0, 0, 1, 0}, 0.333333333, 0, PreviousHours, 1},
    {"miles", {true, 2, 0, 0, 1, 5280, 0, 0, 0, 6, 2640, 0}, 0.500094697, 0, PreviousHours, 2640.5},
    // Weights and hours read as their decimals (not a binary value just below).
    {"weight of 35.05495", {true, 4, 0, 0, 2.5, 1, 14.02198, 0, 0, 0, 0, 0}, 0, 35.05495, PreviousHours, 2.5},
    {"metric length 36.025", {true, 5, 0, 0, 1, 2, 0, 1, 0, 0, 0, 36.025}, 36.025, 0, PreviousHours, 72.05},
};

class LineCostTable : public testing::TestWithParam<LineCase> {};

TEST_P(LineCostTable, GivesTheFigures)
{
    const LineCase& c = GetParam();
    // The state starts on values that no row computes, so a field still equal to them afterwards
    // shows the call kept it.
    LineCostState state{PreviousWeight, PreviousHours};
    const double amount = ComputeLineTotal(c.line, state);
    // LineLength takes no state, so its expected figure does not depend on the row before.
    EXPECT_EQ(LineLength(c.line), c.length);
    EXPECT_EQ(state.LastLineWeight, c.weight);
    EXPECT_EQ(state.LastLineHours, c.hours);
    EXPECT_EQ(amount, c.amount);
}

// One test per element of lineCases, each reached through GetParam.
INSTANTIATE_TEST_SUITE_P(Rows, LineCostTable, testing::ValuesIn(lineCases));

// --- Amounts against exact decimal arithmetic. ---

// A decimal text as digits over a power of ten, read apart from the program's own conversions.
struct Decimal {
    // The text's digits with the point dropped: "48.3" gives 483.
    unsigned __int128 digits = 0;
    // Digits after the point: "48.3" gives 1 and "7" gives 0, so the value is digits / 10^scale.
    int scale = 0;
};

// Expects digits with at most one point, as every text passed to it in this file is.
Decimal decimalOf(const std::string& text)
{
    Decimal d;
    bool after = false;
    for (char c : text) {
        if (c == '.') {
            after = true;
            continue;
        }
        d.digits = d.digits * 10 + unsigned(c - '0');
        if (after)
            ++d.scale;
    }
    return d;
}

// std::from_chars reads the text as the nearest double; on a text it cannot read, value stays 0.
double figure(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// 10^n for n of zero or more; a negative n leaves the loop unrun and gives 1.
unsigned __int128 tenTo(int n)
{
    unsigned __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// numerator / denominator in cents, half away from zero (all figures here are positive).
std::int64_t cents(unsigned __int128 numerator, unsigned __int128 denominator)
{
    // Scaled to cents before dividing, so the remainder decides the rounding: 7 × 1.005 is 7035
    // over 10^3, n = 703500, q = 703 with remainder 500, and 500 × 2 ≥ 1000 gives 704 cents.
    const unsigned __int128 n = numerator * 100;
    unsigned __int128 q = n / denominator;
    if ((n % denominator) * 2 >= denominator)
        ++q;
    return std::int64_t(q);
}

// Doubles of 1.005 and 48.3 are not exact in binary while 0.125 is, so the cents show whether the
// amount follows the decimal text.
const char* const Quantities[] = {"0.125", "1.333", "2.5", "3.75", "9.375", "7"};
const char* const Prices[] = {"0.01", "1.005", "48.3", "99999.99", "187602.88", "3333333.33", "1234567.8"};

// A fresh state per line, so nothing from an earlier row feeds into the cents.
std::int64_t centsOf(const LineInputs& line)
{
    LineCostState state;
    return LineCents(line, state);
}

TEST(LineCostExact, QuantityTimesPrice)
{
    for (const char* q : Quantities)
        for (const char* p : Prices) {
            const Decimal dq = decimalOf(q), dp = decimalOf(p);
            // Fields not named in the braces are zero; qty and price are then set from the texts.
            LineInputs line{true, PerItemType};
            line.qty = figure(q);
            line.price = figure(p);
            // For example 2.5 × 48.3 is 25 × 483 = 12075 over 10^2; n = 1207500 gives 12075 cents.
            EXPECT_EQ(centsOf(line), cents(dq.digits * dp.digits, tenTo(dq.scale + dp.scale)))
                << q << " x " << p;
            line.type = 9; // a named basis costs the same
            EXPECT_EQ(centsOf(line), cents(dq.digits * dp.digits, tenTo(dq.scale + dp.scale)))
                << q << " x " << p;
        }
}

TEST(LineCostExact, LengthsInFeetAndInches)
{
    // (feet, inches) and the inches in one unit: miles, yards, feet, inches.
    const std::pair<const char*, const char*> lengths[] = {
        {"62", "6"}, {"10", "0.5"}, {"0", "7.25"}, {"1320", "0"}};
    // Indexed by lenType 0 to 3.
    const unsigned inchesPer[] = {63360, 36, 12, 1};
    for (const char* q : Quantities)
        for (const char* p : Prices)
            for (const auto& [feet, inches] : lengths)
                for (int unit = 0; unit < 4; ++unit) {
                    const Decimal dq = decimalOf(q), dp = decimalOf(p), df = decimalOf(feet),
                                  di = decimalOf(inches);
                    // Inches over 10^scale of the inches' text (feet are whole here).
                    const unsigned __int128 lengthInches = df.digits * 12 * tenTo(di.scale) + di.digits;
                    LineInputs line{true, PerFootType};
                    line.qty = figure(q);
                    line.price = figure(p);
                    line.feet = figure(feet);
                    line.inches = figure(inches);
                    line.lenType = unit;
                    // The length in the unit is lengthInches / inchesPer, so that factor joins the
                    // denominator: 62 feet 6 inches in yards is 750 / 36 ≈ 20.83.
                    EXPECT_EQ(centsOf(line), cents(dq.digits * lengthInches * dp.digits,
                                                   tenTo(dq.scale + di.scale + dp.scale) * inchesPer[unit]))
                        << q << " x " << feet << "'" << inches << "\" unit " << unit << " x " << p;
                    // By weight: the weight per unit multiplies too.
                    line.type = PerFootPoundType;
                    // 1.25 enters the expected figure as 125 with two more decimals in the
                    // denominator.
                    line.weightPer = 1.25;
                    EXPECT_EQ(centsOf(line),
                              cents(dq.digits * lengthInches * 125 * dp.digits,
                                    tenTo(dq.scale + di.scale + 2 + dp.scale) * inchesPer[unit]))
                        << q << " x " << feet << "'" << inches << "\" unit " << unit << " x 1.25 x " << p;
                }
}

TEST(LineCostExact, LengthsInMeters)
{
    const char* const meters[] = {"36.025", "0.5", "1250"};
    // Kilometres, metres, centimetres, millimetres: the metres times 10^-3, 1, 10^2, 10^3.
    const int tens[] = {-3, 0, 2, 3};
    for (const char* q : Quantities)
        for (const char* p : Prices)
            for (const char* m : meters)
                for (int unit = 0; unit < 4; ++unit) {
                    const Decimal dq = decimalOf(q), dp = decimalOf(p), dm = decimalOf(m);
                    // The power of ten still to divide by; where the unit multiplies by more than
                    // the decimals divide, it is negative and the numerator is multiplied instead:
                    // 1250 m in millimetres at qty 7 and price 0.01 gives 2 − 3 = −1, n = 7 × 1250
                    // × 1 × 10 = 87500, that is 8750000 cents.
                    const int scale = dq.scale + dm.scale + dp.scale - tens[unit];
                    const unsigned __int128 n =
                        dq.digits * dm.digits * dp.digits * (scale < 0 ? tenTo(-scale) : 1);
                    LineInputs line{true, PerMeterType};
                    line.qty = figure(q);
                    line.price = figure(p);
                    line.meters = figure(m);
                    line.lenType = unit;
                    EXPECT_EQ(centsOf(line), cents(n, tenTo(std::max(scale, 0))))
                        << q << " x " << m << " m unit " << unit << " x " << p;
                }
}

TEST(LineCostExact, HoursTimesRates)
{
    const char* const hours[] = {"0.25", "1.5", "2.333", "0.75"};
    const char* const rates[] = {"42", "58.5", "48.3", "187602.88", "1.005"};
    for (const char* q : Quantities)
        for (const char* h : hours)
            for (const char* r : rates) {
                const Decimal dq = decimalOf(q), dh = decimalOf(h), dr = decimalOf(r);
                // A labor row costs qty × hours × rate.
                LineInputs line{false, LaborItemType};
                line.qty = figure(q);
                line.hours = figure(h);
                line.rate = figure(r);
                // For example qty 7 × 1.5 h × 58.5 is 7 × 15 × 585 = 61425 over 10^2, giving 61425
                // cents.
                EXPECT_EQ(centsOf(line),
                          cents(dq.digits * dh.digits * dr.digits, tenTo(dq.scale + dh.scale + dr.scale)))
                    << q << " x " << h << " h x " << r;
            }
}

TEST(LineCostExact, LargeFiguresKeepEveryCent)
{
    struct Case {
        double qty, price;
        double amount;
    };
    const Case cases[] = {
        {7, 99999.99, 699999.93},
        {3.75, 187602.88, 703510.80},
        {7, 1234567.80, 8641974.60},
        {3, 3333333.33, 9999999.99},
        {1, 372239.65, 372239.65},
        // Beyond what millionths in 128 bits take: worked the long way, same rule.
        {1000, 3333333333.33, 3333333333330.00},
        {0.333333, 9999999999999.99, 3333330000000.00}, // 3,333,329,999,999.9966...
    };
    for (const Case& c : cases) {
        LineInputs line{true, PerItemType};
        line.qty = c.qty;
        line.price = c.price;
        LineCostState state;
        // The amount must equal the double nearest the cent figure written here, e.g. 3 ×
        // 3333333.33 = 9999999.99.
        EXPECT_EQ(ComputeLineTotal(line, state), c.amount) << c.qty << " x " << c.price;
    }
}

TEST(LineCost, AmountBeyondCentsIsRefused)
{
    LineInputs line{true, PerItemType};
    // 1e13 × 1e13 is 1e26, or 1e28 cents, well past the about 9.2e18 a std::int64_t holds.
    line.qty = 9999999999999.0;
    line.price = 9999999999999.0;
    LineCostState state;
    EXPECT_THROW(LineCents(line, state), costrel::money::OutOfRange);
}

TEST(LineCost, LaborRowKeepsWeightOfPartRowBeforeIt)
{
    LineCostState state;
    // Part row of type 4: weight 3 × 2.5 = 7.5; fields left out are zero.
    ComputeLineTotal({true, 4, 0, 0, 3, 4, 2.5}, state);
    // Labor row: hours 2 × 1.5 = 3, weight untouched.
    ComputeLineTotal({false, 1, 1.5, 40, 2}, state);
    EXPECT_EQ(state.LastLineWeight, 7.5);
    EXPECT_EQ(state.LastLineHours, 3);

    // The next part row starts its weight afresh and leaves the hours alone.
    ComputeLineTotal({true, 7, 0, 0, 2, 1, 0}, state);
    EXPECT_EQ(state.LastLineWeight, 0);
    EXPECT_EQ(state.LastLineHours, 3);
}

TEST(LineCost, StoredUnitCodesOutsideZeroToThreeMeanNoLength)
{
    EXPECT_EQ(LengthUnitFromField(0), 0);
    EXPECT_EQ(LengthUnitFromField(3), 3);
    EXPECT_EQ(LengthUnitFromField(2.0), 2);
    // Values past zero to three, fractional, huge, NaN and infinite; the test checks only that the
    // code returned gives no length, not which code it is.
    for (double stored : {4.0, -1.0, 1.5, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        const int code = LengthUnitFromField(stored);
        // A type-2 row of 10 feet 6 inches, which with unit code 2 measures 10.5.
        EXPECT_EQ(LineLength({true, 2, 0, 0, 1, 1, 1, code, 0, 6, 10, 0}), 0) << stored;
    }
}

} // namespace
