#pragma once

#include <QString>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// TYPESTR of every part the catalog writes: the cost-basis name is looked up by TYPE.
inline const QString CostBasisMarker = QStringLiteral("cw");

// What a part's cost basis (its slot, TYPE) says about how its price is given.
struct CostBasisUnits {
    int lengthType = 0; // LENTYPE: imperial 0 miles .. 3 inches, metric 0 km .. 3 mm
    int weightType = 0; // WEITYPE: 1 when the price is per weight
    bool metric = false;
};

CostBasisUnits CostBasisUnitsOf(int slot);

// Writes TYPE and the fields derived from it into the record being edited. The change of an existing
// part's basis leaves VOLTYPE as it is; a new part gets 0.
void WriteCostBasis(dataset::TableComponent& row, int slot, bool writeVolumeType);

} // namespace costrel::catalog
