// The structure upgrade rebuilds a whole table at start-up and new ids are drawn on every insert;
// both run on the largest tables (estimate items).
#include "data/database_creation.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/table_schema.h"
#include "data/table_upgrade.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace costrel;

namespace {

constexpr int ItemCount = 200'000;

// An estimate.dbf of the earlier structure (no stamps, no unit fields) with ItemCount items.
void writeOldEstimateItems(const QString& folder)
{
    dbf::TableDef def = data::schemaFor(u"estimate.dbf").definition;
    std::erase_if(def.fields, [](const dbf::FieldDef& f) {
        return f.name == "UPDATE" || f.name == "CREATION" || f.name == "DELETEDX" || f.name == "LENTYPE" ||
               f.name == "TYPESTR" || f.name == "S4" || f.name == "S5";
    });
    dbf::createTable(folder, "estimate.dbf", def);
    dbf::Table t;
    t.open(folder, "estimate.dbf", dbf::OpenMode::Exclusive);
    t.beginBatch();
    for (int i = 1; i <= ItemCount; ++i) {
        t.clearBuffer();
        t.setInteger("ESTID", i);
        t.setInteger("PID", i % 500);
        t.setInteger("TYPE", i % 7);
        t.setText("DESC", QStringLiteral("item %1").arg(i));
        t.setNumber("QTY", i % 13);
        t.append();
    }
    t.flush();
}

struct Store {
    QTemporaryDir root;
    QString data = root.filePath("data");
    QString parameters = root.filePath("program");
    dataset::Database dataDb{"costrel"};
    dataset::Database parametersDb{"Parameters"};
    dataset::TableComponent items{"EstimateTable4"};
    dataset::TableComponent reference{"EstimateTableReference"};
    data::MainState state;

    Store()
    {
        data::createParametersDatabase(parameters);
        data::createDataDatabase(data);
        dataDb.setFolder(data);
        parametersDb.setFolder(parameters);
        items.setDatabase(&dataDb);
        items.setTableName("estimate.dbf");
        reference.setDatabase(&parametersDb);
        reference.setTableName("Rest.DBF");
        reference.setExclusive(true);
    }
};

void BM_UpgradeEarlierEstimateItems(benchmark::State& bench)
{
    Store store;
    for (auto _ : bench) {
        bench.PauseTiming();
        store.items.close();
        writeOldEstimateItems(store.data);
        bench.ResumeTiming();
        data::CheckAndUpgradeTable(store.state, store.items, store.reference, store.data);
    }
    bench.SetItemsProcessed(bench.iterations() * ItemCount);
}
BENCHMARK(BM_UpgradeEarlierEstimateItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new ESTID on a component filtered to one estimate, checked against every item of the file.
void BM_NewUniqueIdOnFilteredItems(benchmark::State& bench)
{
    Store store;
    writeOldEstimateItems(store.data);
    store.items.close();
    store.items.setFilter("PID = 7");
    store.items.setFiltered(true);
    store.items.open();
    for (auto _ : bench)
        benchmark::DoNotOptimize(data::NewUniqueId(store.state, store.items, "ESTID"));
}
BENCHMARK(BM_NewUniqueIdOnFilteredItems)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
