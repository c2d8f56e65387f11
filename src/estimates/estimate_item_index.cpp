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
                park();
        });
}

void EstimateItemIndex::reset()
{
    rowsOf_.clear();
    indexed_ = 0;
    parked_.reset();
}

// A pack start closes and reopens every table: an items file it left as it was need not be read
// again. The stamp is taken once the component has closed, so it holds its own last writes.
void EstimateItemIndex::park()
{
    if (parked_)
        return;
    if (indexed_ == 0 || path_.isEmpty()) {
        reset();
        return;
    }
    parked_ = dbf::fileStamp(path_);
    if (parked_->size < 0)
        reset();
}

void EstimateItemIndex::place(int recno, std::int64_t pid)
{
    if (pid == 0)
        return;
    std::vector<int>& rows = rowsOf_[pid];
    // Appends arrive in file order; anything else is put in its place.
    if (rows.empty() || rows.back() < recno)
        rows.push_back(recno);
    else if (auto at = std::lower_bound(rows.begin(), rows.end(), recno); at == rows.end() || *at != recno)
        rows.insert(at, recno);
}

void EstimateItemIndex::unplace(int recno, std::int64_t pid)
{
    auto found = rowsOf_.find(pid);
    if (found == rowsOf_.end())
        return;
    std::vector<int>& rows = found->second;
    rows.erase(std::remove(rows.begin(), rows.end(), recno), rows.end());
    if (rows.empty())
        rowsOf_.erase(found);
}

void EstimateItemIndex::catchUp()
{
    if (!walker_ || !walker_->isOpen()) {
        if (!walker_ || !parked_)
            reset();
        return;
    }
    dbf::Table& file = walker_->engineTable();
    file.refresh();
    if (parked_) {
        // Any write by this program or a peer moves the change counter; anything else that writes
        // or replaces the file moves its stamp.
        const bool same =
            file.filePath() == path_ && file.changeCounter() == counter_ && dbf::fileStamp(path_) == *parked_;
        if (!same)
            reset();
        parked_.reset();
    }
    path_ = file.filePath();
    counter_ = file.changeCounter();
    const int count = file.recordCount();
    if (count < indexed_)
        reset(); // packed or emptied meanwhile
    if (indexed_ == count)
        return;
    if (indexed_ == 0)
        ++fullReads_;
    const int pidField = file.field("PID");
    // An estimate's rows mostly lie together: each run of rows of one estimate is added to its list
    // in one step, so a large file costs a look-up and an allocation per run rather than per row.
    // Every record read here comes after every record listed, so runs go to the lists' ends.
    std::int64_t runPid = 0;
    int runFirst = 0, runEnd = 0;
    auto endRun = [&] {
        if (runPid == 0 || runEnd == runFirst)
            return;
        std::vector<int>& rows = rowsOf_[runPid];
        const size_t needed = rows.size() + static_cast<size_t>(runEnd - runFirst);
        if (rows.capacity() < needed)
            rows.reserve(std::max(needed, rows.capacity() * 2)); // exact for an estimate in one run
        for (int recno = runFirst; recno < runEnd; ++recno)
            rows.push_back(recno);
    };
    // In blocks: read in place from the map, a large file costs a page fault every few records.
    file.forEachRecord(indexed_ + 1, count, [&] {
        const int recno = file.recno();
        const std::int64_t pid = file.integer(pidField);
        if (pid != runPid || recno != runEnd) {
            endRun();
            runPid = pid;
            runFirst = recno;
        }
        runEnd = recno + 1;
    });
    endRun();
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
            unplace(recno, pid);
            place(recno, now);
        }
    }
    return confirmed;
}

void EstimateItemIndex::noteRecord(int recno, std::int64_t pid)
{
    if (recno <= 0 || !walker_ || !walker_->isOpen())
        return;
    catchUp();
    if (recno > indexed_)
        return; // not in the file yet as far as the index can see; the next use reads it
    // Its old estimate's list may still name it: the next look-up of that estimate drops it.
    place(recno, pid);
}

} // namespace costrel::estimates
