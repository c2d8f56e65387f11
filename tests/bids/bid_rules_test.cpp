#include "bid_fixture.h"
#include "bids/bid_filters.h"
#include "bids/bid_rules.h"
#include "bids/new_bid_number.h"
#include "data/program_options.h"
#include "support/temp_folder.h"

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

    const NewBidNumbers sequential = NumbersForNewBid(1, 41, 50000001);
    EXPECT_EQ(sequential.number, 42);
    EXPECT_EQ(sequential.consecutive, 42);
    for (int numbering : {2, 3}) {
        const NewBidNumbers random = NumbersForNewBid(numbering, 41, 50000001);
        EXPECT_EQ(random.number, 50000001);
        EXPECT_EQ(random.consecutive, 42);
    }
    // Held in double precision: ids above 2^24 keep their own numbers, and counting on never stalls.
    EXPECT_NE(NumbersForNewBid(2, 0, 50000001).number, NumbersForNewBid(2, 0, 50000002).number);
    EXPECT_EQ(NumbersForNewBid(1, 16777216, 1).number, 16777217);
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

// A new bid takes its number as it is stored, from the options record as stored at that moment and
// held locked meanwhile. Another holder of the record (as another workstation) makes it wait, then
// refuse with the reason, the bid unwritten and the options as they were; so does a write that fails.
TEST_F(BidRulesTest, ANewBidIsNumberedAsItIsStoredUnderTheOptionsLock)
{
    costrel::test::TempFolder parameters;
    data::createParametersDatabase(parameters.path());
    data.ParametersDatabase.setFolder(parameters.path());
    TableComponent& options = data.ParamsTable;
    options.open();
    data::ProgramOptions given;
    given.BIDNOTYPE = 1;
    given.BIDNO = 41;
    given.write(options, {"BIDNOTYPE", "BIDNO"});
    customer(5, "Acme");

    auto newBid = [&](RecordId id) {
        data.BidTable.append();
        data.BidTable.setInteger("BIDID", id);
        data.BidTable.setInteger("CID", 5);
    };
    auto storedOption = [&] {
        dbf::Table file;
        file.open(parameters.path(), "params.dbf");
        file.read(1);
        return file.number("BIDNO");
    };

    // The record held elsewhere: a wait, then the reason; nothing written.
    {
        dbf::Table elsewhere;
        elsewhere.open(parameters.path(), "params.dbf");
        elsewhere.lockRecord(1);
        newBid(7);
        bool wrote = false;
        try {
            StoreNewBidNumbered(
                data.BidTable, options, [&] { wrote = true; }, std::chrono::milliseconds(30));
            ADD_FAILURE() << "stored while the options record was held";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains("Another workstation is numbering a bid"));
        }
        EXPECT_FALSE(wrote);
        elsewhere.unlockRecord(1);
    }
    EXPECT_EQ(storedOption(), 41);

    // A write that fails: the last number given stays.
    try {
        StoreNewBidNumbered(data.BidTable, options, [] { throw std::runtime_error("disk full"); });
        ADD_FAILURE() << "a failed write stored the number";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(storedOption(), 41);
    EXPECT_FALSE(options.isEditing());

    // Another workstation gave 57 meanwhile: this bid takes 58, and 58 is the last number given.
    given.BIDNO = 57;
    given.write(options, {"BIDNO"});
    EXPECT_EQ(StoreNewBidNumbered(data.BidTable, options, [] {}), 58);
    EXPECT_EQ(data.BidTable.number("BIDNO"), 58);
    EXPECT_EQ(data.BidTable.number("BIDCN"), 58);
    EXPECT_EQ(storedOption(), 58);
    data.BidTable.cancel();
}

TEST_F(BidRulesTest, RandomNumbersAboveSinglePrecisionAreStoredExactly)
{
    for (RecordId id : {RecordId{50000001}, RecordId{50000002}, RecordId{86400123}}) {
        NewBid bid;
        bid.bidId = id;
        bid.numbering = 2;
        data.BidTable.append();
        FillNewBid(data.BidTable, bid, nullptr);
        data.BidTable.post();
    }
    data.BidTable2.refresh();
    for (RecordId id : {RecordId{50000001}, RecordId{50000002}, RecordId{86400123}}) {
        ASSERT_TRUE(data.BidTable2.locate("BIDID", id));
        EXPECT_EQ(data.BidTable2.number("BIDNO"), static_cast<double>(id));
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
