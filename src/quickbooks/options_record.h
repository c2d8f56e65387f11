#pragma once

// The one record of an options table (qbsetup.dbf, params.dbf) put into edit mode: the record
// there is, or a new one when the table is empty.

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::quickbooks {

// False (nothing edited) when the table is not open.
bool EditOptionsRecord(dataset::TableComponent& table);

} // namespace costrel::quickbooks
