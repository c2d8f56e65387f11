/*
 * Moves the handle into a shared_ptr, so the background task owns it until its close runs; closed
 * handles are skipped.
 */
#include "platform/dbf/background_close.h"

#include "platform/os/background_tasks.h"

#include <memory>

namespace costrel::dbf {

void closeInBackground(FileHandle file)
{
    if (!file.isOpen())
        return;
    auto held = std::make_shared<FileHandle>(std::move(file));
    os::runInBackground([held] { held->close(); });
}

void waitForBackgroundCloses()
{
    os::waitForBackgroundTasks();
}

} // namespace costrel::dbf
