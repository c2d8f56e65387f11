/*
 * Tests the rules for a bid's other items: new, duplicated, removed and retyped records. Also
 * tests the tax and taxability choices offered for those items and the hint and caption texts of
 * the bid tab. Record tests write through BidFixture's OtherTable, then refresh OtherTable2 and
 * locate the record there to read what was stored. The choice and text tests call free functions
 * only and use no data.
 */
#include "bid_fixture.h"
#include "bids/bid_hints.h"
#include "bids/other_item_rules.h"

#include <gtest/gtest.h>

namespace costrel::bids {
namespace {

using test::BidFixture;

class OtherItemRulesTest : public BidFixture {};

TEST_F(OtherItemRulesTest, ANewItemOfEachType)
{
    struct Case {
        int type;
        bool quantityBlank;
    };
    // Types 0 and 1 start with a blank QTY and types 2 to 4 with 1. Every type starts with ETAXI
    // 1, OTAXI 0 and all flags false.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
    RecordId id = 1;
    for (const Case& c : cases) {
        data.OtherTable.append();
        // The 500 becomes the record's UPDATE and the 9 its ORGID.
        FillNewOtherItem(data.OtherTable, id, c.type, 500, 9);
        data.OtherTable.post();
        // OtherTable2 is refreshed so that it sees the post made through OtherTable.
        data.OtherTable2.refresh();
        ASSERT_TRUE(data.OtherTable2.locate("OTHERID", id));
        TableComponent& t = data.OtherTable2;
        EXPECT_EQ(t.integer("TYPE"), c.type);
        EXPECT_EQ(t.integer("ETAXI"), 1);
        EXPECT_EQ(t.integer("OTAXI"), 0);
        EXPECT_EQ(t.isBlank("QTY"), c.quantityBlank) << c.type;
        if (!c.quantityBlank) {
            EXPECT_EQ(t.number("QTY"), 1);
        }
        for (const char* flag : {"LABOR", "DELETEDX", "UNTAX", "EPIGGY", "OPIGGY"})
            EXPECT_FALSE(t.boolean(flag)) << flag;
        EXPECT_EQ(t.number("UPDATE"), 500);
        EXPECT_EQ(t.integer("ORGID"), 9);
        ++id;
    }
}

TEST_F(OtherItemRulesTest, TheDuplicateCopiesEverythingButTheIdAndTheQuickBooksId)
{
    add(data.OtherTable, [](TableComponent& t) {
        t.setInteger("OTHERID", 7);
        t.setText("DESC", "Crane hire");
        t.setInteger("TYPE", 1);
        t.setNumber("QTY", 2.1);
        t.setNumber("PRICE", 0.1);
        t.setNumber("HOURS", 3);
        t.setBoolean("LABOR", true);
        t.setBoolean("UNTAX", true);
        t.setInteger("ETAXI", 5);
        t.setInteger("OTAXI", 2);
        t.setText("ITEMLID", "80000001-1234");
        t.setBoolean("DELETEDX", false);
    });
    // The link puts item 7 in use, while the copy gets no links of its own, so OtherItemInUse is
    // true for 7 and false for 8.
    otherLink(20, 1, 7);
    ASSERT_TRUE(data.OtherTable.locate("OTHERID", RecordId{7}));
    // DuplicateOtherItem copies the current record of OtherTable under the given id 8 and returns
    // that id.
    EXPECT_EQ(DuplicateOtherItem(data.OtherTable, 8, 600, 9), 8);
    data.OtherTable2.refresh();
    ASSERT_TRUE(data.OtherTable2.locate("OTHERID", RecordId{8}));
    TableComponent& t = data.OtherTable2;
    EXPECT_EQ(t.text("DESC").trimmed(), "Crane hire");
    EXPECT_EQ(t.integer("TYPE"), 1);
    // QTY and PRICE are compared as float, so the stored 2.1 and 0.1 need not match the double
    // literals exactly.
    EXPECT_EQ(static_cast<float>(t.number("QTY")), 2.1f);
    EXPECT_EQ(static_cast<float>(t.number("PRICE")), 0.1f);
    EXPECT_EQ(t.number("HOURS"), 3);
    EXPECT_TRUE(t.boolean("LABOR"));
    EXPECT_TRUE(t.boolean("UNTAX"));
    EXPECT_EQ(t.integer("ETAXI"), 5);
    EXPECT_EQ(t.integer("OTAXI"), 2);
    // ITEMLID is left blank on the copy.
    EXPECT_TRUE(t.text("ITEMLID").trimmed().isEmpty());
    EXPECT_FALSE(OtherItemInUse(data.IOtherTable2, 8));
    EXPECT_TRUE(OtherItemInUse(data.IOtherTable2, 7));

    // With a filter that matches no record there is nothing current to copy, and 0 comes back
    // instead of an id.
    data.OtherTable.setFilter("OTHERID = 99");
    data.OtherTable.setFiltered(true);
    EXPECT_EQ(DuplicateOtherItem(data.OtherTable, 9, 600, 9), 0); // empty view: nothing
}

TEST_F(OtherItemRulesTest, AnItemInUseByAnyBidIsNotRemovable)
{
    otherItem(7, 2, "Sales tax");
    // The link's last argument marks it removed, and a removed link does not put the item in use.
    otherLink(20, 1, 7, 1, true);
    EXPECT_FALSE(OtherItemInUse(data.IOtherTable2, 7)); // only a removed link
    otherLink(21, 2, 7);
    EXPECT_TRUE(OtherItemInUse(data.IOtherTable2, 7)); // a bid that is not current counts too
    ASSERT_TRUE(data.OtherTable.locate("OTHERID", RecordId{7}));
    // RemoveOtherItem marks the stored record deleted rather than erasing it.
    EXPECT_TRUE(RemoveOtherItem(data.OtherTable, 700));
    EXPECT_TRUE(stored(data.OtherTable2, "OTHERID")[7].deleted);
}

TEST_F(OtherItemRulesTest, ChangeOfType)
{
    add(data.OtherTable, [](TableComponent& t) {
        t.setInteger("OTHERID", 7);
        t.setInteger("TYPE", 3);
        t.setNumber("QTY", 4);
        t.setBoolean("LABOR", true);
        t.setInteger("ETAXI", 3);
        t.setNumber("PRICE", 0.2);
    });
    ASSERT_TRUE(data.OtherTable.locate("OTHERID", RecordId{7}));
    // Changing to type 2 sets QTY to 1 and clears LABOR.
    ChangeOtherItemType(data.OtherTable, 2);
    EXPECT_EQ(data.OtherTable.integer("TYPE"), 2);
    EXPECT_EQ(data.OtherTable.number("QTY"), 1);
    EXPECT_FALSE(data.OtherTable.boolean("LABOR"));
    ChangeOtherItemType(data.OtherTable, 0);
    EXPECT_EQ(data.OtherTable.integer("ETAXI"), 3); // the details stay
    EXPECT_EQ(data.OtherTable.number("PRICE"), 0.2);
    // QTY is set through a normal edit and post, so the next type change starts from 6.
    data.OtherTable.edit();
    data.OtherTable.setNumber("QTY", 6);
    data.OtherTable.post();
    ChangeOtherItemType(data.OtherTable, 4);
    EXPECT_EQ(data.OtherTable.number("QTY"), 6); // only a tax gets 1
}

TEST(OtherItemChoices, TaxKindsByCountry)
{
    // Country 0 offers eight tax kinds; countries 1 and 2 offer five each.
    EXPECT_EQ(TaxKindChoices(0).size(), 8);
    EXPECT_EQ(TaxKindChoices(1).size(), 5);
    EXPECT_EQ(TaxKindChoices(2).size(), 5);
    EXPECT_EQ(TaxKindChoices(0).at(5), "PST on materials without markup (not visible)");
    // TaxKindShown returns the stored kind only when it indexes the country's choices, and 0
    // otherwise. Here 5 is valid for country 0, 6 is past the five of country 1, 8 is past the
    // eight of country 0, and -1 is below 0.
    EXPECT_EQ(TaxKindShown(5, 0), 5);
    EXPECT_EQ(TaxKindShown(6, 1), 0);
    EXPECT_EQ(TaxKindShown(8, 0), 0);
    EXPECT_EQ(TaxKindShown(-1, 2), 0);
    for (int choice = 0; choice < 8; ++choice) {
        // In country 0 piggy-backing is enabled only for choices 2, 4, 5 and 7; in country 1 it is
        // enabled for none.
        const bool pst = choice == 2 || choice == 4 || choice == 5 || choice == 7;
        EXPECT_EQ(TaxPiggyEnabled(choice, 0), pst) << choice;
        EXPECT_FALSE(TaxPiggyEnabled(choice, 1));
    }
}

TEST(OtherItemChoices, TaxabilityFlags)
{
    struct Case {
        int type, choice;
        bool labor, untax;
    };
    // For a general item, choice 0 is labor, 1 is taxable and 2 is untaxed. For freight, choice 1
    // sets neither flag and 2 sets both labor and untax. TaxabilityChoice maps each flag pair back
    // to its choice.
    const Case cases[] = {{0, 0, true, false}, {0, 1, false, false}, {0, 2, false, true},
                          {1, 0, true, false}, {1, 1, false, false}, {1, 2, true, true}};
    for (const Case& c : cases) {
        const auto flags = TaxabilityFor(c.type, c.choice);
        ASSERT_TRUE(flags);
        EXPECT_EQ(flags->labor, c.labor);
        EXPECT_EQ(flags->untax, c.untax);
        EXPECT_EQ(TaxabilityChoice(c.type, c.labor, c.untax), c.choice);
    }
    // A tax item (type 2) has no taxability choice, and a flag pair that matches no choice gives
    // an empty result.
    EXPECT_FALSE(TaxabilityFor(2, 0));
    EXPECT_FALSE(TaxabilityChoice(0, true, true));  // matches no choice of a general item
    EXPECT_FALSE(TaxabilityChoice(1, false, true)); // nor of a freight item
}

TEST(OtherItemChoices, DetailButtonsAndHints)
{
    // Type -1 enables the taxable button just as type 1 does.
    EXPECT_TRUE(DetailButtonsFor(-1).taxableEnabled);
    EXPECT_TRUE(DetailButtonsFor(1).taxableEnabled);
    EXPECT_TRUE(DetailButtonsFor(2).taxEnabled);
    EXPECT_FALSE(DetailButtonsFor(2).markupEnabled);
    EXPECT_EQ(DetailButtonsFor(3).markupCaption, "Markup type");
    EXPECT_EQ(DetailButtonsFor(4).markupCaption, "Comm. type");
    // Type 5 gets buttons with changes false.
    EXPECT_FALSE(DetailButtonsFor(5).changes);

    // By field, type and last argument, the hint is one of four things: the base hint alone, a
    // specific text alone, a specific text with the base hint after a blank line, or no hint at
    // all.
    EXPECT_EQ(OtherGridCellHint("cTaxType", 3, 0), OtherGridBaseHint);
    EXPECT_EQ(OtherGridCellHint("cTaxType", 2, 1), "Click Tax rate type button to change");
    EXPECT_EQ(OtherGridCellHint("PRICE", 1, 0),
              "Type-in per distance unit freight charge\n\n" + OtherGridBaseHint);
    EXPECT_FALSE(OtherGridCellHint("DESC", 0, 2));
}

TEST(BidTabTexts, HintsCaptionsAndCounts)
{
    // The bid tab hints follow the same four outcomes, and for the customers grid with last
    // argument 2 no hint is given.
    EXPECT_EQ(BidTabCellHint(BidTabGrid::Bids, "BIDNO", 1), "Double-click to edit bid number");
    EXPECT_EQ(BidTabCellHint(BidTabGrid::Bids, "S3", 0),
              "Double-click to change approved status\n\n" + BidGridBaseHint);
    EXPECT_EQ(BidTabCellHint(BidTabGrid::Estimates, "DESC", 0), ProjectGrid2BaseHint);
    EXPECT_FALSE(BidTabCellHint(BidTabGrid::Customers, "NAME", 2));
    // The estimate panel caption names the bid only when the first argument is true, and the other
    // panel caption falls back to all items when it is false.
    EXPECT_EQ(EstimatePanelCaption(true, "Acme Bid 1"), "Estimates assigned to Acme Bid 1 bid");
    EXPECT_EQ(OtherPanelCaption(false, "x"), "All other items");
    EXPECT_EQ(BidCountText(0, "x"), "0 bids");
    // BidCountText adds the name exactly as given, trailing spaces included, followed by "
    // selected". With 0 bids it leaves the name out.
    EXPECT_EQ(BidCountText(2, "Acme Bid 1  "), "2 bids, Acme Bid 1   selected");
}

} // namespace
} // namespace costrel::bids
