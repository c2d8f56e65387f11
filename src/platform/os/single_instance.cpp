#include "platform/os/single_instance.h"

#include "platform/os/app_paths.h"
#include "platform/os/file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

SingleInstance::SingleInstance() : SingleInstance(AppPaths::lockFile()) {}

SingleInstance::SingleInstance(const QString& lockFile) : lockFile_(lockFile) {}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::anotherCopyRunning()
{
    if (fd_ >= 0)
        return false;
    const QString folder = QFileInfo(lockFile_).absolutePath();
    QDir().mkpath(folder);
    // Close-on-exec, so that programs we start do not keep the lock after we end. Not through a link,
    // and without waiting on a pipe.
    int fd = ::open(QFile::encodeName(lockFile_).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0 && !regular) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // Something else holds the file's place (a folder, a pipe, a link), or it cannot be made: every
        // copy then locks the folder it would be in, so a second copy is still refused.
        fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    fd_ = fd;
    if (!regular)
        return false;
    // The holder's process id, for whoever looks at the file; nothing reads it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) != 0 || !WriteAll(fd_, pid.constData(), std::size_t(pid.size()), 0))
        qWarning("The lock file %s does not name this process: %s", qPrintable(lockFile_),
                 std::strerror(errno));
    return false;
}

void SingleInstance::release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace costrel::os
