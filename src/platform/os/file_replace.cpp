#include "platform/os/file_replace.h"

#include "platform/os/file_writes.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name of its own beside the target: this process, and a counter for writes running at once.
QByteArray temporaryNameFor(const QByteArray& target)
{
    static std::atomic<unsigned> counter{0};
    return target + ".new-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++counter);
}

// New files of this target left by writers that were killed before their rename: names of
// temporaryNameFor's pattern whose process is gone. Those of running processes may be in use.
void removeStaleTemporaries(const QByteArray& target)
{
    const QFileInfo info(QFile::decodeName(target));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = QFile::encodeName(info.fileName()) + ".new-";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QList<QByteArray> numbers = name.mid(prefix.size()).split('-');
        bool pidRead = false, counterRead = false;
        const qint64 pid = numbers.size() == 2 ? numbers[0].toLongLong(&pidRead) : 0;
        if (numbers.size() == 2)
            numbers[1].toUInt(&counterRead);
        if (!pidRead || !counterRead || pid <= 0 || pid == ::getpid() ||
            pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlink((folder + '/' + name).constData());
    }
    ::closedir(dir);
}

} // namespace

bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Through every link of a chain to the file at its end (which may not exist yet).
    QString final = path;
    for (int hop = 0; QFileInfo(final).isSymLink(); ++hop) {
        if (hop == 40) {
            if (reason)
                *reason = systemReason(ELOOP);
            return false;
        }
        final = QFileInfo(final).symLinkTarget();
    }
    const QByteArray target = QFile::encodeName(final);
    removeStaleTemporaries(target);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(target);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    const bool created = fd >= 0;
    auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        if (created)
            ::unlink(temporary.constData());
        if (reason)
            *reason = systemReason(error);
        return false;
    };
    if (fd < 0)
        return fail(errno);
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);
    // Every byte written and on the disk before the old file goes: write() may take part of the
    // bytes, and a full disk may show only when the data is forced out.
    if (!WriteAll(fd, bytes.constData(), std::size_t(bytes.size())) || ::fsync(fd) != 0)
        return fail(errno);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    SyncFolder(QFileInfo(QFile::decodeName(target)).absolutePath());
    return true;
}

} // namespace costrel::os
