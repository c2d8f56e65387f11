#include "core/backup_media_wiring.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "estimates/estimate_page.h"
#include "exchange/backup_database.h"
#include "exchange/backup_media_panel.h"
#include "exchange/drive_space.h"
#include "exchange/smart_restore.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/paint_hold.h"
#include "platform/widgets/radio_group.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace costrel::core {

exchange::RestoreHooks RestoreHooksFor(TMainScreen& screen, StartupServices& services,
                                       exchange::BackupMediaPanel& panel)
{
    TMainScreen* s = &screen;
    StartupServices* v = &services;
    exchange::BackupMediaPanel* p = &panel;
    exchange::RestoreHooks hooks;
    hooks.SelectedFile = [p] { return p->selectedFilePath(); };
    hooks.CloseAllTables = [s, v] {
        v->CloseAllTables(*s);
        // The merge rewrites the items file: the rows by estimate kept for a reopen are no use.
        if (s->EstimateTab)
            s->EstimateTab->items().index().reset();
    };
    hooks.OpenAndValidateDatabase = [s, v] { v->OpenAndValidateDatabase(*s); };
    hooks.SetDefaultNamesClick = [s, v] { v->SetDefaultNamesClick(*s); };
    hooks.PackAndReindexAll = [s, v] { v->PackAndReindexAll(*s); };
    hooks.LoadCostBasisNames = [s, v] { v->LoadCostBasisNames(*s); };
    hooks.ApplyEstimateFields = [s, v] { v->ApplyEstimateFields(*s); };
    hooks.FitGridColumns = [s] { s->FitGridColumns(); };
    hooks.ShowFirstRecords = [s] {
        for (dataset::TableComponent* view : {&s->Data->CompanyTable, &s->Data->ProjectsTable})
            if (view->isOpen())
                view->first();
    };
    hooks.RefreshCatalog = [s, v] { v->RefreshCatalog(*s); };
    hooks.ShowDriveSpace = [s, p] { exchange::ShowDriveSpace(*s->Utilities, p->backupDrive()); };
    hooks.ResetSortChoices = [s] {
        for (widgets::RadioGroup* by : {s->LaborSortBy, s->PartsSortBy})
            if (by)
                by->setItemIndex(0);
    };
    return hooks;
}

namespace {

// A backup as long work: the windows keep painting and the progress bar fills while the archive is
// written aside; Cancel stops it, which leaves the data as they are and no archive.
struct BackupWork {
    BackupWork(TMainScreen& screen, exchange::BackupMediaPanel& panel,
               const exchange::BackupHooks& backupHooks)
        : work(optionsFor(screen, panel)), hooks(backupHooks)
    {
        hooks.Progress = work.progress();
        hooks.Stopped = [this] { return work.cancelled(); };
    }
    BackupWork(const BackupWork&) = delete;
    BackupWork& operator=(const BackupWork&) = delete;
    static widgets::LongWorkOptions optionsFor(TMainScreen& screen, exchange::BackupMediaPanel& panel)
    {
        widgets::LongWorkOptions options;
        if (screen.Utilities)
            options.progressBar = screen.Utilities->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        options.cancelButton = panel.CancelBackup;
        return options;
    }
    widgets::LongWork work;
    exchange::BackupHooks hooks;
};

} // namespace

exchange::BackupMediaPanel* ConnectBackupMedia(TMainScreen& screen, StartupServices& services)
{
    if (!screen.Utilities)
        return nullptr;
    auto* panel = new exchange::BackupMediaPanel(screen.State, screen.Utilities);
    // The group spans the page; the tab's own buttons stand in its left margin, above it, under the
    // line of its frame (the group starts at the page's top, as the estimate items do).
    panel->setGeometry(8, 0, 820, 420);
    panel->setContentsMargins(180, 0, 0, 0);
    panel->lower();

    TMainScreen* s = &screen;
    StartupServices* v = &services;
    exchange::BackupHooks hooks;
    hooks.SaveBackupFolder = [s] {
        if (!s->Data || !s->Data->ParamsTable.isOpen())
            return;
        data::ProgramOptions options;
        options.BUDIR = s->State.BackupFolder;
        options.write(s->Data->ParamsTable, {QStringLiteral("BUDIR")});
    };
    hooks.FlushChangeLists = [s, v] { v->FlushChangeLists(*s); };
    hooks.CloseAllTables = [s, v] { v->CloseAllTables(*s); };
    hooks.OpenAndValidateDatabase = [s, v] { v->OpenAndValidateDatabase(*s); };
    hooks.RedrawFileList = [panel] { panel->RedrawFileList(); };
    hooks.ShowDriveSpace = [s, panel] { exchange::ShowDriveSpace(*s->Utilities, panel->backupDrive()); };

    panel->BackupAllClicked = [s, panel, hooks] {
        BackupWork work(*s, *panel, hooks);
        exchange::BackupAllClick(s->State, work.hooks);
    };
    panel->RestoreClicked = [s, v, panel] {
        if (!s->Data)
            return;
        // Minutes on a large database: the window paints the restore's status texts between slices
        // and ignores input; its questions and boxes take input as they open.
        widgets::LongWork work;
        exchange::RestoreHooks hooks = RestoreHooksFor(*s, *v, *panel);
        hooks.Progress = work.progress();
        // The tabs' views show the tables the restore closes and reopens: they are not painted empty
        // and again at each step of the reopen, only once the tables are open again.
        widgets::PaintHold views;
        hooks.CloseAllTables = [s, &views, close = std::move(hooks.CloseAllTables)] {
            views.hold(s->TabControl);
            close();
        };
        hooks.TablesReopened = [&views, &work] {
            views.release();
            work.pump();
        };
        exchange::SmartRestore(s->State, *s->Data, std::move(hooks)).RestoreClick();
    };
    screen.Hooks.ShowBackupFolder = [panel] { panel->ShowBackupFolder(); };
    // At shut-down the tables are closed already and stay closed; a failure ends in its box.
    screen.Hooks.BackupDatabase = [s, panel, hooks] {
        BackupWork work(*s, *panel, hooks);
        exchange::BackupDatabase(s->State, work.hooks);
    };
    return panel;
}

} // namespace costrel::core
