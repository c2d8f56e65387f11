#include "core/startup_services.h"

#include "core/main_screen.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/table_upgrade.h"
#include "platform/os/clock.h"
#include "platform/os/os_profile.h"
#include "platform/widgets/message_box.h"

namespace costrel::core {

bool StartupServices::IsAnotherInstanceRunning(TMainScreen&)
{
    note("IsAnotherInstanceRunning");
    return AnotherCopyRunning;
}

void StartupServices::CloseAllTables(TMainScreen& screen)
{
    note("CloseAllTables");
    if (screen.Data)
        data::CloseAllTables(screen.State, *screen.Data);
    else
        screen.State.DatabaseOpen = false;
}

void StartupServices::OpenAndValidateDatabase(TMainScreen& screen)
{
    note("OpenAndValidateDatabase");
    if (screen.Data)
        data::OpenAndValidateDatabase(screen.State, *screen.Data);
}

int StartupServices::CheckAndUpgradeTable(TMainScreen& screen, dataset::TableComponent& table,
                                          dataset::TableComponent& reference, const QString& folder)
{
    note("CheckAndUpgradeTable");
    return data::CheckAndUpgradeTable(screen.State, table, reference, folder);
}

void StartupServices::PackAndReindexAll(TMainScreen& screen)
{
    note("PackAndReindexAll");
    // Until the maintenance run exists: note the date, as the run does when it has finished.
    if (!screen.Data || !screen.Data->ParamsTable.isOpen())
        return;
    data::ProgramOptions options;
    options.RIDATE1 = os::currentDateTime().date();
    options.write(screen.Data->ParamsTable, {QStringLiteral("RIDATE1")});
}

void StartupServices::StampAllTables(TMainScreen&)
{
    note("StampAllTables");
}

void StartupServices::UpdateAllEstimates(TMainScreen&)
{
    note("UpdateAllEstimates");
}

void StartupServices::FlushChangeLists(TMainScreen&)
{
    note("FlushChangeLists");
}

void StartupServices::LoadColors(TMainScreen&)
{
    note("LoadColors");
}

void StartupServices::ApplyColorSettings(TMainScreen&)
{
    note("ApplyColorSettings");
}

void StartupServices::ApplyHelpLevel(TMainScreen&)
{
    note("ApplyHelpLevel");
}

void StartupServices::HelpLevelSelectionClick(TMainScreen&)
{
    note("HelpLevelSelectionClick");
}

void StartupServices::LoadCostBasisNames(TMainScreen&)
{
    note("LoadCostBasisNames");
}

void StartupServices::ApplyEstimateFields(TMainScreen&)
{
    note("ApplyEstimateFields");
}

void StartupServices::SetDefaultNamesClick(TMainScreen&)
{
    note("SetDefaultNamesClick");
}

void StartupServices::LoadBidFonts(TMainScreen&)
{
    note("LoadBidFonts");
}

void StartupServices::CheckAdministrator(TMainScreen& screen, const QString& message)
{
    note("CheckAdministrator");
    data::MainState& state = screen.State;
    if (state.OlderWindows) {
        state.IsAdministrator = true;
        return;
    }
    state.IsAdministrator = os::OsProfile::isAdministrator();
    if (!state.IsAdministrator)
        widgets::showMessage(message, QStringLiteral("Windows Advisory"), widgets::MessageIcon::Information);
}

void StartupServices::ShowDriveSpace(TMainScreen&, const QString&)
{
    note("ShowDriveSpace");
}

void StartupServices::BackupDatabase(TMainScreen&)
{
    note("BackupDatabase");
}

void StartupServices::RefreshCatalog(TMainScreen&)
{
    note("RefreshCatalog");
}

void StartupServices::PartsSelectionClick(TMainScreen&)
{
    note("PartsSelectionClick");
}

void StartupServices::LaborItemSelectionClick(TMainScreen&)
{
    note("LaborItemSelectionClick");
}

void StartupServices::EstimateSelectionClick(TMainScreen&)
{
    note("EstimateSelectionClick");
}

void StartupServices::OtherSortByClick(TMainScreen&)
{
    note("OtherSortByClick");
}

void StartupServices::UpdateSelectionCaption(TMainScreen&)
{
    note("UpdateSelectionCaption");
}

void StartupServices::ApplyCustomerFilters(TMainScreen&)
{
    note("ApplyCustomerFilters");
}

void StartupServices::FormResize(TMainScreen&)
{
    note("FormResize");
}

void StartupServices::TabControlChange(TMainScreen&)
{
    note("TabControlChange");
}

void StartupServices::RestrictCustomerClick(TMainScreen&)
{
    note("RestrictCustomerClick");
}

void StartupServices::CountCustomers(TMainScreen&)
{
    note("CountCustomers");
}

void StartupServices::EstimateSortByClick(TMainScreen&)
{
    note("EstimateSortByClick");
}

void StartupServices::PartsSortByClick(TMainScreen&)
{
    note("PartsSortByClick");
}

void StartupServices::LaborSortByClick(TMainScreen&)
{
    note("LaborSortByClick");
}

void StartupServices::ApplyEstimatorFilter(TMainScreen&)
{
    note("ApplyEstimatorFilter");
}

void StartupServices::FillSectionPickList(TMainScreen&)
{
    note("FillSectionPickList");
}

void StartupServices::FillLocationPickList(TMainScreen&)
{
    note("FillLocationPickList");
}

void StartupServices::FillEstimatorPickList(TMainScreen&)
{
    note("FillEstimatorPickList");
}

void StartupServices::FillVendorPickLists(TMainScreen&)
{
    note("FillVendorPickLists");
}

} // namespace costrel::core
