/*
 * Keeps a fixed table of watched address ranges and one SIGBUS handler, installed once on the
 * first watch. watch claims a free slot, fills in its range and raises regionsInUse so that the
 * handler scans that slot; stop clears the range before it frees the slot. On a fault inside a
 * live range, the handler maps zero pages over the rest of the range and flags it cut. Any other
 * fault goes to the action that was in place before. cut() reads that flag for the object's own
 * slot.
 */
#include "platform/os/mapped_region_watch.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace costrel::os {

namespace {

// begin is 0 while the slot watches nothing; end is rounded up to a whole page.
struct Region {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
    std::atomic<bool> used{false};
};

// Fixed, so that the handler reads it without locks or allocation.
constexpr int regionCount = 4096;
Region regions[regionCount];
// Never lowered, so the handler may scan freed slots; their begin of 0 makes it skip them.
std::atomic<int> regionsInUse{0}; // one past the highest slot ever used
std::uintptr_t pageSize = 4096;
struct sigaction previous;

// SA_SIGINFO tells which of the two handler members the earlier action set.
void passOn(int signal, siginfo_t* info, void* context)
{
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Returning re-runs the faulting access, which now ends the program as it would have.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const int inUse = regionsInUse.load(std::memory_order_acquire);
    for (int i = 0; i < inUse; ++i) {
        Region& r = regions[i];
        const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = r.end.load(std::memory_order_acquire);
        // watch stores end before begin, so a nonzero begin always comes with its end.
        if (begin == 0 || address < begin || address >= end)
            continue;
        // Zero pages from the faulting page to the region's end: this read and every later one in the
        // cut part see zeros. The region stays one mapping range, so its owner's munmap frees it all.
        const std::uintptr_t page = address & ~(pageSize - 1);
        // With 4096-byte pages, a fault at begin+5000 in a 16384-byte region remaps from
        // begin+4096 for 12288 bytes.
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        // If the zero pages cannot be mapped, the fault is passed on as if unwatched.
        if (zeros == MAP_FAILED)
            break;
        r.cut.store(true, std::memory_order_release);
        return;
    }
    passOn(signal, info, context);
}

void installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        // SA_ONSTACK runs the handler on the thread's alternate stack when one was set.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
}

} // namespace

MappedRegionWatch::~MappedRegionWatch()
{
    stop();
}

// The slot moves with the object; the source is left at -1, so its destructor does nothing.
MappedRegionWatch::MappedRegionWatch(MappedRegionWatch&& other) noexcept
    : slot_(std::exchange(other.slot_, -1))
{
}

MappedRegionWatch& MappedRegionWatch::operator=(MappedRegionWatch&& other) noexcept
{
    if (this != &other) {
        stop();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

bool MappedRegionWatch::watch(const void* begin, std::size_t length)
{
    // Any earlier watch ends first, so one object holds at most one slot.
    stop();
    installHandler();
    // Each slot is claimed by compare-exchange on used, so two threads never take the same one.
    for (int i = 0; i < regionCount; ++i) {
        bool expected = false;
        if (!regions[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            continue;
        Region& r = regions[i];
        const auto from = reinterpret_cast<std::uintptr_t>(begin);
        r.cut.store(false, std::memory_order_relaxed);
        // Rounded up to the page end: an aligned begin with a length of 5000 gives begin+8192.
        r.end.store((from + length + pageSize - 1) & ~(pageSize - 1), std::memory_order_release);
        r.begin.store(from, std::memory_order_release);
        int inUse = regionsInUse.load(std::memory_order_acquire);
        // Raises regionsInUse to i+1 unless another thread already raised it past i; a failed
        // exchange reloads inUse.
        while (inUse <= i && !regionsInUse.compare_exchange_weak(inUse, i + 1, std::memory_order_acq_rel)) {
        }
        slot_ = i;
        return true;
    }
    return false;
}

void MappedRegionWatch::stop()
{
    if (slot_ < 0)
        return;
    Region& r = regions[slot_];
    // The range is cleared before the slot is freed, so the handler never reads a range
    // half-written by a new owner. cut stays set until the slot is watched again.
    r.begin.store(0, std::memory_order_release);
    r.end.store(0, std::memory_order_release);
    r.used.store(false, std::memory_order_release);
    slot_ = -1;
}

bool MappedRegionWatch::cut() const
{
    return slot_ >= 0 && regions[slot_].cut.load(std::memory_order_acquire);
}

} // namespace costrel::os
