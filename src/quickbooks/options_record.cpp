/*
 * Puts an options table's single record into edit mode, appending one when the table is empty and
 * otherwise editing the first record.
 */
#include "quickbooks/options_record.h"

#include "platform/dataset/table_component.h"

namespace costrel::quickbooks {

bool EditOptionsRecord(dataset::TableComponent& table)
{
    if (!table.isOpen())
        return false;
    if (table.isEmpty()) {
        table.append();
        return true;
    }
    table.first();
    table.edit();
    return true;
}

} // namespace costrel::quickbooks
