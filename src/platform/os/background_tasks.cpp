#include "platform/os/background_tasks.h"

#include "platform/os/work_aside.h"

namespace costrel::os {

namespace {

AsideQueue& backgroundTasks()
{
    static AsideQueue tasks;
    return tasks;
}

} // namespace

void runInBackground(std::function<void()> task)
{
    backgroundTasks().add(std::move(task));
}

void waitForBackgroundTasks()
{
    backgroundTasks().waitUntilDone();
}

} // namespace costrel::os
