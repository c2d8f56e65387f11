/*
 * Owns one POSIX descriptor for a table file and does positional reads and writes, size changes,
 * flushes and byte-range locks on it. Every system failure becomes a DbfError whose detail carries
 * the path and the system's reason. open() must succeed before any other call except close(). A
 * handle closes its descriptor when destroyed and hands it over when moved. fileStamp() records
 * identity, size and times so callers can tell whether a file changed or was replaced, and
 * unlinked() tells whether an open file lost its name.
 */
#include "platform/dbf/file_handle.h"

#include "platform/dbf/dbf_error.h"
#include "platform/os/file_locks.h"
#include "platform/os/file_writes.h"
#include "platform/os/found_file.h"
#include "platform/os/published_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::dbf {

namespace {

// A new file being written to replace one of a table's files is named as the file it replaces.
QString systemMessage(const QString& path)
{
    // Reads errno, so it has to run straight after the failing call, before anything else can
    // change errno.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return os::PublishedFile::TargetOf(path) + QStringLiteral(": ") + reason;
}

#ifdef F_OFD_SETLK
// Open-file-description locks belong to the descriptor. Two handles in one process therefore also
// exclude each other, and closing one handle does not drop the other's locks.
constexpr int lockNoWait = F_OFD_SETLK;
constexpr int lockWait = F_OFD_SETLKW;
#else
// Without open-file-description locks, locks are per process; the engine still excludes other processes.
constexpr int lockNoWait = F_SETLK;
// Process locks are released when the process closes any descriptor of the file.
constexpr int lockWait = F_SETLKW;
#endif

} // namespace

FileHandle::~FileHandle()
{
    close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), writable_(other.writable_), path_(std::move(other.path_)), writes_(other.writes_)
{
    // The moved-from handle keeps no descriptor, so its destructor or close() leaves the file open
    // for this handle.
    other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this check, close() would shut the very descriptor being taken over.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        writable_ = other.writable_;
        path_ = std::move(other.path_);
        writes_ = other.writes_;
        other.fd_ = -1;
    }
    return *this;
}

void FileHandle::open(const QString& path, Access access, Create create)
{
    // Reopening a handle first releases its previous file, and with it any locks taken through
    // that descriptor.
    close();
    int flags = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    // Truncate empties or creates the file. New fails if the file exists. Keep creates it only
    // when missing. No never creates, so only then does a missing file mean a missing table.
    if (create == Create::Truncate)
        flags |= O_CREAT | O_TRUNC;
    else if (create == Create::New)
        flags |= O_CREAT | O_EXCL;
    else if (create == Create::Keep)
        flags |= O_CREAT;
    // A FIFO or a device named like a table must not hang the open; anything but a regular file is
    // refused before a byte is read, named for what it is ("a named pipe, not a file").
    QString notAFile;
    const int fd = os::OpenFoundFile(path, flags, &notAFile);
    if (fd < 0) {
        // EINVAL is how OpenFoundFile reports a path that is not a regular file, with notAFile
        // saying what the path is.
        if (errno == EINVAL)
            throw DbfError(ErrorCode::NotATable, notAFile);
        if (errno == ENOENT && create == Create::No)
            throw DbfError(ErrorCode::TableNotFound, path);
        // Any other failure, including ENOENT when creating in a missing folder, is reported with
        // the system's reason.
        throw DbfError(ErrorCode::OpenFailed, systemMessage(path));
    }
    fd_ = fd;
    writable_ = access == Access::ReadWrite;
    path_ = path;
}

void FileHandle::close()
{
    // A second call finds fd_ at -1 and does nothing.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    writable_ = false;
}

std::int64_t FileHandle::size() const
{
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw DbfError(ErrorCode::ReadFailed, systemMessage(path_));
    return st.st_size;
}

std::int64_t FileHandle::readSomeAt(std::int64_t offset, void* data, std::int64_t n) const
{
    auto* p = static_cast<char*>(data);
    std::int64_t done = 0;
    while (done < n) {
        // pread may return fewer bytes than asked, so the loop continues from where it stopped. A
        // call interrupted by a signal is retried.
        ssize_t r = ::pread(fd_, p + done, static_cast<size_t>(n - done), offset + done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw DbfError(ErrorCode::ReadFailed, systemMessage(path_));
        }
        // At end of file the short count is returned. For example, asking for 32 bytes at offset
        // 90 of a 100-byte file gives 10.
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

void FileHandle::readAt(std::int64_t offset, void* data, std::int64_t n) const
{
    // A short read is not a system error, so the detail names the end of file rather than errno's
    // reason.
    if (readSomeAt(offset, data, n) != n)
        throw DbfError(ErrorCode::ReadFailed, path_ + QStringLiteral(": unexpected end of file"));
}

void FileHandle::writeAt(std::int64_t offset, const void* data, std::int64_t n)
{
    // Counted before the attempt, so a failed write still counts.
    ++writes_;
    if (!os::WriteAll(fd_, data, static_cast<std::size_t>(n), offset))
        throw DbfError(ErrorCode::WriteFailed, systemMessage(path_));
}

void FileHandle::truncate(std::int64_t size)
{
    ++writes_;
    // Shrinks or extends the file; bytes added past the old end read as zeros.
    if (::ftruncate(fd_, size) != 0)
        throw DbfError(ErrorCode::WriteFailed, systemMessage(path_));
}

void FileHandle::startWriteBack(std::int64_t offset, std::int64_t n)
{
#if defined(__linux__)
    // Only starts the writes; errors surface at sync().
    ::sync_file_range(fd_, offset, n, SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)n;
#endif
}

void FileHandle::waitWriteBack(std::int64_t offset, std::int64_t n)
{
#if defined(__linux__)
    // A write error reported here is not reported again by the sync after it.
    if (::sync_file_range(fd_, offset, n,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
        0)
        throw DbfError(ErrorCode::WriteFailed, systemMessage(path_));
#else
    (void)offset;
    (void)n;
#endif
}

namespace {

FileStamp stampOf(const struct stat& st)
{
    FileStamp stamp;
    // Device and inode tell which file the name points to, so a replaced file is detected even
    // when its size and times are equal.
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Times in nanoseconds: 2 s and 500 ns give 2000000500.
    stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp fileStamp(const QString& path)
{
    struct stat st;
    // A missing or unreadable path gives a default stamp instead of throwing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

FileStamp fileStamp(const FileHandle& file)
{
    struct stat st;
    // A closed handle also gives the default stamp.
    if (!file.isOpen() || ::fstat(file.descriptor(), &st) != 0)
        return {};
    return stampOf(st);
}

bool FileHandle::unlinked() const
{
    struct stat st;
    // A link count of zero means the file was deleted, or its name replaced, while this descriptor
    // stayed open. A failing fstat reads as still linked.
    return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

void FileHandle::sync()
{
    // fdatasync flushes the data and the metadata needed to read it back, such as the size, but
    // not necessarily the times.
    if (::fdatasync(fd_) != 0)
        throw DbfError(ErrorCode::WriteFailed, systemMessage(path_));
}

bool FileHandle::lock(std::int64_t offset, std::int64_t length, bool exclusive, bool wait)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    // A length of 0 covers from offset to the end of the file, however far the file grows.
    fl.l_len = length;
    // Write locks need a writable descriptor; a read-only handle takes read locks only.
    if (exclusive && !writable_)
        fl.l_type = F_RDLCK;
    for (;;) {
        if (os::LockFileRange(fd_, wait ? lockWait : lockNoWait, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Another holder has a conflicting lock. Without wait the caller gets false at once; with
        // wait the call blocks until the range is free, and a signal restarts the wait through the
        // loop.
        if (errno == EACCES || errno == EAGAIN)
            return false;
        if (errno == ENOLCK) {
            // A file system without locks: the user said no other workstation uses the folder.
            if (os::LocksWaivedFor(path_))
                return true;
            throw DbfError(ErrorCode::NoLocks, QFileInfo(path_).path());
        }
        throw DbfError(ErrorCode::OpenFailed, systemMessage(path_));
    }
}

void FileHandle::unlock(std::int64_t offset, std::int64_t length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    // Only interruption by a signal is retried; any other failure is ignored. Unlocking a range
    // that is not held is not an error.
    while (os::LockFileRange(fd_, lockNoWait, &fl) != 0 && errno == EINTR) {
    }
}

void removeFileIfExists(const QString& path)
{
    // A file that is already gone counts as removed.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw DbfError(ErrorCode::WriteFailed, systemMessage(path));
}

} // namespace costrel::dbf
