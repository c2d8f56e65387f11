#include "platform/dbf/own_opens.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/os/exception_text.h"

#include <QFileInfo>

#include <map>
#include <mutex>
#include <thread>

namespace costrel::dbf {

namespace {

struct OwnOpenEntry {
    bool open = false;
    std::thread::id thread;
    QString path;
    OpenMode mode = OpenMode::Shared;
    OwnOpenRelease release;
    const OwnOpensLetGo* releasedBy = nullptr; // set while a step holds the table let go of
};

std::mutex ownOpensMutex;
std::map<Table*, OwnOpenEntry>& ownOpenTables()
{
    static std::map<Table*, OwnOpenEntry> tables;
    return tables;
}

bool sameFileOnDisk(const FileStamp& a, const FileStamp& b)
{
    return a.size >= 0 && b.size >= 0 && a.device == b.device && a.inode == b.inode;
}

} // namespace

void setOwnOpenRelease(Table& table, OwnOpenRelease release)
{
    const std::lock_guard lock(ownOpensMutex);
    OwnOpenEntry& entry = ownOpenTables()[&table];
    entry.release = std::move(release);
    if (!entry.open && !entry.release.letGo)
        ownOpenTables().erase(&table);
}

OwnOpensLetGo::OwnOpensLetGo(const QString& tablePath)
{
    const FileStamp target = fileStamp(tablePath);
    if (target.size < 0)
        return;
    std::vector<std::pair<Table*, std::function<void()>>> toClose;
    {
        const std::lock_guard lock(ownOpensMutex);
        for (auto& [table, entry] : ownOpenTables()) {
            // Another thread's open is that thread's to close: it is told apart from another
            // workstation's only by the step that fails on it.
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

void opened(Table& table)
{
    const std::lock_guard lock(ownOpensMutex);
    OwnOpenEntry& entry = ownOpenTables()[&table];
    entry.open = true;
    entry.thread = std::this_thread::get_id();
    entry.path = table.filePath();
    entry.mode = table.mode();
    entry.releasedBy = nullptr;
}

void closed(Table& table)
{
    const std::lock_guard lock(ownOpensMutex);
    const auto it = ownOpenTables().find(&table);
    if (it == ownOpenTables().end())
        return;
    it->second.open = false;
    if (!it->second.release.letGo && !it->second.releasedBy)
        ownOpenTables().erase(it);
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
    const std::lock_guard lock(ownOpensMutex);
    ownOpenTables().erase(&table);
}

} // namespace own_opens

} // namespace costrel::dbf
