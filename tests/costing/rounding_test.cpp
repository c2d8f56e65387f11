#include "costing/rounding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using costrel::estimates::RoundToDecimals;

namespace {

TEST(RoundToDecimals, RoundsHalfUp)
{
    struct Case {
        int decimals;
        double value;
        double rounded;
    };
    const Case cases[] = {
        {4, 1.23456, 1.2346},
        {0, 2.5, 3},
        {0, -2.5, -2},
        {1, -1.25, -1.2},
        {4, 0.00004, 0},
        {4, 0.00005, 0.0001},
        {2, 1234567.891, 1234567.89},
        {-1, 25, 30},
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
