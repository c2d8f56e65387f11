#include "platform/os/file_replace.h"

#include "platform/os/published_file.h"

#include <QFile>
#include <QFileInfo>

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

// New files of this target that earlier versions named "<target>.new-<pid>-<n>", left by writers
// that were killed before their rename: those whose process is gone.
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

    PublishedFile file(final);
    PublishedFile::RemoveAbandoned(final);
    // Every byte written and on the disk before the old file goes: write() may take part of the
    // bytes, and a full disk may show only when the data is forced out.
    if (!file.create() || (existed && ::fchmod(file.fd(), old.st_mode & 07777) != 0) ||
        !file.write(bytes.constData(), std::size_t(bytes.size())) || !file.publish()) {
        const int error = errno;
        file.discard();
        if (reason)
            *reason = systemReason(error);
        return false;
    }
    return true;
}

} // namespace costrel::os
