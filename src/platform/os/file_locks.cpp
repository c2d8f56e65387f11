#include "platform/os/file_locks.h"

#include "platform/os/found_file.h"
#include "platform/os/real_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace costrel::os {

namespace {

std::atomic<bool> locksUnavailable{false};
QString& unavailableFolder()
{
    static QString folder;
    return folder;
}

// Guards the waived folders and the test's folder without locks.
QMutex waivedMutex;
QSet<QString>& waivedFolders()
{
    static QSet<QString> folders;
    return folders;
}

// Asked at every open of a table: the real path is kept once worked out.
QString canonicalFolder(const QString& folder)
{
    return realFolderPath(folder);
}

} // namespace

int LockFileRange(int fd, int command, struct flock* lock)
{
    if (locksUnavailable.load(std::memory_order_relaxed)) {
        const QString file = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        waivedMutex.lock();
        const bool inIt = file.startsWith(unavailableFolder() + QLatin1Char('/'));
        waivedMutex.unlock();
        if (inIt) {
            errno = ENOLCK;
            return -1;
        }
    }
    return ::fcntl(fd, command, lock);
}

FolderLocks ProbeFolderLocks(const QString& folder)
{
    // A read lock on a file the folder holds writes nothing; only an empty folder gets a scratch
    // file, removed again.
    QByteArray scratch;
    int fd = -1;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        fd = OpenFoundFile(file.filePath(), O_RDONLY | O_NOFOLLOW);
        if (fd >= 0)
            break;
    }
    if (fd < 0) {
        scratch = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".costrel-locks-XXXXXX")));
        fd = ::mkstemp(scratch.data());
        if (fd < 0)
            return FolderLocks::Unknown;
    }
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x7ffffff0; // past any table's own lock bytes
    lock.l_len = 1;
    int result;
    while ((result = LockFileRange(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    const int error = errno;
    if (result == 0) {
        lock.l_type = F_UNLCK;
        LockFileRange(fd, F_OFD_SETLK, &lock);
    }
    if (!scratch.isEmpty())
        ::unlink(scratch.constData());
    ::close(fd);
    // Held by someone else also tells that locks work.
    if (result == 0 || error == EAGAIN || error == EACCES)
        return FolderLocks::Available;
    return error == ENOLCK ? FolderLocks::Unavailable : FolderLocks::Unknown;
}

void WaiveLocksIn(const QString& folder)
{
    const QMutexLocker lock(&waivedMutex);
    waivedFolders().insert(canonicalFolder(folder));
}

bool LocksWaivedFor(const QString& filePath)
{
    const QString folder = canonicalFolder(QFileInfo(filePath).path());
    const QMutexLocker lock(&waivedMutex);
    return waivedFolders().contains(folder);
}

void SetLocksUnavailableIn(const QString& folder)
{
    const QMutexLocker held(&waivedMutex);
    unavailableFolder() = folder.isEmpty() ? QString() : canonicalFolder(folder);
    locksUnavailable.store(!folder.isEmpty(), std::memory_order_relaxed);
}

} // namespace costrel::os
