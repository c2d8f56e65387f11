// The printed lists of one estimate: the estimate report of a 1,000-item estimate (about 53 pages)
// from the fill of the copy table to the second pass, its PDF, and the work orders of that estimate
// with a page eject over its 20 sections. The items file also holds 9,000 rows of other estimates,
// which the fill never reads thanks to the PID index.
#include "common/offscreen_benchmarks.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/work_order_report.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

using namespace costrel;

namespace {

// An output sink that keeps the last document previewed or printed and reports every print as
// done. The benchmarks read page counts and write PDFs from the kept document.
class KeepPages : public report::OutputSink {
public:
    void preview(const report::ReportDocument& document) override { last = document; }
    bool print(const report::ReportDocument& document) override
    {
        last = document;
        return true;
    }
    report::ReportDocument last;
};

// Columns with an empty title get width 0: index 1 has no title, so its width is 0 instead of 31.
// The three length widths, 43, 43 and 47, are those of Meters, Feet and Inches.
reports::EstimateGridColumns columns()
{
    reports::EstimateGridColumns c;
    const int widths[] = {47, 31, 52, 60, 50, 50, 43, 207, 55, 55, 43, 43, 47, 54, 54, 54, 54};
    const char* titles[] = {"Code",        "",     "Assy",     "",       "Section", "Location", "",
                            "Description", "Type", "Quantity", "Meters", "Feet",    "Inches",   "Price per",
                            "T. Hours",    "",     "Total"};
    for (int i = 0; i < reports::EstimateGridColumns::Count; ++i) {
        c.titles[size_t(i)] = QString::fromLatin1(titles[i]);
        c.widths[size_t(i)] = c.titles[size_t(i)].isEmpty() ? 0 : widths[i];
    }
    c.lengthWidths = {43, 43, 47};
    return c;
}

// Creates empty data and parameters databases, opens the tables the reports use, and adds one
// customer, one company name, the project with PID 100, and 10,000 estimate items.
struct Store {
    Store()
    {
        QDir().mkpath(folder.path() + "/data");
        QDir().mkpath(folder.path() + "/params");
        data::createDataDatabase(folder.path() + "/data");
        data::createParametersDatabase(folder.path() + "/params");
        data.CostrelDatabase.setFolder(folder.path() + "/data");
        data.ParametersDatabase.setFolder(folder.path() + "/params");
        state.StartupDone = state.DatabaseOpen = true;
        state.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
        for (dataset::TableComponent* t :
             {&data.ProjectsTable, &data.CompanyTable, &data.MyCompanyTable, &data.EstimateTable,
              &data.EstimateTable2, &data.EstimateTable3, &data.ParamsTable, &data.SortTable,
              &data.WorkOrder1Table, &data.WorkOrder2Table})
            t->open();
        // Appends a record, lets the given function fill its fields, then posts it.
        auto add = [](dataset::TableComponent& t, auto fill) {
            t.append();
            fill(t);
            t.post();
        };
        add(data.CompanyTable, [](auto& t) { t.setText("NAME", "Benchmark customer"); });
        add(data.ProjectsTable, [](auto& t) {
            t.setInteger("PID", 100);
            t.setText("DESC", "Large estimate");
            t.setDate("DATE", QDate(2026, 1, 2));
        });
        add(data.MyCompanyTable, [](auto& t) { t.setText("MYCOMPY", "Costrel Contracting"); });
        add(data.ParamsTable, [](auto& t) { t.setInteger("PAPERSZ", 0); });
        for (int i = 0; i < 10'000; ++i) {
            add(data.EstimateTable, [i](dataset::TableComponent& t) {
                t.setInteger("ESTID", 1000 + i);
                // Every tenth row (i = 0, 10, …, 9990) goes to PID 100, which gives 1,000 rows.
                // The rest get 200 + i % 97, so they fall in 200 to 296 and never reach 100.
                t.setInteger("PID", i % 10 == 0 ? 100 : 200 + i % 97);
                t.setText("CODE", QStringLiteral("CODE-%1").arg(i));
                t.setText("DESC", QStringLiteral("Item %1 of the benchmark estimate").arg(i));
                t.setBoolean("ISPART", i % 7 != 0);
                // Every seventh row is not a part and has TYPE 1. The others cycle through TYPE 2
                // to 6.
                t.setInteger("TYPE", i % 7 == 0 ? 1 : 2 + i % 5);
                t.setNumber("QTY", 1 + i % 13);
                t.setNumber("PRICE", 0.25 * (i % 40));
                t.setNumber("FEET", i % 30);
                t.setNumber("METERS", i % 11);
                t.setNumber("HOURS", 0.5);
                t.setNumber("RATE", 42);
                t.setInteger("LENTYPE", 2);
                t.setBoolean("S4", true);
                t.setBoolean("S5", true);
                // For PID 100 rows, i / 10 runs from 0 to 999, so % 20 spreads them over 20
                // sections of 50 rows each. For example, i = 210 gives Section 1.
                t.setText("SECTION", QStringLiteral("Section %1").arg((i / 10) % 20));
                t.setText("LOCATION", QStringLiteral("Floor %1").arg(i % 3));
            });
        }
        index.attach(&data.EstimateTable2);
        // The copy walks items through the PID index, so a fill for PID 100 reads its 1,000 rows
        // and skips the other 9,000.
        copy.setItemWalk(reports::indexedEstimateItems(data.EstimateTable2, index));
    }

    QTemporaryDir folder;
    data::TEstimateData data;
    data::MainState state;
    estimates::EstimateItemIndex index;
    reports::EstimateCopy copy{state, data};
    reports::TPageFormat pageFormat;
    KeepPages pages;
};

Store& store()
{
    // Created once and never deleted. Every benchmark shares its tables and its kept pages.
    static Store* s = new Store;
    return *s;
}

void BM_EstimateReport1000Items(benchmark::State& bench)
{
    Store& s = store();
    // The sink is installed before the preview, so the document it produces is stored in
    // pages.last.
    report::installOutputSink(&s.pages);
    reports::TEstimateReport report(s.state, s.data, [] { return columns(); });
    reports::TPrintPreviewEstimate dialog(s.state, s.data, s.copy, report, s.pageFormat);
    for (auto _ : bench) {
        // The flag is cleared before every click, so each iteration includes the copy-table fill
        // described above.
        s.state.EstimateCopyCurrent = false;
        dialog.PreviewEstimateClick();
    }
    bench.counters["pages"] = s.pages.last.pageCount();
}
BENCHMARK(BM_EstimateReport1000Items)->Unit(benchmark::kMillisecond);

// The copy filled once; each iteration lays out, counts the pages, lays out again and builds the
// pages the preview shows.
void BM_EstimateReportPasses(benchmark::State& bench)
{
    Store& s = store();
    reports::TEstimateReport report(s.state, s.data, [] { return columns(); });
    s.state.EstimateCopyCurrent = false;
    // The copy table stays open for the fill and all the layouts, and is closed after the loop.
    s.data.CestTable.open();
    s.copy.FillEstimateCopyTable(100, 0);
    int pages = 0;
    for (auto _ : bench) {
        report.LayOutEstimateReport(0, "Costrel Contracting", 0, "Large estimate", "Benchmark customer",
                                    "Pat");
        report::prepareReport(report.report());
        // The second layout is given PageCounter - 1 pages: if the counting pass left PageCounter
        // at 54, it is given 53.
        report.LayOutEstimateReport(0, "Costrel Contracting", report.PageCounter - 1, "Large estimate",
                                    "Benchmark customer", "Pat");
        pages = report::runReport(report.report()).pageCount();
    }
    s.data.CestTable.close();
    bench.counters["pages"] = pages;
}
BENCHMARK(BM_EstimateReportPasses)->Unit(benchmark::kMillisecond);

// The fill alone: truncate cest.DBF and copy the estimate's 1,000 items through the index.
void BM_EstimateCopyFill(benchmark::State& bench)
{
    Store& s = store();
    s.data.CestTable.open();
    for (auto _ : bench) {
        s.state.EstimateCopyCurrent = false;
        s.copy.FillEstimateCopyTable(100, 0);
    }
    s.data.CestTable.close();
}
BENCHMARK(BM_EstimateCopyFill)->Unit(benchmark::kMillisecond);

void BM_EstimateReportPdf(benchmark::State& bench)
{
    Store& s = store();
    report::installOutputSink(&s.pages);
    reports::TEstimateReport report(s.state, s.data, [] { return columns(); });
    reports::TPrintPreviewEstimate dialog(s.state, s.data, s.copy, report, s.pageFormat);
    s.state.EstimateCopyCurrent = false;
    // One preview fills the sink before the loop, so only the PDF writing is timed.
    dialog.PreviewEstimateClick();
    const QString path = s.folder.path() + "/estimate.pdf";
    for (auto _ : bench)
        report::writePdf(s.pages.last, path);
    bench.counters["pages"] = s.pages.last.pageCount();
}
BENCHMARK(BM_EstimateReportPdf)->Unit(benchmark::kMillisecond);

void BM_WorkOrdersPageEject20Sections(benchmark::State& bench)
{
    Store& s = store();
    report::installOutputSink(&s.pages);
    // Turns on the page eject, so the work orders start a new page for each of the 20 sections.
    s.state.WorkOrderOptions.PE = true;
    s.state.WorkOrderOptions.SMT = s.state.WorkOrderOptions.SLT = true;
    reports::TWorkOrderReport report(s.state, s.data, [] { return columns(); });
    reports::TPrintPreviewWO dialog(s.state, s.data, s.copy, report, s.pageFormat);
    // The dialog gets the same columns as the report.
    dialog.setColumns([] { return columns(); });
    int runs = 0;
    for (auto _ : bench) {
        dialog.prepare("Section", "Location");
        runs = dialog.RunWorkOrders(false);
    }
    // The counter holds the value RunWorkOrders returned in the last iteration.
    bench.counters["runs"] = runs;
}
BENCHMARK(BM_WorkOrdersPageEject20Sections)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    costrel::bench::runBenchmarksOffscreen(argc, argv);
    return 0;
}
