#include "data/change_tracking.h"

#include "data/scroll_handlers.h"
#include "store_fixture.h"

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
    ChangeTracking tracking{data, state};
};

TEST_F(ChangeTrackingTest, AnIdIsNotedOnceAndOnlyWhenItsKindCanBeEdited)
{
    EXPECT_TRUE(tracking.NoteEstimateItemChanged(7));
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(0));
    EXPECT_FALSE(tracking.NoteCustomerChanged(3)); // the Customers page is not showing
    state.ActivePage = MainPage::BidDocument;
    EXPECT_TRUE(tracking.NoteBidChanged(2));
    EXPECT_FALSE(tracking.NoteOtherItemChanged(2));
    state.ActivePage = MainPage::Customers;
    state.ScrollingFlags[RecordKind::Customers] = true;
    EXPECT_FALSE(tracking.NoteCustomerChanged(3));
    EXPECT_EQ(state.ChangeLists[RecordKind::EstimateItems], QList<std::int64_t>{7});
}

TEST_F(ChangeTrackingTest, AChangeBeforeTrackingIsOnIsNotNoted)
{
    state.TrackingOn = false;
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    state.TrackingOn = true;
    state.DatabaseOpen = false;
    EXPECT_FALSE(tracking.NoteEstimateItemChanged(7));
    EXPECT_TRUE(state.ChangeLists[RecordKind::EstimateItems].isEmpty());
}

TEST_F(ChangeTrackingTest, TheFlushStampsAnItemOutsideEstimateTable5sFilterAndSkipsARemovedOne)
{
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

    ASSERT_TRUE(tracking.NoteEstimateItemChanged(2));
    ASSERT_TRUE(tracking.NoteEstimateItemChanged(99));
    tracking.FlushChangeLists();

    TableComponent check;
    check.setDatabase(&data.CostrelDatabase);
    check.setTableName("estimate.dbf");
    check.open();
    ASSERT_TRUE(check.locate("ESTID", std::int64_t{2}));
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
    ScrollHandlers handlers(data, state);
    state.ActivePage = MainPage::Customers;
    data.CompanyTable.open();
    int noted = 0;
    // A change event of the name edit fires as the record under it changes.
    QObject::connect(&data.CompanyTable, &TableComponent::scrolled, [&] {
        if (data.CompanyTable.currentRow() >= 0)
            noted += tracking.NoteCustomerChanged(data.CompanyTable.integer("CID"));
    });
    state.NewRowExpected[RecordKind::Customers] = true;
    add(data.CompanyTable, [](TableComponent& t) { t.setInteger("CID", 4); });
    data.CompanyTable.first();
    EXPECT_EQ(noted, 0);
}

} // namespace
} // namespace costrel::data::test
