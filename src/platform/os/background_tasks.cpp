#include "platform/os/background_tasks.h"

#include "platform/os/work_aside.h"

namespace costrel::os {

namespace {

// Destroyed as the program ends, each lane waits for the tasks given to it.
struct Lanes {
    AsideQueue writes;
    AsideQueue reads;

    AsideQueue& of(BackgroundLane lane) { return lane == BackgroundLane::Reads ? reads : writes; }
};

Lanes& lanes()
{
    static Lanes all;
    return all;
}

} // namespace

void runInBackground(std::function<void()> task, BackgroundLane lane)
{
    lanes().of(lane).add(std::move(task));
}

void waitForBackgroundTasks()
{
    lanes().writes.waitUntilDone();
    lanes().reads.waitUntilDone();
}

} // namespace costrel::os
