#pragma once

#include "platform/dataset/table_component.h"

#include <QObject>
#include <QPointer>

#include "estimates/item_index_side_file.h"
#include "platform/dbf/file_handle.h"
#include "platform/os/work_aside.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace costrel::estimates {

// The records of estimate.dbf by estimate (PID), kept in memory: the file has no PID tag, and a
// new tag would make the structure check rebuild the table, so every look-up of an estimate's rows
// would otherwise read the whole file.
//
// The index reads the file through an unfiltered component of it (the data module's walker), and
// follows the file as it changes:
// - records appended since the last use, by anyone, are read and added at the next use;
// - the rows listed for an estimate are read again on every look-up, so a row whose PID was
//   changed in place moves to the estimate it now names, and one with a blank PID drops out;
// - rows this program writes itself are noted with noteRecord() at once;
// - closing the component (pack, restore, switching databases) keeps what was read only for the
//   file it was read from, untouched: a reopen that finds another file, or the same one written
//   meanwhile, reads the whole file again; so does a file that got shorter.
// Soft-deleted and deletion-flagged rows stay listed: the callers decide what they need.
//
// A whole read made on another thread is kept in a side file beside the items file
// (item_index_side_file.h). A later start or reopen takes the lists from there, without reading the
// items file, while the file is exactly as it was read; otherwise the file is read whole again and the
// side file made anew.
class EstimateItemIndex : public QObject {
    Q_OBJECT
public:
    explicit EstimateItemIndex(QObject* parent = nullptr);

    // The component whose file is indexed; nullptr detaches.
    void attach(dataset::TableComponent* walker);
    dataset::TableComponent* walker() const { return walker_; }

    // Record numbers of the rows of one estimate, in file order. Empty when the component is closed.
    std::vector<int> recordsOf(std::int64_t pid);
    // A row this program has just appended or whose PID it has just written.
    void noteRecord(int recno, std::int64_t pid);
    // Forgets everything; the next use reads the whole file.
    void reset();
    // Starts reading the items file of the database in `folder` on another thread, for the first use
    // that would read the whole file to take instead: a start reads it while it opens the other tables.
    // The use takes it only if the file's stamp is still what it was when asked, and the read saw that
    // stamp and the change counter the file still has. The read takes the side file when it matches the
    // file; otherwise it reads the whole file and writes the side file from it.
    void prefetch(const QString& folder);
    // Waits for the read prefetch() started, when it is still running: the windows paint meanwhile,
    // its progress is shown and other input is ignored, as in any long step. Call it where no view is
    // being built (the item view does before it opens), so that the first use finds the read done.
    void awaitPrefetch();

    // At the program's close: when the side file does not match the items file of the database in
    // `folder` as it is now (this session wrote the file), reads the file whole on another thread and
    // writes the side file, so that the next start need not. The read runs beside the rest of the close;
    // the index waits for it when it is destroyed.
    void keepForNextStart(const QString& folder);

    // How many records the index has read so far, and how many whole-file reads it has made (for
    // tests and benchmarks).
    int indexedRecords() const { return indexed_; }
    int fullReads() const { return fullReads_; }
    // How many of those were read on another thread by prefetch() and taken.
    int prefetchesTaken() const { return prefetchesTaken_; }
    // How many of those were taken from the side file rather than read from the items file.
    int sideFilesTaken() const { return sideFilesTaken_; }

private:
    using RowLists = ItemRowLists;
    // A whole-file read done on another thread, and the state of the file it read.
    struct Prefetched {
        QString path;
        dbf::FileStamp stamp;
        std::uint32_t counter = 0;
        int count = -1; // -1: the read failed
        RowLists rowsOf;
        bool fromSideFile = false;
    };
    // Both tell how far they are in records.
    static Prefetched readWholeFile(const QString& path, const os::AsideProgress& tell);
    static Prefetched readKeptOrWholeFile(const QString& path, const os::AsideProgress& tell);
    void startRead(const QString& path);
    bool takeSideFile(dbf::Table& file, int count);
    bool takePrefetched(dbf::Table& file, int count);
    void catchUp();
    void park();
    void place(int recno, std::int64_t pid);
    void unplace(int recno, std::int64_t pid);

    QPointer<dataset::TableComponent> walker_;
    QMetaObject::Connection stateConnection_;
    // The rows listed for each estimate. A row whose PID this program rewrote may stay listed under
    // its old estimate until that estimate is looked up: every look-up reads its rows again and
    // drops those that name another estimate now. No list by record number is kept: for a large
    // file it would cost as much memory as the lists themselves, only to find that old estimate.
    RowLists rowsOf_;
    int indexed_ = 0;
    int fullReads_ = 0;
    int prefetchesTaken_ = 0;
    int sideFilesTaken_ = 0;
    // The file read, its change counter at the last use, and its stamp when the component closed
    // (none while it is open).
    QString path_;
    std::uint32_t counter_ = 0;
    std::optional<dbf::FileStamp> parked_;
    dbf::FileStamp prefetchedStamp_;       // the file's when the prefetch was asked for
    std::optional<Prefetched> prefetched_; // written by the read aside, taken once it is awaited
    os::AsideTask prefetch_;               // last: destroyed first, it waits for the read
};

} // namespace costrel::estimates
