// The Bid contents tab on the large database with 2,000 bids, 20,000 estimate links and 500 other
// items: moving to another bid with both restrictions on, a new bid, and removing a bid with 50
// links and its sum rows. Run with the offscreen platform (the tab is widgets).
#include "bids/bid_contents_page.h"
#include "common/bid_database.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/scroll_handlers.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QDir>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace costrel;

namespace {

// Answers every message request with Ok, so any confirmation box the tab opens, such as the one
// before a bid is removed, returns at once without waiting for a user.
class AlwaysOk : public widgets::MessageSink {
public:
    widgets::MessageButton show(const widgets::MessageRequest&) override
    {
        return widgets::MessageButton::Ok;
    }
};

// The databases, the tab and the bid view's scroll handlers over them, made once.
struct Workplace {
    // The pointer lives apart from instance() so that main can hand runBenchmarksOffscreen a reset
    // of it, and the widgets and temporary folder are then destroyed at the point that function
    // chooses rather than at static destruction.
    static std::unique_ptr<Workplace>& held()
    {
        static std::unique_ptr<Workplace> place;
        return place;
    }
    // Built on the first call, which each benchmark makes before its timed loop, so generating the
    // databases is never timed.
    static Workplace& instance()
    {
        if (!held())
            held() = std::make_unique<Workplace>();
        return *held();
    }
    // The installed sink points at the member ok, which goes away with this object, so it is
    // cleared here.
    ~Workplace() { widgets::installMessageSink(nullptr); }

    // Declared first: the constructor needs its path, and it outlives every table opened in it.
    // page and scrolls come after data and state, so they are destroyed before the data they hold.
    QTemporaryDir dir;
    data::TEstimateData data;
    data::MainState state;
    QWidget sheet;
    std::unique_ptr<bids::BidContentsPage> page;
    std::unique_ptr<data::ScrollHandlers> scrolls;
    AlwaysOk ok;
    // One counter for every id written by addBidWith50Links. Each call takes 1 + 50 + 15 = 66 of
    // them, so ids never repeat across calls.
    int nextLinkId = 50'000'000;

    Workplace()
    {
        bench::generateLargeDatabase(dir.path());
        bench::generateBids(dir.path());
        data.CostrelDatabase.setFolder(dir.path());
        const QString parameters = dir.path() + QStringLiteral("/parameters");
        QDir().mkpath(parameters);
        data::createParametersDatabase(parameters);
        data.ParametersDatabase.setFolder(parameters);
        for (dataset::TableComponent* t :
             {&data.CompanyTable, &data.ProjectsTable, &data.ProjectsTable2, &data.BidTable, &data.BidTable2,
              &data.IProjectTable, &data.IProjectTable2, &data.IOtherTable, &data.IOtherTable2,
              &data.OtherTable, &data.OtherTable2, &data.MatssumTable, &data.HourssumTable,
              &data.LocssumTable, &data.BidFormatTable, &data.ParamsTable})
            t->open();
        // The flags are set to the values an opened database would have, with the bid contents tab
        // active.
        state.DatabaseOpen = state.StartupDone = state.TrackingOn = true;
        state.ActivePage = data::MainPage::BidContents;

        auto* otherPanel = new QGroupBox(&sheet);
        otherPanel->setGeometry(8, 8, 490, 300);
        auto* bidPanel = new QGroupBox(&sheet);
        bidPanel->setGeometry(503, 8, 330, 300);
        bids::BidContentsWidgets w{
            &sheet, otherPanel, new widgets::DBGrid(otherPanel), bidPanel, new widgets::DBGrid(bidPanel),
            nullptr};
        w.OtherGrid->setColumns(
            {{"cType", "Type"}, {"QTY", "Qty"}, {"PRICE", "Amount ea."}, {"DESC", "Description"}});
        w.BidGrid->setColumns(
            {{"DESC", "Description"}, {"SDATE", "Date"}, {"BIDNO", "No."}, {"S3", "Approved"}});
        bids::BidsContext context;
        context.State = &state;
        // Always reports the bid contents tab as active, whatever the real window shows.
        context.ActivePage = [] { return data::MainPage::BidContents; };
        page = std::make_unique<bids::BidContentsPage>(w, context);
        page->attach(&data, nullptr);

        // These hooks are how ScrollHandlers reaches the page when the bid table moves. The
        // lambdas capture this and p, which stay valid because the Workplace is never moved out of
        // its unique_ptr.
        data::ScrollHooks hooks;
        bids::BidContentsPage* p = page.get();
        hooks.RefreshBidView = [p] { p->RefreshBidView(); };
        hooks.ShowBidCountStatus = [p] { p->ShowBidCountStatus(); };
        hooks.FilterOtherItemsToBid = [this](bool force) {
            page->FilterOtherItemsToBid(force, data.OtherTable);
        };
        hooks.BuildBidEstimatesFilter = [this](bool force) {
            page->BuildBidEstimatesFilter(force, data.ProjectsTable);
        };
        scrolls = std::make_unique<data::ScrollHandlers>(data, state, std::move(hooks));
        // Installed last, once the tab and the handlers exist.
        widgets::installMessageSink(&ok);

        // Customer 1 with its bids, both lists restricted to the current bid.
        data.CompanyTable.locate(QStringLiteral("CID"), std::int64_t{1});
        // Only customer 1's bids that are not soft-deleted. A bid added later with CID 1 can be
        // located in this view after a refresh.
        data.BidTable.setFilter(QStringLiteral("(CID = 1) AND (NOT DELETEDX)"));
        data.BidTable.setFiltered(true);
        data.BidTable.refresh();
        page->EstimateSelection->setItemIndex(1);
        data.BidTable.first();
    }

    // A bid of customer 1 with 50 estimate links and 5 rows in each sum table, written into the
    // files; returns its id.
    std::int64_t addBidWith50Links()
    {
        // The bid takes the next id, and its links and sum rows take the ones after it from the
        // same counter.
        const std::int64_t bidId = ++nextLinkId;
        // Rows go straight into the engine file with DELETEDX cleared, not through the views, so
        // the bid view has to be refreshed before it sees them.
        auto append = [](dataset::TableComponent& component, const std::function<void(dbf::Table&)>& fill) {
            dbf::Table& file = component.engineTable();
            file.clearBuffer();
            file.setBoolean("DELETEDX", false);
            fill(file);
            file.append();
        };
        append(data.BidTable2, [&](dbf::Table& t) {
            t.setInteger("BIDID", bidId);
            t.setInteger("CID", 1);
            t.setText("DESC", "Bid to remove");
        });
        for (int i = 0; i < 50; ++i)
            append(data.IProjectTable2, [&](dbf::Table& t) {
                t.setInteger("IPID", ++nextLinkId);
                t.setInteger("BIDID", bidId);
                // Spreads the links over estimates 1, 38, 75, … up to 1 + 49 × 37 = 1814.
                t.setInteger("PID", 1 + i * 37);
            });
        for (auto [table, key] :
             {std::pair{&data.MatssumTable, "MATSID"}, std::pair{&data.HourssumTable, "HOURSID"},
              std::pair{&data.LocssumTable, "MATSID"}})
            for (int i = 0; i < 5; ++i)
                append(*table, [&](dbf::Table& t) {
                    t.setInteger(key, ++nextLinkId);
                    t.setInteger("BIDID", bidId);
                });
        return bidId;
    }
};

// Reads at most rows rows. The min keeps a view with fewer rows in range, and DoNotOptimize keeps
// each read from being dropped.
void showFirstScreen(dataset::TableComponent& view, int rows)
{
    for (int r = 0; r < std::min(rows, view.rowCount()); ++r)
        benchmark::DoNotOptimize(view.rowValues(r));
}

// Another bid of the customer becomes current: quantities copied, counts, link views, both
// restriction filters rebuilt, and the first screens of the three lists shown.
void BM_MoveToAnotherBid(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    data::TEstimateData& d = w.data;
    for (auto _ : st) {
        // At or past the last bid it goes back to the first, so the loop cycles through customer
        // 1's bids for as many iterations as it runs.
        if (d.BidTable.recNo() >= d.BidTable.recordCount())
            d.BidTable.first();
        else
            d.BidTable.next();
        showFirstScreen(d.BidTable, 25);
        showFirstScreen(d.ProjectsTable, 10);
        showFirstScreen(d.OtherTable, 20);
    }
    // Taken from the state after the last move.
    st.counters["bids"] = d.BidTable.recordCount();
    st.counters["estimates shown"] = d.ProjectsTable.recordCount();
    st.counters["other items shown"] = d.OtherTable.recordCount();
}
BENCHMARK(BM_MoveToAnotherBid)->Unit(benchmark::kMillisecond);

// "Create new bid" on the navigator: the id drawn, the fields filled, stored and the tab refreshed.
void BM_NewBid(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    for (auto _ : st)
        w.page->BidNavigator->click(widgets::NavigateButton::Insert);
    st.counters["bids"] = w.data.BidTable.recordCount();
}
BENCHMARK(BM_NewBid)->Unit(benchmark::kMillisecond)->Iterations(50);

// "Remove" on a bid with 50 estimate links and 15 sum rows.
void BM_RemoveBidWith50Links(benchmark::State& st)
{
    Workplace& w = Workplace::instance();
    data::TEstimateData& d = w.data;
    for (auto _ : st) {
        // The bid, its refresh and the locate are set up with timing paused, so only
        // DeleteBidClick is measured. AlwaysOk answers its confirmation.
        st.PauseTiming();
        const std::int64_t bidId = w.addBidWith50Links();
        d.BidTable.refresh();
        d.BidTable.locate(QStringLiteral("BIDID"), bidId);
        st.ResumeTiming();
        w.page->DeleteBidClick();
    }
}
BENCHMARK(BM_RemoveBidWith50Links)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // The return value of runBenchmarksOffscreen is not used, and the program always exits with 0.
    costrel::bench::runBenchmarksOffscreen(argc, argv, [] { Workplace::held().reset(); });
    return 0;
}
