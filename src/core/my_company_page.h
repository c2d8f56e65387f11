#pragma once

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::core {

class TMainScreen;

// Builds the "My company" group box with its twelve edits on the My company tab.
void createMyCompanyPage(TMainScreen& screen);

// Gives an empty mycomp.dbf its single record, with an id and stamps, so that its edits are tracked
// and synchronised from the first keystroke; sets MyCompanyId. Returns whether a record was added.
bool EnsureMyCompanyRecord(data::TEstimateData& data, data::MainState& state);

} // namespace costrel::core
