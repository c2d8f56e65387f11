#pragma once

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

// Copies the source's current record into the target's current record field by field by name,
// through the source field's type; the caller has put the target into Edit or Append and posts it.
// The first min(field counts) fields of the source are copied; a name the target lacks throws
// DataSetError FieldNotFound.
void copy_record(dataset::TableComponent& source, dataset::TableComponent& target);

} // namespace costrel::data
