#pragma once

#include <functional>

namespace costrel::os {

// Runs a task on a thread of its own, after the tasks given before it: for work that nothing needs to
// wait for, such as giving a large file's disk blocks back or removing a folder of copies. The
// program's exit waits for the tasks still to do. When no thread can be had the task runs at once, on
// the caller's thread. A task must not throw.
void runInBackground(std::function<void()> task);

// Waits until every task given so far is done.
void waitForBackgroundTasks();

} // namespace costrel::os
