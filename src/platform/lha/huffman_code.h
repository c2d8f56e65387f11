#pragma once

#include <cstdint>
#include <vector>

namespace costrel::lha {

// Code lengths of at most maxLength bits for the given symbol frequencies (0 for an unused symbol).
// With fewer than two symbols used every length is 0: the caller writes such a table in its
// one-symbol form.
std::vector<std::uint8_t> CodeLengths(const std::vector<std::uint32_t>& frequencies, int maxLength);

// Canonical codes for the lengths: shorter codes first, equal lengths in symbol order.
std::vector<std::uint16_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths);

} // namespace costrel::lha
