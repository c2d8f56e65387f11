#pragma once

namespace costrel::os {
class SettingsStore;
}

namespace costrel::core {

class TMainScreen;
class StartupServices;

// The main window's shut-down, done once and only after a finished start-up: notes the pending
// changes, writes the tab, the current customer, estimate and bid and the work-order choices into
// the options, closes every table, saves the window settings, and makes the automatic backup
// (also when the database was not open). A program that closes during its start-up writes nothing.
void RunFormDestroy(TMainScreen& screen, StartupServices& services, os::SettingsStore& settings);
// With the window's services and the program's settings.
void RunFormDestroy(TMainScreen& screen);

} // namespace costrel::core
