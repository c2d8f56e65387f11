/*
 * Times the structure upgrade of estimate items. writeEarlierEstimateItems writes estimate.dbf in
 * the earlier structure. timeEstimateItemsUpgrade creates fresh data and parameters databases in a
 * temporary folder and points the items table and the exclusive Rest.DBF reference at them. It
 * then writes the old items, syncs, and times CheckAndUpgradeTable on its own.
 */
#include "common/earlier_items_upgrade.h"

#include "data/database_creation.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "data/table_upgrade.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>

namespace costrel::bench {

void writeEarlierEstimateItems(const QString& folder, int count)
{
    dbf::TableDef def = data::schemaFor(u"estimate.dbf").definition;
    // Removing these seven fields from the current definition gives the structure the upgrade
    // starts from.
    std::erase_if(def.fields, [](const dbf::FieldDef& f) {
        return f.name == "UPDATE" || f.name == "CREATION" || f.name == "DELETEDX" || f.name == "LENTYPE" ||
               f.name == "TYPESTR" || f.name == "S4" || f.name == "S5";
    });
    dbf::createTable(folder, "estimate.dbf", def);
    dbf::Table t;
    t.open(folder, "estimate.dbf", dbf::OpenMode::Exclusive);
    t.beginBatch();
    for (int i = 1; i <= count; ++i) {
        t.clearBuffer();
        t.setInteger("ESTID", i);
        // PID runs from 0 to 499 and TYPE from 0 to 6.
        t.setInteger("PID", i % 500);
        t.setInteger("TYPE", i % 7);
        t.setText("DESC", QStringLiteral("item %1").arg(i));
        t.setNumber("QTY", i % 13);
        t.append();
    }
    // flush puts the batched records on disk, so the caller's sync covers them.
    t.flush();
}

double timeEstimateItemsUpgrade(int count)
{
    QTemporaryDir root;
    const QString data = root.filePath("data"), parameters = root.filePath("program");
    data::createParametersDatabase(parameters);
    data::createDataDatabase(data);
    dataset::Database dataDb{"costrel"}, parametersDb{"Parameters"};
    dataDb.setFolder(data);
    parametersDb.setFolder(parameters);
    dataset::TableComponent items{"EstimateTable4"}, reference{"EstimateTableReference"};
    items.setDatabase(&dataDb);
    items.setTableName("estimate.dbf");
    reference.setDatabase(&parametersDb);
    reference.setTableName("Rest.DBF");
    reference.setExclusive(true);
    data::MainState state;
    writeEarlierEstimateItems(data, count);
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    data::CheckAndUpgradeTable(state, items, reference, data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The table is closed after the clock stops, so closing is not timed; the temporary folder is
    // removed on return.
    items.close();
    return seconds;
}

} // namespace costrel::bench
