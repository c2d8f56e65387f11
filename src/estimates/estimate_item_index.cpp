#include "estimates/estimate_item_index.h"

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <algorithm>

namespace costrel::estimates {

EstimateItemIndex::EstimateItemIndex(QObject* parent) : QObject(parent) {}

void EstimateItemIndex::attach(dataset::TableComponent* walker)
{
    QObject::disconnect(stateConnection_);
    walker_ = walker;
    reset();
    if (walker)
        // Opening or closing the component may mean another file, or the same one packed.
        stateConnection_ = connect(walker, &dataset::TableComponent::stateChanged, this, [this] {
            if (!walker_ || !walker_->isOpen())
                reset();
        });
}

void EstimateItemIndex::reset()
{
    pidOf_.assign(1, 0);
    rowsOf_.clear();
    indexed_ = 0;
}

void EstimateItemIndex::place(int recno, std::int64_t pid)
{
    if (static_cast<size_t>(recno) >= pidOf_.size())
        pidOf_.resize(static_cast<size_t>(recno) + 1, 0);
    pidOf_[static_cast<size_t>(recno)] = pid;
    if (pid == 0)
        return;
    std::vector<int>& rows = rowsOf_[pid];
    // Appends arrive in file order; anything else is put in its place.
    if (rows.empty() || rows.back() < recno)
        rows.push_back(recno);
    else if (auto at = std::lower_bound(rows.begin(), rows.end(), recno); at == rows.end() || *at != recno)
        rows.insert(at, recno);
}

void EstimateItemIndex::unplace(int recno)
{
    if (static_cast<size_t>(recno) >= pidOf_.size())
        return;
    std::int64_t& old = pidOf_[static_cast<size_t>(recno)];
    if (old != 0) {
        auto found = rowsOf_.find(old);
        if (found != rowsOf_.end()) {
            std::vector<int>& rows = found->second;
            rows.erase(std::remove(rows.begin(), rows.end(), recno), rows.end());
            if (rows.empty())
                rowsOf_.erase(found);
        }
    }
    old = 0;
}

void EstimateItemIndex::catchUp()
{
    if (!walker_ || !walker_->isOpen()) {
        reset();
        return;
    }
    dbf::Table& file = walker_->engineTable();
    file.refresh();
    const int count = file.recordCount();
    if (count < indexed_)
        reset(); // packed or emptied meanwhile
    if (indexed_ == count)
        return;
    if (indexed_ == 0)
        ++fullReads_;
    const int pidField = file.field("PID");
    // Grown by half at a time: reserving the exact size on every catch-up of one append would copy
    // the whole list each time. Sized once before the pass, not a record at a time.
    if (pidOf_.capacity() < static_cast<size_t>(count) + 1)
        pidOf_.reserve(std::max(static_cast<size_t>(count) + 1, pidOf_.capacity() * 3 / 2));
    pidOf_.resize(std::max(pidOf_.size(), static_cast<size_t>(count) + 1), 0);
    // An estimate's rows mostly lie together: the rows of the last estimate seen are kept at hand
    // (the map's entries stay where they are while others are added), which spares a look-up per row.
    std::int64_t lastPid = 0;
    std::vector<int>* lastRows = nullptr;
    // In blocks: read in place from the map, a large file costs a page fault every few records.
    file.forEachRecord(indexed_ + 1, count, [&] {
        const int recno = file.recno();
        const std::int64_t pid = file.integer(pidField);
        if (pid != 0 && pid == lastPid && lastRows->back() < recno) {
            pidOf_[static_cast<size_t>(recno)] = pid;
            lastRows->push_back(recno);
            return;
        }
        place(recno, pid);
        if (pid != 0) {
            lastPid = pid;
            lastRows = &rowsOf_[pid];
        }
    });
    indexed_ = count;
}

std::vector<int> EstimateItemIndex::recordsOf(std::int64_t pid)
{
    // A blank PID names no estimate: nothing to read the file for (a view opened before any
    // estimate is shown asks for it).
    if (pid == 0)
        return {};
    catchUp();
    if (!walker_ || !walker_->isOpen())
        return {};
    auto found = rowsOf_.find(pid);
    if (found == rowsOf_.end())
        return {};
    std::vector<int> rows = found->second;
    dbf::Table& file = walker_->engineTable();
    const int pidField = file.field("PID");
    std::vector<int> confirmed;
    confirmed.reserve(rows.size());
    for (int recno : rows) {
        file.read(recno);
        const std::int64_t now = file.integer(pidField);
        if (now == pid) {
            confirmed.push_back(recno);
        } else {
            unplace(recno);
            place(recno, now);
        }
    }
    return confirmed;
}

void EstimateItemIndex::noteRecord(int recno, std::int64_t pid)
{
    if (recno <= 0)
        return;
    catchUp();
    if (recno > indexed_)
        return; // not in the file yet as far as the index can see; the next use reads it
    unplace(recno);
    place(recno, pid);
}

} // namespace costrel::estimates
