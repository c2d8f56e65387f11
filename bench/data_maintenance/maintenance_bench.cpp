// The structure upgrade rebuilds a whole table at start-up and new ids are drawn on every insert;
// both run on the largest tables (estimate items). The upgrade of 1,000,000 items is one of the
// large-database figures; the summary at the end gives it with its ratio to 200,000.
#include "common/offscreen_benchmarks.h"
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

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>

using namespace costrel;

namespace {

constexpr int ItemCount = 200'000;

std::map<int, double> upgradeSeconds; // items -> best time

// An estimate.dbf of the earlier structure (no stamps, no unit fields) with `count` items.
void writeOldEstimateItems(const QString& folder, int count = ItemCount)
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
    for (int i = 1; i <= count; ++i) {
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
    const int count = static_cast<int>(bench.range(0));
    Store store;
    double best = 1e9;
    for (auto _ : bench) {
        bench.PauseTiming();
        store.items.close();
        writeOldEstimateItems(store.data, count);
        // The old table has long been on disk when a start-up upgrades it: written back, still cached.
        ::sync();
        bench.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        data::CheckAndUpgradeTable(store.state, store.items, store.reference, store.data);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench.SetItemsProcessed(bench.iterations() * count);
    upgradeSeconds[count] = best;
}
BENCHMARK(BM_UpgradeEarlierEstimateItems)
    ->Arg(ItemCount)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
    costrel::bench::runBenchmarksOffscreen(argc, argv);
    if (upgradeSeconds.count(1'000'000)) {
        std::printf("\nUpgrade of 1,000,000 items from the earlier structure: %.3f s (goal < 3 s)\n",
                    upgradeSeconds[1'000'000]);
        if (upgradeSeconds.count(ItemCount))
            std::printf("  200,000 items: %.3f s; ratio 1,000,000 / 200,000: %.2f (linear: 5)\n",
                        upgradeSeconds[ItemCount], upgradeSeconds[1'000'000] / upgradeSeconds[ItemCount]);
    }
    return 0;
}
