/*
 * Holds the write helpers. WriteAll loops until every byte is written, and SyncFolder forces a
 * folder's entries out while keeping fsync's errno through the close.
 */
#include "platform/os/file_writes.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace costrel::os {

bool WriteAll(int fd, const void* data, std::size_t size, std::int64_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // Each pass resumes at offset plus done: 10 bytes at 100 that take 4 resume at 104.
        const ssize_t n = offset >= 0
                              ? ::pwrite(fd, bytes + done, size - done, off_t(offset + std::int64_t(done)))
                              : ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) { // no progress and no reason: the device is full
            errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // errno is saved before close, which could change it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace costrel::os
