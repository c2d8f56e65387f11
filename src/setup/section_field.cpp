/*
 * Keeps the section fill rule: a mode and a copy count held in a SectionFill, compared with the
 * values at opening, written to the options record as MYZIP5 and MYZIP6, and, when the rule
 * changed, followed by marking every estimate of projects.dbf for an update.
 */
#include "setup/section_field.h"

#include "data/main_state.h"
#include "data/program_options.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"

namespace costrel::setup {

void ChooseSectionMode(data::SectionFill& fill, int mode)
{
    fill.mode = mode;
    // Only mode 1 keeps the count the user set; any other mode puts it back to 4, so a later
    // SectionRuleChanged compares against 4.
    if (mode != 1)
        fill.SectionCopyCount = 4;
}

bool SectionRuleChanged(const data::SectionFill& now, int modeAtOpen, int countAtOpen)
{
    return now.mode != modeAtOpen || now.SectionCopyCount != countAtOpen;
}

void StoreSectionRule(dataset::TableComponent& params, const data::SectionFill& fill)
{
    data::ProgramOptions options;
    options.MYZIP5 = fill.SectionCopyCount;
    options.MYZIP6 = fill.mode;
    options.write(params, {QStringLiteral("MYZIP5"), QStringLiteral("MYZIP6")});
    params.refresh();
}

void MarkEstimatesForUpdate(data::MainState& state, dataset::TableComponent& projects)
{
    // The table is opened only for this loop and closed again at the end when it was closed on
    // entry.
    const bool wasOpen = projects.isOpen();
    if (!wasOpen)
        projects.open();
    // Soft-deleted estimates are marked too: a filter would hide them.
    const bool filtered = projects.filtered();
    projects.setFiltered(false);
    // Controls stay disabled through the loop and are enabled before the filter is restored.
    projects.disableControls();
    for (projects.first(); !projects.eof(); projects.next()) {
        projects.edit();
        projects.setBoolean(QStringLiteral("S1"), true);
        // The stamp is computed again for each record as it is posted.
        projects.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
        projects.post();
    }
    projects.enableControls();
    projects.setFiltered(filtered);
    projects.refresh();
    if (!wasOpen)
        projects.close();
}

} // namespace costrel::setup
