// The structure upgrade rebuilds a whole table at start-up and new ids are drawn on every insert;
// both run on the largest tables (estimate items). The upgrade of 1,000,000 items is one of the
// large-database figures; the summary at the end gives it with its ratio to 200,000.
#include "common/earlier_items_upgrade.h"
#include "common/offscreen_benchmarks.h"
#include "data/database_creation.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace costrel;

namespace {

constexpr int ItemCount = 200'000;

std::map<int, double> upgradeSeconds; // items -> best time

struct Store {
    QTemporaryDir root;
    QString data = root.filePath("data");
    dataset::Database dataDb{"costrel"};
    dataset::TableComponent items{"EstimateTable4"};
    data::MainState state;

    Store()
    {
        data::createDataDatabase(data);
        dataDb.setFolder(data);
        items.setDatabase(&dataDb);
        items.setTableName("estimate.dbf");
    }
};

void BM_UpgradeEarlierEstimateItems(benchmark::State& run)
{
    const int count = static_cast<int>(run.range(0));
    double best = 1e9;
    for (auto _ : run) {
        const double seconds = bench::timeEstimateItemsUpgrade(count);
        run.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    run.SetItemsProcessed(run.iterations() * count);
    upgradeSeconds[count] = best;
}
BENCHMARK(BM_UpgradeEarlierEstimateItems)
    ->Arg(ItemCount)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A new ESTID on a component filtered to one estimate, checked against every item of the file.
void BM_NewUniqueIdOnFilteredItems(benchmark::State& run)
{
    Store store;
    bench::writeEarlierEstimateItems(store.data, ItemCount);
    store.items.close();
    store.items.setFilter("PID = 7");
    store.items.setFiltered(true);
    store.items.open();
    for (auto _ : run)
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
