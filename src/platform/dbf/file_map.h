#pragma once

#include "platform/os/mapped_region_watch.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace costrel::dbf {

class FileHandle;

// A read-only memory map of an open file, so that reading a record anywhere in a table costs a
// memory access instead of a system call. Writes through the FileHandle are seen at once (one page
// cache). The map may reach beyond the end of the file, so that growth by appends needs no remap;
// only bytes up to validLength() (the file size when last checked) may be touched, since a page
// wholly past the end of the file faults.
//
// Files only grow while a table is open by anyone (emptying needs an exclusive open, pack and sort
// rename a new file over the old one, a failed append cuts only bytes past the records), so bytes
// once checked stay readable. A program that ignores the table's locks may still cut the file short
// at any moment: the map is watched (os::MappedRegionWatch), so a read of the lost part gives zeros
// and marks the map cut() instead of ending the program; the table then gives up the map and reports
// the missing records (on its next read or refresh). On Windows the counterpart is
// CreateFileMapping/MapViewOfFile, remapped on growth, since a read-only section cannot reach beyond the end
// of the file there.
class FileMap {
public:
    FileMap() = default;
    ~FileMap();
    FileMap(FileMap&& other) noexcept;
    FileMap& operator=(FileMap&& other) noexcept;
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    // Makes at least `needed` bytes readable when the file is that long. Returns false when the file is
    // shorter, or when the file system cannot be mapped (the caller then reads with pread).
    bool ensure(const FileHandle& file, std::int64_t needed);
    void unmap();
    // Gives back the process's hold on the pages read so far; they stay in the page cache, and the
    // next read of them maps them again. Keeps long passes over a big file from counting it all
    // against the process.
    void releaseResident();
    // The same for the bytes from `from` up to `to` only: a pass that read a part of the file gives
    // back that part, without a look at the rest of the map.
    void releaseResident(std::int64_t from, std::int64_t to);

    // Whether the bytes from `from` up to `to` are in memory (the page cache), so that touching them
    // does not wait for the disk: every page they lie in is asked about. Bytes not mapped count as in
    // memory: reading them is no map's wait (a caller that will map them first maps, then asks).
    bool inMemory(std::int64_t from, std::int64_t to) const;

    // What tells which pages are in memory, as mincore() does: for the `length` bytes at `offset` in
    // the file mapped at `mapped` (offset and length whole pages), one byte a page into `pages`, its
    // lowest bit set when the page is in memory. Non-zero when it cannot tell. Tests put one in that
    // stands for a disk that dropped pages, whatever file system they run on.
    using ResidencyProbe =
        std::function<int(const char* mapped, std::int64_t offset, std::size_t length, unsigned char* pages)>;
    // Puts `probe` in place of the system's (an empty one puts the system's back); returns the one
    // before. Called while no other thread asks inMemory().
    static ResidencyProbe setResidencyProbe(ResidencyProbe probe);

    const char* data() const { return data_; }
    std::int64_t validLength() const { return valid_; }
    // Whether a read touched bytes another process cut off the file (they read as zeros).
    bool cut() const { return watch_.cut(); }

private:
    const char* data_ = nullptr;
    std::int64_t capacity_ = 0; // bytes of address space mapped
    std::int64_t valid_ = 0;    // bytes known to lie within the file
    bool failed_ = false;       // mapping refused once: do not retry for every record
    os::MappedRegionWatch watch_;
};

} // namespace costrel::dbf
