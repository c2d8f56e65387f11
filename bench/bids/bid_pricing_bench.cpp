// Pricing a bid of 20 estimates with 500 items each over the large database: sums, markups,
// taxes and totals stored. The items are read through the in-memory index; each sum row is
// written once.
#include "bids/bid_pricing.h"
#include "common/bid_database.h"
#include "common/large_database.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "estimates/estimate_item_index.h"
#include "platform/dbf/table.h"
#include "platform/report/report_output.h"
#include "quickbooks/quickbooks_link.h"
#include "reports/bid_summary_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_bid_summary.h"

#include <QDir>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace costrel;

namespace {

// 20 estimates of 500 items each: 10,000 items priced on every run.
constexpr int PricedBid = 90'000'000;
constexpr int Estimates = 20;
constexpr int ItemsPerEstimate = 500;

struct PricingPlace {
    // Created on the first call and shared by both benchmarks below; it is only destroyed at
    // static destruction.
    static PricingPlace& instance()
    {
        static auto place = std::make_unique<PricingPlace>();
        return *place;
    }

    QTemporaryDir dir;
    data::TEstimateData data;
    estimates::EstimateItemIndex index;
    // Ids start above everything the generators write. addPricedBid takes 20 × (2 + 500) + 4 × 2 =
    // 10,048 of them, and pricing keeps drawing from the same counter.
    std::int64_t nextId = 95'000'000;

    PricingPlace()
    {
        bench::generateLargeDatabase(dir.path());
        bench::generateBids(dir.path());
        // The bid is written before the folder is set and EstimateTable2 is opened, so the open
        // table and its index already hold the new items.
        addPricedBid();
        data.CostrelDatabase.setFolder(dir.path());
        data.EstimateTable2.open();
        index.attach(&data.EstimateTable2);
        index.recordsOf(0); // the first use reads the whole file; not part of a pricing run
    }

    void addPricedBid()
    {
        // Plain dbf tables write straight into the files, outside any view of the data set.
        dbf::Table bid, projects, links, items, others, otherLinks;
        bid.open(dir.path(), "bid.dbf");
        bid.clearBuffer();
        bid.setInteger("BIDID", PricedBid);
        bid.setInteger("CID", 1);
        bid.setText("DESC", "Priced bid");
        bid.append();
        projects.open(dir.path(), "projects.dbf");
        links.open(dir.path(), "iproj.dbf");
        items.open(dir.path(), "estimate.dbf");
        for (int e = 0; e < Estimates; ++e) {
            const std::int64_t pid = ++nextId;
            projects.clearBuffer();
            projects.setInteger("PID", pid);
            projects.setInteger("CID", 1);
            projects.setText("DESC", QStringLiteral("Priced estimate %1").arg(e));
            projects.append();
            links.clearBuffer();
            links.setInteger("IPID", ++nextId);
            links.setInteger("BIDID", PricedBid);
            links.setInteger("PID", pid);
            links.append();
            for (int i = 0; i < ItemsPerEstimate; ++i) {
                // Items with i % 3 == 0 are labor (TYPE 1, 0.5 hours, rate 30 + 5 × (i % 4)), and
                // the rest are parts with no hours. Of each 500 items, 167 are labor and 333 are
                // parts. For example, i = 3 is labor with QTY 4, PRICE 5.5 and rate 45.
                const bool part = i % 3 != 0;
                items.clearBuffer();
                items.setInteger("ESTID", ++nextId);
                items.setInteger("PID", pid);
                items.setBoolean("S4", true);
                items.setBoolean("S5", true);
                items.setBoolean("S3", i % 2 == 0);
                items.setBoolean("ISPART", part);
                items.setNumber("TYPE", part ? 4 : 1);
                items.setNumber("QTY", 1 + i % 7);
                items.setNumber("PRICE", 2.5 + i % 11);
                items.setNumber("HOURS", part ? 0 : 0.5);
                items.setNumber("RATE", part ? 0 : 30 + 5 * (i % 4));
                // Spread over 12 sections and 5 locations, so the sums have several groups to
                // fill.
                items.setText("SECTION", QStringLiteral("Section %1").arg(i % 12));
                items.setText("LOCATION", QStringLiteral("Floor %1").arg(i % 5));
                items.append();
            }
        }
        others.open(dir.path(), "other.DBF");
        otherLinks.open(dir.path(), "iother.DBF");
        // Four other items, each written into other.DBF and then linked to the priced bid through
        // iother.DBF with QTY 1.
        const struct {
            int type, etaxi, otaxi;
            double price;
            const char* desc;
        } bidItems[] = {{3, 0, 0, 0.1, "Profit"},
                        {2, 1, 0, 0.05, "GST"},
                        {2, 2, 0, 0.07, "PST"},
                        {0, 0, 0, 250, "Permit"}};
        for (const auto& b : bidItems) {
            const std::int64_t otherId = ++nextId;
            others.clearBuffer();
            others.setInteger("OTHERID", otherId);
            others.setInteger("TYPE", b.type);
            others.setInteger("ETAXI", b.etaxi);
            others.setInteger("OTAXI", b.otaxi);
            others.setNumber("PRICE", b.price);
            others.setNumber("QTY", 1);
            others.setText("DESC", b.desc);
            others.append();
            otherLinks.clearBuffer();
            otherLinks.setInteger("IOTHERID", ++nextId);
            otherLinks.setInteger("BIDID", PricedBid);
            otherLinks.setInteger("OTHERID", otherId);
            otherLinks.setNumber("QTY", 1);
            otherLinks.append();
        }
    }
};

// Goal: under 100 ms.
void BM_PriceBidOf20EstimatesWith500Items(benchmark::State& state)
{
    PricingPlace& place = PricingPlace::instance();
    bids::PricingOptions options;
    // The update stamp is fixed. New record ids come from place.nextId, so rows written by one run
    // never reuse ids taken by an earlier run or by addPricedBid.
    options.stamps = {[] { return data::UpdateStamp(1); },
                      [&place](const QString&) { return data::RecordId(++place.nextId); }, 1};
    for (auto _ : state) {
        const bids::PricingResult result = bids::PriceBid(place.data, place.index, PricedBid, options);
        if (!result.ok())
            state.SkipWithError("the bid was not priced");
        // Keeps the grand total alive, so the pricing cannot be dropped as unused.
        benchmark::DoNotOptimize(result.totals.grandTotal);
    }
}
BENCHMARK(BM_PriceBidOf20EstimatesWith500Items)->Unit(benchmark::kMillisecond)->Iterations(10);

// The previews are kept, not shown.
class KeptPreviews : public report::OutputSink {
public:
    // Takes over report output for its own lifetime. preview keeps only the page count, and print
    // reports success without printing.
    KeptPreviews() { report::installOutputSink(this); }
    ~KeptPreviews() override { report::installOutputSink(nullptr); }
    void preview(const report::ReportDocument& document) override { pages = document.pageCount(); }
    bool print(const report::ReportDocument&) override { return true; }
    int pages = 0;
};

// The bid summary's Preview of the same bid, as the dialog runs it: the sums, the counting pass,
// the pass that is shown, the estimates' taxes. Goal: under 300 ms.
void BM_BidSummaryPreviewOf20EstimatesWith500Items(benchmark::State& state)
{
    PricingPlace& place = PricingPlace::instance();
    data::TEstimateData& d = place.data;
    // The parameters database is made only on the first run in the process, since the place and
    // its folder are shared.
    const QString params = place.dir.filePath(QStringLiteral("params"));
    if (!QDir(params).exists()) {
        QDir().mkpath(params);
        data::createParametersDatabase(params);
        d.ParametersDatabase.setFolder(params);
    }
    for (dataset::TableComponent* table : {&d.BidTable, &d.OtherTable3})
        if (!table->isOpen())
            table->open();
    d.BidTable.locate(QStringLiteral("BIDID"), QVariant::fromValue<qint64>(PricedBid));

    data::MainState mainState;
    mainState.Country = 0;
    KeptPreviews previews;
    QObject owner;
    reports::TPageFormat pageFormat;
    reports::TBidSummaryReport summary(
        d, [] { return std::pair(QStringLiteral("Section"), QStringLiteral("Location")); });
    reports::BidSummaryContext context;
    context.State = &mainState;
    context.Data = &d;
    context.ItemIndex = [&place] { return &place.index; };
    reports::TPrintPreviewBidSummary dialog(std::move(context), summary, pageFormat,
                                            quickbooks::QuickBooksLink::of(&owner, &mainState, &d));
    // The bid is taken up once, outside the loop, so each timed iteration is one RunReport alone.
    if (!dialog.OpenBidSummary(nullptr, true)) {
        state.SkipWithError("the bid was not taken up");
        return;
    }
    for (auto _ : state)
        if (!dialog.RunReport(false))
            state.SkipWithError("nothing was previewed");
    dialog.FormClose();
    // Pages counted by the last preview.
    state.counters["pages"] = previews.pages;
}
BENCHMARK(BM_BidSummaryPreviewOf20EstimatesWith500Items)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
