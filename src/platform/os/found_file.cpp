#include "platform/os/found_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("not a regular file");
}

// The reason given for a found file that is not a regular file: "PATH: a named pipe, not a file".
QString notAFileReason(const QString& path, const QString& kind)
{
    return QStringLiteral("%1: %2, not a file").arg(path, kind);
}

QString systemReason(const QString& path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

int OpenFoundFile(const QString& path, int flags, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A folder opened for writing fails with EISDIR, a pipe without a reader with ENXIO, a socket
        // with ENXIO: told as when they are opened for reading.
        int error = errno;
        struct stat st {};
        const bool special = (error == EISDIR || error == ENXIO) && ::stat(native.constData(), &st) == 0 &&
                             !S_ISREG(st.st_mode);
        if (special)
            error = EINVAL;
        if (reason)
            *reason = special ? notAFileReason(path, kindOf(st.st_mode)) : systemReason(path, error);
        errno = error;
        return -1;
    }
    // Judged on the file opened, not on the name: the name may lead elsewhere by now.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        if (reason)
            *reason = systemReason(path, error);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = notAFileReason(path, kindOf(st.st_mode));
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool OpenFoundFile(QFile& file, QIODevice::OpenMode mode, QString* reason)
{
    const bool write = mode & QIODevice::WriteOnly;
    const int fd = OpenFoundFile(file.fileName(), write ? O_RDWR : O_RDONLY, reason);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadFoundFile(const QString& path, QByteArray& bytes, QString* reason)
{
    QFile file(path);
    if (!OpenFoundFile(file, QIODevice::ReadOnly, reason))
        return false;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace costrel::os
