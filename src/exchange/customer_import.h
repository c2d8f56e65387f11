#pragma once

#include "exchange/import_mapping.h"

#include <functional>

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::exchange {

// Writes the source rows into company.dbf: a customer of the same name (exactly) is updated, any other
// appended. Only values that are not empty (after trimming) are written.
// `progress` hears the rows done; the import runs to its end.
ImportOutcome ImportCustomers(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                              const CustomerMapping& mapping,
                              const std::function<bool(qint64 done, qint64 total)>& progress = {});

} // namespace costrel::exchange
