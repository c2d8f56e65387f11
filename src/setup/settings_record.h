#pragma once

// The single records of the data database's settings tables (fields.dbf, cfields.DBF).

#include <QString>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
}

namespace costrel::setup {

// Appends the record with a new key, the organisation id, CREATION 0 and DELETEDX false, and leaves
// it open for the caller's fields.
void AppendSettingsRecord(data::MainState& state, dataset::TableComponent& table, const QString& keyField);

// Puts the table's record into edit, or appends it as above when the table is empty.
void EditSettingsRecord(data::MainState& state, dataset::TableComponent& table, const QString& keyField);

} // namespace costrel::setup
