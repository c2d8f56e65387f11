#include "platform/money/figure_sum.h"
#include "platform/money/printed_price.h"

#include <gtest/gtest.h>

#include <vector>

namespace costrel::money {
namespace {

// The natural price where it multiplies out, else the shortest that does; never fewer decimals
// than the column's.
TEST(PriceThatMultipliesOut, PrintsTheNaturalPriceWhereItWorksElseTheShortestThatDoes)
{
    const struct {
        const char* what;
        Cents amount;
        std::vector<double> figures;
        double natural;
        int minDecimals;
        double price;
        int decimals;
    } cases[] = {
        {"natural, 0.42 + 12.75 %", 59194, {1250}, 0.47355, 4, 0.47355, 5},
        {"natural, 62.50 + 10 %", 64453, {9.375}, 68.75, 4, 68.75, 4},
        {"natural below a cent", 0, {0.125}, 0.0121, 4, 0.0121, 4},
        {"natural in a two-decimal column", 4820759, {0.125}, 385660.72, 2, 385660.72, 2},
        {"a cent of markup moved: four decimals cannot carry it", 27637, {250}, 1.1055, 4, 1.10548, 5},
        {"a cent fewer than the natural gives", 1466, {1333.333}, 0.011, 4, 0.010995, 6},
        {"four decimals suffice", 1467, {1333.333}, 0.0111, 4, 0.011, 4},
        {"per quantity x length", 3465, {2, 10.5}, 1.65, 4, 1.65, 4},
        {"per quantity x length, a cent off", 3466, {2, 10.5}, 1.65, 4, 1.6505, 4},
        {"nothing to price", 0, {0}, 5, 4, 5, 4},
        {"a credit", -1467, {1333.333}, -0.011, 4, -0.011, 4},
        {"natural of more than nine decimals", 113, {1}, 1.1331375123, 4, 1.13, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintedPrice p = PriceThatMultipliesOut(c.amount, c.figures, c.natural, c.minDecimals);
        EXPECT_EQ(p.value, c.price);
        EXPECT_EQ(p.decimals, c.decimals);
        Exact product = Exact::OfUnits(1, 0);
        for (double f : c.figures)
            product = product * Exact::OfFigure(f);
        EXPECT_EQ((product * Exact::OfFigure(p.value)).RoundedCents(), c.amount);
    }
}

// A natural price above $100 million has more digits than a double holds: it is judged and printed
// exactly, every digit its own.
TEST(PriceThatMultipliesOut, ANaturalPriceOfAnySizeKeepsEveryDigit)
{
    const struct {
        double stored, markup, qty;
        Cents amount;
        const char* price;
        int decimals;
    } cases[] = {
        {93695961.495879, 0.25, 1, 11711995187, "117119951.86984875", 8},
        {1944687311.991765, 0.125, 1, 218777322599, "2187773225.990735625", 9},
        {93695961.495879, 0.25, 0.5, 5855997593, "117119951.86984875", 8},
        // With four decimals in the column and an exact natural of two.
        {80000000, 0.25, 3, 30000000000, "100000000.0000", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const Exact natural = Exact::OfFigure(c.stored) * Exact::OfFigure(1 + c.markup);
        const PrintedPrice p = PriceThatMultipliesOut(c.amount, {c.qty}, natural, 4);
        EXPECT_EQ(p.decimals, c.decimals);
        EXPECT_EQ(p.exact.Text(p.decimals), c.price);
    }
}

TEST(ExactText, PrintsEveryDigitRoundedHalfAwayFromZero)
{
    const struct {
        Exact figure;
        int decimals;
        const char* text;
        int own; // the decimals it has, at most 12
    } cases[] = {
        {Exact::OfUnits(47937463125, 10), 10, "4.7937463125", 10},
        {Exact::OfUnits(47937463125, 10), 9, "4.793746313", 10},
        {Exact::OfUnits(511, 0).DividedBy(12), 6, "42.583333", 12}, // 42 ft 7 in
        {Exact::OfUnits(-5, 3), 2, "-0.01", 3},
        {Exact::OfUnits(-4, 3), 2, "0.00", 3},
        {Exact::OfUnits(12, 0), 2, "12.00", 0},
        {Exact::OfUnits(0, 0), 0, "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.figure.Text(c.decimals), c.text);
        EXPECT_EQ(c.figure.Decimals(12), c.own);
    }
}

TEST(DecimalsOf, CountsTheDecimalsOfTheShortestText)
{
    EXPECT_EQ(DecimalsOf(0.125), 3);
    EXPECT_EQ(DecimalsOf(12), 0);
    EXPECT_EQ(DecimalsOf(1333.333), 3);
    EXPECT_EQ(DecimalsOf(-0.47355), 5);
    EXPECT_EQ(DecimalsOf(1.0 / 3.0), 9); // at most nine
    EXPECT_EQ(DecimalsOf(4.7937463125, 12), 10);
}

// Hours and weights added as their decimals: a total on a half rounds away from zero where it is
// stored or printed, however the doubles would have added.
TEST(FigureSum, AddsFiguresExactly)
{
    const struct {
        std::vector<double> figures;
        int decimals;
        double total;
    } cases[] = {
        {{0.1, 0.2}, 9, 0.3},
        {{0.1234565, 0.0000000}, 6, 0.123457},
        {{0.05, 0.00495, 35.0}, 4, 35.055}, // 35.05495 to four
        {{1.5e7, 0.0000005}, 6, 15000000.000001},
        {{-0.25, -0.0000005}, 6, -0.250001},
        {{}, 2, 0},
    };
    for (const auto& c : cases) {
        FigureSum sum;
        for (double f : c.figures)
            sum += f;
        EXPECT_EQ(sum.figure(c.decimals), c.total);
    }
}

} // namespace
} // namespace costrel::money
