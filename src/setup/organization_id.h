#pragma once

// The organisation id: a new one typed or drawn, and the re-stamping of the data database with it.

#include <QString>

#include <cstdint>
#include <functional>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::setup {

constexpr std::int64_t LowestOrganizationId = 2;
constexpr std::int64_t HighestOrganizationId = 999999999;

// A new id from the system's cryptographic random source, evenly in 2 to 999,999,999: the id keeps
// organisations apart on the shared sync server, so it must not be guessable or repeat by the clock.
std::int64_t RandomOrganizationId();

// Empties the stored sync login (USERNAME, PASSWORD of params.dbf); ESYNC is left alone.
void ClearSyncLogin(dataset::TableComponent& params);

// What a change of id reports as it goes.
using StatusText = std::function<void(const QString&)>;

// Puts a new id in force: OrganizationId, ORGID (and ORGIDEXTS false), every record of the data
// database re-stamped with progress in the status text, then the sync login cleared. Returns false
// and stores nothing when the id is the one in force. A failure of the re-stamp is reported in the
// status text and thrown on; the login is then kept.
// records hears the re-stamp's progress through each table.
bool ChangeOrganizationId(data::MainState& state, data::TEstimateData& data, std::int64_t id,
                          const StatusText& status,
                          const std::function<bool(qint64 done, qint64 total)>& records = {});

} // namespace costrel::setup
