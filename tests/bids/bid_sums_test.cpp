#include "bid_pricing_fixture.h"
#include "bids/bid_pricing.h"
#include "bids/bid_sums.h"
#include "platform/money/cents.h"

#include <QFile>

#include <gtest/gtest.h>

namespace costrel::bids {
namespace {

using test::PricingFixture;

class BidSumsTest : public PricingFixture {
protected:
    // Bid 1 with estimates A (10) and B (20); bid 2 owns a row in each sum table.
    void fixture()
    {
        customer(1, "Riverside");
        estimate(10, 1, "A");
        estimate(20, 1, "B");
        bid(1, 1, "Bid 1");
        bid(2, 1, "Bid 2");
        estimateLink(101, 1, 10);
        estimateLink(102, 1, 20);
        laborRecord(501, 601);
        laborRecord(502, 602);
        rateRecord(601, "Journeyman", 20);
        rateRecord(602, "Helper at the same rate", 20);
        // A: a header of quantity 3 over a member of quantity 2 at 5 an item, a per-foot part, and
        // two labor items at one rate under two rate records; sections "Roof", "Roof " and "roof".
        line({.pid = 10,
              .kind = Row::Header,
              .section = "Roof",
              .location = " Main",
              .qty = 3,
              .price = 99,
              .assyId = 7});
        line({.pid = 10,
              .part = false,
              .section = "Roof",
              .location = "Main",
              .qty = 1,
              .hours = 2,
              .rate = 20,
              .laborId = 501});
        line({.pid = 10,
              .kind = Row::Member,
              .section = "Roof ",
              .location = "Main",
              .qty = 2,
              .price = 5,
              .assyId = 7});
        line({.pid = 10,
              .section = "roof",
              .location = "Main",
              .qty = 2,
              .price = 1.5,
              .type = 2,
              .taxable = true,
              .lenType = 2,
              .feet = 10,
              .inches = 6});
        line({.pid = 10,
              .part = false,
              .section = "Roof",
              .location = "Main",
              .qty = 3,
              .taxable = true,
              .hours = 2,
              .rate = 20,
              .laborId = 502});
        // B: one labor item in an unnamed section.
        line({.pid = 20, .part = false, .location = "Attic", .qty = 1, .hours = 4, .rate = 35});
        for (dataset::TableComponent* sums : {&data.MatssumTable, &data.LocssumTable})
            sumRow(*sums, "MATSID", 9001, 2);
        sumRow(data.HourssumTable, "HOURSID", 9002, 2);
        sumRow(data.MatssumTable, "MATSID", 9003, 1); // an old row of bid 1
    }
};

TEST_F(BidSumsTest, FixtureBidFillsTheThreeSumTablesAndTheLinks)
{
    fixture();
    const MarkupFractions markup{0.1, 0.15};
    const std::vector<EstimateCosts> costs = ComputeBidSums(data, index, 1, markup, stamps());

    using Row = PricingFixture::SumRow;
    EXPECT_EQ(sumRows(data.MatssumTable, 1),
              (std::vector<Row>{
                  {"Roof", 30, 160, 8, 0, 120}, {"roof", 31.5, 0, 0, 31.5, 0}, {"", 0, 140, 4, 0, 0}}));
    EXPECT_EQ(sumRows(data.LocssumTable, 1),
              (std::vector<Row>{{"Main", 61.5, 160, 8, 0, 0}, {"Attic", 0, 140, 4, 0, 0}}));
    EXPECT_EQ(rateRows(1), (std::vector<RateRow>{{20, 160, "Journeyman"}, {35, 140, ""}}));

    ASSERT_EQ(costs.size(), 2u);
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 101, "MATCOST"), 61.5);
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 101, "LABORCOST"), 160);
    EXPECT_FLOAT_EQ(float(numberOf(data.IProjectTable2, "IPID", 101, "MATMRKUP")), 0.1f);
    EXPECT_FLOAT_EQ(float(numberOf(data.IProjectTable2, "IPID", 101, "LABORMRKUP")), 0.15f);
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 102, "LABORCOST"), 140);
    // The links' stamps are left alone.
    EXPECT_EQ(numberOf(data.IProjectTable2, "IPID", 101, "UPDATE"), 1);
    // Rows of another bid stay, the bid's old row is gone.
    EXPECT_EQ(sumRows(data.MatssumTable, 2).size(), 1u);
    EXPECT_EQ(sumRows(data.LocssumTable, 2).size(), 1u);
    EXPECT_EQ(numberOf(data.HourssumTable, "HOURSID", 9002, "BIDID"), 2);
    EXPECT_EQ(numberOf(data.MatssumTable, "MATSID", 9003, "BIDID"), -1);
}

TEST_F(BidSumsTest, RunningTwiceGivesTheSameRows)
{
    fixture();
    ComputeBidSums(data, index, 1, {}, stamps());
    const auto sections = sumRows(data.MatssumTable, 1);
    const auto locations = sumRows(data.LocssumTable, 1);
    const auto rates = rateRows(1);
    ComputeBidSums(data, index, 1, {}, stamps());
    EXPECT_EQ(sumRows(data.MatssumTable, 1), sections);
    EXPECT_EQ(sumRows(data.LocssumTable, 1), locations);
    EXPECT_EQ(rateRows(1), rates);
}

TEST_F(BidSumsTest, ABidWithoutEstimatesLosesItsRowsAndGetsNone)
{
    fixture();
    ComputeBidSums(data, index, 1, {}, stamps());
    const std::vector<EstimateCosts> costs = ComputeBidSums(data, index, 3, {}, stamps());
    EXPECT_TRUE(costs.empty());
    EXPECT_TRUE(sumRows(data.MatssumTable, 3).empty());
    EXPECT_EQ(sumRows(data.MatssumTable, 1).size(), 3u);
}

// Older data can hold one assembly twice in an estimate: the header met first in section order
// gives its members' quantity; a member without a header keeps its own.
TEST_F(BidSumsTest, MembersTakeTheFirstHeaderInSectionOrder)
{
    customer(1, "Riverside");
    estimate(10, 1, "A");
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10);
    line({.pid = 10, .kind = Row::Header, .section = "B", .qty = 5, .assyId = 7});
    line({.pid = 10, .kind = Row::Header, .section = "A", .qty = 2, .assyId = 7});
    line({.pid = 10, .kind = Row::Member, .section = "C", .qty = 1, .price = 10, .assyId = 7});
    line({.pid = 10, .kind = Row::Member, .section = "C", .qty = 1, .price = 3, .assyId = 8});
    ComputeBidSums(data, index, 1, {}, stamps());
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 101, "MATCOST"), 23);
}

// A section's hours are the exact sum of its lines' quantity x hours, stored rounded half away from
// zero at the table's sixth decimal: 1.5 x 0.333333 h is 0.4999995 h, stored 0.500000; 0.5 x
// 0.000001 h and 0.125 h add to 0.1250005 h, stored 0.125001 (both held just below as doubles).
TEST_F(BidSumsTest, HoursSumsEndingOnAHalfRoundAwayFromZero)
{
    customer(1, "Riverside");
    estimate(10, 1, "A");
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10);
    line({.pid = 10, .part = false, .section = "Roof", .qty = 1.5, .hours = 0.333333, .rate = 10});
    line({.pid = 10, .part = false, .section = "Attic", .qty = 0.5, .hours = 0.000001, .rate = 10});
    line({.pid = 10, .part = false, .section = "Attic", .qty = 1, .hours = 0.125, .rate = 10});
    ComputeBidSums(data, index, 1, {}, stamps());
    using Row = PricingFixture::SumRow;
    EXPECT_EQ(sumRows(data.MatssumTable, 1),
              (std::vector<Row>{{"Attic", 0, 1.25, 0.125001, 0, 0}, {"Roof", 0, 5, 0.5, 0, 0}}));
}

TEST_F(BidSumsTest, SoftDeletedLinksAndLengthUnitsWithoutARuleCostNothing)
{
    customer(1, "Riverside");
    estimate(10, 1, "A");
    estimate(20, 1, "Removed");
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10);
    estimateLink(102, 1, 20, true);
    line({.pid = 10, .section = "S", .qty = 2, .price = 4, .type = 2, .lenType = 7, .feet = 10});
    line({.pid = 20, .section = "Gone", .qty = 1, .price = 4});
    ComputeBidSums(data, index, 1, {}, stamps());
    using Row = PricingFixture::SumRow;
    EXPECT_EQ(sumRows(data.MatssumTable, 1), (std::vector<Row>{{"S", 0, 0, 0, 0, 0}}));
}

// Writes text into a numeric field of a record as another program may have written it ("1E-200"),
// right-aligned in the field's width, straight into the file.
void WriteFieldText(dbf::Table& file, int recno, const char* field, const QByteArray& text)
{
    const QString path = file.filePath();
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    const QByteArray header = raw.read(32);
    const int headerLength = quint8(header[8]) | quint8(header[9]) << 8;
    const int recordLength = quint8(header[10]) | quint8(header[11]) << 8;
    int offset = 1; // the deletion flag
    for (int at = 32; at + 32 <= headerLength; at += 32) {
        raw.seek(at);
        const QByteArray descriptor = raw.read(32);
        ASSERT_NE(descriptor[0], '\r') << field << " not in " << path.toStdString();
        const int length = quint8(descriptor[16]);
        if (QByteArray(descriptor.constData()).left(11) == field) {
            ASSERT_LE(text.size(), length);
            raw.seek(headerLength + qint64(recno - 1) * recordLength + offset);
            raw.write(QByteArray(length - text.size(), ' ') + text);
            return;
        }
        offset += length;
    }
    FAIL() << field << " not found";
}

// A price another program wrote as 1E-200 is far below half a cent: its line costs $0.00.
TEST_F(BidSumsTest, APriceWrittenInExponentNotationBelowACentCostsNothing)
{
    customer(1, "Riverside");
    estimate(10, 1, "A");
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10);
    line({.pid = 10, .section = "S", .qty = 3, .price = 1});
    line({.pid = 10, .section = "S", .qty = 2, .price = 4.25});
    dbf::Table& items = data.EstimateTable.engineTable();
    items.refresh();
    WriteFieldText(items, 1, "PRICE", "1E-200");
    items.refresh();
    items.read(1);
    ASSERT_EQ(items.number("PRICE"), 1e-200);
    data.EstimateTable2.engineTable().refresh();
    ComputeBidSums(data, index, 1, {}, stamps());
    using Row = PricingFixture::SumRow;
    EXPECT_EQ(sumRows(data.MatssumTable, 1), (std::vector<Row>{{"S", 8.5, 0, 0, 0, 0}}));
}

// Sums past what cents hold are refused, naming the bid, the estimate and the sum with its figure,
// and nothing is written: two lines of $46,116,860,184,280,000.00 in one estimate, or one in each of
// two estimates of one section; a line beyond them is named with its amount.
TEST_F(BidSumsTest, SumsPastTheRangeAreRefusedByName)
{
    customer(1, "Riverside");
    estimate(10, 1, "Tower A");
    estimate(20, 1, "Tower B");
    estimate(30, 1, "Tower C");
    bid(1, 1, "High rise");
    bid(2, 1, "Twin towers");
    estimateLink(101, 1, 10);
    estimateLink(102, 2, 20);
    estimateLink(103, 2, 30);
    for (RecordId pid : {10, 10, 20, 30})
        line({.pid = pid, .section = "Steel", .qty = 4'611'686.018428, .price = 10'000'000'000});
    estimate(40, 1, "Tower D");
    bid(3, 1, "Mega");
    estimateLink(104, 3, 40);
    line({.pid = 40, .qty = 9'999'999'999'999, .price = 9'999'999'999'999, .desc = "Girder"});
    const struct {
        RecordId bid;
        const char* refusal;
    } cases[] = {
        {1, "Bid \"High rise\": Estimate \"Tower A\", material cost (MATCOST): The sum "
            "92233720368560000.00 is too large to be worked in cents"},
        {2, "Bid \"Twin towers\": Estimate \"Tower C\", material (MATSSUM) of section \"Steel\": The sum "
            "92233720368560000.00 is too large to be worked in cents"},
        {3,
         "Bid \"Mega\": Estimate \"Tower D\", line \"Girder\": The figure 99999999999980000000000001.00 is "
         "too large to be worked in cents"},
    };
    PricingOptions options;
    options.stamps = stamps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bid);
        try {
            PriceBidSums(data, index, c.bid, options);
            ADD_FAILURE() << "the sum was taken";
        } catch (const money::OutOfRange& e) {
            EXPECT_STREQ(e.what(), c.refusal);
        }
        EXPECT_TRUE(sumRows(data.MatssumTable, c.bid).empty());
    }
    EXPECT_EQ(numberOf(data.IProjectTable2, "IPID", 102, "MATCOST"), 0) << "no link written";
}

TEST(MarkupRatesTest, MarkupKindsAddToTheirFractions)
{
    const auto markup = [](int otaxi, double price) {
        BidOtherItem item;
        item.type = 3;
        item.otaxi = otaxi;
        item.price = price;
        return item;
    };
    BidOtherItem general;
    general.price = 50;
    // Exact decimal sums: 0.1 + 0.02 and 0.1 + 0.05, not the doubles just off them.
    const MarkupFractions f =
        ComputeMarkupRates({markup(0, 0.1), markup(1, 0.05), markup(2, 0.02), markup(4, 0.5), general});
    EXPECT_EQ(f.MaterialMarkupRate, 0.12);
    EXPECT_EQ(f.LaborMarkupRate, 0.15);
    EXPECT_EQ(ComputeMarkupRates({}).MaterialMarkupRate, 0);
}

// The Bid contents tab adds links through its own views; the pricing reads the files through
// other handles, which must see those records at once.
TEST_F(BidSumsTest, OtherItemsAddedThroughTheTabsViewsAreSeen)
{
    fixture();
    EXPECT_TRUE(ReadBidOtherItems(data, 1).empty());
    add(data.OtherTable, [](dataset::TableComponent& t) {
        t.setInteger("OTHERID", 900);
        t.setInteger("TYPE", 3);
        t.setText("DESC", "Profit");
        t.setNumber("PRICE", 0.1);
        t.setBoolean("DELETEDX", false);
    });
    add(data.IOtherTable, [](dataset::TableComponent& t) {
        t.setInteger("IOTHERID", 901);
        t.setInteger("BIDID", 1);
        t.setInteger("OTHERID", 900);
        t.setNumber("QTY", 1);
        t.setBoolean("DELETEDX", false);
    });
    const std::vector<BidOtherItem> items = ReadBidOtherItems(data, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].desc, "Profit");
}

} // namespace
} // namespace costrel::bids
