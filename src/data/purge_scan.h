#pragma once

#include "platform/dbf/file_handle.h"
#include "platform/os/work_aside.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace costrel::dbf {
class Table;
}

namespace costrel::data {

// What the purge and the trims of a pack start look for in one file: the live records whose DELETEDX
// is set, and for each trimmed text field the live records whose text a trim may change (it begins or
// ends with a blank or control character). Found by a read of the file as stored, without a lock, so
// that it can run on another thread while the tables are packed and opened again; it holds only for
// the file as that read saw it.
struct PurgeScan {
    QString path;
    dbf::FileStamp stamp;
    std::uint32_t counter = 0;
    int count = -1; // records read; -1 when the read failed
    std::vector<int> softDeleted;
    std::map<QString, std::vector<int>> trimCandidates; // by field name, in file order

    // Whether the scan is of this open file as it is now: the same file, stamp, change counter and
    // record count.
    bool holdsFor(dbf::Table& file) const;
};

// One file to scan: whether soft-deleted records are looked for, and which text fields are trimmed.
struct PurgeScanRequest {
    QString path;
    bool purge = false;
    QStringList trimFields;
};

PurgeScan ScanForPurge(const PurgeScanRequest& request);

// The scans of a pack start, made one after another on a thread of their own.
class PurgeScans {
public:
    PurgeScans() = default;
    PurgeScans(const PurgeScans&) = delete;
    PurgeScans& operator=(const PurgeScans&) = delete;

    void start(std::vector<PurgeScanRequest> requests);
    // The scan of the open file, waiting for it if need be (calling `waiting` every few milliseconds
    // meanwhile: the window paints); nullptr when there is none or it does not hold for the file as it
    // is now.
    const PurgeScan* holdingFor(dbf::Table& file, const std::function<void()>& waiting = {});

    // How many scans have been used instead of a pass (for tests).
    static int taken();

private:
    std::vector<PurgeScan> done_; // written by the running scans, read once they are awaited
    os::AsideTask running_;       // last: destroyed first, it waits for the scans writing done_
};

} // namespace costrel::data
