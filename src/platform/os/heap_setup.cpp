#include "platform/os/heap_setup.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace costrel::os {

void PrepareHeapForLargeLists()
{
#if defined(__GLIBC__)
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    constexpr std::size_t reserved = std::size_t(30) << 20;
    // Below the mapping threshold (at most 32 MB) a block comes from the heap; above the trim
    // threshold the heap's free end goes back to the system. Both fixed: glibc would otherwise move
    // the mapping threshold with each freed block and give the freed memory back at once.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // One heap for every thread: a thread's own heap would grow a page at a time (a system call and a
    // fresh page each), outside what is prepared here, while a start's reads on other threads build
    // lists of several megabytes; and what such a thread freed would stay with it.
    mallopt(M_ARENA_MAX, 1);
#if defined(MADV_HUGEPAGE)
    // The heap grows by one block of the reserved size, marked for 2 MB pages and freed again: it
    // stays the heap's free end, and later blocks are cut from it. Nothing is touched here, so
    // pages are taken only as they are used.
    if (void* block = std::malloc(reserved)) {
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t end = (start + reserved) & ~(hugePage - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        std::free(block);
    }
#endif
#endif
}

void GiveBackFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace costrel::os
