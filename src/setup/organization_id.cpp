/*
 * Chooses and applies the organization id. ChangeOrganizationId puts the new id in MainState and
 * re-stamps the records through StampAllTables. Only after that succeeds does it write ORGID to
 * the params table and reset the stored sync user name and password.
 */
#include "setup/organization_id.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "data/record_stamping.h"
#include "platform/dataset/table_component.h"

#include <sodium.h>

#include <stdexcept>

namespace costrel::setup {

std::int64_t RandomOrganizationId()
{
    // sodium_init returns a negative value only on failure, so calling it again is harmless.
    if (sodium_init() < 0)
        throw std::runtime_error("The system's random source cannot be used");
    // span counts the ids in the inclusive range, and randombytes_uniform returns 0 to span-1. For
    // example, a range of 1000 to 1999 gives a span of 1000 and results from 1000 to 1999.
    const auto span = static_cast<std::uint32_t>(HighestOrganizationId - LowestOrganizationId + 1);
    return LowestOrganizationId + static_cast<std::int64_t>(randombytes_uniform(span));
}

void ClearSyncLogin(dataset::TableComponent& params)
{
    // A default ProgramOptions is written with only the USERNAME and PASSWORD fields, so only
    // those two are reset.
    data::ProgramOptions login;
    login.write(params, {QStringLiteral("USERNAME"), QStringLiteral("PASSWORD")});
    params.refresh();
}

bool ChangeOrganizationId(data::MainState& state, data::TEstimateData& d, std::int64_t id,
                          const StatusText& status,
                          const std::function<bool(qint64 done, qint64 total)>& records)
{
    // The same id returns false without touching anything.
    if (id == state.OrganizationId)
        return false;
    const std::int64_t previous = state.OrganizationId;
    state.OrganizationId = id;
    try {
        // The stored id follows the records: a re-stamp that fails part way leaves the old id in
        // force, so that the user can run the change again and finish it.
        data::StampAllTables(
            state, d,
            [&](const QString& table, int index, int count) {
                // index counts from 0, so index 0 of 5 shows "(1 of 5)".
                if (status)
                    status(QStringLiteral("Changing database to new org ID: %1 (%2 of %3)")
                               .arg(table)
                               .arg(index + 1)
                               .arg(count));
            },
            data::StampKind::Edited, records);
    } catch (...) {
        state.OrganizationId = previous;
        throw;
    }
    data::ProgramOptions options = data::ProgramOptions::read(d.ParamsTable);
    // Only ORGIDEXTS and ORGID are written back.
    options.ORGIDEXTS = false;
    options.ORGID = static_cast<double>(id);
    options.write(d.ParamsTable, {QStringLiteral("ORGIDEXTS"), QStringLiteral("ORGID")});
    d.ParamsTable.refresh();
    ClearSyncLogin(d.ParamsTable);
    return true;
}

} // namespace costrel::setup
