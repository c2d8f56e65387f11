#pragma once

// This process's own opens of table files. Locks belong to each open, so two opens in one process
// exclude each other as two workstations do: a step that needs a table to itself (pack, sort,
// structure upgrade, restore, emptying) first has every open this thread holds let go of the file,
// and takes them back when it is done. Opens that other threads of this process hold (work run aside:
// an order built, a find, a read of the whole file) are theirs to close: the step waits until that
// work has let go of the file. Only an open still held after that is another process's.
//
//   dbf::OwnOpensLetGo letGo(tablePath);   // this thread's opens of the file closed
//   ... open the table exclusively, replace its files ...
//   const QStringList failed = letGo.takeBack();   // opened again, on the files now in place

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace costrel::dbf {

class Table;

// How one open lets go of its table and takes it back. A table component closes and opens itself, so
// that its rows and views follow; an open without one is closed and opened again as it was.
struct OwnOpenRelease {
    std::function<void()> letGo;
    std::function<void()> takeBack; // throws when the table cannot be opened again
};
// Kept for the table's whole life, over its closes and opens; an empty release clears it.
void setOwnOpenRelease(Table& table, OwnOpenRelease release);

class OwnOpensLetGo {
public:
    // Lets go of every open of the file at tablePath that this thread made, then waits until no other
    // thread of this process holds the file, calling `between` every few milliseconds meanwhile (the
    // window paints); without `between` the thread simply waits.
    explicit OwnOpensLetGo(const QString& tablePath, const std::function<void()>& between = {});
    // Takes back what takeBack() has not, quietly: call takeBack() to hear of a failure.
    ~OwnOpensLetGo();
    OwnOpensLetGo(const OwnOpensLetGo&) = delete;
    OwnOpensLetGo& operator=(const OwnOpensLetGo&) = delete;

    // How many opens let go of the file.
    int count() const { return static_cast<int>(released_.size()); }
    // Whether work of another thread of this process still held the file when the wait gave up.
    bool heldAside() const { return heldAside_; }
    // Opens again each table let go of that its owner has not opened, closed for good or destroyed
    // since; the reasons of those that could not be opened again.
    QStringList takeBack();

private:
    std::vector<Table*> released_;
    bool heldAside_ = false;
};

// Whether another open of the table's file that this thread made holds the record locked: a change
// begun elsewhere in this program, which is no other workstation's.
bool recordLockedByOwnOpen(const Table& table, int recno);

// How long a step waits for work of another thread to let go of its file (120 seconds unless set;
// tests shorten it). Returns the limit it replaces.
std::chrono::milliseconds setAsideWorkLimit(std::chrono::milliseconds limit);

// For the table engine: an open begun (before the file is locked), an open, a close, a move and the
// end of a table.
namespace own_opens {
void opening(Table& table, const QString& path);
void opened(Table& table);
void closed(Table& table);
void moved(Table& from, Table& to);
void destroyed(Table& table);
} // namespace own_opens

} // namespace costrel::dbf
