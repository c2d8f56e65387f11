#pragma once

#include "data/main_state.h"

#include <QString>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// Gives every record of the table's file whose field equals oldName exactly (case counts, soft-deleted
// records included) the new name and a new UPDATE, through a private cursor so that no view moves.
// The records are not noted for the flush: their new UPDATE is what the sync looks at. Returns how
// many records changed.
int RenameVendor(data::MainState& state, dataset::TableComponent& table, const QString& field,
                 const QString& oldName, const QString& newName);

} // namespace costrel::catalog
