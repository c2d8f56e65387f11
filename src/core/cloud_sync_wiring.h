#pragma once

namespace costrel::core {

class TMainScreen;
class StartupServices;

// Puts "Sync with cloud" and "Force sync" on the Utilities tab and connects them to a sync runner
// with its login dialog and trace window (owned by the tab).
void ConnectCloudSync(TMainScreen& screen, StartupServices& services);

} // namespace costrel::core
