#pragma once

#include "platform/os/mapped_region_watch.h"

#include <cstdint>

namespace costrel::dbf {

class FileHandle;

// Bytes from..to of an open file mapped read-only for one pass over them: reading them in place
// costs the pass no copy from the page cache. The window is watched (os::MappedRegionWatch), so a
// part another program cuts off the file meanwhile reads as zeros and marks the window cut instead
// of ending the program. Unmapped when destroyed: the pass leaves none of the file's pages counted
// against the process.
class FileWindow {
public:
    // Maps the bytes; mapped() is false when the file system cannot map them (the caller then reads).
    FileWindow(const FileHandle& file, std::int64_t from, std::int64_t to);
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    bool mapped() const { return base_ != nullptr; }
    // The byte at a file offset within the window.
    const char* at(std::int64_t offset) const { return base_ + (offset - baseOffset_); }
    // Whether a read touched bytes cut off the file since it was mapped (they read as zeros).
    bool cut() const { return watch_.cut(); }

private:
    char* base_ = nullptr;
    std::int64_t baseOffset_ = 0; // the file offset of base_, a page boundary
    std::int64_t length_ = 0;
    os::MappedRegionWatch watch_;
};

} // namespace costrel::dbf
