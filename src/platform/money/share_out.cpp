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

std::vector<Cents> ShareOutByExact(Cents total, std::span<const Exact> values)
{
    std::vector<Cents> shares(values.size(), 0);
    if (values.empty())
        return shares;
    std::vector<Exact> dropped(values.size());
    __int128 left = total;
    for (std::size_t i = 0; i < values.size(); ++i) {
        shares[i] = values[i].FloorCents();
        dropped[i] = values[i] - Exact::OfUnits(shares[i], 2);
        left -= shares[i];
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return dropped[b] < dropped[a]; });
    // A total rounded once from the values leaves fewer cents than rows; a total made of several
    // roundings may leave a cent or two more, which go round again.
    for (std::size_t k = 0; left > 0; ++k, --left)
        ++shares[order[k % order.size()]];
    for (std::size_t k = 0; left < 0; ++k, ++left)
        --shares[order[order.size() - 1 - k % order.size()]];
    return shares;
}

} // namespace costrel::money
