#include "platform/dbf/own_opens.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/os/exception_text.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace costrel::dbf {

namespace {

struct OwnOpenEntry {
    bool open = false;
    bool opening = false; // the file may be locked already, the open not yet complete
    std::thread::id thread;
    FileStamp file; // which file on the disk, as the opening thread saw it
    QString path;
    OpenMode mode = OpenMode::Shared;
    OwnOpenRelease release;
    const OwnOpensLetGo* releasedBy = nullptr; // set while a step holds the table let go of
};

std::mutex ownOpensMutex;
std::condition_variable ownOpensClosed; // told at every close, move and end of a table
std::map<Table*, OwnOpenEntry>& ownOpenTables()
{
    static std::map<Table*, OwnOpenEntry> tables;
    return tables;
}

bool sameFileOnDisk(const FileStamp& a, const FileStamp& b)
{
    return a.size >= 0 && b.size >= 0 && a.device == b.device && a.inode == b.inode;
}

// Whether another thread of this process holds the file or is opening it. Judged on what that thread
// saw when it opened the file: its table is that thread's to touch. Called under ownOpensMutex.
bool heldByAnotherThread(const FileStamp& target)
{
    for (const auto& [table, entry] : ownOpenTables()) {
        if ((entry.open || entry.opening) && entry.thread != std::this_thread::get_id() &&
            sameFileOnDisk(entry.file, target))
            return true;
    }
    return false;
}

// Another thread's open is work run aside (an order built, a find, a read of the whole file), which
// ends by itself and closes the file; it is waited for rather than taken for another workstation's.
// Work that has not let go after this long is left to the step, which then cannot have the file.
std::atomic<std::chrono::milliseconds::rep> asideWorkLimit{120'000};

// Returns whether another thread still holds the file when the wait gives up.
bool waitForOtherThreads(const FileStamp& target, const std::function<void()>& between)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(asideWorkLimit.load());
    std::unique_lock lock(ownOpensMutex);
    while (heldByAnotherThread(target) && std::chrono::steady_clock::now() < giveUp) {
        if (!between) {
            ownOpensClosed.wait_until(lock, giveUp);
            continue;
        }
        // Outside the lock: what the window does meanwhile may open and close tables.
        lock.unlock();
        between();
        lock.lock();
        ownOpensClosed.wait_for(lock, std::chrono::milliseconds(5));
    }
    return heldByAnotherThread(target);
}

} // namespace

std::chrono::milliseconds setAsideWorkLimit(std::chrono::milliseconds limit)
{
    return std::chrono::milliseconds(asideWorkLimit.exchange(limit.count()));
}

bool recordLockedByOwnOpen(const Table& table, int recno)
{
    const FileStamp target = fileStamp(TableAccess::impl(table).file);
    const std::lock_guard lock(ownOpensMutex);
    // Only this thread's opens: their locks are taken and let go of here, so they can be read.
    for (const auto& [other, entry] : ownOpenTables()) {
        if (other != &table && entry.open && entry.thread == std::this_thread::get_id() &&
            sameFileOnDisk(entry.file, target) && TableAccess::impl(*other).lockedRecords.count(recno))
            return true;
    }
    return false;
}

void setOwnOpenRelease(Table& table, OwnOpenRelease release)
{
    const std::lock_guard lock(ownOpensMutex);
    OwnOpenEntry& entry = ownOpenTables()[&table];
    entry.release = std::move(release);
    if (!entry.open && !entry.release.letGo)
        ownOpenTables().erase(&table);
}

OwnOpensLetGo::OwnOpensLetGo(const QString& tablePath, const std::function<void()>& between)
{
    const FileStamp target = fileStamp(tablePath);
    if (target.size < 0)
        return;
    std::vector<std::pair<Table*, std::function<void()>>> toClose;
    {
        const std::lock_guard lock(ownOpensMutex);
        for (auto& [table, entry] : ownOpenTables()) {
            // Another thread's open is that thread's to close: waited for below.
            if (!entry.open || entry.thread != std::this_thread::get_id())
                continue;
            if (!sameFileOnDisk(fileStamp(TableAccess::impl(*table).file), target))
                continue;
            entry.releasedBy = this;
            released_.push_back(table);
            toClose.emplace_back(table, entry.release.letGo);
        }
    }
    // Outside the lock: a close reports itself to the registry.
    for (auto& [table, letGo] : toClose) {
        if (letGo)
            letGo();
        else
            table->close();
    }
    heldAside_ = waitForOtherThreads(target, between);
}

OwnOpensLetGo::~OwnOpensLetGo()
{
    takeBack();
}

QStringList OwnOpensLetGo::takeBack()
{
    QStringList failures;
    for (Table* table : released_) {
        std::function<void()> open;
        {
            const std::lock_guard lock(ownOpensMutex);
            const auto it = ownOpenTables().find(table);
            if (it == ownOpenTables().end() || it->second.releasedBy != this)
                continue; // opened, closed for good or gone meanwhile
            it->second.releasedBy = nullptr;
            const OwnOpenEntry& entry = it->second;
            if (entry.release.takeBack) {
                open = entry.release.takeBack;
            } else {
                const QFileInfo file(entry.path);
                open = [table, folder = file.path(), name = file.fileName(), mode = entry.mode] {
                    table->open(folder, name, mode);
                };
            }
        }
        try {
            open();
        } catch (const std::exception& e) {
            failures << os::exceptionText(e);
        }
    }
    released_.clear();
    return failures;
}

namespace own_opens {

void opening(Table& table, const QString& path)
{
    const FileStamp file = fileStamp(path);
    const std::lock_guard lock(ownOpensMutex);
    OwnOpenEntry& entry = ownOpenTables()[&table];
    entry.opening = true;
    entry.thread = std::this_thread::get_id();
    entry.file = file;
}

void opened(Table& table)
{
    const FileStamp file = fileStamp(TableAccess::impl(table).file);
    const std::lock_guard lock(ownOpensMutex);
    OwnOpenEntry& entry = ownOpenTables()[&table];
    entry.open = true;
    entry.opening = false;
    entry.thread = std::this_thread::get_id();
    entry.file = file;
    entry.path = table.filePath();
    entry.mode = table.mode();
    entry.releasedBy = nullptr;
}

void closed(Table& table)
{
    {
        const std::lock_guard lock(ownOpensMutex);
        const auto it = ownOpenTables().find(&table);
        if (it == ownOpenTables().end())
            return;
        it->second.open = false;
        it->second.opening = false;
        if (!it->second.release.letGo && !it->second.releasedBy)
            ownOpenTables().erase(it);
    }
    ownOpensClosed.notify_all();
}

void moved(Table& from, Table& to)
{
    const std::lock_guard lock(ownOpensMutex);
    const auto it = ownOpenTables().find(&from);
    if (it == ownOpenTables().end())
        return;
    // The open moves; a release its owner set stays with the owner's table.
    OwnOpenEntry entry = it->second;
    it->second.open = false;
    it->second.releasedBy = nullptr;
    if (!it->second.release.letGo)
        ownOpenTables().erase(it);
    entry.release = {};
    OwnOpenEntry& target = ownOpenTables()[&to];
    const OwnOpenRelease kept = target.release;
    target = entry;
    target.release = kept;
}

void destroyed(Table& table)
{
    {
        const std::lock_guard lock(ownOpensMutex);
        ownOpenTables().erase(&table);
    }
    ownOpensClosed.notify_all();
}

} // namespace own_opens

} // namespace costrel::dbf
