/*
 * Counts, for each key field of one table, how many live records hold each id, and keeps the
 * soft-deleted record numbers, so queries need not read the table each time. follow names the
 * file, and liveCount and nextSoftDeleted call sync first. sync either rescans the whole file or,
 * when the write journal lists the records written since the last change counter, drops and
 * reapplies only those records. counted_ keeps the id each record added under each key, so drop
 * undoes exactly what apply counted. stale_ forces the next sync to rescan; forget and the file
 * release set it.
 */
#include "catalog/usage_index.h"

#include "platform/dbf/own_opens.h"
#include "platform/dbf/write_journal.h"

namespace costrel::catalog {

UsageIndex::UsageIndex(std::vector<UsageKey> keys)
    : keys_(std::move(keys)), counted_(keys_.size()), counts_(keys_.size())
{
    // A step that needs the file to itself finds it let go of; the next question opens and reads it
    // again, as after any change the journal cannot account for.
    dbf::setOwnOpenRelease(table_, {[this] {
                                        table_.close();
                                        stale_ = true;
                                    },
                                    [] {}});
}

void UsageIndex::follow(const QString& folder, const QString& fileName)
{
    // The same folder with a file name differing only in case keeps the counts; any other table
    // starts over.
    if (folder == folder_ && fileName.compare(fileName_, Qt::CaseInsensitive) == 0)
        return;
    forget();
    folder_ = folder;
    fileName_ = fileName;
}

void UsageIndex::forget()
{
    table_.close();
    stale_ = true;
    folder_.clear();
    fileName_.clear();
}

void UsageIndex::rescan()
{
    rescanned_ = true;
    table_.close();
    table_.open(folder_, fileName_);
    fields_.clear();
    // Key fields come first in keys_ order, so values_[k] is key k's value; DELETEDX follows, then
    // ISPART once if any key filters on it.
    for (const UsageKey& key : keys_)
        fields_.push_back(table_.field(key.field));
    // deletedField_ is the index of the DELETEDX value, so a table with two keys reads the
    // soft-delete flag at values_[2].
    deletedField_ = static_cast<int>(fields_.size());
    fields_.push_back(table_.field("DELETEDX"));
    partField_ = -1;
    for (const UsageKey& key : keys_)
        if (key.partFlag >= 0 && partField_ < 0) {
            partField_ = static_cast<int>(fields_.size());
            fields_.push_back(table_.field("ISPART"));
        }
    counter_ = table_.changeCounter();
    const int records = table_.recordCount();
    records_ = records;
    for (size_t k = 0; k < keys_.size(); ++k) {
        counted_[k].assign(static_cast<size_t>(records), 0);
        counts_[k].clear();
    }
    softDeleted_.clear();
    for (int r = 1; r <= records; ++r)
        apply(r);
    stale_ = false;
}

void UsageIndex::drop(int recno)
{
    softDeleted_.erase(recno);
    for (size_t k = 0; k < keys_.size(); ++k) {
        std::vector<std::int64_t>& counted = counted_[k];
        // A record past the counted range added nothing yet, so there is nothing to undo.
        if (static_cast<size_t>(recno) > counted.size())
            continue;
        std::int64_t& id = counted[static_cast<size_t>(recno - 1)];
        if (id != 0) {
            auto it = counts_[k].find(id);
            // An id whose count reaches 0 is erased, so the map holds only ids still in use.
            if (it != counts_[k].end() && --it->second == 0)
                counts_[k].erase(it);
            id = 0;
        }
    }
}

void UsageIndex::apply(int recno)
{
    table_.read(recno);
    // A record with the table's deletion flag adds nothing; one with DELETEDX set only joins
    // softDeleted_.
    if (table_.isDeleted())
        return;
    table_.readValues(fields_, values_);
    const bool soft = values_[static_cast<size_t>(deletedField_)].boolean;
    if (soft) {
        softDeleted_.insert(recno);
        return;
    }
    const bool isPart = partField_ >= 0 && values_[static_cast<size_t>(partField_)].boolean;
    for (size_t k = 0; k < keys_.size(); ++k) {
        // partFlag 1 counts only ISPART records, 0 only the others, and a negative flag counts
        // every record.
        if (keys_[k].partFlag >= 0 && isPart != (keys_[k].partFlag == 1))
            continue;
        const std::int64_t id = values_[k].integer;
        // Id 0 is never counted, matching liveCount's answer of 0 for it.
        if (id == 0)
            continue;
        std::vector<std::int64_t>& counted = counted_[k];
        if (static_cast<size_t>(recno) > counted.size())
            counted.resize(static_cast<size_t>(recno), 0);
        counted[static_cast<size_t>(recno - 1)] = id;
        ++counts_[k][id];
    }
}

void UsageIndex::sync()
{
    rescanned_ = false;
    if (folder_.isEmpty())
        return;
    if (stale_ || !table_.isOpen()) {
        rescan();
        return;
    }
    table_.refresh();
    const std::uint32_t now = table_.changeCounter();
    if (now == counter_)
        return;
    const std::optional<std::vector<int>> written =
        dbf::WriteJournal::writtenBetween(table_.filePath(), counter_, now);
    // Without a journal, or when the table has fewer records than counted, the counts cannot be
    // undone record by record, so everything is read again.
    if (!written || table_.recordCount() < records_) {
        rescan();
        return;
    }
    for (int recno : *written) {
        if (recno < 1 || recno > table_.recordCount()) {
            rescan();
            return;
        }
        drop(recno);
        apply(recno);
    }
    records_ = table_.recordCount();
    // Records appended since the last sync get a zero slot, so drop can index them later.
    for (std::vector<std::int64_t>& counted : counted_)
        counted.resize(static_cast<size_t>(records_), 0);
    counter_ = now;
}

int UsageIndex::liveCount(size_t key, std::int64_t id)
{
    // Id 0 or an unknown key answers 0 without syncing.
    if (id == 0 || key >= keys_.size())
        return 0;
    sync();
    auto it = counts_[key].find(id);
    return it == counts_[key].end() ? 0 : it->second;
}

int UsageIndex::nextSoftDeleted(int after)
{
    sync();
    const auto next = softDeleted_.upper_bound(after);
    // The smallest soft-deleted number above after, or 0 when none: with {3, 7}, after 0 gives 3,
    // after 3 gives 7, after 7 gives 0.
    return next == softDeleted_.end() ? 0 : *next;
}

} // namespace costrel::catalog
