// The money of the estimate a bid is sent as: section sums arrive in the company file to the cent as
// the bid stores them, in line mode and with group items, and the lines of a bid add up to its
// stored grand total.
#include "estimate_send_fixture.h"

#include "bids/bid_pricing.h"

#include <numeric>

namespace costrel::quickbooks {
namespace {

using qbsdk::ItemKind;

class EstimateMoneyTest : public test::EstimateSendFixture {
protected:
    EstimateMoneyTest()
    {
        customer(QStringLiteral("Smith"), company().Customers[0].ListID.value(), QStringLiteral("Smith"));
        cabinetsMaterial = item(ItemKind::NonInventory, "Cabinets material");
        cabinetsLabor = item(ItemKind::Service, "Cabinets labor");
    }

    static double amountOf(const QList<qbsdk::EstimateLineRet>& lines)
    {
        return std::accumulate(lines.begin(), lines.end(), 0.0,
                               [](double sum, const qbsdk::EstimateLineRet& l) { return sum + l.Amount; });
    }

    // The bid priced as its summary prices it, from the same stored sums and items, and its totals
    // stored in its record.
    bids::BidTotals priceBid()
    {
        data.BidTable.open();
        add(data.BidTable, [](dataset::TableComponent& t) { t.setInteger("BIDID", Bid); });
        const std::vector<bids::BidOtherItem> items = bids::ReadBidOtherItems(data, Bid);
        const bids::BidTotals totals =
            bids::CollectBidTotals(data, Bid, items, bids::ComputeMarkupRates(items), state.Country);
        EXPECT_TRUE(bids::StoreBidTotals(data, Bid, totals));
        return totals;
    }

    QString cabinetsMaterial, cabinetsLabor;
};

// 131,072.01 has no single-precision value closer than 131,072.015625, which became a cent more.
TEST_F(EstimateMoneyTest, ASectionAbove131072ArrivesToTheCent)
{
    section("Cabinets", 131072.01, 98765.43, 131072.01, 98765.43);
    for (const bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "group items" : "estimate lines");
        state.QuickBooksSettings.UseGroupItems = groups;
        if (groups)
            group("Kitchen", {cabinetsLabor, cabinetsMaterial});
        ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
        if (groups) {
            ASSERT_TRUE(sender->FixGroupLinesInEstimate()) << boxes.texts().join('|').toStdString();
            const auto r = rows(data.CWItemsTable);
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(r[0].at("AMOUNT").toDouble(), 98765.43);
            EXPECT_EQ(r[1].at("AMOUNT").toDouble(), 131072.01);
        }
        // The company file as written to disk, read back.
        const qbsdk::EstimateRet* e = estimate();
        ASSERT_TRUE(e);
        QList<qbsdk::EstimateLineRet> lines = e->Lines;
        if (groups) {
            ASSERT_EQ(e->GroupLines.size(), 1);
            lines = e->GroupLines[0].Lines;
        }
        ASSERT_EQ(lines.size(), 2);
        for (const qbsdk::EstimateLineRet& line : lines) {
            const double expected = line.ItemListID == cabinetsMaterial ? 131072.01 : 98765.43;
            EXPECT_EQ(line.Rate, expected) << line.Desc.toStdString();
            EXPECT_EQ(line.Amount, expected) << line.Desc.toStdString();
        }
        EXPECT_EQ(amountOf(lines), 229837.44);
    }
}

TEST_F(EstimateMoneyTest, TheLinesOfABidAddUpToItsStoredGrandTotal)
{
    const QString counters = item(ItemKind::NonInventory, "Counters material");
    const QString freight = item(ItemKind::NonInventory, "Freight");
    const QString fee = item(ItemKind::Service, "Design fee");
    const QString commission = item(ItemKind::Service, "Sales commission");
    section("Cabinets", 131072.01, 98765.43, 131072.01, 98765.43);
    section("Counters", 20000.07, 0, 20000.07, 0);
    other({.type = 3, .desc = "Markup", .price = 0.1, .otaxi = 0});
    other({.type = 1, .desc = "Freight", .price = 123.45, .qty = 2});
    other({.type = 4, .desc = "Design fee", .price = 500, .otaxi = 0});
    other({.type = 4, .desc = "Sales commission", .price = 0.02, .otaxi = 1});
    priceBid();
    data.BidTable.refresh();
    ASSERT_TRUE(data.BidTable.locate("BIDID", std::int64_t(Bid)));
    const double grandTotal = data.BidTable.number("GTOTAL");
    // 250,084.41 of cost, 25,008.44 of markup, the fee and 2 % of 275,092.85.
    EXPECT_EQ(grandTotal, 281094.71);

    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_EQ(lineDescs(e->Lines),
              QStringList({"Cabinets material", "Cabinets labor", "Counters material", "Freight as materials",
                           "Design fee as labor", "2% Sales commission as labor"}));
    EXPECT_EQ(e->Lines[4].Rate, 500.0);
    EXPECT_EQ(e->Lines[5].Rate, 5501.86);
    EXPECT_DOUBLE_EQ(amountOf(e->Lines), grandTotal);
}

// Four material lines of 1,000.10 under a 15 % markup: the bid marks up 4,000.40 once, 600.06, where
// each line alone would round 150.015 up to 150.02 and the estimate end two cents over. Each line
// carries its share of the bid's markup instead, the half cents going to the first two, in line
// mode and with group items, as the company file on disk holds them.
TEST_F(EstimateMoneyTest, AnEstimateWithMarkupsAddsUpToTheBid)
{
    const QString counters = item(ItemKind::NonInventory, "Counters material");
    const QString doors = item(ItemKind::NonInventory, "Doors material");
    const QString freight = item(ItemKind::NonInventory, "Freight");
    const QString commission = item(ItemKind::Service, "Sales commission");
    section("Cabinets", 1000.10, 1000.10, 1000.10, 1000.10);
    section("Counters", 1000.10, 0, 1000.10, 0);
    section("Doors", 1000.10, 0, 0, 0);
    other({.type = 3, .desc = "Profit", .price = 0.15, .otaxi = 0});
    other({.type = 3, .desc = "Crew", .price = 0.05, .otaxi = 1});
    other({.type = 1, .desc = "Freight", .price = 1000.10, .qty = 1});
    other({.type = 4, .desc = "Sales commission", .price = 0.025, .otaxi = 1});
    const bids::BidTotals totals = priceBid();
    // 5,000.50 of cost; markups of 600.06 on material and 150.02 + 50.01 on labor (the profit's
    // 750.08 less its material share, and the crew's 5 %); 2.5 % of 5,800.59 is 145.01.
    EXPECT_EQ(money::ToCents(totals.totalBeforeTaxes), 594560);

    const struct {
        bool groups;
        std::vector<qint64> amounts; // in the estimate's order
    } cases[] = {
        {false, {115012, 120013, 115012, 115011, 115011, 14501}},
        {true, {120013, 115012, 115012, 115011, 115011, 14501}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups ? "group items" : "estimate lines");
        state.QuickBooksSettings.UseGroupItems = c.groups;
        if (c.groups)
            group("Kitchen", {cabinetsLabor, cabinetsMaterial, counters, doors, freight, commission});
        ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
        if (c.groups) {
            ASSERT_TRUE(sender->FixGroupLinesInEstimate()) << boxes.texts().join('|').toStdString();
        }
        const qbsdk::EstimateRet* e = estimate();
        ASSERT_TRUE(e);
        const QList<qbsdk::EstimateLineRet> lines = c.groups ? e->GroupLines.value(0).Lines : e->Lines;
        std::vector<qint64> amounts;
        for (const qbsdk::EstimateLineRet& line : lines) {
            amounts.push_back(money::ToCents(line.Amount));
            EXPECT_EQ(line.Amount, money::FromCents(amounts.back())) << "whole cents";
        }
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(std::accumulate(amounts.begin(), amounts.end(), qint64(0)),
                  money::ToCents(totals.totalBeforeTaxes));
    }
}

} // namespace
} // namespace costrel::quickbooks
