#include "data/scroll_handlers.h"

#include "store_fixture.h"

namespace costrel::data::test {
namespace {

using dataset::TableComponent;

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
        state.NewRowExpected[kind] = true;
        add(table, fill);
    }

    ScrollHandlers handlers{data, state};
};

TEST_F(ScrollHandlersTest, AMoveRecordsTheIdAndVendorAndClearsTheScrollingFlag)
{
    QString shownVendor;
    handlers.hooks().ShowPartsVendor = [&](const QString& text) { shownVendor = text; };
    data.PartsTable.next();
    EXPECT_EQ(state.CurrentIds[RecordKind::Parts], 2);
    EXPECT_EQ(state.CurrentVendorText, "Vendor 2");
    EXPECT_EQ(shownVendor, "Vendor 2");
    EXPECT_FALSE(state.ScrollingFlags[RecordKind::Parts]);
    EXPECT_TRUE(state.PickListGates.Vendor);
}

TEST_F(ScrollHandlersTest, AnUntouchedNewGridRowDisappears)
{
    data.PartsTable.append(); // as a grid does on its own
    EXPECT_FALSE(data.PartsTable.isEditing());
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
}

TEST_F(ScrollHandlersTest, ARowAddedThroughTheProgramStaysOnce)
{
    state.NewRowExpected[RecordKind::Parts] = true;
    data.PartsTable.append();
    EXPECT_TRUE(data.PartsTable.isEditing());
    EXPECT_FALSE(state.NewRowExpected[RecordKind::Parts]);
    data.PartsTable.setInteger("PARTID", 3);
    data.PartsTable.post();
    EXPECT_EQ(data.PartsTable.recordCount(), 3);
    data.PartsTable.append(); // the next one runs the guard again
    EXPECT_FALSE(data.PartsTable.isEditing());
}

TEST_F(ScrollHandlersTest, ARecordAnotherWorkstationAppendedDuringTheMoveStays)
{
    data.PartsTable.first();
    data.PartsTableBeforeScroll(data.PartsTable);
    TableComponent other;
    other.setDatabase(&data.CostrelDatabase);
    other.setTableName("parts.DBF");
    other.open();
    add(other, [](TableComponent& t) { t.setInteger("PARTID", 77); });
    data.PartsTableAfterScroll(data.PartsTable);

    data.PartsTable3.open();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", std::int64_t{77}));
    EXPECT_FALSE(data.PartsTable3.boolean("DELETEDX"));
    EXPECT_EQ(data.PartsTable.recordCount(), 3);
}

TEST_F(ScrollHandlersTest, BusyGuardSilencesTheGuardAndTheIds)
{
    ASSERT_EQ(state.CurrentIds[RecordKind::Parts], 1);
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
    for (int id : {4, 5})
        addExpected(RecordKind::Estimates, data.ProjectsTable,
                    [id](TableComponent& t) { t.setInteger("PID", id); });
    int shown = 0;
    handlers.hooks().ShowEstimateItems = [&] { ++shown; };
    data.ProjectsTable.first();
    data.ProjectsTable.first();
    EXPECT_EQ(shown, 1);
    state.BusyGuard = true;
    data.ProjectsTable.next();
    EXPECT_EQ(state.CurrentIds[RecordKind::Estimates], 5);
    EXPECT_EQ(shown, 2);
}

TEST_F(ScrollHandlersTest, MovingToABidCopiesItsLinkQuantitiesWithoutStamping)
{
    data.OtherTable2.open();
    add(data.OtherTable2, [](TableComponent& t) {
        t.setInteger("OTHERID", 8);
        t.setNumber("QTY", 1);
        t.setNumber("UPDATE", 123);
    });
    add(data.OtherTable2, [](TableComponent& t) {
        t.setInteger("OTHERID", 9);
        t.setNumber("QTY", 4);
        t.setNumber("UPDATE", 456);
    });
    data.IOtherTable2.open();
    add(data.IOtherTable2, [](TableComponent& t) {
        t.setInteger("BIDID", 30), t.setInteger("OTHERID", 8), t.setNumber("QTY", 3);
    });
    add(data.IOtherTable2, [](TableComponent& t) {
        t.setInteger("BIDID", 31), t.setInteger("OTHERID", 9), t.setNumber("QTY", 6);
    });
    data.BidTable.open();
    addExpected(RecordKind::Bids, data.BidTable, [](TableComponent& t) { t.setInteger("BIDID", 30); });
    data.BidTable.first();

    EXPECT_EQ(state.CurrentIds[RecordKind::Bids], 30);
    data.OtherTable2.refresh();
    ASSERT_TRUE(data.OtherTable2.locate("OTHERID", std::int64_t{8}));
    EXPECT_EQ(data.OtherTable2.number("QTY"), 3);
    EXPECT_EQ(data.OtherTable2.number("UPDATE"), 123);
    ASSERT_TRUE(data.OtherTable2.locate("OTHERID", std::int64_t{9}));
    EXPECT_EQ(data.OtherTable2.number("QTY"), 4); // another bid's link
    EXPECT_FALSE(state.BusyGuard);
}

} // namespace
} // namespace costrel::data::test
