#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace costrel::dataset {

// First row of each key of one field among a component's rows, for exact look-ups by key. Whole-number
// keys are kept in one array sorted by key, so that a large view's cache is built and dropped without
// an allocation per key.
struct LocateCache {
    int field = -1;
    std::vector<std::pair<std::int64_t, int>> integers; // key, first row; sorted once sealed
    QHash<QString, int> texts;

    void keepInteger(std::int64_t key, int row) { integers.emplace_back(key, row); }
    // Sorts the kept keys and leaves the first row of each.
    void sealIntegers()
    {
        std::sort(integers.begin(), integers.end());
        integers.erase(std::unique(integers.begin(), integers.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       integers.end());
    }
    // -1 when no row holds the key.
    int rowOfInteger(std::int64_t key) const
    {
        const auto it =
            std::lower_bound(integers.begin(), integers.end(), std::pair<std::int64_t, int>(key, -1));
        return it != integers.end() && it->first == key ? it->second : -1;
    }
};

// Every key of one field in the whole file, as of change counter `counter` with `scanned` records.
// After appends only, just the new records are read; after any other change the file is read again.
struct FileKeyCache {
    int field = -1;
    std::uint32_t counter = 0;
    int scanned = 0;
    std::unordered_set<std::int64_t> integers;
    QSet<QString> texts;
};

} // namespace costrel::dataset
