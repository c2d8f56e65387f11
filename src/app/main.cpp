#include "core/application_look.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "platform/os/heap_setup.h"
#include "platform/os/single_instance.h"
#include "platform/widgets/failure_guard.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Before the application starts its threads: they share the prepared heap.
    costrel::os::PrepareHeapForLargeLists();
    costrel::widgets::GuardedApplication app(argc, argv);
    costrel::core::ApplyApplicationLook(app);

    // The lock is taken before any window exists and held for the whole run; the start-up's first
    // steps close the window of a second copy before it opens or writes anything.
    costrel::os::SingleInstance instance;
    costrel::core::StartupServices services;
    services.AnotherCopyRunning = instance.anotherCopyRunning();
    if (services.AnotherCopyRunning)
        std::fprintf(stderr, "Costrel Works is already running.\n");

    costrel::core::ProgramEntry entry(services);
    entry.createForms();
    return entry.run();
}
