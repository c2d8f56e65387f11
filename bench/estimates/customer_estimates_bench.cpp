// The Customers and Estimate tabs on a large database: moving to another customer, and removing an
// estimate with its rows and notes. Run with the offscreen platform (the pages are widgets).
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimate_files.h"
#include "estimate_items_bench.h"
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace costrel;

namespace {

// The large database with every item row shown in the grid (free items), a few notes per table,
// and the two tabs over it. Made once for all the benchmarks of this program.
struct Workplace : bench::HeldOnce<Workplace> {
    ~Workplace() { widgets::installMessageSink(nullptr); }

    QTemporaryDir dir;
    data::TEstimateData data;
    data::MainState state;
    QWidget customersSheet, estimateSheet, myCompanySheet, itemsPanel;
    std::unique_ptr<estimates::CustomersPage> customers;
    std::unique_ptr<estimates::EstimatePage> estimate;
    bench::AlwaysOk ok;
    int nextEstimateId = 10'000'000;
    int nextItemId = 10'000'000;

    Workplace()
    {
        bench::generateLargeDatabase(dir.path());
        const QString folder = dir.path();
        showEveryItem(folder);
        addNotes(folder, "wo1.dbf");
        addNotes(folder, "wo2.dbf");
        data.CostrelDatabase.setFolder(folder);
        for (dataset::TableComponent* t :
             {&data.CompanyTable, &data.CompanyTable2, &data.ProjectsTable, &data.ProjectsTable2,
              &data.ProjectsTable3, &data.BidTable, &data.EstimateTable, &data.EstimateTable2,
              &data.EstimatorTable, &data.WorkOrder1Table, &data.WorkOrder2Table})
            t->open();
        state.DatabaseOpen = state.StartupDone = state.TrackingOn = true;
        estimates::EstimatesContext context;
        context.State = &state;
        context.ActivePage = [] { return data::MainPage::Customers; };
        context.ItemsPanel = &itemsPanel;
        customers = std::make_unique<estimates::CustomersPage>(&customersSheet, context);
        estimate = std::make_unique<estimates::EstimatePage>(&estimateSheet, &myCompanySheet, context);
        customers->attach(&data, nullptr);
        estimate->attach(&data, nullptr);
        widgets::installMessageSink(&ok);
    }

    // The generator leaves the row-kind flags blank; here every row is a free item, so that the grid
    // has rows to show.
    static void showEveryItem(const QString& folder)
    {
        dbf::Table items;
        items.open(folder, "estimate.dbf", dbf::OpenMode::Exclusive);
        const int s4 = items.field("S4"), s5 = items.field("S5");
        for (int r = 1; r <= items.recordCount(); ++r) {
            items.read(r);
            items.setBoolean(s4, true);
            items.setBoolean(s5, true);
            items.write();
        }
        items.close();
    }

    // One section or location note for every fourth estimate.
    static void addNotes(const QString& folder, const char* file)
    {
        dbf::Table notes;
        notes.open(folder, file, dbf::OpenMode::Exclusive);
        for (int pid = 1; pid <= 20'000; pid += 4) {
            notes.clearBuffer();
            notes.setInteger("WID", pid);
            notes.setInteger("PID", pid);
            notes.setBoolean("DELETEDX", false);
            notes.append();
        }
        notes.close();
    }

    // A new estimate of the first customer with its rows and a note in each notes table, written
    // straight into the files as another workstation would; returns its PID.
    int addEstimate(int items)
    {
        const int pid = ++nextEstimateId;
        bench::appendLargeJob(data.ProjectsTable, pid);
        for (int i = 0; i < items; ++i)
            bench::appendToFile(data.EstimateTable2, [&](dbf::Table& t) {
                t.setInteger("ESTID", ++nextItemId);
                t.setInteger("PID", pid);
                t.setBoolean("S4", true);
                t.setBoolean("S5", true);
                t.setNumber("QTY", 2);
                t.setNumber("PRICE", 3.5);
                t.setNumber("TYPE", 4);
                t.setBoolean("ISPART", true);
                t.setBoolean("DELETEDX", false);
            });
        for (dataset::TableComponent* notes : {&data.WorkOrder1Table, &data.WorkOrder2Table})
            bench::appendToFile(*notes, [&](dbf::Table& t) {
                t.setInteger("WID", pid);
                t.setInteger("PID", pid);
                t.setBoolean("DELETEDX", false);
            });
        return pid;
    }
};

// The first rows a grid shows, read as it reads them.
void showFirstScreen(dataset::TableComponent& view, int rows)
{
    for (int r = 0; r < std::min(rows, view.rowCount()); ++r)
        benchmark::DoNotOptimize(view.rowValues(r));
}

// Another customer becomes current, as a move in the customer list does: the bid and estimate lists
// follow it, the counts are shown, and the first estimate's items and totals are shown.
void BM_MoveToAnotherCustomer(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    data::TEstimateData& d = w.data;
    int cid = 1;
    for (auto _ : st) {
        cid = cid % 5000 + 1;
        d.CompanyTable.locate(QStringLiteral("CID"), static_cast<std::int64_t>(cid));
        w.customers->ApplyCustomerFilters();
        w.customers->CountCustomers(true);
        d.ProjectsTable.first();
        w.estimate->ShowEstimateItems();
        w.estimate->QuickTotalClick();
        showFirstScreen(d.CompanyTable, 25);
        showFirstScreen(d.ProjectsTable, 10);
        showFirstScreen(d.EstimateTable, 25);
    }
    st.counters["estimates shown"] = d.ProjectsTable.recordCount();
    st.counters["items file reads"] = w.estimate->items().index().fullReads();
}
BENCHMARK(BM_MoveToAnotherCustomer)->Unit(benchmark::kMillisecond);

// "Remove estimate" on an estimate of 1,000 items with a section and a location note.
void BM_RemoveEstimateOf1000Items(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    data::TEstimateData& d = w.data;
    for (auto _ : st) {
        st.PauseTiming();
        const int pid = w.addEstimate(1000);
        d.CompanyTable.locate(QStringLiteral("CID"), std::int64_t{1});
        w.state.FilteredCustomerId = 0;
        w.customers->ApplyCustomerFilters();
        d.ProjectsTable.locate(QStringLiteral("PID"), static_cast<std::int64_t>(pid));
        w.estimate->ShowEstimateItems();
        st.ResumeTiming();
        w.estimate->RemoveProjectClick();
    }
    st.counters["items file reads"] = w.estimate->items().index().fullReads();
}
BENCHMARK(BM_RemoveEstimateOf1000Items)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first look-up after the items file was opened: the one whole read of the file.
void BM_IndexFirstRead(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    for (auto _ : st) {
        w.estimate->items().index().reset();
        benchmark::DoNotOptimize(w.estimate->items().index().recordsOf(1));
    }
}
BENCHMARK(BM_IndexFirstRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    costrel::bench::runBenchmarksOffscreen(argc, argv, [] {
        Workplace::held().reset();
        costrel::bench::releaseEstimateItemsWorkplace();
    });
    return 0;
}
