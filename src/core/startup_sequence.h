#pragma once

#include "core/first_run.h"
#include "platform/widgets/busy_cursor.h"

#include <memory>
#include <optional>

namespace costrel::data {
struct ProgramOptions;
}

namespace costrel::core {

class TMainScreen;
class StartupServices;

// The start-up of the main window, run once by its timer: refuse a second copy, set the aliases up
// on a first run, open the two databases, check the tables, read the options into the main window,
// pack when due, restore the last tab and selections and switch change tracking on. The 35 steps run
// in order; tests may run them one at a time. A step that ends the start-up (another copy, a
// database that does not open) closes the main window and leaves the later steps undone.
class StartupSequence {
public:
    static constexpr int StepCount = 35;

    // The stores are the program's own files unless others are given.
    StartupSequence(TMainScreen& screen, StartupServices& services);
    StartupSequence(TMainScreen& screen, StartupServices& services, os::SettingsStore& settings,
                    os::AliasStore& aliases);
    ~StartupSequence();

    // Runs the next step; false once the sequence has ended (all steps run, or ended early).
    bool runNextStep();
    // Runs the remaining steps.
    void runAll();
    // The number of the next step to run (1 to 35); StepCount + 1 when none is left.
    int nextStep() const { return next_; }
    bool ended() const { return ended_; }

private:
    void runStep(int step);
    void runWindowStep(int step);
    void runOpenDatabaseStep(int step);
    void runReadOptionsStep(int step);
    void runRefreshStep(int step);
    void runRestoreStep(int step);
    void loadBackupAndQuickBooksSettings();
    void endStartup();
    bool closeWithoutLocks();
    bool databaseOpen() const;
    data::ProgramOptions options() const;
    bool openDatabase(bool data);
    void presetCustomerList();
    void presetCatalogLists();
    void restoreCustomer();
    void restoreSelections();
    void readMailSettings();

    TMainScreen& screen_;
    StartupServices& services_;
    std::unique_ptr<os::SettingsStore> ownSettings_;
    std::unique_ptr<os::AliasStore> ownAliases_;
    os::SettingsStore& settings_;
    os::AliasStore& aliases_;
    InstallationValues installation_;
    std::optional<widgets::BusyCursor> busy_;
    int next_ = 1;
    bool ended_ = false;
    // The first run's writes went through (step 30); only then is the installation completed.
    bool firstRunWritten_ = false;
};

// The main window's timer handler: runs the whole sequence with the window's services.
void RunStartTimer(TMainScreen& screen);

} // namespace costrel::core
