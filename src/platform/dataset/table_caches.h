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

// Every key of one field in the whole file. Keys of stored records are never rewritten by the
// program, so after a change only the records added since the last scan are read; a file that
// shrank (a pack) is read again whole. A stale key can only make a fresh id be drawn again.
struct FileKeyCache {
    int field = -1;
    std::uint32_t counter = 0;
    int scanned = 0;
    std::unordered_set<std::int64_t> integers;
    QSet<QString> texts;
};

} // namespace costrel::dataset
