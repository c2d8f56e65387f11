#pragma once

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::core {

class TMainScreen;

// Builds the "My company" group box with its twelve edits on the My company tab.
void createMyCompanyPage(TMainScreen& screen);

// When the user's first typing has begun the single record of an empty mycomp.dbf, gives that new
// record its id and stamps, so that its edits are tracked and synchronised; sets MyCompanyId.
// Returns whether it did; nothing is written while the table is only viewed.
bool EnsureMyCompanyRecord(data::TEstimateData& data, data::MainState& state);

} // namespace costrel::core
