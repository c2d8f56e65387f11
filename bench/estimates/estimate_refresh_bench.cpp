// Refresh from the catalog, clone and renames of a section on the large database: one estimate of
// 1,000 rows in 20 single-item assemblies, every estimate at a quarter and at the full size (one by
// one and in one pass), the clone of that estimate, and "Change all to new name" over every item.
#include "common/large_database.h"
#include "common/paint_gap_meter.h"
#include "data/estimate_data.h"
#include "estimates/catalog_refresh.h"
#include "estimates/estimate_clone.h"
#include "estimates/estimate_item_index.h"
#include "estimates/note_rules.h"
#include "platform/dbf/table.h"
#include "platform/widgets/long_work.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <unordered_set>

using namespace costrel;

namespace {

constexpr int BigEstimate = 50'000'000;

struct Workplace {
    QTemporaryDir dir;
    data::TEstimateData data;
    estimates::EstimateItemIndex index;
    estimates::SectionFillMode sections{estimates::CopyFromCode, 4};
    data::RecordId nextId = 60'000'000;

    explicit Workplace(double scale)
    {
        bench::LargeDatabaseSizes sizes;
        sizes.scale = scale;
        bench::generateLargeDatabase(dir.path(), sizes);
        data.CostrelDatabase.setFolder(dir.path());
        for (dataset::TableComponent* t : {&data.EstimateTable2, &data.PartsTable3, &data.LaborTable3,
                                           &data.RatesTable2, &data.ProjectsTable4})
            t->open();
        index.attach(&data.EstimateTable2);
        addBigEstimate();
    }

    // 20 assemblies of a header and 49 members, each member on a part of the catalog.
    void addBigEstimate()
    {
        dbf::Table& parts = data.PartsTable3.engineTable();
        dbf::Table& items = data.EstimateTable2.engineTable();
        dbf::Table& projects = data.ProjectsTable4.engineTable();
        projects.clearBuffer();
        projects.setInteger("PID", BigEstimate);
        projects.setInteger("CID", 1);
        projects.setText("DESC", "Large job");
        projects.setBoolean("DELETEDX", false);
        projects.append();
        for (int a = 0; a < 20; ++a)
            for (int m = 0; m < 50; ++m) {
                parts.read(1 + (a * 50 + m) * 37 % parts.recordCount());
                items.clearBuffer();
                items.setInteger("ESTID", ++nextId);
                items.setInteger("PID", BigEstimate);
                items.setInteger("ASSYID", 100 + a);
                items.setBoolean("S4", m == 0);
                items.setBoolean("S5", m != 0);
                items.setBoolean("ISPART", true);
                items.setBoolean("DELETEDX", false);
                items.setInteger("PARTID", parts.integer("PARTID"));
                items.setNumber("TYPE", 4);
                items.setNumber("QTY", 2);
                items.setNumber("PRICE", m == 0 ? 0 : parts.number("PRICE") + 1); // every member differs
                items.append();
            }
    }

    estimates::CatalogRefresher refresher()
    {
        return estimates::CatalogRefresher({&index, &data.PartsTable3.engineTable(),
                                            &data.LaborTable3.engineTable(), &data.RatesTable2.engineTable()},
                                           sections, [] { return data::UpdateStamp(1); });
    }
};

Workplace& place(double scale)
{
    static std::map<double, std::unique_ptr<Workplace>> places;
    auto& p = places[scale];
    if (!p)
        p = std::make_unique<Workplace>(scale);
    return *p;
}

// The first click on "Update": the catalog's keys are read.
void BM_RefreshEstimateOf1000Items(benchmark::State& state)
{
    Workplace& w = place(1.0);
    for (auto _ : state) {
        auto refresher = w.refresher();
        benchmark::DoNotOptimize(refresher.RefreshEstimate(BigEstimate, true));
    }
}
BENCHMARK(BM_RefreshEstimateOf1000Items)->Unit(benchmark::kMillisecond)->Iterations(10);

// Later clicks: the main window's refresher keeps the catalog's keys while the catalog is unchanged.
void BM_RefreshEstimateOf1000ItemsAgain(benchmark::State& state)
{
    Workplace& w = place(1.0);
    auto refresher = w.refresher();
    refresher.RefreshEstimate(BigEstimate, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(refresher.RefreshEstimate(BigEstimate, true));
}
BENCHMARK(BM_RefreshEstimateOf1000ItemsAgain)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first run's refresh of every estimate, in refresh-all mode, estimate by estimate (a locked
// write per row): the way it was done before the one-pass refresh below.
void BM_UpdateAllEstimatesOneByOne(benchmark::State& state)
{
    Workplace& w = place(state.range(0) / 100.0);
    dbf::Table& projects = w.data.ProjectsTable4.engineTable();
    for (auto _ : state) {
        auto refresher = w.refresher();
        int rows = 0;
        for (const auto& [pid, recno] : estimates::EstimateRecordsByPid(projects)) {
            rows += refresher.RefreshEstimate(pid, true);
            estimates::ClearRefreshAllFlag(projects, recno, 1);
        }
        state.counters["rows"] = rows;
    }
    state.counters["items"] = w.data.EstimateTable2.engineTable().recordCount();
}
BENCHMARK(BM_UpdateAllEstimatesOneByOne)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same as the program runs it: every row refreshed and the flags cleared in one pass each.
void BM_UpdateAllEstimates(benchmark::State& state)
{
    Workplace& w = place(state.range(0) / 100.0);
    dbf::Table& projects = w.data.ProjectsTable4.engineTable();
    for (auto _ : state) {
        auto refresher = w.refresher();
        std::unordered_set<std::int64_t> pids;
        for (const auto& [pid, recno] : estimates::EstimateRecordsByPid(projects))
            pids.insert(pid);
        estimates::ClearRefreshAllFlags(projects, pids, 1);
        state.counters["rows"] = refresher.RefreshEstimates(pids, true);
    }
    state.counters["items"] = w.data.EstimateTable2.engineTable().recordCount();
}
BENCHMARK(BM_UpdateAllEstimates)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same as the first run runs it, as long work: the longest gap between two paints of a window.
void BM_UpdateAllEstimatesPainting(benchmark::State& state)
{
    Workplace& w = place(state.range(0) / 100.0);
    dbf::Table& projects = w.data.ProjectsTable4.engineTable();
    bench::PaintGapMeter meter;
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto refresher = w.refresher();
        std::unordered_set<std::int64_t> pids;
        for (const auto& [pid, recno] : estimates::EstimateRecordsByPid(projects))
            pids.insert(pid);
        meter.restart();
        widgets::LongWork work;
        estimates::ClearRefreshAllFlags(projects, pids, 1);
        state.counters["rows"] =
            refresher.RefreshEstimates(pids, true, [&work](int done, int total) { work.step(done, total); });
    }
    meter.repaint(); // a gap that lasted to the end counts too
    state.counters["longest_gap_ms"] = static_cast<double>(meter.longestGapMilliseconds());
    std::printf(
        "refresh of every estimate at %lld%% of the large database: longest gap between paints %lld ms "
        "(goal <= 200 ms: %s)\n",
        static_cast<long long>(state.range(0)), meter.longestGapMilliseconds(),
        meter.longestGapMilliseconds() <= 200 ? "met" : "NOT MET");
}
BENCHMARK(BM_UpdateAllEstimatesPainting)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CloneEstimateOf1000Items(benchmark::State& state)
{
    Workplace& w = place(1.0);
    dbf::Table& projects = w.data.ProjectsTable4.engineTable();
    const int source = estimates::EstimateRecordsByPid(projects).at(BigEstimate);
    for (auto _ : state) {
        estimates::CloneRequest request{source, 1, ++w.nextId,         [&] { return ++w.nextId; },
                                        1,      0, QDate(2026, 12, 14)};
        benchmark::DoNotOptimize(estimates::CloneEstimate(projects, w.index, request));
    }
}
BENCHMARK(BM_CloneEstimateOf1000Items)->Unit(benchmark::kMillisecond)->Iterations(10);

// The clone as the window makes it: each new ESTID drawn and checked against every record of the
// file (the component's key cache reads only the records appended since its last look).
void BM_CloneEstimateWithIdsFromTheFile(benchmark::State& state)
{
    Workplace& w = place(1.0);
    dbf::Table& projects = w.data.ProjectsTable4.engineTable();
    const int source = estimates::EstimateRecordsByPid(projects).at(BigEstimate);
    dataset::TableComponent& items = w.data.EstimateTable2;
    data::RecordIds ids;
    const auto newItemId = [&] {
        return ids.NewUniqueId(items.engineTable().recordCount(), [&items](data::RecordId id) {
            return items.keyExistsInFile(QStringLiteral("ESTID"), id);
        });
    };
    newItemId(); // the first look reads the whole file once a run
    for (auto _ : state) {
        estimates::CloneRequest request{source, 1, ++w.nextId, newItemId, 1, 0, QDate(2026, 12, 14)};
        benchmark::DoNotOptimize(estimates::CloneEstimate(projects, w.index, request));
    }
}
BENCHMARK(BM_CloneEstimateWithIdsFromTheFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Change all to new name" over every item of the database, back and forth.
void BM_RenameSectionEverywhere(benchmark::State& state)
{
    Workplace& w = place(1.0);
    dbf::Table& items = w.data.EstimateTable2.engineTable();
    items.read(1);
    QString from = items.text("SECTION"), to = QStringLiteral("Renamed section");
    data::TEstimateData& d = w.data;
    if (!d.WorkOrder1Table.isOpen())
        d.WorkOrder1Table.open();
    for (auto _ : state) {
        const auto counts = estimates::RenameEverywhere(items, d.WorkOrder1Table.engineTable(), true, from,
                                                        to, [] { return data::UpdateStamp(1); });
        state.counters["rows"] = counts.items;
        std::swap(from, to);
    }
}
BENCHMARK(BM_RenameSectionEverywhere)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
