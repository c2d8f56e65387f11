#pragma once

#include "core/main_window_controls.h"
#include "platform/os/settings_store.h"

#include <QString>

namespace costrel::data {
struct MainState;
}
namespace costrel::os {
class SettingsStore;
}

namespace costrel::core {

// The key that holds the data alias name and the window and grid settings.
inline const QString& SettingsKey = os::VersionSettingsKey;

// Reads the main window's geometry, the grid column widths, the remembered window bounds, the sort
// choices and the setup dialog's last tab, and applies them. The key is never created: without it
// the window keeps its design values and every sort group its first item.
void LoadWindowSettings(data::MainState& state, const MainWindowControls& controls, os::SettingsStore& store);

// Writes the same values back (nothing when the key does not exist), in one save of the file.
void SaveWindowSettings(data::MainState& state, const MainWindowControls& controls, os::SettingsStore& store);

// The same for the given main window with the program's settings, as the window is first shown: lines
// of the settings or alias file too long to be read are named in a box first (the files are read
// without them), and a file that cannot be read is told in a box; the window then keeps its values.
void LoadWindowSettings(TMainScreen& screen);

// The box for lines of a settings file read without them (nothing when there are none).
void ReportIgnoredLines(const QString& file, const QList<int>& lines);
void SaveWindowSettings(TMainScreen& screen);

} // namespace costrel::core
