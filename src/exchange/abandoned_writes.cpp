/*
 * Starts the sweep of interrupted backup archives and abandoned side-index files as a background
 * task, then clears extraction folders left in the restore folder on the calling thread without
 * waiting for that task.
 */
#include "exchange/abandoned_writes.h"

#include "exchange/backup_archive.h"
#include "exchange/restore_extraction.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"

namespace costrel::exchange {

void ClearAbandonedWrites(const QString& dataFolder, const QString& backupFolder,
                          const QString& restoreFolder, const QString& aliasName)
{
    // Only the backup and data folders are captured: an empty data folder skips the side-file
    // sweep, and an empty backup folder makes RemoveInterruptedBackups return at once.
    os::runInBackground([dataFolder, backupFolder, aliasName] {
        RemoveInterruptedBackups(backupFolder, aliasName);
        if (!dataFolder.isEmpty())
            dbf::removeAbandonedSideFiles(dataFolder);
    });
    ClearLeftExtractions(restoreFolder);
}

} // namespace costrel::exchange
