#include "bids/bid_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace costrel::bids {
namespace {

TEST(FormatBidNumber, WholeAndFractionalNumbers)
{
    struct Case {
        BidNumber number;
        const char* text;
    };
    const Case cases[] = {
        {42, "42"},
        {42.5, "42.5000"},
        {0, "0"},
        {-42, "-42"},
        {-42.5, "-42.5000"}, // a fraction below zero is not taken for a whole number
        {10234.5, "10234.5000"},
        {0.00001, "0.0000"},
        {16777217, "16777217"},
        {86400123, "86400123"},
        {99999999.25, "99999999.2500"},
        {16777216, "16777216"},
        {75239231, "75239231"},
        {74807083, "74807083"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBidNumber(c.number), QString::fromLatin1(c.text)) << c.number;
}

// A number drawn from an id is worked out in single precision, as bids made elsewhere are; counting on
// by one stays exact, so no two bids share a number.
TEST(BidNumbers, IdsAboveSinglePrecisionAreRoundedAndCountingOnStaysExact)
{
    EXPECT_EQ(BidNumberFromId(50000001), 50000000.0);
    EXPECT_EQ(BidNumberFromId(50000002), 50000000.0);
    EXPECT_EQ(BidNumberFromId(16777216), 16777216.0);
    EXPECT_EQ(NextSequentialBidNumber(16777216), 16777217.0);
    EXPECT_EQ(NextSequentialBidNumber(86400123), 86400124.0);
    EXPECT_EQ(NextSequentialBidNumber(16777215), 16777216.0);
    EXPECT_EQ(NextSequentialBidNumber(41), 42.0);
    EXPECT_EQ(NextSequentialBidNumber(41.5), 42.5);
}

} // namespace
} // namespace costrel::bids
