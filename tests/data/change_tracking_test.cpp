/*
 * Tests ChangeTracking, which records the ids of edited records in per-kind change lists kept in
 * the shared state and later stamps those records in their tables. Each Note function returns
 * whether it added the id; the answer depends on tracking being on, the database being open, the
 * active page and the kind's scrolling flag. FlushChangeLists walks the lists in a fixed order,
 * raising each record's UPDATE and emptying each list as it goes. The fixture turns tracking on
 * and shows the Estimate page, so each test starts where estimate items can be noted.
 */
#include "data/change_tracking.h"

#include "data/scroll_handlers.h"
#include "store_fixture.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace costrel::data::test {
namespace {

using dataset::TableComponent;

class ChangeTrackingTest : public StoreFixture {
protected:
    ChangeTrackingTest()
    {
        state.TrackingOn = true;
        state.ActivePage = MainPage::Estimate;
    }
    // Built after the fixture's data and state and reading that state on every call, so a test can
    // change the page or the flags between calls without rebuilding it.
    ChangeTracking tracking{data, state};
};

TEST_F(ChangeTrackingTest, AnIdIsNotedOnceAndOnlyWhenItsKindCanBeEdited)
{
    // The first note of 7 adds it; the second returns false because 7 is already listed, and id 0
    // is not added.
    EXPECT_TRUE(tracking.NoteEstimateItemChanged(7));
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(0));
    EXPECT_FALSE(tracking.NoteCustomerChanged(3)); // the Customers page is not showing
    // On the bid document page bids can be edited but other items cannot, since the bid contents
    // page is the only one for them.
    state.ActivePage = MainPage::BidDocument;
    EXPECT_TRUE(tracking.NoteBidChanged(2));
    EXPECT_FALSE(tracking.NoteOtherItemChanged(2));
    state.ActivePage = MainPage::Customers;
    // Even on its own page, a customer is not noted while the customer grid's scrolling flag is
    // set.
    state.ScrollingFlags[RecordKind::Customers] = true;
    EXPECT_FALSE(tracking.NoteCustomerChanged(3));
    // The list holds 7 once: the duplicate and the zero added nothing.
    EXPECT_EQ(state.ChangeLists[RecordKind::EstimateItems], QList<std::int64_t>{7});
}

TEST_F(ChangeTrackingTest, AChangeBeforeTrackingIsOnIsNotNoted)
{
    // Tracking off and a closed database each make a note return false and leave the list empty.
    state.TrackingOn = false;
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    state.TrackingOn = true;
    state.DatabaseOpen = false;
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    EXPECT_TRUE(state.ChangeLists[RecordKind::EstimateItems].isEmpty());
}

TEST_F(ChangeTrackingTest, TheFlushStampsAnItemOutsideEstimateTable5sFilterAndSkipsARemovedOne)
{
    // Two estimate records, ids 1 and 2 with PID 10 and 20, both stamped 5; the filter below
    // leaves only id 1 visible through EstimateTable5.
    data.EstimateTable5.open();
    for (int id : {1, 2})
        add(data.EstimateTable5, [id](TableComponent& t) {
            t.setInteger("ESTID", id);
            t.setInteger("PID", id * 10);
            t.setNumber("UPDATE", 5);
            t.setNumber("CREATION", 5);
        });
    data.EstimateTable5.setFilter("PID = 10");
    data.EstimateTable5.setFiltered(true);
    ASSERT_EQ(data.EstimateTable5.recordCount(), 1);

    // Id 2 is hidden by the filter and 99 has no record, yet both are accepted into the list.
    ASSERT_TRUE(tracking.NoteEstimateItemChanged(2));
    ASSERT_TRUE(tracking.NoteEstimateItemChanged(99));
    // The flush must reach id 2 despite the filter, pass over 99 without throwing, and leave
    // EstimateTable5's filter as it was.
    tracking.FlushChangeLists();

    // A separate cursor on estimate.dbf reads the stored values without any filter the data
    // components carry.
    TableComponent check;
    check.setDatabase(&data.CostrelDatabase);
    check.setTableName("estimate.dbf");
    check.open();
    ASSERT_TRUE(check.locate("ESTID", std::int64_t{2}));
    // UPDATE rose above its old 5 while CREATION kept 5; id 1, which was never listed, keeps its
    // stamp.
    EXPECT_GT(check.number("UPDATE"), 5);
    EXPECT_EQ(check.number("CREATION"), 5);
    ASSERT_TRUE(check.locate("ESTID", std::int64_t{1}));
    EXPECT_EQ(check.number("UPDATE"), 5);
    EXPECT_TRUE(state.ChangeLists[RecordKind::EstimateItems].isEmpty());
    EXPECT_EQ(data.EstimateTable5.filter(), "PID = 10");
    EXPECT_FALSE(data.EstimateTable.isOpen()); // opened for the flush and closed again
}

TEST_F(ChangeTrackingTest, MovingThroughTheCustomerGridNotesNothing)
{
    // Constructed so its handlers on the tables are in place while the customer grid moves.
    ScrollHandlers handlers(data, state);
    state.ActivePage = MainPage::Customers;
    data.CompanyTable.open();
    int noted = 0;
    // A change event of the name edit fires as the record under it changes.
    QObject::connect(&data.CompanyTable, &TableComponent::scrolled, [&] {
        // Notes the customer under the cursor on each move, as the name edit's change event would;
        // a row below 0 means there is no current record.
        if (data.CompanyTable.currentRow() >= 0)
            noted += tracking.NoteCustomerChanged(data.CompanyTable.integer("CID"));
    });
    state.NewRowExpected[RecordKind::Customers] = true;
    // The append and the move to the first record are both moves of the grid; the count must stay
    // 0 through both.
    add(data.CompanyTable, [](TableComponent& t) { t.setInteger("CID", 4); });
    data.CompanyTable.first();
    EXPECT_EQ(noted, 0);
}

// One row of the table below: a Note function as a member pointer, the change list it fills, and
// the pages on which it may note.
struct NoteCase {
    const char* name;
    bool (ChangeTracking::*note)(std::int64_t);
    RecordKind kind;
    std::vector<MainPage> pages; // where the kind is edited
};

// Assemblies and bids are each noted on two pages, every other kind on one; MyCompany and
// Estimators share MySelf.
const NoteCase noteCases[] = {
    {"NoteCustomerChanged",
     &ChangeTracking::NoteCustomerChanged,
     RecordKind::Customers,
     {MainPage::Customers}},
    {"NoteMyCompanyChanged",
     &ChangeTracking::NoteMyCompanyChanged,
     RecordKind::MyCompany,
     {MainPage::MySelf}},
    {"NoteEstimateItemChanged",
     &ChangeTracking::NoteEstimateItemChanged,
     RecordKind::EstimateItems,
     {MainPage::Estimate}},
    {"NoteEstimatorChanged",
     &ChangeTracking::NoteEstimatorChanged,
     RecordKind::Estimators,
     {MainPage::MySelf}},
    {"NoteProjectChanged", &ChangeTracking::NoteProjectChanged, RecordKind::Estimates, {MainPage::Estimate}},
    {"NotePartChanged", &ChangeTracking::NotePartChanged, RecordKind::Parts, {MainPage::Materials}},
    {"NoteLaborItemChanged",
     &ChangeTracking::NoteLaborItemChanged,
     RecordKind::LaborItems,
     {MainPage::LaborRates}},
    {"NoteAssemblyChanged",
     &ChangeTracking::NoteAssemblyChanged,
     RecordKind::Assemblies,
     {MainPage::LaborRates, MainPage::Materials}},
    {"NoteRateChanged", &ChangeTracking::NoteRateChanged, RecordKind::LaborRates, {MainPage::LaborRates}},
    {"NoteOtherItemChanged",
     &ChangeTracking::NoteOtherItemChanged,
     RecordKind::OtherItems,
     {MainPage::BidContents}},
    {"NoteBidChanged",
     &ChangeTracking::NoteBidChanged,
     RecordKind::Bids,
     {MainPage::BidContents, MainPage::BidDocument}},
};

TEST_F(ChangeTrackingTest, EachNoteFunctionListensOnItsPagesAndToItsOwnScrollingFlag)
{
    const MainPage allPages[] = {MainPage::Customers,  MainPage::Estimate,    MainPage::Materials,
                                 MainPage::LaborRates, MainPage::BidContents, MainPage::BidDocument,
                                 MainPage::MySelf,     MainPage::Utilities};
    for (const NoteCase& c : noteCases) {
        for (MainPage page : allPages) {
            // Cleared before every call; otherwise an id noted on an earlier page would make this
            // call return false as a duplicate.
            state.ChangeLists.fill({});
            state.ActivePage = page;
            const bool edits = std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end();
            // The note returns true exactly on the case's pages, e.g. NoteBidChanged on
            // BidContents and BidDocument and nowhere else.
            EXPECT_EQ((tracking.*c.note)(5), edits) << c.name << " on page " << static_cast<int>(page);
            EXPECT_EQ(state.ChangeLists[c.kind], edits ? QList<std::int64_t>{5} : QList<std::int64_t>{})
                << c.name;
        }
        state.ActivePage = c.pages.front();
        state.ChangeLists.fill({});
        // Every other kind moving does not matter; its own kind moving does (my company has no grid).
        state.ScrollingFlags.fill(true);
        state.ScrollingFlags[c.kind] = false;
        EXPECT_TRUE((tracking.*c.note)(5)) << c.name;
        state.ChangeLists.fill({});
        state.ScrollingFlags.fill(false);
        state.ScrollingFlags[c.kind] = true;
        // With only its own flag set the note is refused, except for MyCompany, which is noted
        // regardless.
        EXPECT_EQ((tracking.*c.note)(5), c.kind == RecordKind::MyCompany) << c.name;
        state.ScrollingFlags.fill(false);
    }
}

// Runs the flush over all eleven kinds, each table holding one record with key 1.
class FlushOrderTest : public ChangeTrackingTest {
protected:
    struct Kind {
        RecordKind kind;
        const char* file;
        const char* key;
    };
    // The order in which the flush takes the lists.
    static constexpr Kind order[] = {
        {RecordKind::Assemblies, "assy.DBF", "ASSYID"},       {RecordKind::Customers, "company.dbf", "CID"},
        {RecordKind::EstimateItems, "estimate.dbf", "ESTID"}, {RecordKind::Estimators, "estnames.dbf", "PID"},
        {RecordKind::Estimates, "projects.dbf", "PID"},       {RecordKind::Parts, "parts.DBF", "PARTID"},
        {RecordKind::LaborItems, "labor.dbf", "LABORID"},     {RecordKind::LaborRates, "rates.DBF", "RATEID"},
        {RecordKind::OtherItems, "other.DBF", "OTHERID"},     {RecordKind::Bids, "bid.dbf", "BIDID"},
        {RecordKind::MyCompany, "mycomp.dbf", "CID"},
    };

    FlushOrderTest()
    {
        // Each table gets one record with key 1 and both stamps at 5, the baseline the tests
        // compare against.
        for (const Kind& k : order) {
            TableComponent& t = cursorOn(k);
            add(t, [&](TableComponent& r) {
                r.setInteger(k.key, 1);
                r.setNumber("UPDATE", 5);
                r.setNumber("CREATION", 5);
            });
        }
    }

    // Returns the cursor kept for the kind, reopened and refreshed so it sees what the flush
    // wrote, and placed on key 1; an empty table is accepted so the constructor can call it before
    // adding.
    TableComponent& cursorOn(const Kind& k)
    {
        auto& cursor = cursors[static_cast<int>(k.kind)];
        cursor.setDatabase(&data.CostrelDatabase);
        cursor.setTableName(k.file);
        cursor.open();
        cursor.refresh();
        EXPECT_TRUE(cursor.isEmpty() || cursor.locate(k.key, std::int64_t{1})) << k.file;
        return cursor;
    }

    double stamp(const Kind& k) { return cursorOn(k).number("UPDATE"); }

    // One cursor per kind, indexed by the kind's value.
    TableComponent cursors[RecordKindCount];
};

TEST_F(FlushOrderTest, AFailureEndsTheFlushAndKeepsTheListsFromThereOn)
{
    // In each round the table at position failing is held in edit by another cursor, so the flush
    // fails on that table.
    for (size_t failing = 0; failing < std::size(order); ++failing) {
        for (const Kind& k : order) {
            // Every list gets id 1 again and every stamp goes back to 5, undoing the previous
            // round.
            state.ChangeLists[k.kind] = {1};
            TableComponent& t = cursorOn(k);
            t.edit();
            t.setNumber("UPDATE", 5);
            t.post();
        }
        TableComponent holder; // another workstation editing the record
        holder.setDatabase(&data.CostrelDatabase);
        holder.setTableName(order[failing].file);
        holder.open();
        ASSERT_TRUE(holder.locate(order[failing].key, std::int64_t{1}));
        holder.edit();

        EXPECT_ANY_THROW(tracking.FlushChangeLists()) << order[failing].file;
        for (size_t i = 0; i < std::size(order); ++i) {
            // Kinds before the failing one were flushed: list empty and stamp above 5; from the
            // failing one on, lists keep id 1 and stamps stay 5. For example, with parts.DBF held
            // (index 5), assy through projects are stamped and parts through mycomp are not.
            const bool flushed = i < failing;
            EXPECT_EQ(state.ChangeLists[order[i].kind].isEmpty(), flushed)
                << order[i].file << " with " << order[failing].file << " locked";
            if (flushed)
                EXPECT_GT(stamp(order[i]), 5) << order[i].file;
            else
                EXPECT_EQ(stamp(order[i]), 5) << order[i].file;
        }
        // Releases the held record so the next round starts with every table free.
        holder.cancel();
    }
    // AssyTable and MyCompanyTable are not left open after the flushes that threw.
    EXPECT_FALSE(data.AssyTable.isOpen());
    EXPECT_FALSE(data.MyCompanyTable.isOpen());
}

TEST_F(FlushOrderTest, AFlushEmptiesEveryListAndASecondOneChangesNothing)
{
    for (const Kind& k : order)
        state.ChangeLists[k.kind] = {1};
    tracking.FlushChangeLists();
    std::vector<double> after;
    for (const Kind& k : order) {
        EXPECT_TRUE(state.ChangeLists[k.kind].isEmpty()) << k.file;
        after.push_back(stamp(k));
        EXPECT_GT(after.back(), 5) << k.file;
        EXPECT_EQ(cursorOn(k).number("CREATION"), 5) << k.file;
    }
    // With every list empty the second flush stamps nothing, so each UPDATE equals the value after
    // the first flush.
    tracking.FlushChangeLists();
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(stamp(order[i]), after[i]) << order[i].file;
}

TEST_F(FlushOrderTest, AnEditStillOpenInTheGridIsStoredAndStamped)
{
    // EstimateTable is left in edit with DESC changed and not posted.
    data.EstimateTable.open();
    ASSERT_TRUE(data.EstimateTable.locate("ESTID", std::int64_t{1}));
    data.EstimateTable.edit();
    data.EstimateTable.setText("DESC", "typed");
    ASSERT_TRUE(tracking.NoteEstimateItemChanged(1));
    // The flush stores the pending DESC together with the stamp and leaves the grid's component
    // open.
    tracking.FlushChangeLists();
    TableComponent& stored = cursorOn(order[2]);
    EXPECT_EQ(stored.text("DESC"), "typed");
    EXPECT_GT(stored.number("UPDATE"), 5);
    EXPECT_TRUE(data.EstimateTable.isOpen());
}

} // namespace
} // namespace costrel::data::test
