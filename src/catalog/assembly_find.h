#pragma once

#include "data/record_ids.h"

#include <QString>

#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// The live assemblies of the table's view, in its order, whose description, or else code, holds
// every word of the phrase (data::FreeTextFind); each counted once. A phrase of fewer than two
// characters after trimming finds nothing.
std::vector<data::RecordId> FindAssemblies(dataset::TableComponent& assemblies, const QString& phrase);

} // namespace costrel::catalog
