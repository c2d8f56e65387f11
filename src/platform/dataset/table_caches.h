#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace costrel::dataset {

// First row of each key of one field among a component's rows, for exact look-ups by key.
struct LocateCache {
    int field = -1;
    std::unordered_map<std::int64_t, int> integers;
    QHash<QString, int> texts;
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
