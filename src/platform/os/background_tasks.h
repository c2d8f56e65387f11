#pragma once

#include <functional>

namespace costrel::os {

// The program's one way to run work that nothing waits for as it is given. A task runs on a thread
// aside, after the tasks given before it in its lane; the program's exit waits for every task still to
// do, so none is cut off half done. When no thread can be had the task runs at once, on the caller's
// thread. A task must not throw.
//
// The two lanes run beside each other, each one task at a time in the order given. A write, a close or
// a removal may wait for the disk for seconds (a folder of copies removed, a large file's blocks given
// back); a read the window is about to show, or advice to read ahead, is short and is wanted now. In
// one line the read would wait behind the removal while the window shows empty rows.
enum class BackgroundLane {
    Writes, // files written, forced out, renamed, closed or removed: in the order given
    Reads,  // pieces of files read into memory, advice to read ahead
};

void runInBackground(std::function<void()> task, BackgroundLane lane = BackgroundLane::Writes);

// Waits until every task given so far, in either lane, is done.
void waitForBackgroundTasks();

} // namespace costrel::os
