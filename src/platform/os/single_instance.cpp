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
    QDir().mkpath(QFileInfo(lockFile_).absolutePath());
    // Close-on-exec, so that programs we start do not keep the lock after we end.
    const int fd = ::open(QFile::encodeName(lockFile_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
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
