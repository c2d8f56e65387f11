// A refresh after a few writes of this process: the written records leave the rows and come back
// where the view's order puts them, instead of every record of the file being read again.

#include "platform/dataset/table_component.h"
#include "platform/dataset/table_record.h"
#include "platform/dbf/write_journal.h"

#include <algorithm>
#include <cstring>

namespace costrel::dataset {

namespace {

// Past this many written records one pass over the file is cheaper than a look-up for each.
constexpr size_t maxRecordsInPlace = 512;

} // namespace

bool TableComponent::updateRows()
{
    // Named records and master ranges are chosen by more than the record itself; a write in place by
    // another program is in no journal.
    if (sourceChanged_ || recordSource_ || masterSource_ ||
        (indexName_.isEmpty() && !orderField_.isEmpty()) || table_.outsideWrites() != builtOutside_)
        return false;
    std::optional<std::vector<int>> journal =
        dbf::WriteJournal::writtenBetween(table_.filePath(), builtCounter_, table_.changeCounter());
    if (!journal)
        return false;
    std::vector<int>& written = *journal;
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    const int count = table_.recordCount();
    if (written.size() > maxRecordsInPlace ||
        (!written.empty() && (written.front() < 1 || written.back() > count)))
        return false;

    const std::string tag = indexName_.toStdString();
    if (!tag.empty())
        table_.order(tag); // re-keys the written records in place when it can
    auto precedes = [&](int a, int b) {
        if (tag.empty())
            return a < b;
        const std::string_view ka = table_.orderKey(tag, a), kb = table_.orderKey(tag, b);
        const int c = std::memcmp(ka.data(), kb.data(), ka.size());
        return c < 0 || (c == 0 && a < b);
    };

    dropCaches();
    std::erase_if(rows_, [&](int r) { return std::binary_search(written.begin(), written.end(), r); });
    TableRecord record(table_);
    for (int recno : written) {
        table_.read(recno);
        if (table_.isDeleted() || !passes(record))
            continue;
        rows_.insert(std::lower_bound(rows_.begin(), rows_.end(), recno, precedes), recno);
    }
    builtCounter_ = table_.changeCounter();
    stale_ = false;
    return true;
}

} // namespace costrel::dataset
