// The bid document of a bid with 10 estimates of the large database (a tenth of its full size:
// 100,000 estimate items) in estimate-details mode: the line list through the item index, the
// layout with its fit passes and the page count, the pages, and the PDF. Also the fit loop of a
// single-page template that needs all three passes.
#include "bids/bid_line_list.h"
#include "common/large_database.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace costrel;

namespace {

// The bid's id. It is used for the bid record, for the ten IProject rows that tie estimates 1 to
// 10 to that bid, and for every layout and line-list call.
constexpr int BidId = 77;

// Built once and shared. The constructor generates the database at a tenth of its size, opens the
// tables, gives the default template a JPEG logo, adds the bid and its ten estimate links, and
// builds the line list that the layout benchmarks reuse.
struct BidStore {
    BidStore()
    {
        bench::LargeDatabaseSizes sizes;
        sizes.scale = 0.1;
        bench::generateLargeDatabase(folder.path(), sizes);
        data.CostrelDatabase.setFolder(folder.path());
        state.DatabaseOpen = true;
        state.OrganizationId = 7;
        state.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
        for (dataset::TableComponent* t : {&data.BidTable, &data.BidFormatTable, &data.BidFormatTable2,
                                           &data.CompanyTable, &data.IProjectTable, &data.EstimateTable2})
            t->open();
        // The default template is ensured, then the table is refreshed and moved to its first
        // record, so the edit below puts the logo on that record.
        reports::EnsureDefaultTemplate(state, data);
        data.BidFormatTable.refresh();
        data.BidFormatTable.first();
        QImage logo(300, 100, QImage::Format_RGB32);
        logo.fill(QColor(20, 60, 160));
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "JPG");
        }
        data.BidFormatTable.edit();
        data.BidFormatTable.setBytes("IMAGE", jpeg);
        data.BidFormatTable.post();
        data.BidTable.append();
        data.BidTable.setInteger("BIDID", BidId);
        data.BidTable.setInteger("CID", 1);
        data.BidTable.setText("DESC", "Benchmark bid");
        data.BidTable.setText("TITLE", "PROPOSAL");
        data.BidTable.setText("PDESC", "Ten estimates.");
        data.BidTable.setNumber("GTOTAL", 123456.78);
        data.BidTable.post();
        // Ten IProject rows with IPID 5001 to 5010 and PID 1 to 10 link estimates 1 to 10 to bid
        // 77.
        for (int pid = 1; pid <= 10; ++pid) {
            data.IProjectTable.append();
            data.IProjectTable.setInteger("IPID", 5000 + pid);
            data.IProjectTable.setInteger("BIDID", BidId);
            data.IProjectTable.setInteger("PID", pid);
            data.IProjectTable.post();
        }
        data.CompanyTable.first();
        // The index is attached before the list is built, because BidLineList finds each
        // estimate's rows through it.
        index.attach(&data.EstimateTable2);
        bids::BidLineList list(data, index);
        lines = list.Build(bids::EstimateDetails, BidId, {0.1f, 0.2f}, "Section", "Location",
                           state.CostBasisNames);
    }

    // Column titles are "C" followed by their index (index 7 gives "C7"). Widths come from the
    // fixed table in order.
    reports::EstimateGridColumns columns() const
    {
        reports::EstimateGridColumns c;
        const int widths[] = {47, 31, 52, 60, 50, 50, 43, 207, 55, 55, 43, 43, 47, 54, 54, 54, 54};
        for (int i = 0; i < reports::EstimateGridColumns::Count; ++i) {
            c.titles[size_t(i)] = QStringLiteral("C%1").arg(i);
            c.widths[size_t(i)] = widths[i];
        }
        return c;
    }

    QTemporaryDir folder;
    data::TEstimateData data;
    data::MainState state;
    estimates::EstimateItemIndex index;
    QStringList lines;
};

BidStore& bidStore()
{
    // Created on first use and never deleted, so every benchmark sees changes earlier ones made to
    // the template. The PDF benchmark sets no SINGLE flag, so it uses what the layout benchmark
    // left.
    static BidStore* s = new BidStore;
    return *s;
}

// The line list of the bid's 10 estimates, the item index already read.
void BM_BidLineList10Estimates(benchmark::State& bench)
{
    BidStore& s = bidStore();
    bids::BidLineList list(s.data, s.index);
    int count = 0;
    for (auto _ : bench)
        count = int(list.Build(bids::EstimateDetails, BidId, {0.1f, 0.2f}, "Section", "Location",
                               s.state.CostBasisNames)
                        .size());
    // The counter holds the line count from the last iteration.
    bench.counters["lines"] = count;
}
BENCHMARK(BM_BidLineList10Estimates)->Unit(benchmark::kMillisecond);

// Layout with page count 0, the counting preparation, the second layout and the pages: what the
// preview does before it shows.
void BM_BidDocumentLayout10Estimates(benchmark::State& bench)
{
    BidStore& s = bidStore();
    // Makes the template multi-page, undoing any single-page setting left on the shared record.
    s.data.BidFormatTable.edit();
    s.data.BidFormatTable.setBoolean("SINGLE", false);
    s.data.BidFormatTable.post();
    reports::TBidReport report(s.state, s.data, [&s] { return s.columns(); });
    int pages = 0;
    for (auto _ : bench) {
        // The first layout is given page count 0. prepareReport returns the counted pages, and the
        // second layout is given that count before the pages are built.
        report.LayOutBidDocument(true, 0, BidId, 1, "Section", "Location", s.lines, 0, true);
        const int count = report::prepareReport(report.report());
        report.LayOutBidDocument(true, 0, BidId, 1, "Section", "Location", s.lines, count, true);
        pages = report::runReport(report.report()).pageCount();
    }
    bench.counters["pages"] = pages;
}
BENCHMARK(BM_BidDocumentLayout10Estimates)->Unit(benchmark::kMillisecond);

void BM_BidDocumentPdf10Estimates(benchmark::State& bench)
{
    BidStore& s = bidStore();
    reports::TBidReport report(s.state, s.data, [&s] { return s.columns(); });
    report.LayOutBidDocument(false, 0, BidId, 1, "Section", "Location", s.lines, 0, true);
    // The document is built once, outside the loop, so only writePdf is timed. Each iteration
    // overwrites the same bid.pdf.
    const report::ReportDocument document = report::runReport(report.report());
    const QString path = s.folder.path() + "/bid.pdf";
    for (auto _ : bench)
        report::writePdf(document, path);
    bench.counters["pages"] = document.pageCount();
}
BENCHMARK(BM_BidDocumentPdf10Estimates)->Unit(benchmark::kMillisecond);

// A single-page template too tall for Letter: three passes, then out of bounds.
void BM_SinglePageFitLoop(benchmark::State& bench)
{
    BidStore& s = bidStore();
    s.data.BidFormatTable.edit();
    s.data.BidFormatTable.setBoolean("SINGLE", true);
    s.data.BidFormatTable.setInteger("BTHEI", 1400);
    s.data.BidFormatTable.setInteger("TRHEI", 40);
    s.data.BidFormatTable.post();
    reports::TBidReport report(s.state, s.data, [&s] { return s.columns(); });
    bool fits = true;
    for (auto _ : bench)
        fits = report.LayOutBidDocument(false, 0, BidId, 0, "Section", "Location", {}, 0, true);
    bench.counters["passes"] = report.Passes;
    bench.counters["fits"] = fits;
}
BENCHMARK(BM_SinglePageFitLoop)->Unit(benchmark::kMillisecond);

} // namespace
