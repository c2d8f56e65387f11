// Tag orders kept up to date in place: a record written or appended moves to its new key's place
// instead of the whole file being read and sorted again.

#include "platform/dbf/table_impl.h"
#include "platform/dbf/write_journal.h"

#include <algorithm>
#include <cstring>

namespace costrel::dbf {

namespace {

// Past this many changed records a rebuild is cheaper than one insertion each.
constexpr size_t maxRecordsInPlace = 512;

// Place of (key, recno) in the order: keys ascending, equal keys by record number, as sortByKeys.
std::vector<int>::iterator placeOf(TagOrder& o, const char* key, int recno)
{
    const size_t width = static_cast<size_t>(o.keyWidth);
    return std::lower_bound(o.recnos.begin(), o.recnos.end(), recno, [&](int r, int wanted) {
        const int c = std::memcmp(o.keys.data() + std::int64_t(r - 1) * o.keyWidth, key, width);
        return c < 0 || (c == 0 && r < wanted);
    });
}

} // namespace

bool catchUpOrder(TableAccess::Impl& t, TagOrder& o)
{
    if (!o.kept || o.keyWidth <= 0 || !takeWaitingKeys(o))
        return false;
    const int count = static_cast<int>(t.header.recordCount);
    const int oldCount = static_cast<int>(o.keys.size() / static_cast<size_t>(o.keyWidth));
    if (count < oldCount)
        return false;
    std::optional<std::vector<int>> written =
        WriteJournal::writtenBetween(t.path, o.counter, t.header.changeCounter);
    if (!written)
        return false;
    std::vector<int>& recnos = *written;
    std::sort(recnos.begin(), recnos.end());
    recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
    if (recnos.size() > maxRecordsInPlace ||
        (!recnos.empty() && (recnos.front() < 1 || recnos.back() > count)))
        return false;
    // Every record past the old end must have been appended here, else someone else added it.
    const auto firstNew = std::upper_bound(recnos.begin(), recnos.end(), oldCount);
    if (recnos.end() - firstNew != count - oldCount)
        return false;

    // Half-done work must not pass for a whole order if a read fails below.
    o.kept = false;
    const size_t width = static_cast<size_t>(o.keyWidth);
    std::string key;
    auto keyOf = [&](int r) {
        key.clear();
        appendSortKey(key, t.recordBytes(r) + o.offset, o.field, o.upper, o.descending, *t.codePage);
    };
    for (auto it = recnos.begin(); it != firstNew; ++it) {
        const int r = *it;
        keyOf(r);
        char* stored = o.keys.data() + std::int64_t(r - 1) * o.keyWidth;
        if (std::memcmp(stored, key.data(), width) == 0)
            continue; // a change that left this key alone
        auto at = placeOf(o, stored, r);
        if (at == o.recnos.end() || *at != r)
            return false;
        o.recnos.erase(at);
        std::memcpy(stored, key.data(), width);
        o.recnos.insert(placeOf(o, stored, r), r);
    }
    o.keys.resize(static_cast<size_t>(count) * width);
    for (auto it = firstNew; it != recnos.end(); ++it) {
        const int r = *it;
        keyOf(r);
        char* stored = o.keys.data() + std::int64_t(r - 1) * o.keyWidth;
        std::memcpy(stored, key.data(), width);
        o.recnos.insert(placeOf(o, stored, r), r);
    }
    o.counter = t.header.changeCounter;
    o.stamp = FileStamp{};
    o.kept = true;
    return true;
}

} // namespace costrel::dbf
