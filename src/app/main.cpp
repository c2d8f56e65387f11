#include "core/application_look.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "platform/os/heap_setup.h"
#include "platform/os/single_instance.h"
#include "platform/widgets/failure_guard.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(
        to,
        "Usage: %s [Qt options such as -platform NAME]\n"
        "Starts Costrel Works, estimating and bidding for contractors. It takes no arguments of its\n"
        "own; COSTREL_HOME=FOLDER keeps its settings and databases under FOLDER.\n",
        program);
}

} // namespace

int main(int argc, char** argv)
{
    // Asked before the application starts: it needs no display to answer.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout, argv[0]);
            return 0;
        }
    // Before the application starts its threads: they share the prepared heap.
    costrel::os::PrepareHeapForLargeLists();
    costrel::widgets::GuardedApplication app(argc, argv);
    // The application took its own options (-platform and the like) out; anything left is not one.
    if (argc > 1) {
        std::fprintf(stderr, "%s: unknown option or argument '%s'\n", argv[0], argv[1]);
        printUsage(stderr, argv[0]);
        return 2;
    }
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
