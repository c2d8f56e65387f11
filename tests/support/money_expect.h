#pragma once

// Money in tests is compared as exact cents: the figure must be the very double of the cents
// written, so an amount left unrounded (7.3500000001) fails where its two-decimal text would
// still read "7.35".
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <sstream>

namespace costrel::test {

inline ::testing::AssertionResult AssertCents(const char* actualExpr, const char*, double actual,
                                              const char* expected)
{
    const char* point = std::strchr(expected, '.');
    if (point && std::strlen(point + 1) > 2)
        return ::testing::AssertionFailure() << "\"" << expected << "\" has more than two decimals";
    double cents = 0;
    const auto [end, error] = std::from_chars(expected, expected + std::strlen(expected), cents);
    if (error != std::errc() || *end != '\0')
        return ::testing::AssertionFailure() << "\"" << expected << "\" is not a figure";
    if (actual == cents)
        return ::testing::AssertionSuccess();
    std::ostringstream shown;
    shown.precision(17);
    shown << actual;
    return ::testing::AssertionFailure()
           << actualExpr << " is " << shown.str() << ", not exactly " << expected;
}

} // namespace costrel::test

// EXPECT_CENTS(tax.amount, "7.35")
#define EXPECT_CENTS(actual, cents) EXPECT_PRED_FORMAT2(::costrel::test::AssertCents, actual, cents)
#define ASSERT_CENTS(actual, cents) ASSERT_PRED_FORMAT2(::costrel::test::AssertCents, actual, cents)
