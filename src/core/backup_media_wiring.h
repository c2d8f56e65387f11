#pragma once

namespace costrel::exchange {
class BackupMediaPanel;
}

namespace costrel::core {

class TMainScreen;
class StartupServices;

// Puts the backup media panel on the Utilities tab and connects "Backup to file", the tab's
// preparation and the backup at shut-down to it. Returns the panel (owned by the tab).
exchange::BackupMediaPanel* ConnectBackupMedia(TMainScreen& screen, StartupServices& services);

} // namespace costrel::core
