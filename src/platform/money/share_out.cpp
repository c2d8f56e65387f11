#include "platform/money/share_out.h"

#include <algorithm>
#include <numeric>

namespace costrel::money {

namespace {

// Floor division and its non-negative remainder, for a positive divisor.
std::pair<__int128, __int128> FloorDivide(__int128 n, __int128 d)
{
    __int128 q = n / d, r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    return {q, r};
}

} // namespace

std::vector<Cents> ShareOut(Cents total, std::span<const Cents> weights)
{
    std::vector<Cents> shares(weights.size(), 0);
    if (weights.empty())
        return shares;
    __int128 all = std::accumulate(weights.begin(), weights.end(), __int128(0));
    if (all == 0) {
        shares.front() = total;
        return shares;
    }
    const int sign = all < 0 ? -1 : 1;
    all *= sign;
    std::vector<__int128> dropped(weights.size());
    Cents given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const auto [share, rest] = FloorDivide(__int128(total) * weights[i] * sign, all);
        shares[i] = Cents(share);
        dropped[i] = rest;
        given += shares[i];
    }
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return dropped[a] > dropped[b]; });
    // The dropped fractions add to a whole number of cents below the row count.
    for (std::size_t k = 0; given < total && k < order.size(); ++k, ++given)
        ++shares[order[k]];
    return shares;
}

} // namespace costrel::money
