/*
 * Decides whether a catalog part, labor item or rate may be removed by asking usage indexes how
 * many live records still refer to its id, and turns each refusal into its note text. Each
 * question first points its index at the file behind a data-module component through follow, then
 * asks; Prepare syncs all five indexes at once. estimateUses_ serves both part and labor questions
 * through its two keys, PARTID first and LABORID second, while parts_ has no key and serves only
 * the walk over soft-deleted records.
 */
#include "catalog/catalog_store.h"

#include "data/estimate_data.h"

namespace costrel::catalog {

QString RefusalText(DeleteRefusal refusal)
{
    switch (refusal) {
    case DeleteRefusal::PartInEstimate:
        return QStringLiteral(
            "A part / material item cannot be removed until all corresponding estimate items are removed");
    case DeleteRefusal::PartInAssembly:
        return QStringLiteral(
            "A part / material item cannot be removed until removed from corresponding assembly");
    case DeleteRefusal::LaborInEstimate:
        return QStringLiteral(
            "A labor item cannot be removed until all corresponding estimate items are removed");
    case DeleteRefusal::LaborInAssembly:
        return QStringLiteral("A labor item cannot be removed until removed from corresponding assembly");
    case DeleteRefusal::RateInUse:
        return QStringLiteral("A labor rate cannot be removed until all labor items using it are removed");
    case DeleteRefusal::None:
        break;
    }
    // None, and any value outside the enumeration, falls through to an empty string.
    return {};
}

// Only references are kept: the data module and main state must outlive the store.
CatalogStore::CatalogStore(data::TEstimateData& d, data::MainState& s) : data(d), state(s) {}

// Returns the same index it was given, so a question can be chained straight onto the call.
UsageIndex& CatalogStore::follow(UsageIndex& index, dataset::TableComponent& component)
{
    // The index reads the file the component stands for, whether or not the component is open.
    index.follow(data.CostrelDatabase.folder(), component.tableName());
    return index;
}

DeleteRefusal CatalogStore::PartDeleteRefusal(std::int64_t partId)
{
    // The estimate is asked before the assembly lines, so a part used in both is refused as
    // PartInEstimate.
    if (follow(estimateUses_, data.EstimateTable2).liveCount(0, partId) > 0)
        return DeleteRefusal::PartInEstimate;
    if (follow(assemblyParts_, data.IPartsTable2).liveCount(0, partId) > 0)
        return DeleteRefusal::PartInAssembly;
    return DeleteRefusal::None;
}

DeleteRefusal CatalogStore::LaborDeleteRefusal(std::int64_t laborId)
{
    // Index 1 is the LABORID key of estimateUses_, the second in its constructor list.
    if (follow(estimateUses_, data.EstimateTable2).liveCount(1, laborId) > 0)
        return DeleteRefusal::LaborInEstimate;
    if (follow(assemblyLabor_, data.ILaborTable2).liveCount(0, laborId) > 0)
        return DeleteRefusal::LaborInAssembly;
    return DeleteRefusal::None;
}

DeleteRefusal CatalogStore::RateDeleteRefusal(std::int64_t rateId)
{
    // A rate stays in use while any live labor item holds its id in RATEID.
    return follow(laborItems_, data.LaborTable3).liveCount(0, rateId) > 0 ? DeleteRefusal::RateInUse
                                                                          : DeleteRefusal::None;
}

int CatalogStore::NextSoftDeletedPart(int after)
{
    // parts_ counts nothing by key; it serves only this walk over the parts file.
    return follow(parts_, data.PartsTable3).nextSoftDeleted(after);
}

int CatalogStore::NextSoftDeletedLabor(int after)
{
    return follow(laborItems_, data.LaborTable3).nextSoftDeleted(after);
}

void CatalogStore::Prepare()
{
    // Same order as the questions ask them; the cost of reading each file is paid here rather than
    // on the first delete.
    follow(estimateUses_, data.EstimateTable2).sync();
    follow(assemblyParts_, data.IPartsTable2).sync();
    follow(assemblyLabor_, data.ILaborTable2).sync();
    follow(laborItems_, data.LaborTable3).sync();
    follow(parts_, data.PartsTable3).sync();
}

} // namespace costrel::catalog
