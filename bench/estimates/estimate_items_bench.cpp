// The item grid of the Estimate tab and the catalog's adds on the large database: moving to another
// estimate, a double-click add, an assembly inserted as a single item, "Add all" and the pick lists.
// Run with the offscreen platform (the grid and the pages are widgets).
#include "estimate_items_bench.h"

#include "common/large_database.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimate_files.h"
#include "estimates/assembly_insertion.h"
#include "estimates/catalog_add_handlers.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/message_box.h"

#include <QGroupBox>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace costrel;

namespace {

// An assembly of 50 part lines and 20 labor lines, beyond the generator's assemblies.
constexpr int BigAssembly = 900'001;

// Built once through instance() and kept across benchmarks; releaseEstimateItemsWorkplace drops it
// by resetting held(). The destructor uninstalls the message sink because the sink points at the
// ok member, which dies with this object.
struct Workplace : bench::HeldOnce<Workplace> {
    ~Workplace() { widgets::installMessageSink(nullptr); }

    QTemporaryDir dir;
    data::TEstimateData data;
    data::MainState state;
    QWidget estimateSheet, myCompanySheet;
    QGroupBox itemsPanel, materialsPanel, laborPanel;
    widgets::DBGrid* estimateGrid = nullptr;
    widgets::DBGrid* partsGrid = nullptr;
    widgets::DBGrid* laborGrid = nullptr;
    std::unique_ptr<estimates::EstimatePage> page;
    std::unique_ptr<estimates::EstimateItemsTab> tab;
    std::array<int, 17> widths{47, 31, 52, 60, 50, 60, 43, 155, 30, 52, 43, 53, 47, 54, 54, 54, 54};
    bench::AlwaysOk ok;
    // Ids for appended estimates and items start above these values and only go up, so each
    // addEstimate call gets a new PID and new ESTIDs.
    int nextEstimateId = 10'000'000;
    int nextItemId = 10'000'000;

    Workplace()
    {
        // The big assembly is written with exclusive opens before any data table is opened on the
        // folder, so nothing else holds the files while it is appended.
        bench::generateLargeDatabase(dir.path());
        const QString folder = dir.path();
        addBigAssembly(folder);
        data.CostrelDatabase.setFolder(folder);
        for (dataset::TableComponent* t :
             {&data.CompanyTable,   &data.ProjectsTable,   &data.ProjectsTable2, &data.ProjectsTable3,
              &data.EstimateTable,  &data.EstimateTable2,  &data.EstimateTable3, &data.EstimateTable5,
              &data.EstimatorTable, &data.EstimatorTable2, &data.PartsTable,     &data.PartsTable2,
              &data.PartsTable3,    &data.LaborTable,      &data.LaborTable2,    &data.LaborTable3,
              &data.RatesTable,     &data.RatesTable2,     &data.AssyTable,      &data.IPartsTable2,
              &data.ILaborTable2})
            t->open();
        state.DatabaseOpen = state.StartupDone = state.TrackingOn = true;
        state.PickListGates = {true, true, true, true};
        state.SectionFillMode = {1, 4};

        // The three grids are created with a panel as Qt parent and are owned by it, so only raw
        // pointers are kept here; the panels are declared before page and tab and are destroyed
        // after them.
        estimateGrid = makeGrid(&itemsPanel, {"CODE", "ORDER", "ASSY", "VENDOR", "SECTION", "LOCATION", "S3",
                                              "DESC", "cType", "QTY", "METERS", "FEET", "INCHES", "cPrice",
                                              "cHours", "cWeight", "cAmount"});
        partsGrid = makeGrid(&materialsPanel, {"CODE", "ORDER", "VENDOR", "S3", "DESC", "PRICE"});
        laborGrid = makeGrid(&laborPanel, {"CODE", "ORDER", "SUBC", "DESC", "HOURS"});
        estimateGrid->resize(1000, 300);
        for (int c = 0; c < 17; ++c)
            estimateGrid->setColumnWidth(c, widths[static_cast<size_t>(c)]);

        estimates::EstimatesContext context;
        context.State = &state;
        context.ActivePage = [] { return data::MainPage::Estimate; };
        context.ItemsPanel = &itemsPanel;
        page = std::make_unique<estimates::EstimatePage>(&estimateSheet, &myCompanySheet, context);
        page->attach(&data, nullptr);
        estimates::EstimatePage* p = page.get();
        // This hook is set after attach and captures the raw page pointer, which stays valid
        // because page outlives every caller of the context.
        p->context().QuickTotalClick = [p] { p->QuickTotalClick(); };
        estimates::EstimateGridWidgets grid;
        grid.EstimateGrid = estimateGrid;
        grid.PartsGrid = partsGrid;
        grid.LaborItemGrid = laborGrid;
        grid.EstimateColumnWidths = &widths;
        estimates::CatalogAddWidgets catalog;
        catalog.PartsGrid = partsGrid;
        catalog.LaborItemGrid = laborGrid;
        catalog.MaterialsPanel = &materialsPanel;
        catalog.LaborPanel = &laborPanel;
        // tab is declared after page, so it is destroyed first and never outlives the page it was
        // built on.
        tab = std::make_unique<estimates::EstimateItemsTab>(*page, std::move(grid), std::move(catalog));
        estimates::EstimateGrid* items = &tab->grid();
        // These hooks can only be set once the tab exists, because they route to the tab's grid
        // object.
        p->context().ShowEstimateCounts = [items] { items->ShowEstimateCounts(); };
        p->context().AdjustLengthColumns = [items] { items->AdjustLengthColumns(); };
        p->context().FillSectionPickList = [items] { items->FillSectionPickList(); };
        p->context().FillLocationPickList = [items] { items->FillLocationPickList(); };
        estimateGrid->setDataSource(&data.EstimateSource);
        partsGrid->setDataSource(&data.PartsSource);
        // Installed last, once everything is built, so every message box during the benchmarks is
        // answered by ok.
        widgets::installMessageSink(&ok);
    }

    // Each field name serves as both the column's field and its title.
    static widgets::DBGrid* makeGrid(QWidget* parent, std::initializer_list<const char*> fields)
    {
        auto* grid = new widgets::DBGrid(parent);
        std::vector<widgets::GridColumn> columns;
        for (const char* field : fields)
            columns.emplace_back(QString::fromLatin1(field), QString::fromLatin1(field));
        grid->setColumns(std::move(columns));
        return grid;
    }

    static void addBigAssembly(const QString& folder)
    {
        dbf::Table assy;
        assy.open(folder, "assy.DBF", dbf::OpenMode::Exclusive);
        assy.clearBuffer();
        assy.setInteger("ASSYID", BigAssembly);
        assy.setText("CODE", "BIG");
        assy.setText("DESC", "Fifty parts and twenty labor items");
        assy.setBoolean("DELETEDX", false);
        assy.append();
        dbf::Table parts;
        parts.open(folder, "iparts.dbf", dbf::OpenMode::Exclusive);
        for (int i = 1; i <= 50; ++i) {
            parts.clearBuffer();
            parts.setInteger("ASSYID", BigAssembly);
            // For i = 1..50 this gives part ids 4000, 7999, and so on up to 199951, in steps of
            // 3999; all are distinct and lie within 1..200,000.
            parts.setInteger("PARTID", i * 3999 % 200'000 + 1);
            parts.setInteger("IPARTID", 9'000'000 + i);
            // Quantities cycle through 1..7 and feet through 0..11.
            parts.setNumber("QTY", i % 7 + 1);
            parts.setNumber("FEET", i % 12);
            parts.setBoolean("DELETEDX", false);
            parts.append();
        }
        dbf::Table labor;
        labor.open(folder, "ilabor.dbf", dbf::OpenMode::Exclusive);
        for (int i = 1; i <= 20; ++i) {
            labor.clearBuffer();
            labor.setInteger("ASSYID", BigAssembly);
            // Labor ids run from 798 to 15941 in steps of 797, with hours from 0.25 up to 5.
            labor.setInteger("LABORID", i * 797 % 20'000 + 1);
            labor.setInteger("ILABORID", 9'000'000 + i);
            labor.setNumber("HOURS", 0.25 * i);
            labor.setBoolean("DELETEDX", false);
            labor.append();
        }
    }

    // A new estimate of the first customer with items rows of mixed kinds (a tenth priced by
    // length), written straight into the files; returns its PID.
    int addEstimate(int items)
    {
        const int pid = ++nextEstimateId;
        bench::appendLargeJob(data.ProjectsTable2, pid);
        for (int i = 0; i < items; ++i)
            bench::appendToFile(data.EstimateTable2, [&](dbf::Table& t) {
                // nextItemId is shared by every estimate, so ESTIDs never repeat across calls.
                t.setInteger("ESTID", ++nextItemId);
                t.setInteger("PID", pid);
                t.setText("CODE", "P" + QString::number(i));
                // Section, location and vendor cycle with periods 37, 11 and 13; a 1,000-item
                // estimate therefore uses all 37 sections, 11 locations and 13 vendors.
                t.setText("SECTION", "S" + QString::number(i % 37));
                t.setText("LOCATION", "L" + QString::number(i % 11));
                t.setText("VENDOR", "V" + QString::number(i % 13));
                // Every twentieth row (i = 0, 20, …) has S4 false, and every fifth row (i = 0, 5,
                // …) is labor rather than a part.
                t.setBoolean("S4", i % 20 != 0);
                t.setBoolean("S5", true);
                t.setNumber("QTY", 2);
                t.setNumber("PRICE", 3.5);
                t.setNumber("FEET", 10);
                t.setNumber("LENTYPE", 2);
                t.setNumber("TYPE", i % 10 == 0 ? 2 : 4);
                t.setBoolean("ISPART", i % 5 != 0);
                t.setNumber("HOURS", 1.5);
                t.setNumber("RATE", 40);
                t.setBoolean("DELETEDX", false);
            });
        return pid;
    }

    // Makes the estimate current and shows it.
    void show(int pid)
    {
        // The projects view is filtered to customer 1 and refreshed before locate, so the locate
        // runs on the refreshed rows, which include the job addEstimate appended.
        data.CompanyTable.locate(QStringLiteral("CID"), std::int64_t{1});
        data.ProjectsTable.setFilter(QStringLiteral("(CID = 1) AND (NOT DELETEDX)"));
        data.ProjectsTable.setFiltered(true);
        data.ProjectsTable.refresh();
        data.ProjectsTable.locate(QStringLiteral("PID"), static_cast<std::int64_t>(pid));
        page->ShowEstimateItems();
    }
};

// Reads at most `rows` rows and fewer when the view is shorter; DoNotOptimize keeps each read from
// being dropped.
void showFirstScreen(dataset::TableComponent& view, int rows)
{
    for (int r = 0; r < std::min(rows, view.rowCount()); ++r)
        benchmark::DoNotOptimize(view.rowValues(r));
}

// Moving between two estimates of 1,000 items: the items shown through the index, the length
// columns, the counts and the quick total, and the first screen of rows.
void BM_MoveToAnotherEstimate(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    // Both estimates are added before the loop, so only the move and what follows it are timed.
    const int pids[] = {w.addEstimate(1000), w.addEstimate(1000)};
    w.show(pids[0]);
    int i = 0;
    for (auto _ : st) {
        // i starts at 0, so the first iteration shows pids[1], the next pids[0], and so on.
        // Because pids[0] is already shown, every iteration switches estimate.
        w.data.ProjectsTable.locate(QStringLiteral("PID"), static_cast<std::int64_t>(pids[++i % 2]));
        w.page->ShowEstimateItems();
        w.page->QuickTotalClick();
        showFirstScreen(w.data.EstimateTable, 25);
    }
    // The item count of whichever estimate the last iteration left current.
    st.counters["items shown"] = w.data.EstimateTable.recordCount();
}
BENCHMARK(BM_MoveToAnotherEstimate)->Unit(benchmark::kMillisecond);

// A double click on a part of the 200,000: the row written, the grid, lengths, section and location
// lists and the quick total brought up to date, on an estimate of 1,000 items.
void BM_DoubleClickAddOfAPart(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    w.show(w.addEstimate(1000));
    // The part is located once; each iteration then adds that same part to the one estimate. The
    // iteration count is fixed, so every run adds the same number of rows.
    w.data.PartsTable.locate(QStringLiteral("PARTID"), std::int64_t{123'456});
    for (auto _ : st)
        w.tab->adding().PartsGridDblClick();
    st.counters["items shown"] = w.data.EstimateTable.recordCount();
}
BENCHMARK(BM_DoubleClickAddOfAPart)->Unit(benchmark::kMillisecond)->Iterations(200);

// An assembly of 50 parts and 20 labor items inserted as a single item into an estimate of 1,000
// items, with the grid and the quick total brought up to date.
void BM_InsertAssemblyAsSingleItem(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    int members = 0;
    for (auto _ : st) {
        // The untimed setup gives each iteration a fresh 1,000-item estimate, so every insertion
        // starts from the same size.
        st.PauseTiming();
        const int pid = w.addEstimate(1000);
        w.show(pid);
        st.ResumeTiming();
        estimates::AssemblyInsertion insertion;
        insertion.assembly = {pid, BigAssembly, QStringLiteral("BIG"), QStringLiteral("Big"), true};
        insertion.quantity = 2;
        // The insertion is told how many rows the grid currently shows.
        insertion.shownRows = w.data.EstimateTable.recordCount();
        const auto result = estimates::AddAssemblyToEstimate(w.data, w.page->items().index(), w.tab->writer(),
                                                             insertion, &w.tab->adding().assemblyIndexes());
        // Only the last iteration's member count is reported.
        members = result.partMembers + result.laborMembers;
        // The timed work includes bringing the view, length columns, both pick lists and the quick
        // total up to date after the write.
        w.data.EstimateTable.refresh();
        w.tab->grid().AdjustLengthColumns();
        w.tab->grid().FillSectionPickList();
        w.tab->grid().FillLocationPickList();
        w.page->QuickTotalClick();
    }
    st.counters["members"] = members;
}
BENCHMARK(BM_InsertAssemblyAsSingleItem)->Unit(benchmark::kMillisecond)->Iterations(20);

// "Add all" on a parts view filtered to 2,000 parts, with the progress in the status bar.
void BM_AddAllOf2000Parts(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    // Keeps the parts with PARTID 50,001 through 52,000 for every iteration.
    w.data.PartsTable.setFilter(QStringLiteral("(PARTID > 50000) AND (PARTID <= 52000)"));
    w.data.PartsTable.setFiltered(true);
    w.data.PartsTable.refresh();
    int progressTexts = 0;
    w.state.ShowStatusText = [&progressTexts](int, const QString&) { ++progressTexts; };
    for (auto _ : st) {
        st.PauseTiming();
        // An empty estimate, so each "Add all" writes into the same starting state.
        w.show(w.addEstimate(0));
        st.ResumeTiming();
        w.tab->adding().AddAllPartsClick();
    }
    st.counters["parts shown"] = w.data.PartsTable.recordCount();
    st.counters["items written"] = w.data.EstimateTable.recordCount();
    // Status texts per iteration, averaged over all iterations.
    st.counters["status texts"] = progressTexts / static_cast<double>(st.iterations());
    w.state.ShowStatusText = [](int, const QString&) {};
    // Removes the filter so later benchmarks see the whole parts catalog.
    w.data.PartsTable.setFiltered(false);
}
BENCHMARK(BM_AddAllOf2000Parts)->Unit(benchmark::kMillisecond)->Iterations(5);

// The four pick lists rebuilt: estimators, sections and locations of a 1,000-item estimate, and the
// vendors of 200,000 parts, 20,000 labor items and the estimate.
void BM_FourPickLists(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    w.show(w.addEstimate(1000));
    estimates::EstimateGrid& grid = w.tab->grid();
    for (auto _ : st) {
        grid.FillEstimatorPickList();
        grid.FillSectionPickList();
        grid.FillLocationPickList();
        grid.FillVendorPickLists();
    }
    // Read after the last rebuild from the estimate grid's columns: the vendor and section list
    // sizes.
    st.counters["vendors"] =
        w.estimateGrid->gridModel().columns()[estimates::EstimateGrid::VendorColumn].pickList.size();
    st.counters["sections"] =
        w.estimateGrid->gridModel().columns()[estimates::EstimateGrid::SectionColumn].pickList.size();
}
BENCHMARK(BM_FourPickLists)->Unit(benchmark::kMillisecond);

} // namespace

// Resets the held workplace, which runs its destructor, including the message sink removal, while
// the application object still exists.
void costrel::bench::releaseEstimateItemsWorkplace()
{
    Workplace::held().reset();
}
