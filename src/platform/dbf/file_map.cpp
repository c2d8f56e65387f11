/*
 * Keeps a read-only shared map of a table file with spare address space past its end, so that a
 * file growing by appends usually only raises valid_ instead of being remapped. ensure() maps or
 * remaps when the file outgrows the reserved space, and watches each new region so that bytes
 * later cut off the file read as zeros. releaseResident() and inMemory() work on whole pages of
 * the valid part. A refused map is remembered in failed_ until unmap().
 */
#include "platform/dbf/file_map.h"

#include "platform/dbf/file_handle.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace costrel::dbf {

namespace {

// Room for growth reserved with each map: address space only, no memory.
std::int64_t capacityFor(std::int64_t size)
{
    // Example with a 64 MiB step: size 100 MiB gives 100 + 64 = 164, rounded up to 192 MiB; size
    // 300 MiB gives 300 + 150 = 450, rounded up to 512 MiB; size 0 gives 64 MiB.
    const std::int64_t step = std::int64_t(64) << 20;
    const std::int64_t wanted = size + std::max(size / 2, step);
    return (wanted + step - 1) / step * step;
}

FileMap::ResidencyProbe& residencyProbe()
{
    // One probe for every map in the process; while it is empty, inMemory() calls mincore.
    static FileMap::ResidencyProbe probe;
    return probe;
}

} // namespace

FileMap::ResidencyProbe FileMap::setResidencyProbe(ResidencyProbe probe)
{
    return std::exchange(residencyProbe(), std::move(probe));
}

FileMap::~FileMap()
{
    unmap();
}

FileMap::FileMap(FileMap&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      valid_(std::exchange(other.valid_, 0)), failed_(std::exchange(other.failed_, false)),
      watch_(std::move(other.watch_))
{
}

FileMap& FileMap::operator=(FileMap&& other) noexcept
{
    if (this != &other) {
        // Releases this map's own region and watch before taking over the other's.
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        valid_ = std::exchange(other.valid_, 0);
        failed_ = std::exchange(other.failed_, false);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

void FileMap::unmap()
{
    watch_.stop();
    if (data_)
        ::munmap(const_cast<char*>(data_), static_cast<size_t>(capacity_));
    data_ = nullptr;
    capacity_ = 0;
    valid_ = 0;
    // Cleared so that a later ensure() tries mapping again.
    failed_ = false;
}

void FileMap::releaseResident()
{
    releaseResident(0, valid_);
}

void FileMap::releaseResident(std::int64_t from, std::int64_t to)
{
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    // Example with 4096-byte pages: from 5000 becomes 4096; `to` is capped at valid_, never past
    // the file.
    from = std::max<std::int64_t>(0, from) / page * page; // madvise takes whole pages only
    to = std::min(to, valid_);
    if (data_ && to > from)
        ::madvise(const_cast<char*>(data_) + from, static_cast<size_t>(to - from), MADV_DONTNEED);
}

bool FileMap::inMemory(std::int64_t from, std::int64_t to) const
{
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    to = std::min(to, valid_);
    // An empty, reversed or unmapped range counts as in memory.
    if (!data_ || from < 0 || to <= from)
        return true;
    from = from / page * page; // mincore takes whole pages only
    // Asked a few pages at a time: a record is a page or two, yet may be longer than the buffer.
    unsigned char resident[8];
    const ResidencyProbe& probe = residencyProbe();
    for (std::int64_t at = from; at < to;) {
        // At most 8 pages per call; 40000 bytes with 4096-byte pages is 10 pages, asked as 8 and
        // then 2.
        const std::int64_t pages = std::min<std::int64_t>((to - at + page - 1) / page, sizeof resident);
        const auto length = static_cast<size_t>(pages * page);
        const int failed = probe ? probe(data_, at, length, resident)
                                 : ::mincore(const_cast<char*>(data_) + at, length, resident);
        if (failed != 0)
            return true; // cannot tell: read in place, as before the question
        for (std::int64_t i = 0; i < pages; ++i)
            if (!(resident[i] & 1))
                return false;
        at += pages * page;
    }
    return true;
}

bool FileMap::ensure(const FileHandle& file, std::int64_t needed)
{
    // Already known to lie in the file: no system call.
    if (needed <= valid_)
        return true;
    if (failed_ || !file.isOpen())
        return false;
    const std::int64_t size = file.size();
    if (size < needed)
        return false;
    // Growth within the reserved capacity needs no new map, only a larger valid_.
    if (size > capacity_) {
        const std::int64_t capacity = capacityFor(size);
        void* p = ::mmap(nullptr, static_cast<size_t>(capacity), PROT_READ, MAP_SHARED, file.descriptor(), 0);
        if (p == MAP_FAILED) {
            // Any earlier map stays in place, so bytes up to the old valid_ remain readable.
            failed_ = true;
            return false;
        }
        // The old region goes only after the new one exists; unmap() also zeroes valid_, which is
        // set again below.
        unmap();
        os::MappedRegionWatch watch;
        if (!watch.watch(p, static_cast<size_t>(capacity))) {
            ::munmap(p, static_cast<size_t>(capacity));
            failed_ = true;
            return false;
        }
        data_ = static_cast<const char*>(p);
        capacity_ = capacity;
        watch_ = std::move(watch);
    }
    // The whole current file becomes readable, not just `needed` bytes.
    valid_ = size;
    return true;
}

} // namespace costrel::dbf
