// "Add estimate details" for a bid of 10 estimates of 500 items each: every estimate's rows found
// through the item index and ordered by description as the estimate copy's sort orders them, and
// the aligned lines built in a proportional font. Goal: under 500 ms.
#include "bids/bid_line_list.h"
#include "bids/item_description_lines.h"
#include "common/large_database.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "platform/dbf/table.h"
#include "reports/estimate_copy.h"
#include "reports/sorted_estimate_items.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>

using namespace costrel;

namespace {

// Generates 100,000 estimate items over 200 estimates, 500 each; the benchmark reads only
// estimates 1 to 10. The store also sets up an empty parameters database, the item index, and one
// sort row named "Desc, A-Z".
struct ItemLinesStore {
    ItemLinesStore()
    {
        bench::LargeDatabaseSizes sizes;
        sizes.parts = 2'000;
        sizes.laborItems = 200;
        sizes.assemblies = 50;
        sizes.assemblyLines = 500;
        sizes.customers = 50;
        sizes.estimates = 200;
        sizes.estimateItems = 100'000; // 500 per estimate
        bench::generateLargeDatabase(folder.path(), sizes);
        data.CostrelDatabase.setFolder(folder.path());
        QDir().mkpath(params.path());
        data::createParametersDatabase(params.path());
        data.ParametersDatabase.setFolder(params.path());
        data.EstimateTable2.open();
        index.attach(&data.EstimateTable2);
        // The Estimate tab sorted by description.
        state.SortIndexNames.EstimateItems = {QString(), QStringLiteral("DESC")};
        // One ascending sort on the description field with SORTID 1. The cest table is opened only
        // to look up that field's position and is closed at once.
        dataset::TableComponent& sorts = data.SortTable;
        sorts.open();
        sorts.append();
        sorts.setText("NAME", "Desc, A-Z");
        sorts.setText("ONAME", "Desc");
        sorts.setText("SO1", "Asc");
        data.CestTable.open();
        // field() counts from 0 while SF1 counts from 1: a DESC field at position 3 is stored as
        // 4.
        sorts.setInteger("SF1", data.CestTable.engineTable().field("DESC") + 1); // 1-based
        data.CestTable.close();
        sorts.setInteger("SORTID", 1);
        sorts.post();
    }
    QTemporaryDir folder, params;
    data::TEstimateData data;
    data::MainState state;
    estimates::EstimateItemIndex index;
    reports::EstimateCopy copy{state, data};
};

ItemLinesStore& itemLinesStore()
{
    // A function-local static, built on the first call and shared by every iteration.
    static ItemLinesStore store;
    return store;
}

void BM_AddEstimateDetails10x500(benchmark::State& state)
{
    ItemLinesStore& store = itemLinesStore();
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 10));
    // The measurer holds metrics by reference. This is valid because metrics outlives every use
    // inside this function.
    const bids::TextMeasurer measure = [&](const QString& s) { return metrics.horizontalAdvance(s); };
    const QStringList names{"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
    std::size_t lines = 0;
    for (auto _ : state) {
        // The estimates are rebuilt each iteration, so the index lookups and the sorting are timed
        // along with the line building.
        std::vector<bids::DescriptionEstimate> estimates;
        for (std::int64_t pid = 1; pid <= 10; ++pid) {
            bids::DescriptionEstimate e{pid, QStringLiteral("Estimate %1").arg(pid), {}};
            for (bids::LineListItem& item :
                 reports::SortedEstimateItems(store.copy, store.data, store.index, pid, 1)) {
                // The generated rows carry no S4/S5 flags: list them as free items.
                if (!item.row.s4 && !item.row.s5)
                    item.row.s4 = item.row.s5 = true;
                // Each item is stored with its own estimate-item id beside it.
                e.items.push_back({item, item.estId});
            }
            estimates.push_back(std::move(e));
        }
        bool headerAdded = false;
        const QStringList built = bids::ItemDescriptionLines(measure).Build(estimates, {true, true}, 0,
                                                                            {0.1f, 0.2f}, names, headerAdded);
        // The counter holds the line count from the last iteration.
        lines = static_cast<std::size_t>(built.size());
        benchmark::DoNotOptimize(built);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_AddEstimateDetails10x500)->Unit(benchmark::kMillisecond);

} // namespace
