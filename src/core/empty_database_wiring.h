#pragma once

namespace costrel::exchange {
class TEmptyDB;
}

namespace costrel::core {

class TMainScreen;
class StartupServices;

// The run's "Empty database" dialog, a child of the main window made on first use; nullptr while
// the data module is not there.
exchange::TEmptyDB* EmptyDatabaseDialog(TMainScreen& screen, StartupServices& services);

// Lets the Utilities tab's "Empty" open the dialog.
void ConnectEmptyDatabase(TMainScreen& screen, StartupServices& services);

} // namespace costrel::core
