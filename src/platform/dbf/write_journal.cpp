#include "platform/dbf/write_journal.h"

#include <QHash>

#include <deque>
#include <mutex>

namespace costrel::dbf {
namespace {

// Enough for a long edit session between two looks; an index that falls further behind rescans.
constexpr size_t keptPerFile = 8192;

struct Entry {
    std::uint32_t counter;
    int recno;
};

std::mutex& journalLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, std::deque<Entry>>& journals()
{
    static QHash<QString, std::deque<Entry>> all;
    return all;
}

} // namespace

void WriteJournal::note(const QString& path, std::uint32_t counterAfter, int recno)
{
    std::lock_guard guard(journalLock());
    std::deque<Entry>& entries = journals()[path];
    entries.push_back({counterAfter, recno});
    if (entries.size() > keptPerFile)
        entries.pop_front();
}

std::optional<std::vector<int>> WriteJournal::writtenBetween(const QString& path, std::uint32_t from,
                                                             std::uint32_t to)
{
    const std::uint32_t steps = to - from; // the counter wraps like the header field does
    if (steps == 0)
        return std::vector<int>{};
    if (steps > keptPerFile)
        return std::nullopt;
    std::lock_guard guard(journalLock());
    auto it = journals().constFind(path);
    if (it == journals().constEnd())
        return std::nullopt;
    std::vector<int> written;
    std::uint32_t expected = from + 1;
    for (const Entry& entry : *it) {
        if (std::uint32_t(entry.counter - from) == 0 || std::uint32_t(entry.counter - from) > steps)
            continue;
        if (entry.counter != expected)
            return std::nullopt; // another writer moved the counter in between
        written.push_back(entry.recno);
        ++expected;
    }
    if (expected != to + 1)
        return std::nullopt;
    return written;
}

} // namespace costrel::dbf
