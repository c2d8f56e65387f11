#pragma once

#include <functional>

namespace costrel::os {

// Runs `work` on a thread of its own while the caller's thread calls `between` every few
// milliseconds, and returns when the work has ended; what the work throws is thrown here. For work
// that waits for the disk (forcing, renaming, removing, writing out a large file) where the caller is
// the window's thread: the window paints and shows progress from `between` while the disk takes its
// time. The work must touch nothing the caller's thread touches meanwhile. Without `between`, or
// when no thread can be had, the work runs on the caller's thread.
void runAside(const std::function<void()>& work, const std::function<void()>& between);

} // namespace costrel::os
