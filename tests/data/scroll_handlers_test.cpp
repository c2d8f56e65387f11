/*
 * Tests ScrollHandlers, which runs behind the store's grid tables through their before- and
 * after-scroll handlers. A move stores the row's id, and for parts and labor the vendor or section
 * text, in the shared state. It raises the kind's scrolling flag during the move and clears it
 * afterwards, opens pick-list gates, and calls follow-up hooks from a ScrollHooks set. A new row
 * that a grid opens while NewRowExpected is unset is dropped. If it was already stored, it is
 * soft-deleted (parts) or deleted (rates). BusyGuard, the filter-busy flags, DatabaseOpen and
 * TrackingOn each silence part of this work. ScrollPairTest repeats the checks over a case table
 * of grid tables, and BidQuantityTest covers copying a bid's link quantities into other items.
 */
#include "data/scroll_handlers.h"

#include "store_fixture.h"

#include "platform/dbf/table.h"

#include <optional>
#include <tuple>

namespace costrel::data::test {
namespace {

using dataset::TableComponent;

// Leaves PartsTable open on part 1 of two parts, whose vendors are "Vendor 1" and "Vendor 2".
class ScrollHandlersTest : public StoreFixture {
protected:
    ScrollHandlersTest()
    {
        data.PartsTable.open();
        for (int id : {1, 2})
            addExpected(RecordKind::Parts, data.PartsTable, [id](TableComponent& t) {
                t.setInteger("PARTID", id);
                t.setText("VENDOR", QStringLiteral("Vendor %1").arg(id));
            });
        data.PartsTable.first();
    }

    // Adds through a grid table as the program's add operations do.
    void addExpected(RecordKind kind, TableComponent& table, const std::function<void(TableComponent&)>& fill)
    {
        // The flag must be set before the append; without it the guard drops the row that add
        // opens. The guard consumes the flag, so it is set again for each row.
        state.NewRowExpected[kind] = true;
        add(table, fill);
    }

    // A second cursor on a file, standing for another workstation.
    TableComponent& elsewhere(const QString& file)
    {
        // The one shared `other` component is closed before it is pointed at a new file, so a
        // later call re-targets the cursor that an earlier call returned.
        other.close();
        other.setDatabase(&data.CostrelDatabase);
        other.setTableName(file);
        other.open();
        return other;
    }

    // A grid that gives its new row a default value as it opens it, so that the guard's refresh
    // stores the row.
    void fillNewRows(TableComponent::Handler& afterScroll, const QString& field, const QVariant& value)
    {
        // The previous handler is captured by value and runs after the default is set. Callers
        // that need the plain handler again must keep their own copy, as the filter test does.
        afterScroll = [inner = afterScroll, field, value](TableComponent& t) {
            if (t.state() == TableComponent::State::Insert)
                t.setValue(field, value);
            inner(t);
        };
    }

    int fileRecords(const QString& file)
    {
        // A fresh component with no filter, so the count is the file's, not the grid's filtered
        // view.
        TableComponent all;
        all.setDatabase(&data.CostrelDatabase);
        all.setTableName(file);
        all.open();
        return all.recordCount();
    }

    TableComponent other;
    // Declared after the base fixture's data and state, so it exists before the constructor body
    // adds rows through PartsTable.
    ScrollHandlers handlers{data, state};
};

TEST_F(ScrollHandlersTest, AMoveRecordsTheIdAndVendorAndClearsTheScrollingFlag)
{
    QString shownVendor;
    // The hooks are replaced after construction; the move on the next line is what calls this one.
    handlers.hooks().ShowPartsVendor = [&](const QString& text) { shownVendor = text; };
    data.PartsTable.next();
    // next() moves from part 1 to part 2, so the id and vendor are those of the second row.
    EXPECT_EQ(state.CurrentIds[RecordKind::Parts], 2);
    EXPECT_EQ(state.CurrentVendorText, "Vendor 2");
    EXPECT_EQ(shownVendor, "Vendor 2");
    EXPECT_FALSE(state.ScrollingFlags[RecordKind::Parts]);
    EXPECT_TRUE(state.PickListGates.Vendor);
}

TEST_F(ScrollHandlersTest, AnUntouchedNewGridRowDisappears)
{
    // NewRowExpected is unset, so the guard cancels the row: neither the view nor the file grows.
    data.PartsTable.append(); // as a grid does on its own
    EXPECT_FALSE(data.PartsTable.isEditing());
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    EXPECT_EQ(fileRecords("parts.DBF"), 2);
}

TEST_F(ScrollHandlersTest, ARowAddedThroughTheProgramStaysOnce)
{
    state.NewRowExpected[RecordKind::Parts] = true;
    data.PartsTable.append();
    EXPECT_TRUE(data.PartsTable.isEditing());
    // The expected row is kept and the flag is consumed. One flag admits one row.
    EXPECT_FALSE(state.NewRowExpected[RecordKind::Parts]);
    data.PartsTable.setInteger("PARTID", 3);
    data.PartsTable.post();
    EXPECT_EQ(data.PartsTable.recordCount(), 3);
    // The flag was cleared by the previous append, so this row is dropped again.
    data.PartsTable.append(); // the next one runs the guard again
    EXPECT_FALSE(data.PartsTable.isEditing());
}

TEST_F(ScrollHandlersTest, AStoredStrayPartIsSoftDeletedAndAStrayRateDeletedForGood)
{
    // The default value makes the guard's refresh store the row, so it can no longer be cancelled.
    // A stray part is instead kept as a soft-deleted record: DELETEDX is set, ITEMLID is cleared
    // and UPDATE is stamped.
    fillNewRows(data.PartsTableAfterScroll, "ITEMLID", "QB-7");
    data.PartsTable.append();
    // The soft-deleted row still counts in the view, which makes 2 parts + 1.
    ASSERT_EQ(data.PartsTable.recordCount(), 3);
    data.PartsTable.last();
    EXPECT_TRUE(data.PartsTable.boolean("DELETEDX"));
    EXPECT_EQ(data.PartsTable.text("ITEMLID"), "");
    EXPECT_GT(data.PartsTable.number("UPDATE"), 0);

    data.RatesTable.open();
    addExpected(RecordKind::LaborRates, data.RatesTable,
                [](TableComponent& t) { t.setInteger("RATEID", 1); });
    fillNewRows(data.RatesTableAfterScroll, "DESC", "Default");
    // A stored stray rate is removed for good, so only RATEID 1 is left in the view and the file.
    data.RatesTable.append();
    EXPECT_EQ(data.RatesTable.recordCount(), 1);
    EXPECT_EQ(fileRecords("rates.DBF"), 1);
}

TEST_F(ScrollHandlersTest, ARecordAnotherWorkstationAppendedDuringTheMoveStays)
{
    data.PartsTable.first();
    // The handlers are called by hand, with another workstation's append between before and after.
    // The record the cursor meets afterwards is therefore not the grid's own row.
    data.PartsTableBeforeScroll(data.PartsTable);
    add(elsewhere("parts.DBF"), [](TableComponent& t) { t.setInteger("PARTID", 77); });
    data.PartsTableAfterScroll(data.PartsTable);

    data.PartsTable3.open();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", std::int64_t{77}));
    EXPECT_FALSE(data.PartsTable3.boolean("DELETEDX"));
    // The other workstation's part 77 grows the view to 3 and is not deleted.
    EXPECT_EQ(data.PartsTable.recordCount(), 3);
}

TEST_F(ScrollHandlersTest, OnlyTheGridsOwnStrayRowIsRemovedWhenAnotherWorkstationAppends)
{
    const auto before = data.PartsTableBeforeScroll;
    const auto after = data.PartsTableAfterScroll;
    bool appendElsewhere = false;
    int appendedElsewhere = 0;
    // Each grid append also appends PARTID 71, then 72, elsewhere, inside the before-handler. The
    // appendElsewhere switch limits this to appends made through appendThroughTheGrid.
    data.PartsTableBeforeScroll = [&](TableComponent& t) {
        before(t);
        if (appendElsewhere)
            add(elsewhere("parts.DBF"),
                [&](TableComponent& r) { r.setInteger("PARTID", 70 + ++appendedElsewhere); });
    };
    auto appendThroughTheGrid = [&] {
        appendElsewhere = true;
        data.PartsTable.append();
        appendElsewhere = false;
    };

    // The grid's new row is stored but falls outside the view, while another workstation's record
    // grows the view: the cursor lands on that record, which must stay.
    data.PartsTable.setFilter("PARTID < 50 OR PARTID > 70");
    // The filter admits 1, 2 and ids above 70, but not 60.
    data.PartsTable.setFiltered(true);
    // The grid's row is stored with PARTID 60 and falls out of the view, so after the refresh the
    // cursor stands on 71. The guard must leave 71 alone.
    fillNewRows(data.PartsTableAfterScroll, "PARTID", 60);
    appendThroughTheGrid();
    ASSERT_EQ(appendedElsewhere, 1);

    // When the own row is what the cursor shows, it goes, and the other record still stays.
    data.PartsTableAfterScroll = after;
    // With DESC "stray" and the filter off, the grid's own row is what the cursor shows, so the
    // guard removes it.
    fillNewRows(data.PartsTableAfterScroll, "DESC", "stray");
    data.PartsTable.setFiltered(false);
    appendThroughTheGrid();
    ASSERT_EQ(appendedElsewhere, 2);

    data.PartsTable3.open();
    // Both of the other workstation's records, 71 and 72, stay undeleted.
    for (int id : {71, 72}) {
        ASSERT_TRUE(data.PartsTable3.locate("PARTID", std::int64_t{id}));
        EXPECT_FALSE(data.PartsTable3.boolean("DELETEDX")) << id;
    }
    // The own stray row is found by its DESC, because its PARTID was never set.
    ASSERT_TRUE(data.PartsTable3.locate("DESC", QVariant("stray")));
    EXPECT_TRUE(data.PartsTable3.boolean("DELETEDX"));
}

TEST_F(ScrollHandlersTest, PartsTable2UsesThePartsFlagAndSoftDeletesItsStrayRow)
{
    // PartsTable2 shares the parts kind's NewRowExpected flag with PartsTable.
    data.PartsTable2.open();
    fillNewRows(data.PartsTable2AfterScroll, "DESC", "x");
    state.NewRowExpected[RecordKind::Parts] = true;
    data.PartsTable2.append();
    EXPECT_FALSE(state.NewRowExpected[RecordKind::Parts]);
    data.PartsTable2.setInteger("PARTID", 3);
    data.PartsTable2.post();
    // Without the flag this row is a stray. It is stored through the DESC default and soft-deleted
    // with PARTID 0.
    data.PartsTable2.append();
    data.PartsTable2.refresh();
    data.PartsTable2.last();
    EXPECT_EQ(data.PartsTable2.integer("PARTID"), 0);
    EXPECT_TRUE(data.PartsTable2.boolean("DELETEDX"));
    // Moves on PartsTable2 record no parts id, so the id stays at the fixture's 1.
    EXPECT_EQ(state.CurrentIds[RecordKind::Parts], 1); // no id of its own
}

TEST_F(ScrollHandlersTest, BusyGuardSilencesTheGuardAndTheIds)
{
    ASSERT_EQ(state.CurrentIds[RecordKind::Parts], 1);
    // BusyGuard stops id recording and lets the unexpected new row stay in edit.
    state.BusyGuard = true;
    data.PartsTable.next();
    EXPECT_EQ(state.CurrentIds[RecordKind::Parts], 1);
    data.PartsTable.append();
    EXPECT_TRUE(data.PartsTable.isEditing());
    data.PartsTable.cancel();
}

TEST_F(ScrollHandlersTest, EstimateListRecordsThePidEvenWhileBusyAndShowsItemsOnlyForANewEstimate)
{
    data.ProjectsTable.open();
    // Adds estimates PID 4 and 5 with the Estimates flag set for each row.
    for (int id : {4, 5})
        addExpected(RecordKind::Estimates, data.ProjectsTable,
                    [id](TableComponent& t) { t.setInteger("PID", id); });
    int shown = 0;
    handlers.hooks().ShowEstimateItems = [&] { ++shown; };
    data.ProjectsTable.first();
    // The second first() stays on PID 4, which counts as no new estimate, so the items are not
    // shown again.
    data.ProjectsTable.first();
    EXPECT_EQ(shown, 1);
    state.BusyGuard = true;
    // Even under BusyGuard the estimate list records PID 5 and shows its items, because it is a
    // new estimate.
    data.ProjectsTable.next();
    EXPECT_EQ(state.CurrentIds[RecordKind::Estimates], 5);
    EXPECT_EQ(shown, 2);
}

TEST_F(ScrollHandlersTest, TheCloneDialogsDateSearchKeepsTheCustomerFilters)
{
    data.CompanyTable.open();
    addExpected(RecordKind::Customers, data.CompanyTable, [](TableComponent& t) {
        t.setInteger("CID", 3);
        // The padded name comes out trimmed in the bid panel title.
        t.setText("NAME", " Acme Co ");
    });
    QStringList calls;
    handlers.hooks().SetBidPanelTitle = [&](const QString& title) { calls << title; };
    handlers.hooks().ApplyCustomerFilters = [&] { calls << "filters"; };
    // With the clone dialog searching by date, ApplyCustomerFilters is not called, so calls holds
    // the title alone.
    handlers.hooks().CloneSearchesByDate = [] { return true; };
    data.CompanyTable.first();
    EXPECT_EQ(calls, QStringList{"Bids for customer: Acme Co"});
}

TEST_F(ScrollHandlersTest, AFilterBeingChangedSilencesItsTable)
{
    data.LaborTable.open();
    for (int id : {1, 2})
        addExpected(RecordKind::LaborItems, data.LaborTable,
                    [id](TableComponent& t) { t.setInteger("LABORID", id); });
    data.LaborTable.first();
    // Each filter-busy flag silences id recording for its own table only; the ids stay at 1.
    state.PartsFilterBusy = state.LaborFilterBusy = true;
    data.PartsTable.next();
    data.LaborTable.next();
    EXPECT_EQ(state.CurrentIds[RecordKind::Parts], 1);
    EXPECT_EQ(state.CurrentIds[RecordKind::LaborItems], 1);

    // The estimate list still records its id, but keeps a new row it did not expect.
    state.EstimateItemsBusy = true;
    data.ProjectsTable.open();
    // EstimateItemsBusy keeps the unexpected new estimate row in edit. With no other estimate in
    // the file, first() posts it and lands on PID 9, which is still recorded.
    data.ProjectsTable.append();
    EXPECT_TRUE(data.ProjectsTable.isEditing());
    data.ProjectsTable.setInteger("PID", 9);
    data.ProjectsTable.first();
    EXPECT_EQ(state.CurrentIds[RecordKind::Estimates], 9);
}

// What each after-move handler calls, in order, with its arguments.
struct HookLog {
    // Hook calls in the order they ran; flagged hooks appear as "Name(true)" or "Name(false)".
    QStringList calls;
    ScrollHooks hooks()
    {
        ScrollHooks h;
        // note and noteFlag build closures that append to calls, so each hook's name appears in
        // the log.
        auto note = [this](const char* name) { return [this, name] { calls << name; }; };
        auto noteFlag = [this](const char* name) {
            return [this, name](bool flag) {
                calls << QStringLiteral("%1(%2)").arg(name, flag ? "true" : "false");
            };
        };
        h.ShowPartsVendor = [this](const QString& v) { calls << "ShowPartsVendor " + v; };
        h.ShowLaborVendor = [this](const QString& v) { calls << "ShowLaborVendor " + v; };
        h.AssySelection1Item = h.AssySelection2Item = h.LaborDisplayItem =
            h.EstimateSelectionItem = [] { return 1; };
        h.ShowAssembliesOfPart = noteFlag("ShowAssembliesOfPart");
        h.ShowAssembliesOfLabor = noteFlag("ShowAssembliesOfLabor");
        h.FilterLaborByRate = noteFlag("FilterLaborByRate");
        h.UpdateAssemblyCaptions = note("UpdateAssemblyCaptions");
        h.FilterPartsInAssembly = noteFlag("FilterPartsInAssembly");
        h.FilterLaborInAssembly = noteFlag("FilterLaborInAssembly");
        h.SetBidPanelTitle = [this](const QString& title) { calls << title; };
        // Date search is off, so customer moves are expected to call ApplyCustomerFilters.
        h.CloneSearchesByDate = [] { return false; };
        h.ApplyCustomerFilters = note("ApplyCustomerFilters");
        h.RefreshBidView = note("RefreshBidView");
        h.EstimateSelectionClick = note("EstimateSelectionClick");
        h.FilterOtherItemsToBid = noteFlag("FilterOtherItemsToBid");
        h.CountCustomers = noteFlag("CountCustomers");
        h.BuildBidEstimatesFilter = noteFlag("BuildBidEstimatesFilter");
        h.QuickTotalClick = note("QuickTotalClick");
        h.UpdateSelectionCaption = note("UpdateSelectionCaption");
        h.ShowEstimateItems = note("ShowEstimateItems");
        // QString::arg prints a float of 2 as "2", which matches the case string "ShowBidNumber
        // 2".
        h.ShowBidNumber = [this](float n) { calls << QStringLiteral("ShowBidNumber %1").arg(n); };
        h.ShowBidCountStatus = note("ShowBidCountStatus");
        h.LabelOtherItemColumns = note("LabelOtherItemColumns");
        return h;
    }
};

// One grid table: its record kind, key field, expected scrolling flag, page, and what a move does
// with and without BusyGuard.
struct PairCase {
    const char* component;
    RecordKind kind;     // of NewRowExpected, CurrentIds and ScrollingFlags
    const char* idField; // nullptr: no id recorded
    bool scrollingFlag;  // sets its kind's scrolling flag during the move
    MainPage page;
    // Pick-list gates (E)stimator, (S)ection, (L)ocation, (V)endor: on after a move from all off, and
    // on after a move while BusyGuard is set from all on.
    const char* gates;
    const char* gatesWhileBusy;
    QStringList follow;     // follow-up calls of a move to the second record
    QStringList followBusy; // ... while BusyGuard is set
    // Set only for the estimate list, which records its id under BusyGuard and with the database
    // closed.
    bool idWhileBusy = false;
};

// clang-format off
const PairCase pairCases[] = {
    {"PartsTable", RecordKind::Parts, "PARTID", true, MainPage::Materials, "V", "ESL",
     {"ShowPartsVendor V2", "ShowAssembliesOfPart(true)"}, {}},
    {"LaborTable", RecordKind::LaborItems, "LABORID", true, MainPage::LaborRates, "V", "ESL",
     {"ShowLaborVendor S2", "ShowAssembliesOfLabor(true)"}, {}},
    {"RatesTable", RecordKind::LaborRates, "RATEID", true, MainPage::LaborRates, "", "ESLV",
     {"FilterLaborByRate(true)"}, {}},
    {"AssyTable", RecordKind::Assemblies, "ASSYID", true, MainPage::Materials, "V", "ESLV",
     {"UpdateAssemblyCaptions", "FilterPartsInAssembly(false)", "FilterLaborInAssembly(false)"},
     {"UpdateAssemblyCaptions", "FilterPartsInAssembly(false)", "FilterLaborInAssembly(false)"}},
    {"CompanyTable", RecordKind::Customers, "CID", true, MainPage::BidContents, "", "ESLV",
     {"Bids for customer: Name 2", "ApplyCustomerFilters", "FilterOtherItemsToBid(false)", "RefreshBidView",
      "CountCustomers(true)", "EstimateSelectionClick", "ShowBidCountStatus", "LabelOtherItemColumns"},
     {"Bids for customer: Name 2", "ApplyCustomerFilters", "FilterOtherItemsToBid(false)", "RefreshBidView",
      "CountCustomers(true)", "EstimateSelectionClick", "ShowBidCountStatus", "LabelOtherItemColumns"}},
    {"ProjectsTable", RecordKind::Estimates, "PID", true, MainPage::Estimate, "", "ESLV",
     {"QuickTotalClick", "UpdateSelectionCaption", "ShowEstimateItems"},
     {"QuickTotalClick", "UpdateSelectionCaption", "ShowEstimateItems"}, true},
    {"EstimateTable", RecordKind::EstimateItems, "ESTID", true, MainPage::Estimate, "SLV", "ESLV", {}, {}},
    {"EstimatorTable", RecordKind::Estimators, "PID", true, MainPage::MySelf, "E", "SLV", {}, {}},
    {"BidTable", RecordKind::Bids, "BIDID", true, MainPage::BidContents, "", "ESLV",
     {"ShowBidNumber 2", "ShowBidCountStatus", "RefreshBidView", "FilterOtherItemsToBid(false)",
      "BuildBidEstimatesFilter(false)"}, {}},
    {"OtherTable", RecordKind::OtherItems, "OTHERID", true, MainPage::BidContents, "", "ESLV",
     {"RefreshBidView", "LabelOtherItemColumns"}, {}},
    {"BidFormatTable", RecordKind::BidTemplates, nullptr, false, MainPage::BidDocument, "", "ESLV", {}, {}},
};
// clang-format on

class ScrollPairTest : public StoreFixture, public ::testing::WithParamInterface<PairCase> {
protected:
    // TrackingOn lets assembly and item tables raise their flags. Two rows are added with every
    // known key and text field that the table has set to n: for example PARTID 2, "Name 2", "V2"
    // and "S2".
    ScrollPairTest()
    {
        state.TrackingOn = true;
        table = data.table(QString::fromLatin1(GetParam().component));
        table->open();
        for (int n : {1, 2}) {
            state.NewRowExpected[GetParam().kind] = true;
            add(*table, [n](TableComponent& t) {
                for (const char* field : {"PARTID", "LABORID", "RATEID", "ASSYID", "CID", "PID", "ESTID",
                                          "BIDID", "OTHERID", "BIDNO", "RATE"})
                    if (t.hasField(field))
                        t.setInteger(field, n);
                for (const char* field : {"NAME", "DESC"})
                    if (t.hasField(field))
                        t.setText(
                            field,
                            QStringLiteral("%1 %2").arg(field == QString("NAME") ? "Name" : "Desc").arg(n));
                if (t.hasField("VENDOR"))
                    t.setText("VENDOR", QStringLiteral("V%1").arg(n));
                if (t.hasField("SUBC"))
                    t.setText("SUBC", QStringLiteral("S%1").arg(n));
            });
        }
        table->first();
        state.ActivePage = GetParam().page;
        // Ids are reset after the adds, so only the move's own recording is checked.
        state.CurrentIds.fill(0);
        // Estimate 1 already counts as shown, so moving to estimate 2 is a new estimate and its
        // follow-ups run.
        state.LastShownEstimateId = 1;
    }

    // Moves to the second record; returns the scrolling flag seen inside the move.
    bool moveToSecond()
    {
        // The before-handler is wrapped to read the scrolling flag after the inner handler has
        // run, that is, inside the move. The original is put back after next().
        TableComponent::Handler* before = beforeHandler();
        TableComponent::Handler inner = *before;
        bool during = false;
        *before = [&](TableComponent& t) {
            inner(t);
            during = state.ScrollingFlags[GetParam().kind];
        };
        log.calls.clear();
        table->next();
        *before = inner;
        return during;
    }

    // Finds the before-handler by component name. An unknown name fails the test and gets an empty
    // static handler.
    TableComponent::Handler* beforeHandler()
    {
        const QString name = QString::fromLatin1(GetParam().component);
        for (auto [component, handler] :
             std::initializer_list<std::pair<TableComponent*, TableComponent::Handler*>>{
                 {&data.PartsTable, &data.PartsTableBeforeScroll},
                 {&data.LaborTable, &data.LaborTableBeforeScroll},
                 {&data.RatesTable, &data.RatesTableBeforeScroll},
                 {&data.AssyTable, &data.AssyTableBeforeScroll},
                 {&data.CompanyTable, &data.CompanyTableBeforeScroll},
                 {&data.ProjectsTable, &data.ProjectsTableBeforeScroll},
                 {&data.EstimateTable, &data.EstimateTableBeforeScroll},
                 {&data.EstimatorTable, &data.EstimatorTableBeforeScroll},
                 {&data.BidTable, &data.BidTableBeforeScroll},
                 {&data.OtherTable, &data.OtherTableBeforeScroll},
                 {&data.BidFormatTable, &data.BidFormatTableBeforeScroll}})
            if (component->name() == name)
                return handler;
        ADD_FAILURE() << "no handler for " << name.toStdString();
        static TableComponent::Handler none;
        return &none;
    }

    void setGates(bool on)
    {
        auto& g = state.PickListGates;
        g.Estimator = g.Section = g.Location = g.Vendor = on;
    }
    // Gates are spelled in the fixed order E, S, L, V, which the case strings follow.
    QString gatesOn() const
    {
        const auto& g = state.PickListGates;
        return QString(g.Estimator ? "E" : "") + (g.Section ? "S" : "") + (g.Location ? "L" : "") +
               (g.Vendor ? "V" : "");
    }

    HookLog log;
    // log is declared first, so its hooks exist when handlers is built from them.
    ScrollHandlers handlers{data, state, log.hooks()};
    TableComponent* table = nullptr;
};

TEST_P(ScrollPairTest, AMoveSetsTheFlagRecordsTheIdAndRunsTheFollowUpSteps)
{
    const PairCase& c = GetParam();
    setGates(false);
    // The flag seen inside the move matches the case; after the move it is always cleared.
    EXPECT_EQ(moveToSecond(), c.scrollingFlag);
    EXPECT_FALSE(state.ScrollingFlags[c.kind]);
    if (c.idField) {
        EXPECT_EQ(state.CurrentIds[c.kind], 2);
    }
    EXPECT_EQ(log.calls, c.follow);
    EXPECT_EQ(gatesOn(), c.gates);
}

TEST_P(ScrollPairTest, WhileBusyNoIdIsRecordedAndOnlySomeFollowUpsRun)
{
    const PairCase& c = GetParam();
    state.BusyGuard = true;
    setGates(true);
    moveToSecond();
    EXPECT_FALSE(state.ScrollingFlags[c.kind]);
    // Under BusyGuard the id stays at the reset 0 unless the case records ids while busy.
    EXPECT_EQ(state.CurrentIds[c.kind], c.idWhileBusy ? 2 : 0);
    EXPECT_EQ(log.calls, c.followBusy);
    EXPECT_EQ(gatesOn(), c.gatesWhileBusy);
}

TEST_P(ScrollPairTest, ANewRowThatTheGridOpensOnItsOwnIsDroppedAndAnExpectedOneKept)
{
    const PairCase& c = GetParam();
    // The first append lacks the flag and is dropped, so there are still 2 records. The second has
    // the flag and stays in edit.
    table->append();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->recordCount(), 2);
    state.NewRowExpected[c.kind] = true;
    table->append();
    EXPECT_TRUE(table->isEditing());
    EXPECT_FALSE(state.NewRowExpected[c.kind]);
    table->cancel();
}

TEST_P(ScrollPairTest, NothingRunsWhileTheDatabaseIsClosed)
{
    const PairCase& c = GetParam();
    // With the database closed, no hook runs and no flag is raised. Only the estimate list still
    // records its id.
    state.DatabaseOpen = false;
    EXPECT_FALSE(moveToSecond());
    EXPECT_EQ(state.CurrentIds[c.kind], c.idWhileBusy ? 2 : 0);
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(", ").toStdString();
}

// Each instance is named after its component, such as PartsTable.
INSTANTIATE_TEST_SUITE_P(EveryGridTable, ScrollPairTest, ::testing::ValuesIn(pairCases),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.component; });

TEST_F(ScrollHandlersTest, AssemblyAndItemFlagsAreSetOnlyOnceTrackingIsOn)
{
    // For assemblies and estimate items, the scrolling flag is raised only once TrackingOn is set.
    for (auto [table, handler, kind, key] :
         {std::tuple{&data.AssyTable, &data.AssyTableBeforeScroll, RecordKind::Assemblies, "ASSYID"},
          std::tuple{&data.EstimateTable, &data.EstimateTableBeforeScroll, RecordKind::EstimateItems,
                     "ESTID"}}) {
        table->open();
        for (int id : {1, 2})
            addExpected(kind, *table, [key, id](TableComponent& t) { t.setInteger(key, id); });
        const auto before = *handler;
        // optional, so a handler that never ran compares unequal to false.
        std::optional<bool> during;
        *handler = [&, kind](TableComponent& t) {
            before(t);
            during = state.ScrollingFlags[kind];
        };
        state.TrackingOn = false;
        table->first();
        EXPECT_EQ(during, false) << key;
        state.TrackingOn = true;
        table->last();
        EXPECT_EQ(during, true) << key;
        *handler = before;
    }
}

// Other items 8 to 12 have QTY values and an UPDATE of 100 + id. The links give bid 30 items 8,
// 10, 11 and 12, and give bid 31 item 9.
class BidQuantityTest : public ScrollHandlersTest {
protected:
    BidQuantityTest()
    {
        data.OtherTable.open();
        data.OtherTable2.open();
        // Item 12's 1000000.01 against its link's 1000000 checks that a difference of one cent is
        // copied.
        for (auto [id, qty] : {std::pair{8, 1.0}, std::pair{9, 4.0}, std::pair{10, 2.0}, std::pair{11, 1.0},
                               std::pair{12, 1000000.01}})
            add(data.OtherTable2, [id, qty](TableComponent& t) {
                t.setInteger("OTHERID", id);
                t.setNumber("QTY", qty);
                t.setNumber("UPDATE", 100 + id);
            });
        data.IOtherTable2.open();
        // The last link was removed on another workstation and waits for the sync; it still counts.
        for (auto [bid, id, qty, removed] :
             {std::tuple{30, 8, 3.0, false}, std::tuple{31, 9, 6.0, false}, std::tuple{30, 10, 2.0, false},
              std::tuple{30, 11, 7.0, true}, std::tuple{30, 12, 1000000.0, false}})
            add(data.IOtherTable2, [bid, id, qty, removed](TableComponent& t) {
                t.setInteger("BIDID", bid), t.setInteger("OTHERID", id), t.setNumber("QTY", qty);
                // Link 11 is marked removed but still counts for bid 30.
                t.setBoolean("DELETEDX", removed);
            });
        data.BidTable.open();
    }

    // Reads from other.DBF through a fresh component, apart from the grid tables' cursors.
    double stored(const char* field, int otherId)
    {
        TableComponent check;
        check.setDatabase(&data.CostrelDatabase);
        check.setTableName("other.DBF");
        check.open();
        EXPECT_TRUE(check.locate("OTHERID", std::int64_t{otherId}));
        return check.number(field);
    }
};

TEST_F(BidQuantityTest, MovingToABidCopiesItsLinkQuantitiesWithoutStamping)
{
    int writes = 0;
    // Counts entries into Edit on OtherTable2, one for each item rewritten.
    QObject::connect(&data.OtherTable2, &TableComponent::stateChanged,
                     [&] { writes += data.OtherTable2.state() == TableComponent::State::Edit; });
    // Moving onto bid 30 is what triggers the copy.
    addExpected(RecordKind::Bids, data.BidTable, [](TableComponent& t) { t.setInteger("BIDID", 30); });
    data.BidTable.first();

    EXPECT_EQ(state.CurrentIds[RecordKind::Bids], 30);
    EXPECT_EQ(stored("QTY", 8), 3);
    // UPDATE stays 108: the copy writes QTY without stamping.
    EXPECT_EQ(stored("UPDATE", 8), 108);
    EXPECT_EQ(stored("QTY", 9), 4); // another bid's link
    EXPECT_EQ(stored("QTY", 11), 7);
    EXPECT_EQ(stored("QTY", 12), 1000000); // a cent apart from the item's quantity is a difference
    // Items 8 (1→3), 11 (1→7) and 12 (1000000.01→1000000) are written; item 10 already holds 2,
    // and item 9 belongs to bid 31.
    EXPECT_EQ(writes, 3);                  // item 10 already holds its bid quantity
    EXPECT_FALSE(state.BusyGuard);
}

TEST_F(BidQuantityTest, NothingIsCopiedWhileOtherItemsMoveOrCodeIsBusy)
{
    state.CurrentIds[RecordKind::Bids] = 30;
    state.ScrollingFlags[RecordKind::OtherItems] = true;
    // The OtherItems scrolling flag blocks the copy, then BusyGuard does, so item 8 keeps 1.
    handlers.CopyBidQuantitiesToOtherItems();
    state.ScrollingFlags[RecordKind::OtherItems] = false;
    state.BusyGuard = true;
    handlers.CopyBidQuantitiesToOtherItems();
    EXPECT_EQ(stored("QTY", 8), 1);
}

TEST_F(BidQuantityTest, WhenOtherTable2CannotStoreTheQuantityOtherTableDoes)
{
    // OtherTable2 on a copy whose QTY holds four digits only: the post is refused there.
    costrel::test::TempFolder narrow;
    // QTY is four digits wide, so 12345 cannot be posted through OtherTable2.
    dbf::createTable(narrow.path(), "other.DBF",
                     {{{"OTHERID", dbf::FieldType::Numeric, 11, 0},
                       {"QTY", dbf::FieldType::Numeric, 4, 0},
                       {"UPDATE", dbf::FieldType::Numeric, 20, 3}},
                      {}});
    dataset::Database narrowDb(QStringLiteral("narrow"));
    narrowDb.setFolder(narrow.path());
    // Closes OtherTable2 at scope exit, before narrowDb, which was declared earlier, is destroyed.
    struct CloseFirst {
        TableComponent& table;
        ~CloseFirst() { table.close(); }
    } closeFirst{data.OtherTable2};
    data.OtherTable2.close();
    data.OtherTable2.setDatabase(&narrowDb);
    data.OtherTable2.open();
    // The narrow copy holds only item 8, with QTY 1.
    add(data.OtherTable2, [](TableComponent& t) { t.setInteger("OTHERID", 8), t.setNumber("QTY", 1); });
    data.OtherTable.refresh(); // the grid shows the items of other.DBF, the user is on item 9
    ASSERT_TRUE(data.OtherTable.locate("OTHERID", std::int64_t{9}));
    state.CurrentIds[RecordKind::OtherItems] = 9;
    data.IOtherTable2.first();
    data.IOtherTable2.edit();
    // The first link, bid 30 item 8, gets the value that the narrow field cannot hold.
    data.IOtherTable2.setNumber("QTY", 12345);
    data.IOtherTable2.post();

    state.CurrentIds[RecordKind::Bids] = 30;
    handlers.CopyBidQuantitiesToOtherItems();
    // Falling back to OtherTable leaves the user's position on item 9 and the current id
    // unchanged.
    EXPECT_EQ(data.OtherTable.integer("OTHERID"), 9);
    EXPECT_EQ(state.CurrentIds[RecordKind::OtherItems], 9);
    data.OtherTable.refresh();
    ASSERT_TRUE(data.OtherTable.locate("OTHERID", std::int64_t{8}));
    // The quantity reaches other.DBF through OtherTable.
    EXPECT_EQ(data.OtherTable.number("QTY"), 12345);
    // The refused edit does not leave OtherTable2 in edit, and BusyGuard is released.
    EXPECT_FALSE(data.OtherTable2.isEditing());
    EXPECT_FALSE(state.BusyGuard);
}

} // namespace
} // namespace costrel::data::test
