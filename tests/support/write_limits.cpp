/*
 * Both helpers make writes fail for real. FileSizeLimit lowers the soft file-size limit and
 * restores the saved pair. SmallFileSystem mounts a size-capped tmpfs under the temporary folder
 * in a private mount namespace, and unmounts and removes it on destruction.
 */
#include "support/write_limits.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace costrel::test {

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit capped = old_;
    // Only the soft limit drops and the hard one stays as saved, so the destructor may raise the
    // soft limit back.
    capped.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &capped);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old_);
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/costrel-small-fs-XXXXXX";
    QByteArray name = folder;
    // mkdtemp fills in the XXXXXX in place, so name then holds the folder it created.
    if (!::mkdtemp(name.data())) {
        reason_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    path_ = QFile::decodeName(name);
    // A mount namespace of this test process alone: the mount is gone with it, whatever happens.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", name.constData(), "tmpfs", 0, ("size=" + QByteArray::number(bytes)).constData()) !=
            0) {
        reason_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // The detach is lazy, so the unmount goes through even while something inside it is still
    // open.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

void SmallFileSystem::fill() const
{
    QFile filler(path_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
    // The last partial block: a byte at a time.
    while (filler.write("x", 1) == 1) {
    }
}

} // namespace costrel::test
