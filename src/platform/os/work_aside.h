#pragma once

#include <cstdint>
#include <functional>

namespace costrel::os {

// How far a piece of work is: `done` of `total`, in whatever the work counts.
using AsideProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Runs `work` on a thread of its own while the caller's thread calls `between` every few
// milliseconds, and returns when the work has ended; what the work throws is thrown here, and what it
// hands back it leaves where the caller looks once this returns. For work that waits for the disk
// (forcing, renaming, removing, writing out a large file) where the caller is the window's thread:
// the window paints and shows progress from `between` while the disk takes its time. The work must
// touch nothing the caller's thread touches meanwhile. Without `between`, or when no thread can be
// had, the work runs on the caller's thread.
//
// The work tells its progress through the function it is given, from its own thread; `between` hears
// it on the caller's thread, in order: the first told since its last call and the latest, or the
// latest again when nothing new was told (0 of 0 before anything was). Told faster than that, the ones
// between are passed over: progress told as a count of things done lets the caller learn of every one
// of them, however few calls it gets.
void runAside(const std::function<void(const AsideProgress& tell)>& work, const AsideProgress& between);

// The same for work that tells no progress.
void runAside(const std::function<void()>& work, const std::function<void()>& between);

} // namespace costrel::os
