#pragma once

// The accounting link on the main window: its "Import customers" button, the item import dialog
// and what the link's operations ask of the window afterwards.

#include <QObject>

#include <memory>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::core {

class TMainScreen;

// Returns the item import dialog, which lives for the run.
std::unique_ptr<QObject> CreateQuickBooksForms(TMainScreen& screen, data::TEstimateData* data);

} // namespace costrel::core
