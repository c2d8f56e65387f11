#pragma once

#include <cstddef>

namespace costrel::os {

// Watches a read-only memory map of a file that another process may cut short while it is mapped.
// Touching a mapped page that now lies wholly past the file's end raises SIGBUS; within a watched
// region the handler puts zero-filled pages in place of the rest of the region and marks it cut, so
// the read goes on with zeros instead of ending the program. Readers check cut() once the bytes they
// read are to be used and then report the shorter file. Faults outside every watched region go to the
// handler that was there before (by default: the program ends as it would have).
//
// A size check before each read cannot do this: the file can shrink between the check and the read.
class MappedRegionWatch {
public:
    MappedRegionWatch() = default;
    ~MappedRegionWatch();
    MappedRegionWatch(MappedRegionWatch&& other) noexcept;
    MappedRegionWatch& operator=(MappedRegionWatch&& other) noexcept;
    MappedRegionWatch(const MappedRegionWatch&) = delete;
    MappedRegionWatch& operator=(const MappedRegionWatch&) = delete;

    // Watches length bytes from begin (a mapping's start). False when no more regions can be watched:
    // the caller then reads without the map.
    bool watch(const void* begin, std::size_t length);
    // Stops watching, before the region is unmapped.
    void stop();
    // Whether a read touched the part of the region past the file's end.
    bool cut() const;

private:
    int slot_ = -1;
};

} // namespace costrel::os
