#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "setup/setup_services.h"

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::core {

class TMainScreen;

// What start-up, shut-down and the database switch call in the rest of the program: the databases,
// the maintenance runs, the setup dialog, the reports, the backup and the main window's view
// handlers. The defaults call the data module's routines and the main window's own handlers; what
// belongs to another subsystem goes through the main window's TabHooks, which that subsystem fills
// in (an empty hook does nothing). Tests override single calls, and every call is noted in calls()
// (by its name) so that tests can see what ran.
class StartupServices {
public:
    virtual ~StartupServices() = default;

    // Set by the program entry when its lock says another copy runs.
    bool AnotherCopyRunning = false;

    const QStringList& calls() const { return calls_; }
    int callCount(const QString& name) const { return static_cast<int>(calls_.count(name)); }

    // Another copy of the program runs (decided by the program entry's lock).
    virtual bool IsAnotherInstanceRunning(TMainScreen& screen);

    // Databases.
    virtual void CloseAllTables(TMainScreen& screen);
    virtual void OpenAndValidateDatabase(TMainScreen& screen);
    virtual int CheckAndUpgradeTable(TMainScreen& screen, dataset::TableComponent& table,
                                     dataset::TableComponent& reference, const QString& folder);
    virtual void PackAndReindexAll(TMainScreen& screen);
    // The first run marks its records as defaults (UPDATE 0); a forced sync stamps them as edited.
    virtual void StampAllTables(TMainScreen& screen, bool firstRunDefaults = false);
    virtual void UpdateAllEstimates(TMainScreen& screen);
    virtual void FlushChangeLists(TMainScreen& screen);

    // Setup dialog, colours and help.
    virtual void LoadColors(TMainScreen& screen);
    virtual void ApplyColorSettings(TMainScreen& screen);
    virtual void ApplyHelpLevel(TMainScreen& screen);
    virtual void HelpLevelSelectionClick(TMainScreen& screen);
    virtual void LoadCostBasisNames(TMainScreen& screen);
    virtual void ApplyEstimateFields(TMainScreen& screen);
    virtual void SetDefaultNamesClick(TMainScreen& screen);

    // Reports, maintenance and backup.
    virtual void LoadBidFonts(TMainScreen& screen);
    // Sets IsAdministrator; a user who is not one has been advised to restart as one.
    virtual void CheckAdministrator(TMainScreen& screen, const QString& message);
    virtual void ShowDriveSpace(TMainScreen& screen, const QString& path);
    virtual void BackupDatabase(TMainScreen& screen);

    // The main window's views.
    virtual void RefreshCatalog(TMainScreen& screen);
    virtual void PartsSelectionClick(TMainScreen& screen);
    virtual void LaborItemSelectionClick(TMainScreen& screen);
    virtual void EstimateSelectionClick(TMainScreen& screen);
    virtual void OtherSortByClick(TMainScreen& screen);
    virtual void UpdateSelectionCaption(TMainScreen& screen);
    virtual void ApplyCustomerFilters(TMainScreen& screen);
    virtual void FormResize(TMainScreen& screen);
    virtual void TabControlChange(TMainScreen& screen);
    virtual void RestrictCustomerClick(TMainScreen& screen);
    virtual void CountCustomers(TMainScreen& screen);
    virtual void EstimateSortByClick(TMainScreen& screen);
    virtual void PartsSortByClick(TMainScreen& screen);
    virtual void LaborSortByClick(TMainScreen& screen);
    virtual void ApplyEstimatorFilter(TMainScreen& screen);
    virtual void FillSectionPickList(TMainScreen& screen);
    virtual void FillLocationPickList(TMainScreen& screen);
    virtual void FillEstimatorPickList(TMainScreen& screen);
    virtual void MarkVendorPickListsStale(TMainScreen& screen);

protected:
    void note(const QString& name) { calls_.append(name); }

private:
    QStringList calls_;
};

// Lets the main window's own buttons ("Refresh", "Pack and re-index") reach the databases and the
// maintenance run through the services.
void ConnectMainWindowHooks(TMainScreen& screen, StartupServices& services);

// What the setup's services and dialog reach of the main window.
setup::SetupContext SetupContextFor(TMainScreen& screen);

// The setup dialog for the run, wired to the main window: its buttons open it, the colours come from
// its samples.
std::unique_ptr<QObject> CreateSetupDialog(TMainScreen& screen);

} // namespace costrel::core
