#pragma once

#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"

namespace costrel::bench {

// The program's forms made as its main() makes them, for a bench that drives the window in its own
// process (the application made first). `screen` is null when the forms could not be made.
struct ProgramInProcess {
    core::StartupServices services;
    core::ProgramEntry entry{services};
    core::TMainScreen* screen = nullptr;

    ProgramInProcess()
    {
        entry.createForms();
        screen = entry.mainScreen();
    }
};

} // namespace costrel::bench
