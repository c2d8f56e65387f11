#include "estimates/item_index_side_file.h"

#include "platform/dbf/table_paths.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace costrel::estimates {

namespace {

constexpr char magic[8] = {'C', 'W', 'P', 'I', 'D', 'X', '0', '2'};
const std::string runsSection = "runs";

// Records first .. first + length - 1 belong to estimate pid.
struct Run {
    std::int64_t pid;
    std::int32_t first, length;
};

static_assert(sizeof(Run) == 16);

QByteArray encode(const ItemRowLists& lists)
{
    std::vector<std::int64_t> pids;
    pids.reserve(lists.size());
    for (const auto& [pid, rows] : lists)
        if (!rows.empty())
            pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    std::vector<Run> runs;
    for (std::int64_t pid : pids) {
        const std::vector<int>& rows = lists.at(pid);
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i + 1;
            while (j < rows.size() && rows[j] == rows[j - 1] + 1)
                ++j;
            runs.push_back({pid, rows[i], static_cast<std::int32_t>(j - i)});
            i = j;
        }
    }
    return QByteArray(reinterpret_cast<const char*>(runs.data()), qsizetype(runs.size() * sizeof(Run)));
}

} // namespace

QString itemSideFilePath(const QString& tablePath)
{
    return dbf::companionPath(tablePath, dbf::sideIndexExtension);
}

std::optional<ItemRowLists> loadItemSideFile(const QString& tablePath, ItemFileState& state)
{
    const dbf::SideFileReader side(itemSideFilePath(tablePath), magic, tablePath);
    const std::optional<std::string_view> bytes = side.section(runsSection);
    if (!bytes || bytes->size() % sizeof(Run) != 0)
        return std::nullopt;
    state = side.state();

    const std::size_t runs = bytes->size() / sizeof(Run);
    auto runAt = [&](std::size_t i) {
        Run run;
        std::memcpy(&run, bytes->data() + i * sizeof(Run), sizeof run);
        return run;
    };
    // Every run a row range of the file, estimates in ascending order, each one's runs ascending; an
    // estimate's runs follow one another, so its list is sized once, with one allocation.
    std::size_t estimates = 0;
    std::int64_t lastPid = 0;
    std::int64_t lastEnd = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        const Run run = runAt(i);
        const std::int64_t end = std::int64_t(run.first) + run.length; // one past the run
        if (run.pid == 0 || run.first < 1 || run.length < 1 || end - 1 > state.count || run.pid < lastPid ||
            (run.pid == lastPid && run.first < lastEnd))
            return std::nullopt;
        estimates += run.pid != lastPid ? 1 : 0;
        lastPid = run.pid;
        lastEnd = end;
    }
    ItemRowLists lists;
    lists.reserve(estimates);
    for (std::size_t i = 0; i < runs;) {
        const std::int64_t pid = runAt(i).pid;
        std::size_t last = i;
        std::size_t rowCount = 0;
        for (; last < runs && runAt(last).pid == pid; ++last)
            rowCount += static_cast<std::size_t>(runAt(last).length);
        std::vector<int> rows;
        rows.reserve(rowCount);
        for (; i < last; ++i) {
            const Run run = runAt(i);
            for (int recno = run.first; recno < run.first + run.length; ++recno)
                rows.push_back(recno);
        }
        lists.emplace(pid, std::move(rows));
    }
    if (side.cut())
        return std::nullopt; // cut short by another program while read: zeros stood in for the runs
    return lists;
}

ItemSideFileWriter::ItemSideFileWriter(const QString& tablePath)
    : side_(itemSideFilePath(tablePath), tablePath)
{
}

bool ItemSideFileWriter::commit(const ItemFileState& read, const ItemRowLists& lists)
{
    side_.add(runsSection, encode(lists));
    // The lists hold every record, deleted ones too, by its PID alone.
    side_.derivesFrom({"PID"});
    return side_.commit(read, magic);
}

} // namespace costrel::estimates
