#include "bid_fixture.h"
#include "bids/bid_filters.h"
#include "bids/bid_rules.h"
#include "bids/new_bid_number.h"
#include "data/program_options.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace costrel::bids {
namespace {

using test::BidFixture;

class BidRulesTest : public BidFixture {};

TEST(NewBidRules, DescriptionAndNumbers)
{
    EXPECT_EQ(NewBidDescription("  Riverside Roofing ", 3), "Riverside Roofing Bid 3");
    EXPECT_EQ(NewBidDescription(QString(78, 'x'), 12).size(), BidDescriptionWidth);
}

// How a new bid is numbered, as stored: its BIDNO and BIDCN and the last number given afterwards.
// A number drawn from an id is worked out in single precision: whole numbers are exact up to 16,777,216
// and an id above that gives the nearest single-precision value. Counting on by one stays exact.
TEST(NewBidRules, NumbersByNumbering)
{
    struct Case {
        int numbering;
        BidNumber lastGiven;
        RecordId bidId;
        BidNumber number, consecutive;
    };
    const Case cases[] = {
        {1, 41, 50000001, 42, 42},            // sequential
        {2, 41, 50000001, 50000000, 42},      // random: the id, to single precision
        {3, 41, 50000001, 50000000, 42},      // user select
        {2, 41, 123456, 123456, 42},          // an id below 2^24 is kept whole
        {1, 16777216, 1, 16777217, 16777217}, // counting on past 2^24 gives no number twice
        {1, 0, 9, 1, 1},                      // the first bid ever
        {2, 86400123, 86400123, 86400120, 86400124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numbering << " after " << c.lastGiven << ", id " << c.bidId);
        const NewBidNumbers numbers = NumbersForNewBid(c.numbering, c.lastGiven, c.bidId);
        EXPECT_EQ(numbers.number, c.number);
        EXPECT_EQ(numbers.consecutive, c.consecutive);
    }
}

TEST_F(BidRulesTest, ANewBidTakesItsNumbersTextsAndDates)
{
    add(data.BidFormatTable, [](TableComponent& t) {
        t.setInteger("BIDFID2", 77);
        t.setText("DESC", "Standard");
        t.setText("TEXT1", "Line two");
        t.setText("TEXT3", "Bid number");
        t.setText("TEXT7", "Terms");
        t.setText("TERMS", "Net 30 days");
        t.setText("SIG1", "Pat Doe");
        t.setText("SIG2", "Estimator");
        t.setText("TITLE", "PROPOSAL");
    });
    NewBid bid;
    bid.cid = 5;
    bid.bidId = 123456;
    bid.customerName = "Riverside Roofing";
    bid.runningNumber = 3;
    bid.today = QDate(2024, 3, 5);
    bid.numbering = 1;
    bid.lastGiven = 41;
    bid.stamp = 7000.5;
    bid.organisation = 9;
    data.BidTable.append();
    EXPECT_EQ(FillNewBid(data.BidTable, bid, &data.BidFormatTable), 42);
    data.BidTable.post();

    ASSERT_TRUE(data.BidTable2.locate("BIDID", RecordId{123456}));
    TableComponent& t = data.BidTable2;
    t.refresh();
    ASSERT_TRUE(t.locate("BIDID", RecordId{123456}));
    EXPECT_EQ(t.text("DESC").trimmed(), "Riverside Roofing Bid 3");
    EXPECT_EQ(t.number("BIDNO"), 42);
    EXPECT_EQ(t.number("BIDCN"), 42);
    EXPECT_EQ(t.integer("CID"), 5);
    EXPECT_EQ(t.integer("BIDFID"), 77);
    EXPECT_EQ(t.date("DATE"), QDate(2024, 3, 5));
    EXPECT_EQ(t.text("SDATE").trimmed(), "Mar 05, 2024");
    EXPECT_EQ(t.number("ADATE"), 7000.5);
    EXPECT_EQ(t.number("UPDATE"), 7000.5);
    EXPECT_EQ(t.integer("ORGID"), 9);
    EXPECT_EQ(t.text("TEXT1").trimmed(), "Line two");
    EXPECT_EQ(t.text("TEXT3").trimmed(), "Bid number");
    EXPECT_EQ(t.text("TEXT7").trimmed(), "Terms");
    EXPECT_EQ(t.text("TERMS"), "Net 30 days");
    EXPECT_EQ(t.text("SIG1").trimmed(), "Pat Doe");
    EXPECT_EQ(t.text("TITLE").trimmed(), "PROPOSAL");
    EXPECT_TRUE(t.text("PDESC").isEmpty());
    for (const char* flag : {"NEW", "S3", "S4", "DELETEDX"})
        EXPECT_FALSE(t.boolean(flag)) << flag;
    for (const char* zero : {"GTOTAL", "TAX1", "TAX2", "TAX3", "TAXR1", "TAXR2", "TAXR3"})
        EXPECT_EQ(t.number(zero), 0) << zero;
}

// A new bid is numbered in one step under the lock on the options record: the lock first, then the
// last number given as stored at that moment, then the options record and the bid written together.
class NewBidNumbering : public BidFixture {
protected:
    void SetUp() override
    {
        BidFixture::SetUp();
        data::createParametersDatabase(parameters.path());
        data.ParametersDatabase.setFolder(parameters.path());
        options().open();
        data::ProgramOptions given;
        given.BIDNOTYPE = 1;
        given.BIDNO = 41;
        given.write(options(), {"BIDNOTYPE", "BIDNO"});
        customer(5, "Acme");
    }
    TableComponent& options() { return data.ParamsTable; }
    void newBid(RecordId id)
    {
        data.BidTable.append();
        data.BidTable.setInteger("BIDID", id);
        data.BidTable.setInteger("CID", 5);
    }
    // The last number given, read by a handle of its own.
    double storedOption()
    {
        dbf::Table file;
        file.open(parameters.path(), "params.dbf");
        file.read(1);
        return file.number("BIDNO");
    }
    // Another workstation's handle on the options.
    void openElsewhere(dbf::Table& elsewhere) { elsewhere.open(parameters.path(), "params.dbf"); }
    costrel::test::TempFolder parameters;
};

// The record held elsewhere for longer than the patience: a wait that calls back meanwhile, then the
// reason; nothing written, the options as they were.
TEST_F(NewBidNumbering, ARecordHeldElsewhereIsWaitedForThenRefusedWithTheReason)
{
    dbf::Table elsewhere;
    openElsewhere(elsewhere);
    elsewhere.lockRecord(1);
    newBid(7);
    bool wrote = false;
    int waits = 0;
    try {
        StoreNewBidNumbered(
            data.BidTable, options(), [&] { wrote = true; }, std::chrono::milliseconds(60), [&] { ++waits; });
        ADD_FAILURE() << "stored while the options record was held";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), OptionsHeldElsewhereText);
    }
    EXPECT_FALSE(wrote);
    EXPECT_GT(waits, 0) << "the caller was not called back while it waited";
    EXPECT_FALSE(options().isEditing());
    elsewhere.unlockRecord(1);
    EXPECT_EQ(storedOption(), 41);
    data.BidTable.cancel();
}

// Another workstation gives 57 while this store waits for the lock: the bid takes 58, read once the
// lock is had; the options record holds 58 before the bid is written, and still while it is.
TEST_F(NewBidNumbering, TheNumberIsReadOnceTheLockIsHad)
{
    dbf::Table elsewhere;
    openElsewhere(elsewhere);
    elsewhere.lockRecord(1);
    newBid(7);
    bool released = false;
    const auto elsewhereGivesOne = [&] {
        if (released)
            return;
        elsewhere.read(1);
        elsewhere.setNumber("BIDNO", 57);
        elsewhere.write();
        elsewhere.unlockRecord(1);
        released = true;
    };
    double optionWhileBidWritten = 0;
    bool lockedWhileBidWritten = false;
    const BidNumber given = StoreNewBidNumbered(
        data.BidTable, options(),
        [&] {
            optionWhileBidWritten = storedOption();
            try {
                elsewhere.lockRecord(1);
                elsewhere.unlockRecord(1);
            } catch (const dbf::DbfError&) {
                lockedWhileBidWritten = true;
            }
        },
        std::chrono::seconds(2), elsewhereGivesOne);
    EXPECT_TRUE(released);
    EXPECT_EQ(given, 58);
    EXPECT_EQ(data.BidTable.number("BIDNO"), 58);
    EXPECT_EQ(data.BidTable.number("BIDCN"), 58);
    EXPECT_EQ(optionWhileBidWritten, 58);
    EXPECT_TRUE(lockedWhileBidWritten) << "the lock went before the bid was written";
    EXPECT_EQ(storedOption(), 58);
    EXPECT_FALSE(options().isEditing());
    EXPECT_EQ(options().number("BIDNO"), 58) << "the options view shows the number given";
    data.BidTable.cancel();
}

// Either write failing leaves both as they were: a bid the disk refuses puts the last number given
// back; an options record the disk refuses writes no bid. The next bid then takes the same number.
TEST_F(NewBidNumbering, AFailedWriteLeavesBothAsTheyWere)
{
    newBid(7);
    try {
        StoreNewBidNumbered(data.BidTable, options(), [] { throw std::runtime_error("disk full"); });
        ADD_FAILURE() << "a failed bid write stored the number";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(storedOption(), 41);
    EXPECT_FALSE(options().isEditing());

    bool wrote = false;
    {
        // Every write past the first kilobyte fails: the options record lies beyond it.
        const costrel::test::FileSizeLimit full(1024);
        EXPECT_THROW(StoreNewBidNumbered(data.BidTable, options(), [&] { wrote = true; }), std::exception);
    }
    EXPECT_FALSE(wrote) << "the bid was written though the last number given was not";
    EXPECT_EQ(storedOption(), 41);
    EXPECT_FALSE(options().isEditing());

    EXPECT_EQ(StoreNewBidNumbered(data.BidTable, options(), [] {}), 42);
    EXPECT_EQ(storedOption(), 42);
    data.BidTable.cancel();
}

// Ids above 2^24 give the nearest single-precision number, stored as it is: two ids may give one number.
TEST_F(BidRulesTest, RandomNumbersAboveSinglePrecisionAreStoredRounded)
{
    const std::pair<RecordId, double> cases[] = {
        {50000001, 50000000}, {50000002, 50000000}, {50000003, 50000004}, {86400123, 86400120}};
    for (const auto& [id, number] : cases) {
        NewBid bid;
        bid.bidId = id;
        bid.numbering = 2;
        data.BidTable.append();
        FillNewBid(data.BidTable, bid, nullptr);
        data.BidTable.post();
    }
    data.BidTable2.refresh();
    for (const auto& [id, number] : cases) {
        ASSERT_TRUE(data.BidTable2.locate("BIDID", id));
        EXPECT_EQ(data.BidTable2.number("BIDNO"), number) << id;
    }
}

TEST_F(BidRulesTest, FiltersOfTheBidsLinks)
{
    bid(1, 5, "Riverside Roofing Bid 1");
    bid(2, 5, "Riverside Roofing Bid 2");
    estimateLink(10, 1, 120);
    estimateLink(11, 1, 345);
    estimateLink(12, 1, 500, true); // removed earlier
    estimateLink(13, 2, 600);
    otherLink(20, 1, 7);
    estimate(120, 5, "Roof");
    estimate(345, 5, "Gutters");
    estimate(500, 5, "Removed from bid");

    ASSERT_TRUE(data.BidTable.locate("BIDID", RecordId{1}));
    const QString filter = BidEstimatesFilterText(data.IProjectTable);
    EXPECT_EQ(filter, "((PID = 120) OR (PID = 345)) AND (NOT DELETEDX)");
    data.ProjectsTable.setFilter(filter);
    data.ProjectsTable.setFiltered(true);
    EXPECT_EQ(data.ProjectsTable.recordCount(), 2);
    EXPECT_EQ(OtherItemsToBidFilterText(data.IOtherTable), "((OTHERID = 7)) AND (NOT DELETEDX)");

    bid(3, 5, "Riverside Roofing Bid 3");
    ASSERT_TRUE(data.BidTable.locate("BIDID", RecordId{3}));
    const QString none = BidEstimatesFilterText(data.IProjectTable);
    EXPECT_EQ(none, "(PID = 9999999999) AND (NOT DELETEDX)");
    data.ProjectsTable.setFilter(none);
    EXPECT_EQ(data.ProjectsTable.recordCount(), 0);
    EXPECT_EQ(OtherItemsToBidFilterText(data.IOtherTable), "(OTHERID = 9999999999) AND (NOT DELETEDX)");
}

TEST_F(BidRulesTest, RemoveBidStampsEveryLiveLinkAndSumRowOfTheBidOnly)
{
    bid(1, 5, "Bid 1");
    bid(2, 5, "Bid 2");
    estimateLink(10, 1, 120);
    estimateLink(11, 1, 345);
    estimateLink(12, 1, 500, true);
    estimateLink(13, 2, 120);
    otherLink(20, 1, 7);
    otherLink(21, 2, 7);
    sumRow(data.MatssumTable, "MATSID", 30, 1);
    sumRow(data.MatssumTable, "MATSID", 31, 2);
    sumRow(data.HourssumTable, "HOURSID", 40, 1);
    sumRow(data.LocssumTable, "MATSID", 50, 1);
    sumRow(data.LocssumTable, "MATSID", 51, 1);
    estimate(120, 5, "Roof");
    otherItem(7, 2, "Sales tax");

    ASSERT_TRUE(data.BidTable.locate("BIDID", RecordId{1}));
    double next = 100;
    const RemovedBidRows removed = RemoveBid(data.BidTable,
                                             {&data.IOtherTable,
                                              &data.IProjectTable,
                                              {&data.MatssumTable, &data.HourssumTable, &data.LocssumTable}},
                                             [&next] { return next++; });
    EXPECT_EQ(removed.otherLinks, 1);
    EXPECT_EQ(removed.estimateLinks, 2);
    EXPECT_EQ(removed.sumRows, 4);

    auto links = stored(data.IProjectTable2, "IPID");
    EXPECT_TRUE(links[10].deleted);
    EXPECT_TRUE(links[11].deleted);
    EXPECT_EQ(links[12].update, 1); // already removed: left as it was
    EXPECT_FALSE(links[13].deleted);
    EXPECT_TRUE(stored(data.IOtherTable2, "IOTHERID")[20].deleted);
    EXPECT_FALSE(stored(data.IOtherTable2, "IOTHERID")[21].deleted);
    EXPECT_TRUE(stored(data.MatssumTable, "MATSID")[30].deleted);
    EXPECT_FALSE(stored(data.MatssumTable, "MATSID")[31].deleted);
    EXPECT_TRUE(stored(data.HourssumTable, "HOURSID")[40].deleted);
    EXPECT_TRUE(stored(data.LocssumTable, "MATSID")[51].deleted);
    auto bids = stored(data.BidTable2, "BIDID");
    EXPECT_TRUE(bids[1].deleted);
    EXPECT_GT(bids[1].update, 100); // the bid is stamped after its rows
    EXPECT_FALSE(bids[2].deleted);
    EXPECT_FALSE(stored(data.ProjectsTable2, "PID")[120].deleted);
    EXPECT_FALSE(stored(data.OtherTable2, "OTHERID")[7].deleted);
}

TEST_F(BidRulesTest, AnEstimateIsLinkedOnceAndAgainAfterItsRemoval)
{
    bid(1, 5, "Bid 1");
    ASSERT_TRUE(data.BidTable.locate("BIDID", RecordId{1}));
    RecordId nextId = 900;
    auto newId = [&nextId] { return nextId++; };
    NewLink link{1, 120, 0, 55, 9};
    EXPECT_EQ(AddEstimateToBid(data.IProjectTable, link, newId), LinkResult::Added);
    EXPECT_EQ(AddEstimateToBid(data.IProjectTable, link, newId), LinkResult::AlreadyInBid);
    EXPECT_EQ(nextId, 901); // no id drawn for the refused add
    EXPECT_EQ(fileRecords(data.IProjectTable2), 1);
    EXPECT_EQ(data.IProjectTable.recordCount(), 1);

    EXPECT_EQ(RemoveEstimateFromBid(data.IProjectTable, 1, 120, 66), LinkResult::Removed);
    EXPECT_EQ(RemoveEstimateFromBid(data.IProjectTable, 1, 120, 67), LinkResult::NotLinked);
    EXPECT_EQ(AddEstimateToBid(data.IProjectTable, link, newId), LinkResult::Added);
    auto links = stored(data.IProjectTable2, "IPID");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_TRUE(links[900].deleted);
    EXPECT_EQ(links[900].update, 66);
    EXPECT_FALSE(links[901].deleted);

    data.IProjectTable2.refresh();
    ASSERT_TRUE(data.IProjectTable2.locate("IPID", RecordId{901}));
    EXPECT_EQ(data.IProjectTable2.integer("BIDID"), 1);
    EXPECT_EQ(data.IProjectTable2.integer("PID"), 120);
    EXPECT_EQ(data.IProjectTable2.integer("ORGID"), 9);
    EXPECT_EQ(data.IProjectTable2.number("CREATION"), 0);
}

TEST_F(BidRulesTest, OtherItemLinksCarryTheQuantityAndAnEditWithoutALinkWritesNothing)
{
    bid(1, 5, "Bid 1");
    bid(2, 5, "Bid 2");
    ASSERT_TRUE(data.BidTable.locate("BIDID", RecordId{1}));
    RecordId nextId = 700;
    auto newId = [&nextId] { return nextId++; };
    NewLink link{1, 7, 0, 55, 9, 2.5};
    EXPECT_EQ(AddOtherItemToBid(data.IOtherTable, link, newId), LinkResult::Added);
    EXPECT_EQ(AddOtherItemToBid(data.IOtherTable, link, newId), LinkResult::AlreadyInBid);
    data.IOtherTable2.refresh();
    ASSERT_TRUE(data.IOtherTable2.locate("IOTHERID", RecordId{700}));
    EXPECT_EQ(data.IOtherTable2.number("QTY"), 2.5);

    // A hundredth on a million is a change.
    EXPECT_TRUE(StoreBidQuantity(data.IOtherTable2, 1, 7, 1000000, 78));
    EXPECT_TRUE(StoreBidQuantity(data.IOtherTable2, 1, 7, 1000000.01, 79));
    data.IOtherTable2.refresh();
    ASSERT_TRUE(data.IOtherTable2.locate("IOTHERID", RecordId{700}));
    EXPECT_EQ(data.IOtherTable2.number("QTY"), 1000000.01);
    EXPECT_TRUE(StoreBidQuantity(data.IOtherTable2, 1, 7, 3, 80));
    EXPECT_FALSE(StoreBidQuantity(data.IOtherTable2, 1, 7, 3, 81)); // unchanged
    EXPECT_FALSE(StoreBidQuantity(data.IOtherTable2, 2, 7, 4, 82)); // no link in bid 2
    EXPECT_FALSE(StoreBidQuantity(data.IOtherTable2, 1, 8, 4, 83)); // item not linked
    auto links = stored(data.IOtherTable2, "IOTHERID");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[700].update, 80);
    data.IOtherTable2.refresh();
    ASSERT_TRUE(data.IOtherTable2.locate("IOTHERID", RecordId{700}));
    EXPECT_EQ(data.IOtherTable2.number("QTY"), 3);

    EXPECT_EQ(RemoveOtherItemFromBid(data.IOtherTable, 1, 7, 90), LinkResult::Removed);
    EXPECT_FALSE(StoreBidQuantity(data.IOtherTable2, 1, 7, 5, 91)); // the link is gone
}

} // namespace
} // namespace costrel::bids
