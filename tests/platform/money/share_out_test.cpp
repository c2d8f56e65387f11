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

// Figures in exact thousandths of a cent (1.005 is 100.5 cents).
std::vector<Exact> Figures(std::initializer_list<std::int64_t> thousandths)
{
    std::vector<Exact> values;
    for (std::int64_t t : thousandths)
        values.push_back(Exact::OfUnits(t, 5));
    return values;
}

// A figure rounded once from exact values goes back to them: each row its value rounded down, the
// cents left to the largest dropped fractions, so a row of whole cents keeps them.
TEST(ShareOutByExact, RowsOfWholeCentsKeepThem)
{
    const struct {
        const char* what;
        Cents total;
        std::vector<Exact> values;
        std::vector<Cents> shares;
    } cases[] = {
        // 472.50 exact, 351.00 and 131.625 of the crew: 955.125 rounded once is 955.13.
        {"the half cent goes to the row that has it",
         95513,
         Figures({47250000, 35100000, 13162500}),
         {47250, 35100, 13163}},
        // The same labor when the material share took the cent: 955.12.
        {"a cent taken by the other share comes off no exact row",
         95512,
         Figures({47250000, 35100000, 13162500}),
         {47250, 35100, 13162}},
        {"two cents over three thirds", 100, Figures({33333, 33333, 33334}), {33, 33, 34}},
        {"ties go to the earlier row", 1, Figures({500, 500}), {1, 0}},
        {"a total of several roundings goes round again", 5, Figures({100, 100}), {3, 2}},
        {"cents removed from the smallest fractions", 1, Figures({1000, 1400}), {0, 1}},
        {"a negative row", -1, Figures({-1500, 500}), {-1, 0}},
        {"no rows", 5, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Cents> shares = ShareOutByExact(c.total, c.values);
        EXPECT_EQ(shares, c.shares);
        if (!c.values.empty()) {
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), Cents(0)), c.total);
        }
    }
}

} // namespace
} // namespace costrel::money
