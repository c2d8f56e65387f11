// Assemblies on the large database (200,000 parts, 5,000 assemblies with 50,000 lines): moving to
// another assembly with the item grids on "Assembly", a duplicate of 200 lines, a vendor rename over
// 20,000 parts and the assemblies related to a part.
#include "catalog/assembly_operations.h"
#include "catalog/catalog_views.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "data/estimate_data.h"
#include "data/record_stamping.h"
#include "data/scroll_handlers.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace costrel;

namespace {

// Rows read per list by firstScreen.
constexpr int ScreenRows = 30;
const QString RenamedVendor = QStringLiteral("Bench Vendor");
const QString BigAssemblyCode = QStringLiteral("BIG");

// The large catalog with few estimates (the estimate items play no part here), opened as the
// catalog pages open it. Made once for all benchmarks.
struct Catalog {
    QTemporaryDir root;
    data::TEstimateData data;
    data::MainState state;
    std::unique_ptr<catalog::CatalogViews> views;
    std::unique_ptr<catalog::AssemblyOperations> operations;
    std::unique_ptr<data::ScrollHandlers> scrolls;
    widgets::RadioGroup partsDisplay, laborDisplay;
    QLineEdit vendorText;
    data::RecordId bigAssembly = 0;

    // Only the customers, estimates and estimate items are made smaller; the parts, labor and
    // assembly sizes stay at their defaults.
    Catalog()
    {
        bench::LargeDatabaseSizes sizes;
        sizes.customers = 100;
        sizes.estimates = 100;
        sizes.estimateItems = 1000;
        bench::generateLargeDatabase(root.path(), sizes);
        data.CostrelDatabase.setFolder(root.path());
        for (dataset::TableComponent* table :
             {&data.PartsTable, &data.PartsTable2, &data.LaborTable, &data.LaborTable2, &data.AssyTable,
              &data.AssyTable2, &data.IPartsTable, &data.IPartsTable2, &data.ILaborTable, &data.ILaborTable2,
              &data.EstimateTable, &data.RatesTable})
            table->open();
        state.DatabaseOpen = state.StartupDone = true;
        state.ActivePage = data::MainPage::Materials;
        state.VendorFieldName = QStringLiteral("Vendor");
        // Both changes go into the files before the views and operations are built on these
        // tables.
        prepareVendor();
        prepareBigAssembly();

        views = std::make_unique<catalog::CatalogViews>(state, data);
        operations = std::make_unique<catalog::AssemblyOperations>(state, data, *views);
        // Index 1 is "Assembly", so the part and labor views show only the current assembly's
        // lines.
        for (widgets::RadioGroup* group : {&partsDisplay, &laborDisplay}) {
            group->setItems({"All", "Assembly"});
            group->setItemIndex(1);
        }
        views->controls().PartsSelection = &partsDisplay;
        views->controls().LaborItemSelection = &laborDisplay;
        views->controls().VendorText1 = &vendorText;
        data::ScrollHooks hooks;
        hooks.UpdateAssemblyCaptions = [this] { views->UpdateAssemblyCaptions(); };
        hooks.FilterPartsInAssembly = [this](bool force) {
            views->FilterPartsInAssembly(force, data.PartsTable);
        };
        hooks.FilterLaborInAssembly = [this](bool force) {
            views->FilterLaborInAssembly(force, data.LaborTable);
        };
        scrolls = std::make_unique<data::ScrollHandlers>(data, state, hooks);
    }

    // Every tenth part gets one vendor: 20,000 parts to rename.
    void prepareVendor()
    {
        // Rows 0, 10, 20, … of the 200,000 parts: 20,000 parts. The edits go through PartsTable2,
        // so PartsTable is refreshed afterwards to see them.
        dataset::TableComponent& parts = data.PartsTable2;
        for (int row = 0; row < parts.recordCount(); row += 10) {
            parts.moveToRow(row);
            parts.edit();
            parts.setText("VENDOR", RenamedVendor);
            parts.post();
        }
        data.PartsTable.refresh();
    }

    // An assembly of 200 part lines for the duplicate.
    void prepareBigAssembly()
    {
        bigAssembly = data::NewUniqueId(state, data.AssyTable2, "ASSYID");
        data.AssyTable2.append();
        data.AssyTable2.setInteger("ASSYID", bigAssembly);
        data.AssyTable2.setText("CODE", BigAssemblyCode);
        data.AssyTable2.setText("DESC", "Big bench assembly");
        data.AssyTable2.setBoolean("DELETEDX", false);
        data.AssyTable2.post();
        // Part ids 37, 74, … up to 200 × 37 = 7400.
        for (int i = 1; i <= 200; ++i)
            catalog::AppendLine(state, data.IPartsTable2, catalog::LineKind::Part, bigAssembly, i * 37,
                                {2, 10, 0, 0});
        data.AssyTable.refresh();
    }

    void firstScreen(dataset::TableComponent& table)
    {
        const int rows = std::min(ScreenRows, table.recordCount());
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(table.rowValues(row));
    }
};

// Built on the first call and shared by all four benchmarks, so changes one benchmark makes are
// seen by the ones that run after it.
Catalog& catalogStore()
{
    static Catalog store;
    return store;
}

// The current assembly moves; its part and labor filters are rebuilt and the first screen of parts read.
void BM_MoveToAnotherAssembly(benchmark::State& bench)
{
    Catalog& c = catalogStore();
    c.state.BusyGuard = false;
    c.data.AssyTable.first();
    for (auto _ : bench) {
        // Moves forward and wraps to the first assembly once past the last.
        c.data.AssyTable.next();
        if (c.data.AssyTable.eof())
            c.data.AssyTable.first();
        c.firstScreen(c.data.PartsTable);
        c.firstScreen(c.data.LaborTable);
    }
    bench.counters["parts shown"] = c.data.PartsTable.recordCount();
}
BENCHMARK(BM_MoveToAnotherAssembly)->Unit(benchmark::kMillisecond);

void BM_DuplicateAssemblyOf200Lines(benchmark::State& bench)
{
    Catalog& c = catalogStore();
    for (auto _ : bench) {
        bench.PauseTiming();
        c.state.BusyGuard = true;
        // BusyGuard is on while the big assembly is located and off again before timing resumes,
        // so DupAssyClick always runs with it off.
        c.data.AssyTable.locate("ASSYID", c.bigAssembly);
        c.state.BusyGuard = false;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(c.operations->DupAssyClick());
    }
}
BENCHMARK(BM_DuplicateAssemblyOf200Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

// 20,000 of 200,000 parts change their vendor, back and forth.
void BM_VendorRenameOf20000Parts(benchmark::State& bench)
{
    Catalog& c = catalogStore();
    // Index 0 is "All", so the parts count covers the whole catalog. The setting stays for the
    // benchmarks that run later.
    c.partsDisplay.setItemIndex(0);
    QString from = RenamedVendor, to = RenamedVendor + QStringLiteral(" 2");
    for (auto _ : bench) {
        c.state.CurrentVendorText = from;
        c.vendorText.setText(to);
        c.views->ChangePartsVendorClick();
        // The swap renames back on every second iteration. Over the 4 iterations the vendor goes
        // to "Bench Vendor 2", back, to "2" again and back, ending with its first name.
        std::swap(from, to);
    }
    bench.counters["parts shown"] = c.data.PartsTable.recordCount();
}
BENCHMARK(BM_VendorRenameOf20000Parts)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_AssembliesRelatedToPart(benchmark::State& bench)
{
    Catalog& c = catalogStore();
    // Part 37 is the first line of the big assembly. Copies made by the duplicate benchmark, when
    // it has run first, hold that line too.
    c.state.CurrentIds[data::RecordKind::Parts] = 37;
    for (auto _ : bench) {
        c.views->ShowAssembliesOfPart(true);
        c.firstScreen(c.data.AssyTable);
    }
    bench.counters["assemblies shown"] = c.data.AssyTable.recordCount();
}
BENCHMARK(BM_AssembliesRelatedToPart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No cleanup is passed, so the shared catalog is destroyed at static destruction.
    costrel::bench::runBenchmarksOffscreen(argc, argv);
    return 0;
}
