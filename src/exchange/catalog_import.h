#pragma once

#include "exchange/import_mapping.h"

#include <functional>

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::exchange {

// Writes the source rows into the catalog: a row with a material (or other) price gives a part, a row
// with labor hours a labor item, and a labor cost beside the hours an hourly rate (found, or made from
// the cost divided by the hours). Items are found by code, exactly; rows that hold only a description
// are headings whose text becomes the vendor of the rows below them.
// `progress` hears the rows done; the import runs to its end.
ImportOutcome ImportCatalogItems(data::MainState& state, data::TEstimateData& data, const SourceRows& rows,
                                 const CatalogMapping& mapping,
                                 const std::function<bool(qint64 done, qint64 total)>& progress = {});

// The whole hourly rate of a labor cost over its hours.
double HourlyRateOf(double laborCost, double laborHours);

} // namespace costrel::exchange
