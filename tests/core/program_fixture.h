#pragma once

#include "core/main_screen.h"
#include "core/shutdown.h"
#include "core/startup_sequence.h"
#include "core/startup_services.h"
#include "core/window_settings.h"
#include "data/estimate_data.h"
#include "data/program_options.h"

namespace costrel::test {

// One run of the program in the test's home: the data module, the main window with its services,
// and a count of the requests to close the window.
struct ProgramRun {
    core::StartupServices services;
    data::TEstimateData data;
    core::TMainScreen screen;
    int closeRequests = 0;

    ProgramRun()
    {
        screen.Services = &services;
        core::ConnectMainWindowHooks(screen, services);
        screen.AttachData(&data);
        screen.State.CloseMainWindow = [this] { ++closeRequests; };
    }

    // What showing the window does: the window settings, then the whole start-up.
    void start()
    {
        core::LoadWindowSettings(screen);
        core::StartupSequence sequence(screen, services);
        sequence.runAll();
    }

    void shutDown() { core::RunFormDestroy(screen); }

    data::ProgramOptions options() { return data::ProgramOptions::read(data.ParamsTable); }
    void writeOptions(const data::ProgramOptions& options, const QStringList& fields)
    {
        options.write(data.ParamsTable, fields);
    }
};

} // namespace costrel::test
