#include "exchange/restore_extraction.h"

#include "platform/os/background_tasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>

#include <mutex>
#include <stdexcept>

namespace costrel::exchange {

const QString RestoreExtraction::Prefix = QStringLiteral("restore-");

namespace {

const QString LockName = QStringLiteral(".restoring");

// The folders this process holds. A folder is made and its lock taken under the mutex, so a clearing
// never finds one of this process's folders without its lock.
std::mutex heldLock;
QSet<QString> held;

QString Normal(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RemoveInBackground(const QString& folder)
{
    os::runInBackground([folder] { QDir(folder).removeRecursively(); });
}

// Why a file cannot be written in the folder (the lock file does not say): a byte written and forced.
QString whyNotWritable(const QString& folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
    QString reason;
    if (!probe.open(QIODevice::WriteOnly) || probe.write("x", 1) != 1 || !probe.flush())
        reason = probe.errorString();
    probe.close();
    probe.remove();
    return reason.isEmpty() ? QStringLiteral("the lock of the restore cannot be taken") : reason;
}

} // namespace

RestoreExtraction::RestoreExtraction(const QString& restoreFolder)
{
    if (!QDir().mkpath(restoreFolder))
        throw std::runtime_error(
            QStringLiteral("Cannot make the folder %1").arg(restoreFolder).toStdString());
    const std::lock_guard guard(heldLock);
    QTemporaryDir fresh(QDir(restoreFolder).filePath(Prefix + QStringLiteral("XXXXXX")));
    if (!fresh.isValid())
        throw std::runtime_error(QStringLiteral("Cannot write in the folder %1: %2")
                                     .arg(restoreFolder, fresh.errorString())
                                     .toStdString());
    auto lock = std::make_unique<QLockFile>(QDir(fresh.path()).filePath(LockName));
    lock->setStaleLockTime(0); // held for as long as the restore runs, however long that is
    if (!lock->tryLock(0))
        throw std::runtime_error(QStringLiteral("Cannot write in the folder %1: %2")
                                     .arg(fresh.path(), whyNotWritable(fresh.path()))
                                     .toStdString());
    fresh.setAutoRemove(false);
    path_ = fresh.path();
    lock_ = std::move(lock);
    held.insert(Normal(path_));
}

RestoreExtraction::~RestoreExtraction()
{
    {
        const std::lock_guard guard(heldLock);
        lock_.reset();
        held.remove(Normal(path_));
    }
    RemoveInBackground(path_);
}

void ClearLeftExtractions(const QString& restoreFolder)
{
    if (restoreFolder.isEmpty())
        return;
    os::runInBackground([restoreFolder] {
        QStringList left;
        {
            const std::lock_guard guard(heldLock);
            const QFileInfoList folders =
                QDir(restoreFolder)
                    .entryInfoList({RestoreExtraction::Prefix + QLatin1Char('*')},
                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
            for (const QFileInfo& folder : folders) {
                const QString path = folder.filePath();
                if (held.contains(Normal(path)))
                    continue;
                // Another running copy's restore holds its lock; a killed one's lock is stale and taken.
                QLockFile lock(QDir(path).filePath(LockName));
                lock.setStaleLockTime(0);
                if (!QFileInfo::exists(lock.fileName()) || lock.tryLock(0))
                    left << path;
            }
        }
        for (const QString& path : left)
            QDir(path).removeRecursively();
    });
}

void WaitForExtractionRemovals()
{
    os::waitForBackgroundTasks();
}

} // namespace costrel::exchange
