/*
 * Tests how bid totals are built from section rows and other items, how they are stored on a bid,
 * and how a whole bid is priced. BidTotalsCollector is driven in one order in every case: begin,
 * then section rows and other items (with noteExemptions called before the items it affects), then
 * summary. The BidTotals that summary returns is what StoreBidTotals writes to the bid table.
 * PriceBidTest builds a customer, an estimate, a bid and estimate lines through PricingFixture,
 * then runs PriceBid, which validates the bid's items, respects a lock on pricing.lck in the data
 * folder, and writes totals into the bid and estimate tables and rows into the sum tables.
 */
#include "bid_pricing_fixture.h"
#include "bids/bid_pricing.h"
#include "bids/bid_totals.h"

#include <QLockFile>

#include "support/money_expect.h"

#include <gtest/gtest.h>

namespace costrel::bids {
namespace {

using test::Other;
using test::PricingFixture;

// Markups of 10 % on all and 5 % on labor over 1000 of material and 500 of labor, a 3 % and a
// fixed commission.
TEST(BidTotalsTest, MarkupsAndCommissions)
{
    BidTotalsCollector collector;
    collector.begin({0.1, 0.15}, 1);
    // The markups work out as Profit at 10 % of 1500 = 150 and Overhead at 5 % of the 500 of labor
    // = 25, which is 100 on material and 75 on labor. The commission base is 1500 + 175 = 1675, so
    // Agent is 50.25, and Finder is 100 x 2 = 200, giving 1925.25 in all.
    collector.addSectionRow(500, 1000, 0, 0);
    for (const BidOtherItem& item : {Other(3, "Profit", 0.1, 1, 0), Other(3, "Overhead", 0.05, 1, 1),
                                     Other(4, "Agent", 0.03, 1, 1), Other(4, "Finder", 100, 2, 0)})
        collector.addOtherItem(item);
    const BidTotals t = collector.summary();

    // Each markup keeps the column it was entered with, and in shown the base its rate was taken
    // of: 1500 for Profit and 500 for Overhead.
    ASSERT_EQ(t.markups.size(), 2u);
    EXPECT_EQ(t.markups[0].text, "Profit @ 10.000 %: $150.00");
    EXPECT_EQ(t.markups[0].column, 3);
    EXPECT_CENTS(t.markups[0].shown, "1500.00");
    EXPECT_EQ(t.markups[1].text, "Overhead @ 5.000 %:  $25.00");
    EXPECT_EQ(t.markups[1].column, 2);
    EXPECT_CENTS(t.markups[1].shown, "500.00");
    EXPECT_CENTS(t.materialMarkupTotal, "100.00");
    EXPECT_CENTS(t.laborMarkupTotal, "75.00");
    EXPECT_EQ(MarkupCaption(t), "Markupable amounts:");

    ASSERT_EQ(t.commissions.size(), 2u);
    EXPECT_CENTS(t.commissions[0].amount, "50.25");
    EXPECT_EQ(t.commissions[0].text, "Agent @ 3.000 %:  $50.25");
    EXPECT_CENTS(t.commissions[1].amount, "200.00");
    EXPECT_EQ(t.commissions[1].text, "Finder  $200.00");
    // With no tax items, grandTotal equals totalBeforeTaxes.
    EXPECT_CENTS(t.totalBeforeTaxes, "1925.25");
    EXPECT_CENTS(t.grandTotal, "1925.25");
}

// A markup on labor and materials is one figure: 10 % of 272.66 is 27.266, so $27.27, although
// 10 % of each share rounded on its own would add to 27.26.
TEST(BidTotalsTest, AMarkupOnBothIsRoundedOnce)
{
    BidTotalsCollector collector;
    collector.begin({0.1, 0.1}, 1);
    collector.addSectionRow(77.04, 195.62, 0, 0);
    collector.addOtherItem(Other(3, "Markup", 0.1, 1, 0));
    const BidTotals t = collector.summary();
    ASSERT_EQ(t.markups.size(), 1u);
    EXPECT_EQ(t.markups[0].text, "Markup @ 10.000 %: $27.27");
    EXPECT_CENTS(t.markupTotal, "27.27");
    // The material and labor shares still add up to the single rounded 27.27, not to 27.26.
    EXPECT_CENTS(t.materialMarkupTotal + t.laborMarkupTotal, "27.27");
    // 272.66 + 27.27 = 299.93.
    EXPECT_CENTS(t.totalBeforeTaxes, "299.93");
}

TEST(BidTotalsTest, GeneralItemsByTaxabilityAndExemption)
{
    // In both rounds the 20 of Paint (10 x 2) counts as taxable material. Only when the markup
    // with opiggy set has been passed to noteExemptions is that 20 left out of the markupable
    // amount, so the 2.00 of taxable markup drops to 0.00.
    for (bool exempt : {false, true}) {
        BidTotalsCollector collector;
        collector.begin({0.1, 0}, 1);
        BidOtherItem markup = Other(3, "Profit", 0.1, 1, 2);
        markup.opiggy = exempt;
        collector.noteExemptions({markup});
        collector.addOtherItem(markup);
        collector.addOtherItem(Other(0, "Paint", 10, 2));
        const BidTotals t = collector.summary();
        EXPECT_CENTS(t.materialTotal, "20.00");
        EXPECT_CENTS(t.materialTaxable, "20.00");
        EXPECT_CENTS(t.materialMarkupable, exempt ? "0.00" : "20.00");
        EXPECT_CENTS(t.materialTaxableMarkup, exempt ? "0.00" : "2.00");
        // The second argument of OtherItemTypeText adds ", No markup" to the label of a general
        // item.
        EXPECT_EQ(OtherItemTypeText(Other(0, "Paint", 10, 2), exempt),
                  exempt ? "Materials, No markup" : "Materials");
    }
    BidOtherItem freight = Other(1, "Truck", 50);
    freight.labor = true;
    // A freight item with labor set reads as freight as labor; once untax is also set and the item
    // is exempt, the untaxed label takes precedence.
    EXPECT_EQ(OtherItemTypeText(freight, false), "Freight as labor");
    freight.untax = true;
    EXPECT_EQ(OtherItemTypeText(freight, true), "Untaxed, No markup");
}

// Several hundred thousand dollars keep their cents: single precision would lose them.
TEST(BidTotalsTest, LargeBidsKeepTheirCents)
{
    BidTotalsCollector collector;
    collector.begin({}, 1);
    // The four amounts sum to 358024.70. Seven percent of that is 25061.729, which rounds to
    // 25061.73 and gives a grand total of 383086.43.
    collector.addSectionRow(123456.78, 234567.89, 234567.89, 123456.78);
    collector.addSectionRow(0.01, 0.02, 0.02, 0.01);
    BidOtherItem tax = Other(2, "Sales", 0.07);
    tax.etaxi = 1;
    collector.addOtherItem(tax);
    const BidTotals t = collector.summary();
    EXPECT_CENTS(t.totalBeforeTaxes, "358024.70");
    EXPECT_CENTS(t.taxTotal, "25061.73");
    EXPECT_CENTS(t.grandTotal, "383086.43");
}

class StoreTotalsTest : public PricingFixture {};

TEST_F(StoreTotalsTest, OneTaxGoesToTheThirdSlot)
{
    // GTOTAL holds the 100 before taxes. The single tax goes to TAX3 with its rate and code, while
    // TAX1 and TAX2 stay 0.
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10);
    BidTotalsCollector collector;
    collector.begin({}, 1);
    collector.addSectionRow(0, 100, 100, 0);
    // The description is 90 characters long, and DTAX3 keeps only its first 80.
    BidOtherItem tax = Other(2, "State tax " + QString(80, 'x'), 0.07);
    tax.etaxi = 1;
    collector.addOtherItem(tax);
    const BidTotals t = collector.summary();
    ASSERT_TRUE(StoreBidTotals(data, 1, t));
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "GTOTAL"), 100);
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAX3"), 7);
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAXR3"), 0.07);
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAXCODE3"), 1);
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAX1"), 0);
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAX2"), 0);
    const QString text = textOf(data.BidTable2, "BIDID", 1, "DTAX3");
    EXPECT_EQ(text.size(), 80);
    EXPECT_TRUE(text.startsWith("State tax xxx"));
    EXPECT_TRUE(t.taxes[0].text.endsWith(" @ 7.000 %:  $7.00"));
    // A bid id with no bid record is refused.
    EXPECT_FALSE(StoreBidTotals(data, 99, t));
}

class PriceBidTest : public PricingFixture {
protected:
    void smallBid()
    {
        // Estimate 10 gets one Roof section with 2 parts at 50 (100 of taxable material) and 10
        // hours at 50 (500 of labor). Link 101 joins it to bid 1, and that link is the IPID row
        // whose taxes are read later.
        customer(1, "Riverside");
        estimate(10, 1, "A");
        bid(1, 1, "Bid 1");
        estimateLink(101, 1, 10);
        line({.pid = 10, .section = "Roof", .qty = 2, .price = 50, .taxable = true});
        line({.pid = 10, .part = false, .section = "Roof", .qty = 1, .hours = 10, .rate = 50});
    }
    PricingOptions options(int country)
    {
        PricingOptions o;
        o.country = country;
        o.stamps = stamps();
        o.lockWaitMs = 200;
        return o;
    }
};

TEST_F(PriceBidTest, PricesSumsTotalsAndLinkTaxes)
{
    smallBid();
    bidItem(1, 3, "Profit", 0.1);
    bidItem(1, 2, "GST", 0.05, 1, 1);
    bidItem(1, 2, "PST", 0.07, 1, 2, 0, true);
    const PricingResult result = PriceBid(data, index, 1, options(0));
    ASSERT_TRUE(result.ok());
    // 100 of material (taxable), 500 of labor, 10 % markup on both.
    EXPECT_CENTS(result.totals.totalBeforeTaxes, "660.00");
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "GTOTAL"), 660);
    // GST and PST on the taxable 100 and its markup 10.
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAX3"), 5.5);
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAXCODE3"), 10);
    EXPECT_DOUBLE_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAX2"), 8.09); // (110 + 5.50) x 7 %
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 1, "TAXCODE2"), 20);
    // The estimate's own taxes: its whole cost with markup.
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 101, "TAX3"), 33);
    // 5 % of the 660 is 33, and 7 % of 660 + 33 = 693 is 48.51, so PST again stacks on top of GST.
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 101, "TAX2"), 48.51);
}

// Four markup items exceed the limit of three, so PriceBid returns the validation text and writes
// no sum rows.
TEST_F(PriceBidTest, FourMarkupsStopThePricing)
{
    smallBid();
    for (int i = 0; i < 4; ++i)
        bidItem(1, 3, "Markup", 0.01);
    const PricingResult result = PriceBid(data, index, 1, options(1));
    EXPECT_EQ(result.validation, QStringList{"No more than three Markup items can be specified"});
    EXPECT_TRUE(sumRows(data.MatssumTable, 1).empty());
}

TEST_F(PriceBidTest, APricingRunElsewhereHoldsTheSumTables)
{
    smallBid();
    // While another lock on pricing.lck is held, PriceBid returns PricingBusyMessage and leaves
    // the sum tables empty. Once the lock is released, the same call prices the bid and writes one
    // MatssumTable row.
    QLockFile other(folder.path() + "/pricing.lck");
    ASSERT_TRUE(other.tryLock(0));
    const PricingResult result = PriceBid(data, index, 1, options(1));
    EXPECT_EQ(result.busy, PricingBusyMessage);
    EXPECT_TRUE(sumRows(data.MatssumTable, 1).empty());
    other.unlock();
    EXPECT_TRUE(PriceBid(data, index, 1, options(1)).ok());
    EXPECT_EQ(sumRows(data.MatssumTable, 1).size(), 1u);
}

} // namespace
} // namespace costrel::bids
