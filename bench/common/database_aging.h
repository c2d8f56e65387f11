#pragma once

// What a bench's child and parent do to a home before a step: the date of the last maintenance run,
// and records of a live database made older than a backup's.

#include "exchange/restore_table_list.h"
#include "platform/dbf/table.h"
#include "platform/os/app_paths.h"
#include "platform/os/clock.h"

#include <QString>

namespace costrel::bench {

// In a child, once its home is set: the date of the last maintenance run, today or long ago so that
// the start packs.
inline void setLastPack(bool due)
{
    const QString folder = os::AppPaths::programFolder();
    if (!dbf::tableExists(folder, QStringLiteral("params.dbf")))
        return; // the first start packs anyway
    dbf::Table params;
    params.open(folder, QStringLiteral("params.dbf"));
    params.read(1);
    params.setDate("RIDATE1", os::currentDateTime().date().addDays(due ? -30 : 0));
    params.write();
}

// In a child, once its home is set: the tab the program starts on (0 Customers, 1 Estimate, as the
// first run leaves it, ... 7 Utilities).
inline void setStartPage(int page)
{
    const QString folder = os::AppPaths::programFolder();
    if (!dbf::tableExists(folder, QStringLiteral("params.dbf")))
        return; // the first run starts on the Estimate tab
    dbf::Table params;
    params.open(folder, QStringLiteral("params.dbf"));
    params.read(1);
    params.setNumber("PAGE", page);
    params.write();
}

// The stamps of one record in ten of every restored table set back to the oldest stamp there is, so
// that a backup's copy of those records is newer (again after a restore, which stamps what it writes
// with the time of the restore). Returns how many records were aged.
inline int ageOneInTen(const QString& folder)
{
    int aged = 0;
    for (const exchange::RestoreTableEntry& entry : exchange::RestoreTableList()) {
        dbf::Table t;
        t.open(folder, entry.file, dbf::OpenMode::Exclusive);
        const int update = t.field("UPDATE");
        for (int r = 10; r <= t.recordCount(); r += 10) {
            t.read(r);
            if (t.isDeleted())
                continue;
            t.setNumber(update, 1);
            t.write();
            ++aged;
        }
    }
    return aged;
}

} // namespace costrel::bench
