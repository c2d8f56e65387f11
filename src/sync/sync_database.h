#pragma once

// The whole-database sync: the tax and markup mirrors filled, the 22 tables of the plan exchanged
// in order with their passes and lists, the mirrors read back, and the counts shown.

#include <QString>

#include <functional>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::sync {

class SyncEngine;
class SyncConversions;

// Runs the plan; false when a table failed (the run stops there). copyTrace, when given, receives
// the whole trace text at the end of a traced run (the trace window puts it on the clipboard).
bool SyncDatabase(SyncEngine& engine, SyncConversions& conversions, data::TEstimateData& data,
                  const std::function<void(const QString& trace)>& copyTrace = {});

} // namespace costrel::sync
