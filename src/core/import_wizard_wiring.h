#pragma once

#include <QObject>

#include <memory>

namespace costrel::core {

class TMainScreen;

// The import wizard over the main window's data, connected to its catalog views and its "Refresh";
// the Utilities tab's "Import wizard" opens it.
std::unique_ptr<QObject> CreateImportWizard(TMainScreen& screen);

} // namespace costrel::core
