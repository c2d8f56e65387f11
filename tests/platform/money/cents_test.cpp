#include "platform/money/cents.h"
#include "platform/money/exact.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using costrel::money::Cents;
using costrel::money::RoundCents;
using costrel::money::RoundDecimals;

namespace {

struct Case {
    double value;
    double cents;
};

TEST(RoundCents, RoundsTheShortestTextHalfAwayFromZero)
{
    const Case cases[] = {
        {10.045, 10.05},
        {1.005, 1.01},
        {2.675, 2.68},
        {-1.005, -1.01},
        {-2.675, -2.68},
        {0.1 + 0.2, 0.30},
        {1.005 * 3, 3.01}, // 3.0149999999999997: below the half, whatever the product's last bits
        {131072.005, 131072.01},
        {0.004999, 0.00},
        {-0.004, 0.0},
        {0.005, 0.01},
        {0.995, 1.00},
        {9.995, 10.00},
        {1234567.894999, 1234567.89},
        {1234567.895, 1234567.90},
        {99999999.994, 99999999.99},
        {99999999.995, 100000000.00},
        {-99999999.995, -100000000.00},
        {12345678.125, 12345678.13},
        {42, 42},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCents(c.value), c.cents) << c.value;
}

TEST(RoundCents, ReadsAFigureByItsOwnShortestText)
{
    const Case cases[] = {
        {1.005, 1.01}, // 1.00499999999999989 as held, "1.005" as its text
        {2.675, 2.68}, {10.045, 10.05}, {-1.005, -1.01}, {131072.015, 131072.02}, {0.1, 0.10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCents(c.value), c.cents) << c.value;
    // The double of a float is read by its own longer text.
    EXPECT_EQ(RoundCents(double(1.005f)), 1.00);
}

TEST(RoundCents, LeavesWhatIsNotANumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RoundCents(inf), inf);
    EXPECT_EQ(RoundCents(-inf), -inf);
    EXPECT_TRUE(std::isnan(RoundCents(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(RoundCents(1e300), 1e300);
    EXPECT_FALSE(std::signbit(RoundCents(-0.001)));
}

TEST(RoundDecimals, FollowsTheSameRuleAtOtherPlaces)
{
    EXPECT_EQ(RoundDecimals(1.00005, 4), 1.0001);
    EXPECT_EQ(RoundDecimals(2.5, 0), 3);
    EXPECT_EQ(RoundDecimals(-2.5, 0), -3);
    EXPECT_EQ(RoundDecimals(1234.5, 0), 1235);
    EXPECT_EQ(RoundDecimals(0.123456789, 9), 0.123456789);
}

TEST(Cents, AFigureIsTheCentsItShowsAndSumsOfThemAreExact)
{
    using namespace costrel::money;
    EXPECT_EQ(ToCents(1.005), 101);
    EXPECT_EQ(ToCents(-2.675), -268);
    EXPECT_EQ(ToCents(13888878.75), 1388887875);
    EXPECT_EQ(ToCents(99999999.99), 9999999999);
    // Two lines of 1.005 show $1.01 each and total $2.02, where the sum of the figures rounds to 2.01.
    EXPECT_EQ(ToCents(1.005) + ToCents(1.005), 202);
    EXPECT_EQ(RoundCents(1.005 + 1.005), 2.01);
    // Above $131,072 a float has no cents to spare; cents do.
    EXPECT_EQ(FromCents(ToCents(131072.01) + 1), 131072.02);
    EXPECT_EQ(FromCents(1388887875), 13888878.75);
    EXPECT_EQ(FromCents(-101), -1.01);
}

struct RateCase {
    double rate;
    Cents amount;
    Cents expected;
};

TEST(Cents, ARateIsTheExactDecimalProductRoundedHalfAwayFromZero)
{
    using namespace costrel::money;
    const RateCase cases[] = {
        {0.15, 50350, 7553},    // 75.525: the double 0.15 is below it and would give 75.52
        {0.085, 243064, 20660}, // 206.6044
        {0.1, 10010, 1001},     // 10.01
        {0.1, 10005, 1001},     // 10.005 up
        {0.1, -10005, -1001},   // and down, away from zero
        {0.07, 10000, 700},
        {0.0735, 10000, 735},
        {1.5, 3, 5}, // 4.5 cents
        {0.333333, 100, 33},
        {0, 123456, 0},
        {2.5, 9999999999, 24999999998}, // 249,999,999.975 at $99,999,999.99
    };
    for (const RateCase& c : cases)
        EXPECT_EQ(RateOf(c.rate, c.amount), c.expected) << c.rate << " x " << c.amount;
}

TEST(Cents, PricesTimesQuantitiesAndAddedRatesAreExactDecimals)
{
    using namespace costrel::money;
    EXPECT_EQ(ProductCents(100000.01, 1), 10000001);
    EXPECT_EQ(ProductCents(12345678.91, 1), 1234567891);
    EXPECT_EQ(ProductCents(1.005, 3), 302);  // 3.015 exactly, where 1.005 x 3 in double is 3.01499...
    EXPECT_EQ(ProductCents(0.335, 0.5), 17); // 0.1675
    EXPECT_EQ(DecimalSum(0.1, 0.05), 0.15);
    EXPECT_EQ(DecimalSum(0.1, 0.2), 0.3);
    EXPECT_EQ(DecimalSum(1, 0.05), 1.05);
    EXPECT_EQ(DecimalProduct(0.07, 1.05), 0.0735);
    EXPECT_EQ(DecimalProduct(-0.5, 0.3), -0.15);
}

// What cannot be held in cents is refused, naming the figure, instead of a wrapped or meaningless
// number; the largest figures that fit still convert exactly.
TEST(Cents, FiguresThatDoNotFitAreRefused)
{
    using namespace costrel::money;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::function<Cents()> convert;
        const char* named; // in the refusal's text
    } refused[] = {
        {"not a number", [] { return ToCents(std::nan("")); }, "not a number"},
        {"infinite", [inf] { return ToCents(inf); }, "not a number"},
        {"minus infinite", [inf] { return ToCents(-inf); }, "not a number"},
        {"1e17 dollars", [] { return ToCents(1e17); }, "100000000000000000.00 is too large"},
        {"-1e17 dollars", [] { return ToCents(-1e17); }, "-100000000000000000.00"},
        {"a figure far past the cents", [] { return ToCents(3e30); }, "too large"},
        {"a rate of 1e10 on $10 billion", [] { return RateOf(1e10, 1'000'000'000'000); },
         "100000000000000000000.00"},
        {"a rate that is not a number", [] { return RateOf(std::nan(""), 100); }, "not a number"},
        {"a product past the cents", [] { return ProductCents(1e10, 1e10); }, "100000000000000000000.00"},
        {"a product of long decimals past the cents", [] { return ProductCents(1e300, 1e300); }, "too large"},
        // Sums are checked as the figures are: never wrapped.
        {"a cent past the largest sum", [] { return AddCents(std::numeric_limits<Cents>::max(), 1); },
         "The sum 92233720368547758.08 is too large"},
        {"two lines of $46,116,860,184,280,000.00",
         [] { return AddCents(4'611'686'018'428'000'000, 4'611'686'018'428'000'000); },
         "The sum 92233720368560000.00 is too large"},
        {"a credit past the smallest sum", [] { return AddCents(std::numeric_limits<Cents>::min(), -1); },
         "The sum -92233720368547758.09 is too large"},
        {"a shown line added to a shown total", [] { return ToCents(AddShown(9e16, 9e16)); },
         "180000000000000000.00"},
    };
    for (const auto& c : refused) {
        try {
            const Cents cents = c.convert();
            ADD_FAILURE() << c.what << " gave " << cents;
        } catch (const OutOfRange& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
        }
    }
    EXPECT_EQ(ToCents(92233720368547.75), 9223372036854775);
    EXPECT_EQ(ToCents(9e16), 9'000'000'000'000'000'000);
    EXPECT_EQ(RateOf(1, std::numeric_limits<Cents>::max()), std::numeric_limits<Cents>::max());
    EXPECT_EQ(ProductCents(1e8, 1e8), 1'000'000'000'000'000'000);
    EXPECT_EQ(AddCents(std::numeric_limits<Cents>::max(), -1), std::numeric_limits<Cents>::max() - 1);
    EXPECT_STREQ(OutOfRange(1e17).In("Estimate \"Roof\"").what(),
                 "Estimate \"Roof\": The figure 100000000000000000.00 is too large to be worked in cents");
}

TEST(Cents, AShareOfAShownFigureIsRoundedOnceAndNeverLarger)
{
    using namespace costrel::money;
    // A markup of $10.01 on $100.10, of which $100.10 is taxable: all of it.
    EXPECT_EQ(ShareOf(1001, 10010, 10010), 1001);
    // $10.01 on $100.10, of which $100.05 is taxable: 10.005 rounds to 10.01, not above the markup.
    EXPECT_EQ(ShareOf(1001, 10005, 10010), 1001);
    EXPECT_EQ(ShareOf(1001, 5, 10010), 1);
    EXPECT_EQ(ShareOf(1001, 0, 10010), 0);
    EXPECT_EQ(ShareOf(1001, 10, 0), 0);
    EXPECT_EQ(ShareOf(-1001, 10005, 10010), -1001);
}

TEST(Cents, ThePriceAnAmountImpliesMultipliesBackToIt)
{
    using costrel::money::PriceOf;
    EXPECT_EQ(PriceOf(45282, 9.375, 4), 48.3008);
    EXPECT_EQ(PriceOf(949, 1, 4), 9.49);
    EXPECT_EQ(PriceOf(100, 3, 4), 0.3333);
    EXPECT_EQ(PriceOf(200, 3, 4), 0.6667);
    EXPECT_EQ(PriceOf(-200, 3, 4), -0.6667);
    EXPECT_EQ(PriceOf(999999999, 3, 4), 3333333.33);
    EXPECT_EQ(PriceOf(123, 0, 4), 0);
}

TEST(Exact, SumsAndProductsOfFiguresAreRoundedOnce)
{
    using costrel::money::Exact;
    // 0.375 x 129 + 2.25 x 58.5: 48.375 + 131.625, each half a cent, together 180.
    const Exact sum =
        Exact::OfFigure(0.375) * Exact::OfFigure(129) + Exact::OfFigure(2.25) * Exact::OfFigure(58.5);
    EXPECT_EQ(sum.RoundedCents(), 18000);
    // Thirds of a yard stay exact until the end: 3 x (1/3) is 1.
    const Exact third = Exact::OfFigure(1).DividedBy(3);
    EXPECT_EQ((third + third + third).RoundedCents(), 100);
    EXPECT_EQ(third.ToFigure(), 0.333333333);
    EXPECT_EQ((Exact::OfFigure(-1.005) * Exact::OfFigure(1)).RoundedCents(), -101);
    EXPECT_EQ((Exact::OfFigure(2.5) * Exact::OfFigure(14.02198)).ToFigure(), 35.05495);
    // Far beyond a double's digits: 10^13 x 10^13 is held, but not in cents.
    const Exact huge = Exact::OfFigure(9999999999999.99) * Exact::OfFigure(9999999999999.99);
    EXPECT_FALSE(huge.IsZero());
    EXPECT_THROW(huge.RoundedCents(), costrel::money::OutOfRange);
    EXPECT_EQ(Exact::OfUnits(-12345, 2).RoundedUnits(1), -1235);
    EXPECT_THROW(Exact::OfFigure(std::numeric_limits<double>::infinity()), costrel::money::OutOfRange);
}

// Another program may write a figure in exponent notation: 1E-200 is far below half a cent and costs
// nothing, alone, times a quantity or beside a figure of cents; the finest double is no different.
TEST(Exact, FiguresFarBelowACentCostNothing)
{
    using costrel::money::Exact;
    const struct {
        const char* what;
        Exact figure;
        costrel::money::Cents cents, floor;
    } cases[] = {
        {"1E-200", Exact::OfFigure(1e-200), 0, 0},
        {"the smallest double", Exact::OfFigure(std::numeric_limits<double>::denorm_min()), 0, 0},
        {"1E-200 x 1E+15", Exact::OfFigure(1e-200) * Exact::OfFigure(1e15), 0, 0},
        {"1E-100 x 1E-100", Exact::OfFigure(1e-100) * Exact::OfFigure(1e-100), 0, 0},
        {"$500.25 + 1E-200", Exact::OfFigure(500.25) + Exact::OfFigure(1e-200), 50025, 50025},
        {"$0.005 - 1E-100: below the half", Exact::OfFigure(0.005) + Exact::OfFigure(-1e-100), 0, 0},
        {"$0.005 + 1E-200", Exact::OfFigure(0.005) + Exact::OfFigure(1e-200), 1, 0},
        {"-1E-200", Exact::OfFigure(-1e-200), 0, 0},
        {"-1E-100: a cent below by its floor", Exact::OfFigure(-1e-100), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.figure.RoundedCents(), c.cents);
        EXPECT_EQ(c.figure.FloorCents(), c.floor);
    }
    EXPECT_EQ(Exact::OfFigure(1e-200).ToFigure(), 0.0);
    EXPECT_TRUE(Exact::OfFigure(1e-200).IsZero());
    EXPECT_EQ(Exact::OfFigure(-1e-100).Sign(), -1);
}

} // namespace
