#include "data/table_upgrade.h"

#include "platform/dataset/table_component.h"

namespace costrel::data {

// Placeholder until the rebuild exists: open the table and report a match.
int CheckAndUpgradeTable(MainState&, dataset::TableComponent& table, dataset::TableComponent&, const QString&)
{
    if (!table.isOpen())
        table.open();
    return TableMatches;
}

} // namespace costrel::data
