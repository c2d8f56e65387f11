#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace costrel::os {

// Writes all `size` bytes to `fd`: at `offset` when it is 0 or more, otherwise at the file's position.
// A write may take part of the bytes or be interrupted by a signal; both are carried on. Returns false
// with errno set on failure, ENOSPC where the device took nothing and gave no reason.
bool WriteAll(int fd, const void* data, std::size_t size, std::int64_t offset = -1);

// Forces the entries of `folder` to disk, so that a file renamed or created in it stays after a power
// cut. Returns false with errno set, also for a folder that cannot be opened (a file system that
// cannot force a folder to disk at all is taken as done).
bool SyncFolder(const QString& folder);

} // namespace costrel::os
