#pragma once

// A comparison of two long lists whose failure says how they differ (their counts and the first places
// where they part) instead of printing both whole: a list of every record of a large file is tens of
// thousands of characters, in which the difference cannot be found.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace costrel::test {

template <typename List>
::testing::AssertionResult sameList(const List& actual, const List& expected, std::size_t firstShown = 5)
{
    const auto actualCount = static_cast<std::size_t>(std::size(actual));
    const auto expectedCount = static_cast<std::size_t>(std::size(expected));
    auto a = std::begin(actual);
    auto e = std::begin(expected);
    std::vector<std::size_t> parted;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(actualCount, expectedCount); ++i, ++a, ++e) {
        if (*a == *e)
            continue;
        ++differing;
        if (parted.size() < firstShown)
            parted.push_back(i);
    }
    if (differing == 0 && actualCount == expectedCount)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the lists differ: " << actualCount << " items, expected " << expectedCount << "; "
            << differing << " of the first " << std::min(actualCount, expectedCount) << " differ";
    for (std::size_t at : parted)
        failure << "\n  [" << at << "] "
                << ::testing::PrintToString(*std::next(std::begin(actual), static_cast<std::ptrdiff_t>(at)))
                << ", expected "
                << ::testing::PrintToString(
                       *std::next(std::begin(expected), static_cast<std::ptrdiff_t>(at)));
    const auto& longer = actualCount > expectedCount ? actual : expected;
    const std::size_t shorter = std::min(actualCount, expectedCount);
    const std::size_t longerCount = std::max(actualCount, expectedCount);
    for (std::size_t at = shorter; at < longerCount && at < shorter + firstShown; ++at)
        failure << "\n  [" << at << "] " << (actualCount > expectedCount ? "" : "missing, expected ")
                << ::testing::PrintToString(*std::next(std::begin(longer), static_cast<std::ptrdiff_t>(at)))
                << (actualCount > expectedCount ? ", not expected" : "");
    return failure;
}

} // namespace costrel::test
