#include "estimates/estimate_item_index.h"

#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/field_decode.h"
#include "platform/dbf/read_ahead.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/unlocked_read.h"
#include "platform/os/real_paths.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"

#include <QFileInfo>

#include <algorithm>

namespace costrel::estimates {

namespace {

// Adds rows to the lists a run at a time: an estimate's rows mostly lie together, so each run of rows of
// one estimate goes to its list in one step, and a large file costs a look-up and an allocation per run
// rather than per row. Every record given comes after every record listed, so runs go to the lists' ends.
class RunAppender {
public:
    explicit RunAppender(std::unordered_map<std::int64_t, std::vector<int>>& lists) : lists_(lists) {}
    ~RunAppender() { flush(); }
    void add(int recno, std::int64_t pid)
    {
        if (pid != pid_ || recno != end_) {
            flush();
            pid_ = pid;
            first_ = recno;
        }
        end_ = recno + 1;
    }

private:
    void flush()
    {
        if (pid_ == 0 || end_ == first_)
            return;
        std::vector<int>& rows = lists_[pid_];
        const size_t needed = rows.size() + static_cast<size_t>(end_ - first_);
        if (rows.capacity() < needed)
            rows.reserve(std::max(needed, rows.capacity() * 2)); // exact for an estimate in one run
        for (int recno = first_; recno < end_; ++recno)
            rows.push_back(recno);
        first_ = end_;
    }

    std::unordered_map<std::int64_t, std::vector<int>>& lists_;
    std::int64_t pid_ = 0;
    int first_ = 0, end_ = 0;
};

} // namespace

EstimateItemIndex::EstimateItemIndex(QObject* parent) : QObject(parent) {}

void EstimateItemIndex::attach(dataset::TableComponent* walker)
{
    QObject::disconnect(stateConnection_);
    walker_ = walker;
    reset();
    if (walker)
        // Opening or closing the component may mean another file, or the same one packed.
        stateConnection_ =
            connect(walker, &dataset::TableComponent::stateChanged, this, widgets::guarded([this] {
                        if (!walker_ || !walker_->isOpen())
                            park();
                    }));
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
    if (indexed_ == 0 && (takePrefetched(file, count) || takeSideFile(file, count)))
        return;
    if (indexed_ == 0)
        ++fullReads_;
    const int pidField = file.field("PID");
    {
        // In blocks: read in place from the map, a large file costs a page fault every few records.
        RunAppender runs(rowsOf_);
        file.forEachRecord(indexed_ + 1, count, [&] { runs.add(file.recno(), file.integer(pidField)); });
    }
    indexed_ = count;
}

void EstimateItemIndex::prefetch(const QString& folder)
{
    if (!walker_ || folder.isEmpty())
        return;
    const QString path = dbf::resolveTablePath(folder, walker_->tableName());
    // An index kept while its file was closed is used again if the file is still as it was.
    if (parked_ && os::sameFilePath(path, path_) && dbf::fileStamp(path) == *parked_)
        return;
    // Taken here, before the read can begin: a write after this call, even by this thread, then keeps
    // the read from being used.
    startRead(path);
}

void EstimateItemIndex::startRead(const QString& path)
{
    prefetch_.await();
    prefetched_.reset();
    prefetchedStamp_ = dbf::fileStamp(path);
    prefetch_.start(
        [this, path](const os::AsideProgress& tell) { prefetched_ = readKeptOrWholeFile(path, tell); });
}

void EstimateItemIndex::awaitPrefetch()
{
    if (prefetch_.ended())
        return;
    std::optional<widgets::LongWork> own;
    if (!widgets::LongWork::current())
        own.emplace();
    widgets::LongWork& work = *widgets::LongWork::current();
    prefetch_.await([&work](std::int64_t done, std::int64_t total) { work.step(done, total); });
}

void EstimateItemIndex::keepForNextStart(const QString& folder)
{
    if (!walker_ || folder.isEmpty())
        return;
    startRead(dbf::resolveTablePath(folder, walker_->tableName()));
}

// Off the main thread: the side file when it matches the file, else the whole file, from which the
// side file is then made.
EstimateItemIndex::Prefetched EstimateItemIndex::readKeptOrWholeFile(const QString& path,
                                                                     const os::AsideProgress& tell)
{
    ItemFileState state;
    if (std::optional<RowLists> kept = loadItemSideFile(path, state)) {
        Prefetched read;
        read.path = path;
        read.stamp = state.stamp;
        read.counter = state.counter;
        read.count = state.count;
        read.rowsOf = std::move(*kept);
        read.fromSideFile = true;
        return read;
    }
    ItemSideFileWriter side(path); // before the read: see its comment
    Prefetched read = readWholeFile(path, tell);
    if (read.count >= 0)
        side.commit({read.stamp, read.counter, read.count}, read.rowsOf);
    return read;
}

// A use with no read on another thread (a reopen after a restore or a database switch) takes the side
// file when it matches the open file.
bool EstimateItemIndex::takeSideFile(dbf::Table& file, int count)
{
    ItemFileState state;
    std::optional<RowLists> kept = loadItemSideFile(file.filePath(), state);
    if (!kept || state.count != count || state.counter != file.changeCounter())
        return false;
    rowsOf_ = std::move(*kept);
    indexed_ = count;
    ++fullReads_;
    ++sideFilesTaken_;
    return true;
}

// Off the main thread: touches nothing of the index, and no lock of the file's.
EstimateItemIndex::Prefetched EstimateItemIndex::readWholeFile(const QString& path,
                                                               const os::AsideProgress& tell)
{
    Prefetched read;
    read.path = path;
    try {
        int at = -1;
        dbf::NumericPlan pid;
        RunAppender runs(read.rowsOf);
        const dbf::UnlockedRead done = dbf::readRecordsUnlocked(
            path, [&](const dbf::TableHeader& header, int first, int count, const char* bytes) {
                if (at < 0) {
                    at = dbf::fieldIndex(header, "PID");
                    if (at < 0 || header.fields[size_t(at)].type != dbf::FieldType::Numeric)
                        throw dbf::DbfError(dbf::ErrorCode::InvalidDefinition, path);
                    const dbf::FieldDef& field = header.fields[size_t(at)];
                    pid = dbf::NumericPlan::make(header.offsets[size_t(at)], field.width, field.decimals);
                }
                double number = 0;
                std::int64_t value = 0;
                for (int i = 0; i < count; ++i) {
                    pid.decode(bytes + std::int64_t(i) * header.recordLength, number, value);
                    runs.add(first + i, value);
                }
                tell(first + count - 1, header.recordCount);
            });
        read.stamp = done.stamp;
        read.counter = done.header.changeCounter;
        read.count = done.records;
    } catch (const std::exception&) {
        read.count = -1; // the use reads the file itself, and reports what fails
    }
    return read;
}

// The prefetched read, when it is of this file as it still is: the same file, with the stamp it had
// when the prefetch was asked for and the read saw, and the change counter and count the read saw.
// Taken or not, it is used up.
bool EstimateItemIndex::takePrefetched(dbf::Table& file, int count)
{
    prefetch_.await();
    if (!prefetched_)
        return false;
    Prefetched read = std::move(*prefetched_);
    prefetched_.reset();
    if (read.count != count || read.counter != file.changeCounter() || read.stamp != prefetchedStamp_ ||
        !os::sameFilePath(read.path, file.filePath()) || dbf::fileStamp(file.filePath()) != read.stamp)
        return false;
    rowsOf_ = std::move(read.rowsOf);
    indexed_ = count;
    ++fullReads_;
    ++prefetchesTaken_;
    if (read.fromSideFile)
        ++sideFilesTaken_;
    return true;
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
    // Records a busy disk dropped from memory are read aside first, where the step lets the window
    // paint meanwhile: the confirming reads below then find them at hand.
    dbf::readRecordsAside(file, rows, dataset::RowReadsAside::between());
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
