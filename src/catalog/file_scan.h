#pragma once

#include "platform/dbf/table.h"

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// A private engine cursor on the file of a component, for walks over a whole catalog file that
// read a few fields of every record: no view's rows, filter or cursor are touched, and nothing is
// decoded but the fields asked for.
dbf::Table OpenFileOf(const dataset::TableComponent& component);

} // namespace costrel::catalog
