#pragma once

// The section fill rule's settings and the marking of every estimate for a refresh of its items.

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
struct SectionFill;
} // namespace costrel::data

namespace costrel::setup {

// The fill mode chosen: every mode but copying from the code copies 4 characters.
void ChooseSectionMode(data::SectionFill& fill, int mode);

// Whether "Save" must mark the estimates: the mode or the count differ from those at opening.
bool SectionRuleChanged(const data::SectionFill& now, int modeAtOpen, int countAtOpen);

// Stores MYZIP5 (count) and MYZIP6 (mode) in the options record.
void StoreSectionRule(dataset::TableComponent& params, const data::SectionFill& fill);

// Sets S1 and a fresh UPDATE on every record of projects.dbf, soft-deleted ones included.
void MarkEstimatesForUpdate(data::MainState& state, dataset::TableComponent& projects);

} // namespace costrel::setup
