#include "core/backup_media_wiring.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "exchange/backup_database.h"
#include "exchange/backup_media_panel.h"
#include "exchange/drive_space.h"

namespace costrel::core {

exchange::BackupMediaPanel* ConnectBackupMedia(TMainScreen& screen, StartupServices& services)
{
    if (!screen.Utilities)
        return nullptr;
    auto* panel = new exchange::BackupMediaPanel(screen.State, screen.Utilities);
    // The group spans the page; the tab's own buttons stand in its left margin, above it.
    panel->setGeometry(8, 4, 820, 420);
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

    panel->BackupAllClicked = [s, hooks] { exchange::BackupAllClick(s->State, hooks); };
    screen.Hooks.ShowBackupFolder = [panel] { panel->ShowBackupFolder(); };
    // At shut-down the tables are closed already and stay closed; a failure ends in its box.
    screen.Hooks.BackupDatabase = [s, hooks] { exchange::BackupDatabase(s->State, hooks); };
    return panel;
}

} // namespace costrel::core
