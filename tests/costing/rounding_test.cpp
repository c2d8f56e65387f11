#include "costing/rounding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using costrel::estimates::RoundToDecimals;

namespace {

// Half away from zero, as the figure reads: a weight ending on a half at the fifth decimal rounds
// up to four although its double is just below it.
TEST(RoundToDecimals, RoundsHalfAwayFromZeroAsTheFigureReads)
{
    struct Case {
        int decimals;
        double value;
        double rounded;
    };
    const Case cases[] = {
        {4, 1.23456, 1.2346},
        {0, 2.5, 3},
        {0, -2.5, -3},
        {1, -1.25, -1.3},
        {4, 0.00004, 0},
        {4, 0.00005, 0.0001},
        {4, 1.23455, 1.2346},
        {4, 35.05495, 35.055}, // held just below
        {4, -35.05495, -35.055},
        {6, 0.1234565, 0.123457},
        {2, 1234567.891, 1234567.89},
        {2, 0.1 + 0.2, 0.3},
        {-1, 25, 30},
        {-2, -250, -300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToDecimals(c.decimals, c.value), c.rounded) << c.decimals << ", " << c.value;
}

TEST(RoundToDecimals, LeavesValuesItCannotScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RoundToDecimals(4, inf), inf);
    EXPECT_TRUE(std::isnan(RoundToDecimals(4, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(RoundToDecimals(6000, 1.5), 1.5);
    EXPECT_EQ(RoundToDecimals(-6000, 1.5), 1.5);
}

} // namespace
