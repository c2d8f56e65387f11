#pragma once

#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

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

    // Runs `step` once the start-up is through: connected after the window's own handler of its
    // start, it runs at the next turn of the event loop after that handler.
    void whenStartedUp(const std::function<void()>& step) const
    {
        QObject::connect(screen->Start, &QTimer::timeout, qApp,
                         [step] { QTimer::singleShot(0, qApp, step); });
    }
};

} // namespace costrel::bench
