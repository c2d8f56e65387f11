#include "platform/money/share_out.h"

#include <numeric>

#include <gtest/gtest.h>

namespace costrel::money {
namespace {

// A figure shared out over weighted rows: every share is rounded down, then the cents left go one
// each to the largest dropped fractions, ties to the earlier row; the shares always add to it.
TEST(ShareOut, SharesAddToTheFigureByLargestRemainder)
{
    const struct {
        const char* what;
        Cents total;
        std::vector<Cents> weights;
        std::vector<Cents> shares;
    } cases[] = {
        {"exact shares", 30, {100, 200}, {10, 20}},
        {"one cent over two equal rows goes to the first", 1, {5, 5}, {1, 0}},
        {"the largest dropped fraction wins", 10, {1, 1, 1}, {4, 3, 3}},
        {"later row with the larger fraction", 2, {10, 25, 30}, {0, 1, 1}},
        {"a markup of 0.01 over 0.01/1.01/0.02", 10, {1, 101, 2}, {0, 10, 0}},
        {"a negative figure", -7, {1, 1}, {-3, -4}},
        {"a credit line among the rows", 10, {150, -50}, {15, -5}},
        {"no weight: all to the first row", 5, {0, 0}, {5, 0}},
        {"no rows", 5, {}, {}},
        {"large figures", 1'489'125'367, {1'000'000'000'000, 3, 7}, {1'489'125'367, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Cents> shares = ShareOut(c.total, c.weights);
        EXPECT_EQ(shares, c.shares);
        if (!c.weights.empty()) {
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), Cents(0)), c.total);
        }
    }
}

} // namespace
} // namespace costrel::money
