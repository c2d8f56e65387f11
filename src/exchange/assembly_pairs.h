#pragma once

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::exchange {

// Joins each live labor item with the live part of the same description whose vendor is the labor
// item's subcontractor (both exactly) into an assembly of one unit of the part and one hour of the
// labor item, unless a live assembly already has the code the pair's description gives. Works over
// the whole catalog. Returns the number of assemblies added.
int AddAssembliesFromPairs(data::MainState& state, data::TEstimateData& data);

} // namespace costrel::exchange
