/*
 * Runs WriteBackupArchive through os::runAside and passes its results back to the caller's thread.
 * The worker queues archived names under a mutex and polls an atomic stop flag. The runAside
 * progress callback drains that queue into afterEach and sets the flag when the caller's progress
 * returns false.
 */
#include "exchange/backup_archive_aside.h"

#include "platform/os/work_aside.h"

#include <atomic>
#include <mutex>

namespace costrel::exchange {

void WriteBackupArchiveAside(const QString& archivePath, const QString& dataFolder, const QStringList& names,
                             const std::function<void(const QString&)>& afterEach,
                             const ByteProgress& progress, QStringList* leftOut)
{
    std::atomic<bool> stop{false};
    std::mutex lock;
    QStringList archived; // names in the archive that the caller has not heard yet
    QStringList left;
    const auto work = [&](const os::AsideProgress& tell) {
        WriteBackupArchive(
            archivePath, dataFolder, names,
            [&](const QString& name) {
                const std::lock_guard hold(lock);
                archived << name;
            },
            [&](qint64 done, qint64 total) {
                // 0 of 0 is a pause within a file, not a total: the bar keeps what it showed.
                if (total > 0)
                    tell(done, total);
                // When stop is set, returning false makes WriteBackupArchive throw at its next
                // step; the throw then reaches the caller through runAside.
                return !stop.load();
            },
            &left);
    };
    const auto hearNames = [&] {
        QStringList now;
        {
            const std::lock_guard hold(lock);
            // Swapping under the lock and calling afterEach outside it keeps the worker from
            // waiting on the caller's handler.
            now.swap(archived);
        }
        if (afterEach)
            for (const QString& name : now)
                afterEach(name);
    };
    os::runAside(work, [&](std::int64_t done, std::int64_t total) {
        hearNames();
        if (progress && !progress(done, total))
            stop = true;
    });
    // A last drain delivers the names archived after the final progress report.
    hearNames();
    if (leftOut)
        *leftOut = left;
}

} // namespace costrel::exchange
