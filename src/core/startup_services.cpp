/*
 * Default implementations of StartupServices, plus the wiring between the main window, its setup
 * dialog and these services. Each StartupServices method first records its name with note() and
 * then either calls a data-module routine, calls a main-window handler, or forwards to a TabHooks
 * entry through call(), which skips empty hooks. Most database methods return early when
 * screen.Data is null. CreateSetupDialog and ConnectMainWindowHooks fill screen.Hooks with lambdas
 * that hold pointers to the dialog, the screen or the services, so those objects must outlive the
 * hooks.
 */
#include "core/startup_services.h"

#include "core/backup_media_wiring.h"
#include "core/cloud_sync_wiring.h"
#include "core/colours.h"
#include "core/empty_database_wiring.h"
#include "core/main_screen.h"
#include "core/window_settings.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/pack_reindex.h"
#include "data/program_options.h"
#include "data/record_stamping.h"
#include "data/table_upgrade.h"
#include "estimates/estimate_page.h"
#include "exchange/drive_space.h"
#include "exchange/win7_advice.h"
#include "platform/dbf/read_ahead.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "reports/bid_fonts.h"
#include "reports/bid_templates.h"
#include "setup/colour_settings.h"
#include "setup/cw_setup.h"
#include "setup/setup_services.h"

namespace costrel::core {

namespace {

// The first view of an estimate's items reads the whole items file for their index: it is read on
// another core while the tables open.
void prefetchEstimateItems(TMainScreen& screen)
{
    // Both the estimate tab and the data must exist; otherwise nothing is prefetched.
    if (screen.EstimateTab && screen.Data)
        screen.EstimateTab->items().index().prefetch(data::DataFolderOf(screen.State, *screen.Data));
}

// A handler of a subsystem that is not built yet is an empty hook and does nothing.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args)
{
    // An empty hook is skipped. Arguments are forwarded unchanged, so CountCustomers' true reaches
    // its hook as is.
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

setup::SetupContext SetupContextFor(TMainScreen& screen)
{
    // The context points at the screen's members, and its lambdas capture the screen by reference,
    // so it is usable only while the screen lives.
    setup::SetupContext context;
    context.State = &screen.State;
    context.Data = screen.Data;
    context.MainWindow = &screen;
    context.EstimateColumnWidths = &screen.EstimateColumnWidths;
    context.ApplyHelpLevel = [&screen] { screen.ApplyHelpLevel(); };
    context.FitGridColumns = [&screen] { screen.FitGridColumns(); };
    // The lambda reads screen.Data when it is called, not when the context is built. A parts table
    // that is closed at that time is left alone.
    context.RefreshParts = [&screen] {
        if (screen.Data && screen.Data->PartsTable.isOpen())
            screen.Data->PartsTable.refresh();
    };
    // This fills the section and location lists and marks the vendor lists stale; unlike
    // PackAndReindexAll's RebuildPickLists, it leaves the estimator list alone.
    context.FillPickLists = [&screen] {
        call(screen.Hooks.FillSectionPickList);
        call(screen.Hooks.FillLocationPickList);
        call(screen.Hooks.MarkVendorPickListsStale);
    };
    return context;
}

std::unique_ptr<QObject> CreateSetupDialog(TMainScreen& screen)
{
    // The returned unique_ptr owns the dialog, while the hooks below keep its raw pointer, so none
    // of them may run after the dialog is destroyed.
    auto dialog = std::make_unique<setup::TCWSetup>(SetupContextFor(screen));
    setup::TCWSetup* form = dialog.get();
    screen.Hooks.ShowSetup = [form] { form->ShowSetup(nullptr); };
    screen.Hooks.ShowEstimateFieldsSetup = [form] {
        form->ShowSetup(form->page(setup::TCWSetup::EstimateFields));
    };
    screen.Hooks.ShowQuickBooksSetup = [form] { form->ShowSetup(form->page(setup::TCWSetup::QuickBooks)); };
    screen.Hooks.ShowCostBasisSetup = [form] { form->ShowSetup(form->page(setup::TCWSetup::CostBasis)); };
    // Builds options from the dialog's current samples by pairing sample i with entry i of
    // ColourSettings(). For example, sample 0 is stored under ColourSettings()[0].field as a
    // double. ColourSettings() needs at least as many entries as there are samples.
    auto samples = [form] {
        data::ProgramOptions options;
        for (size_t i = 0; i < form->ColourSamples().size(); ++i)
            options.setValue(QString::fromLatin1(setup::ColourSettings()[i].field),
                             static_cast<double>(form->ColourSamples()[i]));
        return ColorsFromOptions(options);
    };
    // From the first load on, the main window paints with the dialog's samples.
    screen.Hooks.LoadColors = [form, &screen, samples] {
        // Until the parameters table is open, the hook changes nothing and ColorSamples keeps its
        // value.
        if (!screen.Data || !screen.Data->ParamsTable.isOpen())
            return;
        form->LoadColors();
        // After the first load with the table open, the main window's samples come from the
        // dialog's samples at each call instead of a fixed set.
        screen.ColorSamples = samples;
    };
    // The dialog's own callbacks lead back into the main window's handlers.
    form->ApplyColorSettings = [&screen] { screen.ApplyColorSettings(); };
    form->AdjustColumns = [&screen] { screen.AdjustColumnsClick(); };
    return dialog;
}

namespace {

// The setup's services work on the main window's state, data and controls.
setup::SetupServices setupFor(TMainScreen& screen)
{
    return setup::SetupServices(SetupContextFor(screen));
}

// The headers the opens of the tables read, read aside first: a slow disk delays the data, not the
// window's painting.
void readHeadersWhilePainting(TMainScreen& screen)
{
    // Requires screen.Data; both callers check it first. Each callback advances the current
    // LongWork by one step if there is one, and does nothing otherwise.
    dbf::readHeadersAside({data::ParametersFolderOf(screen.State, *screen.Data),
                           data::DataFolderOf(screen.State, *screen.Data)},
                          [] {
                              if (widgets::LongWork* work = widgets::LongWork::current())
                                  work->step();
                          });
}

} // namespace

bool StartupServices::IsAnotherInstanceRunning(TMainScreen&)
{
    note("IsAnotherInstanceRunning");
    // The screen is not used; the answer is only the flag set by the program entry.
    return AnotherCopyRunning;
}

void StartupServices::CloseAllTables(TMainScreen& screen)
{
    note("CloseAllTables");
    // With no data there are no tables to close, so only the open flag is cleared.
    if (screen.Data)
        data::CloseAllTables(screen.State, *screen.Data);
    else
        screen.State.DatabaseOpen = false;
}

void StartupServices::OpenAndValidateDatabase(TMainScreen& screen)
{
    note("OpenAndValidateDatabase");
    // At start-up, the window paints between the opens of the tables.
    if (!screen.Data)
        return;
    // The tables whose views a start reads whole, in tag order, while the window waits: asked for
    // ahead, so that after a reboot they come from memory by the time their views open.
    dbf::readAheadInBackground(data::DataFolderOf(screen.State, *screen.Data),
                               {QStringLiteral("parts.dbf"), QStringLiteral("labor.dbf"),
                                QStringLiteral("projects.dbf"), QStringLiteral("company.dbf"),
                                QStringLiteral("assy.dbf")});
    prefetchEstimateItems(screen);
    readHeadersWhilePainting(screen);
    // Progress goes to whichever LongWork is current, if any.
    data::OpenAndValidateDatabase(screen.State, *screen.Data, widgets::LongWork::currentProgress());
}

int StartupServices::CheckAndUpgradeTable(TMainScreen& screen, dataset::TableComponent& table,
                                          dataset::TableComponent& reference, const QString& folder)
{
    note("CheckAndUpgradeTable");
    // The data module's result is returned unchanged.
    return data::CheckAndUpgradeTable(screen.State, table, reference, folder);
}

void ConnectMainWindowHooks(TMainScreen& screen, StartupServices& services)
{
    TabHooks& hooks = screen.Hooks;
    // The lambdas hold raw pointers, so both the screen and the services must outlive
    // screen.Hooks.
    TMainScreen* s = &screen;
    StartupServices* v = &services;
    hooks.PackAndReindexAll = [s, v] { v->PackAndReindexAll(*s); };
    hooks.CloseAllTables = [s, v] { v->CloseAllTables(*s); };
    hooks.OpenAndValidateDatabase = [s, v] { v->OpenAndValidateDatabase(*s); };
    // These two hooks skip the services, so their calls are not recorded in calls().
    hooks.SaveWindowSettings = [s] { SaveWindowSettings(*s); };
    hooks.LoadCostBasisNames = [s, v] { v->LoadCostBasisNames(*s); };
    hooks.ApplyEstimateFields = [s, v] { v->ApplyEstimateFields(*s); };
    hooks.ShowDriveSpace = [s](const QString& path) { exchange::ShowDriveSpace(*s->Utilities, path); };
    // The backup, empty-database and cloud-sync hooks are filled in by their own wiring functions.
    ConnectBackupMedia(screen, services);
    ConnectEmptyDatabase(screen, services);
    ConnectCloudSync(screen, services);
}

void StartupServices::PackAndReindexAll(TMainScreen& screen)
{
    note("PackAndReindexAll");
    if (!screen.Data)
        return;
    // The pack calls these back: pick lists are rebuilt (including the estimator list), customer
    // filters are reapplied, and the estimate items are prefetched again once the tables are
    // packed.
    data::MaintenanceHooks hooks;
    hooks.RebuildPickLists = [&screen] {
        call(screen.Hooks.FillSectionPickList);
        call(screen.Hooks.FillLocationPickList);
        call(screen.Hooks.FillEstimatorPickList);
        call(screen.Hooks.MarkVendorPickListsStale);
    };
    hooks.ApplyCustomerFilters = [&screen] { call(screen.Hooks.ApplyCustomerFilters); };
    hooks.TablesPacked = [&screen] { prefetchEstimateItems(screen); };
    // Seconds on a large database: the window paints the status texts meanwhile and ignores input.
    widgets::LongWork work;
    readHeadersWhilePainting(screen);
    data::PackAndReindexAll(screen.State, *screen.Data, hooks, work.progress());
}

void StartupServices::StampAllTables(TMainScreen& screen, bool firstRunDefaults)
{
    note("StampAllTables");
    if (!screen.Data)
        return;
    widgets::LongWork work;
    // Each stamp callback advances the work by one step; its name and two numbers are ignored.
    data::StampAllTables(
        screen.State, *screen.Data, [&work](const QString&, int, int) { work.step(); },
        firstRunDefaults ? data::StampKind::Defaults : data::StampKind::Edited, work.progress());
}

void StartupServices::UpdateAllEstimates(TMainScreen& screen)
{
    note("UpdateAllEstimates");
    // The refresh tells its progress in the status bar, where the window paints it between slices.
    widgets::LongWork work;
    call(screen.Hooks.UpdateAllEstimates);
}

void StartupServices::FlushChangeLists(TMainScreen& screen)
{
    note("FlushChangeLists");
    screen.FlushChangeLists();
}

void StartupServices::LoadColors(TMainScreen& screen)
{
    note("LoadColors");
    // The setup's colour samples: the options' colours as they stand now (the defaults when none
    // were saved), which ApplyColorSettings paints with until the next load.
    if (screen.Data && screen.Data->ParamsTable.isOpen()) {
        const GridColorSet samples = ColorsFromOptions(data::ProgramOptions::read(screen.Data->ParamsTable));
        // The samples are captured by value, so they stay as read here until something replaces
        // them.
        screen.ColorSamples = [samples] { return samples; };
    }
    // The order matters: the fixed samples are set first, then the dialog's hook, if it is set and
    // the table is open, replaces them with its live samples.
    call(screen.Hooks.LoadColors);
}

void StartupServices::ApplyColorSettings(TMainScreen& screen)
{
    note("ApplyColorSettings");
    screen.ApplyColorSettings();
}

void StartupServices::ApplyHelpLevel(TMainScreen& screen)
{
    note("ApplyHelpLevel");
    screen.ApplyHelpLevel();
}

void StartupServices::HelpLevelSelectionClick(TMainScreen& screen)
{
    note("HelpLevelSelectionClick");
    // The help level passed is the one in the state at this moment; the subsystem's hook runs
    // after the setup's handler.
    setupFor(screen).HelpLevelSelectionClick(screen.State.HelpLevel);
    call(screen.Hooks.HelpLevelSelectionClick);
}

void StartupServices::LoadCostBasisNames(TMainScreen& screen)
{
    note("LoadCostBasisNames");
    // setupFor builds a new SetupServices for each call, taking the screen's current state and
    // data.
    if (screen.Data)
        setupFor(screen).LoadCostBasisNames();
}

void StartupServices::ApplyEstimateFields(TMainScreen& screen)
{
    note("ApplyEstimateFields");
    if (screen.Data)
        setupFor(screen).ApplyEstimateFields();
}

void StartupServices::SetDefaultNamesClick(TMainScreen& screen)
{
    note("SetDefaultNamesClick");
    if (screen.Data)
        setupFor(screen).SetDefaultNamesClick();
    // The hook runs even when there is no data.
    call(screen.Hooks.SetDefaultNamesClick);
}

void StartupServices::LoadBidFonts(TMainScreen& screen)
{
    note("LoadBidFonts");
    if (!screen.Data)
        return;
    // A database without a bid template gets the default one first, so that the first bid takes
    // its texts and the Bid document tab offers it from the start.
    data::TEstimateData& d = *screen.Data;
    // The checks short-circuit, so EnsureDefaultTemplate is called only when the database and the
    // table are open. The table moves to its first row only when the template step returns true
    // and no row is current.
    if (screen.State.DatabaseOpen && d.BidFormatTable.isOpen() &&
        reports::EnsureDefaultTemplate(screen.State, d) && d.BidFormatTable.currentRow() < 0)
        d.BidFormatTable.first();
    // The bid document's edits and memos come with its page; those not there yet are left out.
    reports::TSpecifyFonts::LoadBidDocumentFonts(d.BidFormatTable, screen);
}

void StartupServices::CheckAdministrator(TMainScreen& screen, const QString& message)
{
    note("CheckAdministrator");
    exchange::TWin7Advice::CheckAdministrator(screen.State, message);
}

void StartupServices::ShowDriveSpace(TMainScreen& screen, const QString& path)
{
    note("ShowDriveSpace");
    // Without the utilities window, no drive space is shown.
    if (screen.Utilities)
        exchange::ShowDriveSpace(*screen.Utilities, path);
}

void StartupServices::BackupDatabase(TMainScreen& screen)
{
    note("BackupDatabase");
    call(screen.Hooks.BackupDatabase);
}

void StartupServices::RefreshCatalog(TMainScreen& screen)
{
    note("RefreshCatalog");
    call(screen.Hooks.RefreshCatalog);
}

void StartupServices::PartsSelectionClick(TMainScreen& screen)
{
    note("PartsSelectionClick");
    call(screen.Hooks.PartsSelectionClick);
}

void StartupServices::LaborItemSelectionClick(TMainScreen& screen)
{
    note("LaborItemSelectionClick");
    call(screen.Hooks.LaborItemSelectionClick);
}

void StartupServices::EstimateSelectionClick(TMainScreen& screen)
{
    note("EstimateSelectionClick");
    call(screen.Hooks.EstimateSelectionClick);
}

void StartupServices::OtherSortByClick(TMainScreen& screen)
{
    note("OtherSortByClick");
    call(screen.Hooks.OtherSortByClick);
}

void StartupServices::UpdateSelectionCaption(TMainScreen& screen)
{
    note("UpdateSelectionCaption");
    screen.UpdateSelectionCaption();
}

void StartupServices::ApplyCustomerFilters(TMainScreen& screen)
{
    note("ApplyCustomerFilters");
    call(screen.Hooks.ApplyCustomerFilters);
}

void StartupServices::FormResize(TMainScreen& screen)
{
    note("FormResize");
    screen.FormResize();
}

void StartupServices::TabControlChange(TMainScreen& screen)
{
    note("TabControlChange");
    screen.TabControlChange();
}

void StartupServices::RestrictCustomerClick(TMainScreen& screen)
{
    note("RestrictCustomerClick");
    call(screen.Hooks.RestrictCustomerClick);
}

void StartupServices::CountCustomers(TMainScreen& screen)
{
    note("CountCustomers");
    // The hook always receives true here.
    call(screen.Hooks.CountCustomers, true);
}

void StartupServices::EstimateSortByClick(TMainScreen& screen)
{
    note("EstimateSortByClick");
    call(screen.Hooks.EstimateSortByClick);
}

void StartupServices::PartsSortByClick(TMainScreen& screen)
{
    note("PartsSortByClick");
    call(screen.Hooks.PartsSortByClick);
}

void StartupServices::LaborSortByClick(TMainScreen& screen)
{
    note("LaborSortByClick");
    call(screen.Hooks.LaborSortByClick);
}

void StartupServices::ApplyEstimatorFilter(TMainScreen& screen)
{
    note("ApplyEstimatorFilter");
    call(screen.Hooks.ApplyEstimatorFilter);
}

void StartupServices::FillSectionPickList(TMainScreen& screen)
{
    note("FillSectionPickList");
    call(screen.Hooks.FillSectionPickList);
}

void StartupServices::FillLocationPickList(TMainScreen& screen)
{
    note("FillLocationPickList");
    call(screen.Hooks.FillLocationPickList);
}

void StartupServices::FillEstimatorPickList(TMainScreen& screen)
{
    note("FillEstimatorPickList");
    call(screen.Hooks.FillEstimatorPickList);
}

void StartupServices::MarkVendorPickListsStale(TMainScreen& screen)
{
    note("MarkVendorPickListsStale");
    call(screen.Hooks.MarkVendorPickListsStale);
}

} // namespace costrel::core
