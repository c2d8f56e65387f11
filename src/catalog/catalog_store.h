#pragma once

#include "catalog/usage_index.h"

#include <QString>

#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::catalog {

// Why a catalog record may not be removed.
enum class DeleteRefusal {
    None,
    PartInEstimate,
    PartInAssembly,
    LaborInEstimate,
    LaborInAssembly,
    RateInUse
};

// The "Note" box text of a refusal; empty for None.
QString RefusalText(DeleteRefusal refusal);

// The catalog's view of the data module: the components it works through and the in-memory usage
// counts that decide whether a part, labor item or rate may be removed.
class CatalogStore {
public:
    CatalogStore(data::TEstimateData& data, data::MainState& state);

    data::TEstimateData& data;
    data::MainState& state;

    DeleteRefusal PartDeleteRefusal(std::int64_t partId);
    DeleteRefusal LaborDeleteRefusal(std::int64_t laborId);
    DeleteRefusal RateDeleteRefusal(std::int64_t rateId);
    // The first soft-deleted record of parts.DBF or labor.dbf after record `after` in file order; 0
    // when there is none.
    int NextSoftDeletedPart(int after = 0);
    int NextSoftDeletedLabor(int after = 0);
    // Builds every index now (the first question would otherwise pay for it).
    void Prepare();

private:
    UsageIndex& follow(UsageIndex& index, dataset::TableComponent& component);

    UsageIndex estimateUses_{{{"PARTID", 1}, {"LABORID", 0}}};
    UsageIndex assemblyParts_{{{"PARTID"}}};
    UsageIndex assemblyLabor_{{{"LABORID"}}};
    UsageIndex laborItems_{{{"RATEID"}}};
    UsageIndex parts_{{}};
};

} // namespace costrel::catalog
