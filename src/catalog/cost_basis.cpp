/*
 * Maps a part's cost basis slot to its length, weight and metric fields and writes them, with
 * TYPE, into the record being edited. Slot 2 and every slot from 5 upward take the per-item
 * values.
 */
#include "catalog/cost_basis.h"

#include "platform/dataset/table_component.h"

namespace costrel::catalog {

CostBasisUnits CostBasisUnitsOf(int slot)
{
    switch (slot) {
    case 0: // per foot
        return {2, 0, false};
    case 1: // per foot-lb
        return {2, 1, false};
    case 3: // per meter
        return {1, 0, true};
    case 4: // per metre-kilo
        return {1, 1, true};
    default: // per item and the user's own bases
        return {0, 0, false};
    }
}

void WriteCostBasis(dataset::TableComponent& row, int slot, bool writeVolumeType)
{
    const CostBasisUnits units = CostBasisUnitsOf(slot);
    // TYPE keeps the slot number itself, user bases included.
    row.setInteger(QStringLiteral("TYPE"), slot);
    row.setInteger(QStringLiteral("LENTYPE"), units.lengthType);
    row.setInteger(QStringLiteral("WEITYPE"), units.weightType);
    row.setBoolean(QStringLiteral("METRIC"), units.metric);
    // Only a new part gets VOLTYPE, set to 0.
    if (writeVolumeType)
        row.setInteger(QStringLiteral("VOLTYPE"), 0);
}

} // namespace costrel::catalog
