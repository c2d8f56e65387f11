#include "platform/money/cents.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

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

TEST(RoundCents, ReadsASinglePrecisionFigureByItsOwnText)
{
    const Case cases[] = {
        {1.005, 1.01}, // 1.00499999523 as a float, "1.005" as its text
        {2.675, 2.68},   {10.045, 10.05},
        {-1.005, -1.01}, {131072.01, 131072.02}, // held as 131072.015625: why stored sums are read in double
        {0.1, 0.10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCents(float(c.value)), c.cents) << c.value;
    // The double of the same float is read by its own longer text.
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

TEST(DecimalValue, AFloatEntersAsTheFigureItShows)
{
    EXPECT_EQ(costrel::money::DecimalValue(195.62f), 195.62);
    EXPECT_EQ(costrel::money::DecimalValue(1.005f), 1.005);
    EXPECT_EQ(costrel::money::DecimalValue(-0.1f), -0.1);
    EXPECT_EQ(costrel::money::DecimalValue(16777217.0f), 16777216.0);
}

} // namespace
