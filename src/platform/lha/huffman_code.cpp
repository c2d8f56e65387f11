#include "platform/lha/huffman_code.h"

#include <algorithm>
#include <numeric>
#include <queue>

namespace costrel::lha {

std::vector<std::uint8_t> CodeLengths(const std::vector<std::uint32_t>& frequencies, int maxLength)
{
    const int n = static_cast<int>(frequencies.size());
    std::vector<std::uint8_t> lengths(n, 0);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (frequencies[i] != 0)
            used.push_back(i);
    if (used.size() < 2)
        return lengths;

    // Plain Huffman tree over the used symbols; nodes past the leaves are inner nodes.
    const int leaves = static_cast<int>(used.size());
    std::vector<std::uint64_t> weight(2 * leaves);
    std::vector<int> parent(2 * leaves, -1);
    using Item = std::pair<std::uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
    for (int i = 0; i < leaves; ++i) {
        weight[i] = frequencies[used[i]];
        heap.push({weight[i], i});
    }
    int next = leaves;
    while (heap.size() > 1) {
        const auto a = heap.top();
        heap.pop();
        const auto b = heap.top();
        heap.pop();
        weight[next] = a.first + b.first;
        parent[a.second] = parent[b.second] = next;
        heap.push({weight[next], next});
        ++next;
    }
    std::vector<int> depth(next, 0);
    for (int i = next - 2; i >= 0; --i)
        depth[i] = depth[parent[i]] + 1;

    // Count the leaves per length, pulling lengths over the limit back in and restoring the Kraft
    // sum by lengthening the deepest codes that are still short enough.
    std::vector<int> count(maxLength + 1, 0);
    for (int i = 0; i < leaves; ++i)
        ++count[std::min(depth[i], maxLength)];
    std::uint64_t kraft = 0;
    for (int len = 1; len <= maxLength; ++len)
        kraft += static_cast<std::uint64_t>(count[len]) << (maxLength - len);
    while (kraft > (std::uint64_t{1} << maxLength)) {
        --count[maxLength];
        int len = maxLength - 1;
        while (count[len] == 0)
            --len;
        --count[len];
        count[len + 1] += 2;
        kraft -= 1; // one code of maxLength gone, a code of len split into two of len + 1
    }

    // Shortest codes to the most frequent symbols.
    std::vector<int> order(used);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return frequencies[a] > frequencies[b]; });
    int k = 0;
    for (int len = 1; len <= maxLength; ++len)
        for (int c = 0; c < count[len]; ++c)
            lengths[order[k++]] = static_cast<std::uint8_t>(len);
    return lengths;
}

std::vector<std::uint16_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths)
{
    int count[18] = {};
    for (auto len : lengths)
        ++count[len];
    count[0] = 0;
    unsigned start[18] = {};
    for (int len = 1; len <= 16; ++len)
        start[len + 1] = (start[len] + count[len]) << 1;
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = static_cast<std::uint16_t>(start[lengths[i]]++);
    return codes;
}

} // namespace costrel::lha
