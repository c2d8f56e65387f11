#pragma once

#include "exchange/import_mapping.h"

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::exchange {

// Writes the source rows into company.dbf: a customer of the same name (exactly) is updated, any other
// appended. Only values that are not empty (after trimming) are written.
ImportOutcome ImportCustomers(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                              const CustomerMapping& mapping);

} // namespace costrel::exchange
