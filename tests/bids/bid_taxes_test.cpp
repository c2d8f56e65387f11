/*
 * Tests the bid tax rules: ValidateOtherItems checks an Other item list against per-country
 * limits, TaxModeFor and TaxCodeForMode turn a country and etaxi choice into a mode string and a
 * numeric code, ComputeTaxByMode turns tax entries and a four-part amount into a base, tax and
 * code per tax, and ComputeProjectTaxes writes those taxes into a bid's estimate links. The
 * plain-function tests build their values directly. ProjectTaxesTest seeds link records through
 * PricingFixture before pricing. Money results are compared in cents with EXPECT_CENTS.
 */
#include "bid_pricing_fixture.h"
#include "bids/bid_taxes.h"

#include "support/money_expect.h"

#include <gtest/gtest.h>

namespace costrel::bids {
namespace {

using test::PricingFixture;

// Builds an Other item with only its type and etaxi set, the two fields the validation cases vary;
// every other field keeps its default.
BidOtherItem Item(int type, int etaxi = 0)
{
    BidOtherItem item;
    item.type = type;
    item.etaxi = etaxi;
    return item;
}

// Expected validation messages, compared as exact strings, so any change of wording in
// ValidateOtherItems must be made here too.
const QString MatOnly = "No more than one material / no profit tax Other item is allowed";
const QString Canada2 = "Canadian use is limited to 2 Tax items";
const QString Us3 = "U.S. use is limited to three or less regular Tax items";
const QString Us2 =
    "U.S. use is limited to two or less regular Tax items with one tax on materials only item";
const QString Markups3 = "No more than three Markup items can be specified";

TEST(ValidateOtherItemsTest, LimitsByCountry)
{
    // Each case gives a country, its items and the messages expected in order; an empty list means
    // the items pass. The case with five messages' worth of faults shows two messages returned
    // together, the material-only one first. Items of type 4 or 0 do not count toward the limit on
    // type 3 items.
    const struct {
        int country;
        std::vector<BidOtherItem> items;
        QStringList messages;
    } cases[] = {
        {1, {Item(2, 1), Item(2, 2), Item(2, 1)}, {}},
        {1, {Item(2, 1), Item(2, 2), Item(2, 1), Item(2, 0)}, {Us3}},
        {1, {Item(2, 1), Item(2, 2), Item(2, 3)}, {}},
        {1, {Item(2, 1), Item(2, 2), Item(2, 1), Item(2, 4)}, {Us2}},
        {2, {Item(2, 3), Item(2, 4)}, {MatOnly}},
        {0, {Item(2, 1), Item(2, 2)}, {}},
        {0, {Item(2, 1), Item(2, 2), Item(2, 0)}, {Canada2}},
        {0, {Item(2, 1), Item(2, 7)}, {}},
        {0, {Item(2, 1), Item(2, 2), Item(2, 5)}, {Canada2}},
        {0, {Item(2, 5), Item(2, 7), Item(2, 1), Item(2, 2)}, {MatOnly, Canada2}},
        {1, {Item(3), Item(3), Item(3), Item(3)}, {Markups3}},
        {1, {Item(3), Item(3), Item(3), Item(4), Item(4), Item(4), Item(4), Item(0)}, {}},
        {1, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateOtherItems(c.items, c.country), c.messages) << c.country << " " << c.items.size();
}

TEST(TaxModesTest, ModesAndCodesByCountry)
{
    // Etaxi values outside a country's list (6 and 8 for country 0, 5 and -1 for country 1) give
    // an empty mode, and TaxCodeForMode maps the empty mode to code 0.
    const struct {
        int country, etaxi;
        const char* mode;
        int code;
    } cases[] = {
        {0, 0, "", 0},
        {0, 1, "gst all", 10},
        {0, 2, "pst all", 20},
        {0, 3, "hst all", 30},
        {0, 4, "pst markup mat", 40},
        {0, 5, "pst mat nv", 50},
        {0, 6, "", 0},
        {0, 7, "pst mat v", 70},
        {0, 8, "", 0},
        {1, 1, "tax all", 1},
        {1, 2, "tax markup mat", 2},
        {2, 3, "tax mat nv", 3},
        {1, 4, "tax mat v", 4},
        {1, 5, "", 0},
        {1, -1, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaxModeFor(c.country, c.etaxi), QString(c.mode)) << c.country << " " << c.etaxi;
        EXPECT_EQ(TaxCodeForMode(TaxModeFor(c.country, c.etaxi)), c.code) << c.country << " " << c.etaxi;
    }
    EXPECT_EQ(TaxFieldNumber(0), 3);
    EXPECT_EQ(TaxFieldNumber(2), 1);
    EXPECT_EQ(TaxFieldNumber(3), 0);
}

TEST(TaxEngineTest, CanadaPstOnGst)
{
    // With the PST's last flag on, 7 % is taken over 100 plus the 5.00 GST, giving 7.35; with it
    // off, over 100 alone, giving 7.00.
    for (bool piggy : {true, false}) {
        const std::vector<TaxEntry> taxes{{0.05, "GST", "gst all", false}, {0.07, "PST", "pst all", piggy}};
        const auto result = ComputeTaxByMode(taxes, {0, 100, 0, 0});
        ASSERT_EQ(result.size(), 2u);
        EXPECT_CENTS(result[0].tax, "5.00");
        EXPECT_EQ(result[0].code, 10);
        EXPECT_CENTS(result[1].tax, piggy ? "7.35" : "7.00");
        EXPECT_CENTS(result[1].base, "100.00"); // the base shown leaves the GST out
    }
}

// The GST a PST adds is the GST on the PST's own base: labor the PST leaves alone adds none.
TEST(TaxEngineTest, PstOnMaterialsAddsOnlyTheGstOfMaterials)
{
    const std::vector<TaxEntry> taxes{{0.05, "GST", "gst all", false}, {0.07, "PST", "pst markup mat", true}};
    // GST is 5 % of both amounts, 10.00, while the materials-only PST is 7 % of 100 plus its 5.00
    // GST, 7.35; the labor's GST stays out of the PST base.
    const auto result = ComputeTaxByMode(taxes, {100, 100, 0, 0});
    EXPECT_CENTS(result[0].tax, "10.00");
    EXPECT_CENTS(result[1].tax, "7.35");
    // 100.01 of each: GST 10.001, PST 100.01 x 1.05 x 7 % = 7.350735.
    const auto cents = ComputeTaxByMode(taxes, {100.01, 100.01, 0, 0});
    EXPECT_CENTS(cents[0].tax, "10.00");
    EXPECT_CENTS(cents[1].tax, "7.35");
}

// The GST in a PST base is not rounded on its own: 1,000.07 + 50.0035 = 1,050.0735, 7 % of it is
// 73.505..., so 73.51 (73.50 had the GST been rounded to 50.00 first).
TEST(TaxEngineTest, TheGstInAPstBaseStaysExact)
{
    const std::vector<TaxEntry> taxes{{0.05, "GST", "gst all", false}, {0.07, "PST", "pst all", true}};
    const auto result = ComputeTaxByMode(taxes, {0, 1000.07, 0, 0});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_CENTS(result[0].tax, "50.00");
    EXPECT_CENTS(result[1].tax, "73.51");
}

TEST(TaxEngineTest, UsModesAndEstimateLevel)
{
    const std::vector<TaxEntry> markupMat{{0.08, "Sales", "tax markup mat", false}};
    // The markup-mat mode bases the tax on the second amount plus the fourth, 100 + 10 = 110, and
    // 8 % of it is 8.80.
    const auto bidLevel = ComputeTaxByMode(markupMat, {0, 100, 0, 10});
    EXPECT_CENTS(bidLevel[0].base, "110.00");
    EXPECT_CENTS(bidLevel[0].tax, "8.80");
    // 8.5 % of 2,430.64 is 206.6044; 15 % of 503.50 is 75.525, half a cent up.
    EXPECT_CENTS(ComputeTaxByMode({{0.085, "Sales", "tax all", false}}, {0, 2430.64, 0, 0})[0].tax, "206.60");
    EXPECT_CENTS(ComputeTaxByMode({{0.15, "Sales", "tax mat v", false}}, {0, 503.50, 0, 0})[0].tax, "75.53");

    const std::vector<TaxEntry> all{{0.05, "Sales", "tax all", false}};
    // EstimateTaxAmounts folds the 0.1 fraction into the amounts, 100 plus 10 % giving 110, and 5
    // % of that is 5.50 under code 1.
    const auto estimateLevel = ComputeTaxByMode(all, EstimateTaxAmounts(0, 100, {0.1, 0}));
    EXPECT_CENTS(estimateLevel[0].tax, "5.50");
    EXPECT_EQ(estimateLevel[0].code, 1);

    // A tax with an empty mode still yields a result, all zero, so the results line up with the
    // entries; no entries give no results.
    const std::vector<TaxEntry> unknown{{0.05, "Odd", "", false}};
    const auto none = ComputeTaxByMode(unknown, {10, 10, 1, 1});
    EXPECT_EQ(none[0].tax, 0);
    EXPECT_EQ(none[0].code, 0);
    EXPECT_EQ(none[0].base, 0);
    EXPECT_TRUE(ComputeTaxByMode({}, {10, 10, 0, 0}).empty());
}

TEST(TaxEngineTest, OnlyTheFirstThreeTaxesCount)
{
    // Four identical entries give three results: entries past the third are ignored.
    const std::vector<TaxEntry> taxes(4, {0.01, "T", "tax all", false});
    EXPECT_EQ(ComputeTaxByMode(taxes, {0, 100, 0, 0}).size(), 3u);
}

class ProjectTaxesTest : public PricingFixture {};

// A removed and re-added estimate: the live link gets the taxes, the soft-deleted one is passed over.
TEST_F(ProjectTaxesTest, TaxesGoIntoTheLiveLinkOnly)
{
    // Links 101 (soft-deleted) and 102 (live) both tie estimate 10 to bid 1; link 103 belongs to
    // bid 2 and must stay untouched.
    bid(1, 1, "Bid 1");
    estimateLink(101, 1, 10, true);
    estimateLink(102, 1, 10);
    estimateLink(103, 2, 10);
    // Each pass walks the table to the link's record and sets material cost 100 with a 10 %
    // markup, so the expected tax is 5 % of 110, 5.50.
    for (RecordId ipid : {101, 102, 103}) {
        data.IProjectTable2.first();
        while (!data.IProjectTable2.eof() && data.IProjectTable2.integer("IPID") != ipid)
            data.IProjectTable2.next();
        data.IProjectTable2.edit();
        data.IProjectTable2.setNumber("MATCOST", 100);
        data.IProjectTable2.setNumber("MATMRKUP", 0.1f);
        data.IProjectTable2.post();
    }
    const std::vector<TaxEntry> taxes{{0.05, "Sales", "tax all", false}};
    // The returned count is the number of links written, here only 102.
    EXPECT_EQ(ComputeProjectTaxes(data, 1, taxes), 1);
    EXPECT_DOUBLE_EQ(numberOf(data.IProjectTable2, "IPID", 102, "TAX3"), 5.5);
    EXPECT_EQ(numberOf(data.IProjectTable2, "IPID", 102, "TAXCODE3"), 1);
    // The single tax lands in the third tax field, so the first stays zero.
    EXPECT_EQ(numberOf(data.IProjectTable2, "IPID", 102, "TAX1"), 0);
    EXPECT_EQ(numberOf(data.IProjectTable2, "IPID", 103, "TAX3"), 0);
    // After a refresh, the first record on disk read through the engine handle still holds a zero
    // TAX3.
    data.IProjectTable2.engineTable().refresh();
    dbf::Table& file = data.IProjectTable2.engineTable();
    file.read(1);
    EXPECT_EQ(file.number("TAX3"), 0);
}

} // namespace
} // namespace costrel::bids
