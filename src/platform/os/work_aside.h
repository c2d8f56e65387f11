#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace costrel::os {

// How far a piece of work is: `done` of `total`, in whatever the work counts.
using AsideProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Runs `work` on a thread of its own while the caller's thread calls `between` about once a frame
// (16 ms), and returns when the work has ended; what the work throws is thrown here, and what it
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

// Work started on a thread of its own now and awaited later, as runAside runs it: a start reads a
// large file while it opens the other tables, and waits for the read only where it needs what was
// read. What the work hands back it leaves where the owner looks once await() has returned; the work
// must touch nothing the owner's thread touches before then.
class AsideTask {
public:
    AsideTask();
    // Destroyed before it is awaited, the task waits for its work and drops what it threw: its owner
    // gave up on the result.
    ~AsideTask();
    AsideTask(const AsideTask&) = delete;
    AsideTask& operator=(const AsideTask&) = delete;

    // Starts the work and returns at once; when no thread can be had, the work runs here first. Work
    // started earlier and not yet awaited is awaited first, with nobody called between (what it threw
    // is thrown, and the new work is not started).
    void start(std::function<void(const AsideProgress& tell)> work);
    void start(std::function<void()> work);

    // Whether work was started and not yet awaited.
    bool pending() const;
    // Whether the work started has ended, so that await() would not wait.
    bool ended() const;

    // Returns when the work has ended, calling `between` meanwhile as runAside does, and once more at
    // the end (with the last progress told), so at least once however soon the work ended; what the
    // work threw is thrown here, after that call. Without `between` the caller's thread simply waits.
    // Nothing pending: returns at once, calling nothing.
    void await(const AsideProgress& between = {});
    void await(const std::function<void()>& between);

private:
    struct Run;
    std::unique_ptr<Run> run_;
};

// Tasks run one after another, in the order given, by an AsideTask that runs while any are waiting:
// the lanes of os::runInBackground, and a writer that keeps its own order (the settings files). When no
// thread can be had a task runs at once, on the thread that gives it. A task must not throw.
// Destroyed, the queue waits for the tasks given.
class AsideQueue {
public:
    AsideQueue() = default;
    ~AsideQueue();
    AsideQueue(const AsideQueue&) = delete;
    AsideQueue& operator=(const AsideQueue&) = delete;

    void add(std::function<void()> task);
    // Returns when every task given so far has ended.
    void waitUntilDone();

private:
    void runWaiting();

    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> waiting_;
    bool running_ = false; // a run of the waiting tasks is started and has not yet found none left
    bool busy_ = false;    // a task is taken and has not yet ended
    std::mutex starting_;  // one start of the runner at a time
    AsideTask runner_;
};

} // namespace costrel::os
