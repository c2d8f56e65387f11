#pragma once

namespace costrel::exchange {
class BackupMediaPanel;
struct RestoreHooks;
} // namespace costrel::exchange

namespace costrel::core {

class TMainScreen;
class StartupServices;

// Puts the backup media panel on the Utilities tab and connects "Backup to file", the tab's
// preparation and the backup at shut-down to it. Returns the panel (owned by the tab).
exchange::BackupMediaPanel* ConnectBackupMedia(TMainScreen& screen, StartupServices& services);

// What "Smart restore" calls in the main window and the services; the file is the one selected in
// the panel's list.
exchange::RestoreHooks RestoreHooksFor(TMainScreen& screen, StartupServices& services,
                                       exchange::BackupMediaPanel& panel);

} // namespace costrel::core
