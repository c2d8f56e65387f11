// The bid sent with group items: the cost lines in the CW items table, the group that covers them
// chosen and given the bid's description, its lines priced after the add, the description given
// back on every way out, and the matching rules of a group line and a cost line.
#include "estimate_send_fixture.h"

#include "quickbooks/estimate_lines.h"

#include <numeric>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::EstimateSendFixture;
using qbsdk::ItemKind;

namespace {

// Drives a bid sent to QuickBooks with group items on, from the CW items table to the priced group
// line. The fixture sets up a customer, five items, a sales tax item and three groups, where only
// G3 also holds the drywall item. It also sets up a Framing section with labor and material, a
// material-only Drywall section, a markup and a sales tax. The tests call send, then
// FixGroupLinesInEstimate, then RestoreGroupDescription, in that order. Send writes the bid's
// description into the chosen group. Every later way out, including failures, must end with
// RestoreGroupDescription so that QuickBooks gets the group's own description back.
class GroupSendTest : public EstimateSendFixture {
protected:
    GroupSendTest()
    {
        // Without this flag the send does not take the group route these tests check.
        state.QuickBooksSettings.UseGroupItems = true;
        customer(QStringLiteral("Smith"), company().Customers[0].ListID.value(), QStringLiteral("Smith"));
        framingLabor = item(ItemKind::Service, "Framing labor");
        framingLumber = item(ItemKind::NonInventory, "Framing lumber");
        drywall = item(ItemKind::NonInventory, "Drywall board");
        paint = item(ItemKind::NonInventory, "Paint");
        trim = item(ItemKind::NonInventory, "Trim");
        item(ItemKind::SalesTax, "Sales tax 5", 5.0);
        group("G1", {framingLabor, framingLumber});
        group("G2", {framingLabor, framingLumber, paint, trim});
        g3 = group("G3", {framingLabor, framingLumber, drywall, paint});
        // The material price 12.345678 comes back as the line rate 12.3457 and is shown as 12.35
        // in the amount, which is why it is not a round number.
        section("Framing", 12.345678, 50, 12.345678, 50);
        section("Drywall", 30, 0, 30, 0);
        // A type 3 other item of 0.1 is the bid's markup; the items table stores it as the
        // percentage 10.
        other({.type = 3, .desc = "Markup", .price = 0.1, .otaxi = 0});
        other({.type = 2, .desc = "Sales tax", .price = 0.05, .etaxi = 1});
    }
    // Reads the group's description from the company file, so a test can see it changed by send
    // and put back by RestoreGroupDescription.
    QString groupDesc(const QString& listId) { return company().itemByListId(listId)->ItemDesc; }

    // ListIDs of the created items, and of G3, the only group whose description the tests read
    // back.
    QString framingLabor, framingLumber, drywall, paint, trim, g3;
};

TEST_F(GroupSendTest, TheCoveringGroupIsChosenPricedAndGivenBackItsDescription)
{
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('|').toStdString();
    // G3 is the only group with Drywall board, so it is the only one that covers all three cost
    // lines.
    EXPECT_EQ(sender->ChosenGroupName, QStringLiteral("G3"));
    EXPECT_EQ(sender->ChosenGroupDescription, QStringLiteral("G3 as QuickBooks has it"));
    EXPECT_EQ(groupDesc(g3), QStringLiteral("Kitchen remodel, per bid 1042"));
    // G2 is processed and rejected because it lacks drywall. G1 has two lines for the bid's three
    // cost lines and gets no processing message.
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Processing group G2")));
    EXPECT_FALSE(dialogTexts.contains(QStringLiteral("Processing group G1")));

    // The CW items table: sections in name order, labor before material within one.
    const auto r = rows(data.CWItemsTable);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].at("DESC").toString(), QStringLiteral("Drywall"));
    EXPECT_FALSE(r[0].at("ISLABOR").toBool());
    EXPECT_EQ(r[1].at("DESC").toString(), QStringLiteral("Framing"));
    EXPECT_TRUE(r[1].at("ISLABOR").toBool());
    EXPECT_EQ(r[2].at("DESC").toString(), QStringLiteral("Framing"));
    EXPECT_FALSE(r[2].at("ISLABOR").toBool());
    // The 0.1 markup other item appears here as 10 percent.
    EXPECT_DOUBLE_EQ(r[1].at("MARKUP").toDouble(), 10.0);

    const qbsdk::EstimateRet* added = estimate();
    ASSERT_TRUE(added);
    // With group items on, the added estimate has no plain lines, only the one group line.
    EXPECT_TRUE(added->Lines.isEmpty());
    ASSERT_EQ(added->GroupLines.size(), 1);
    EXPECT_EQ(added->GroupLines[0].ItemGroupListID, g3);
    // Line names follow the group's own order, not the order of the items table.
    EXPECT_EQ(sender->Groups.LineNames,
              QStringList({"Framing labor", "Framing lumber", "Drywall board", "Paint"}));

    // Prices the group's lines after the add; the labor flags are only filled by this step.
    ASSERT_TRUE(sender->FixGroupLinesInEstimate()) << boxes.texts().join('|').toStdString();
    // There is one flag per group line, and only Framing labor is labor.
    EXPECT_EQ(sender->Groups.LineLaborFlags, QStringList({"true", "false", "false", "false"}));
    // Restoring after the lines are fixed writes back the description saved in
    // ChosenGroupDescription.
    ASSERT_EQ(sender->RestoreGroupDescription(), GroupRestore::Done);
    EXPECT_EQ(groupDesc(g3), QStringLiteral("G3 as QuickBooks has it"));

    // Read the estimate again, since FixGroupLinesInEstimate changed it in the company file.
    const qbsdk::EstimateGroupLineRet& g = estimate()->GroupLines[0];
    ASSERT_EQ(g.Lines.size(), 4);
    EXPECT_EQ(g.Lines[0].Rate, 50.0);
    EXPECT_EQ(g.Lines[0].Quantity, 1.0);
    EXPECT_EQ(g.Lines[0].MarkupRatePercent, 10.0);
    EXPECT_EQ(g.Lines[0].SalesTaxCodeName, QStringLiteral("Tax"));
    EXPECT_EQ(g.Lines[0].Desc, QStringLiteral("Framing labor"));
    // 12.345678 cut to four decimals.
    EXPECT_EQ(g.Lines[1].Rate, 12.3457);
    EXPECT_EQ(g.Lines[2].Rate, 30.0);
    // The group's line that prices no cost line adds nothing.
    EXPECT_EQ(g.Lines[3].Quantity, 0.0);
    EXPECT_EQ(g.Lines[3].Amount, 0.0);
    const double total =
        std::accumulate(g.Lines.begin(), g.Lines.end(), 0.0,
                        [](double s, const qbsdk::EstimateLineRet& l) { return s + l.Amount; });
    // The lines carry the bid's figures: the lumber's 12.35 (its stored sum shown in cents) with its
    // share of the bid's markup, 4.24 on 42.35 of material, which goes 1.24 to it and 3.00 to the
    // drywall; the labor 50 + 5.00. Together the bid's 101.59, not the 13.58 of 12.3457 x 1.1.
    EXPECT_EQ(g.Lines[1].Amount, 13.59);
    EXPECT_EQ(g.Lines[2].Amount, 33.0);
    EXPECT_EQ(g.Lines[0].Amount, 55.0);
    // A sum of doubles, so it is compared within a tolerance.
    EXPECT_NEAR(total, 101.59, 1e-9);
}

TEST_F(GroupSendTest, NoCoveringGroupListsTheCostLinesNoGroupMatched)
{
    // G5 holds all five items, but none of them covers Roofing or Siding.
    group("G5", {framingLabor, framingLumber, drywall, paint, trim});
    section("Roofing", 0, 80, 0, 80);
    section("Siding", 40, 0, 40, 0);
    section("Siding", 0, 0, 0, 0);
    EXPECT_FALSE(send(input()));
    ASSERT_EQ(boxes.texts().size(), 1);
    // Each unmatched cost line is named with its kind. The all-zero second Siding section adds no
    // entry.
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("The following CW items were not found in any one QB group\n\n"
                                               "Roofing (labor)\nSiding (materials)\n"));
    // No group was chosen, so no description was changed and there is nothing to restore.
    EXPECT_FALSE(sender->groupDescriptionChanged());
    EXPECT_EQ(groupDesc(g3), QStringLiteral("G3 as QuickBooks has it"));
    EXPECT_FALSE(estimate());
}

TEST_F(GroupSendTest, TooFewGroupLinesForTheBidIsSaidSo)
{
    // The added sections make more cost lines than any group has; the largest group has four.
    for (const char* s : {"S1", "S2", "S3"})
        section(s, 10, 10, 0, 0);
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(), QStringList({"No group items found with enough line items for this estimate"}));
}

TEST_F(GroupSendTest, TheDescriptionIsGivenBackWhenTheSendFailsAfterTheChange)
{
    struct Case {
        const char* fault;
        bool added;
    };
    // A failed add leaves send false. A failed change comes after a successful add, so send is
    // true and FixGroupLinesInEstimate fails instead.
    for (const Case c : {Case{"EstimateAdd", false}, Case{"EstimateMod", true}}) {
        // Makes the named request fail with that status.
        sdk.host.Faults = {{QString::fromLatin1(c.fault), 3175}};
        const bool added = send(input());
        EXPECT_EQ(added, c.added) << c.fault;
        if (added) {
            EXPECT_FALSE(sender->FixGroupLinesInEstimate());
        }
        // In both cases the description is still the bid's until RestoreGroupDescription runs.
        EXPECT_TRUE(sender->groupDescriptionChanged());
        EXPECT_EQ(groupDesc(g3), QStringLiteral("Kitchen remodel, per bid 1042"));
        EXPECT_EQ(sender->RestoreGroupDescription(), GroupRestore::Done) << c.fault;
        EXPECT_EQ(groupDesc(g3), QStringLiteral("G3 as QuickBooks has it")) << c.fault;
        EXPECT_FALSE(sender->groupDescriptionChanged());
    }
}

TEST_F(GroupSendTest, A3120OnTheGroupLinesChangeLeavesTheCustomerLinked)
{
    ASSERT_TRUE(send(input()));
    // The change that prices the group lines fails; the add before it succeeded.
    sdk.host.Faults = {{QStringLiteral("EstimateMod"), qbsdk::StatusObjectNotFound}};
    EXPECT_FALSE(sender->FixGroupLinesInEstimate());
    EXPECT_EQ(boxes.shown().last().caption, QStringLiteral("QuickBooks error"));
    EXPECT_EQ(dialogTexts.last(), QStringLiteral("Rsp error 3"));
    // The failure leaves the customer's S3 flag and LISTID in the company table as they were.
    EXPECT_TRUE(data.CompanyTable.boolean("S3"));
    EXPECT_FALSE(data.CompanyTable.text("LISTID").isEmpty());
}

TEST_F(GroupSendTest, AChangeAnsweredWithoutAnEditSequenceIsRestoredAfterAskingForIt)
{
    ASSERT_TRUE(send(input()));
    ASSERT_TRUE(sender->FixGroupLinesInEstimate());
    // With the saved edit sequence emptied, the restore must ask QuickBooks for the current one
    // before it can change the group.
    sender->ChosenGroupEditSequence.clear();
    EXPECT_EQ(sender->RestoreGroupDescription(), GroupRestore::Done);
    EXPECT_EQ(groupDesc(g3), QStringLiteral("G3 as QuickBooks has it"));
}

TEST_F(GroupSendTest, ShortFlagListsAreNotReadPast)
{
    ASSERT_TRUE(send(input()));
    // One flag for four group lines.
    sender->Groups.LineLaborFlags = {QStringLiteral("false")};
    ASSERT_TRUE(sender->FixGroupLinesInEstimate());
    // FixGroupLinesInEstimate rebuilds the list to one flag per group line rather than reading
    // past the short one.
    EXPECT_EQ(sender->Groups.LineLaborFlags.size(), 4);
    EXPECT_EQ(estimate()->GroupLines[0].Lines[0].Rate, 50.0);
}

TEST_F(GroupSendTest, MatchingByKindPrefixAndTakenKeys)
{
    ASSERT_TRUE(send(input()));
    TableComponent& items = data.CWItemsTable;
    // Starts from an empty items table so only the rows below can match.
    items.deleteRecords(items.visibleRecords());
    AppendItemRow(items, "Labor", false, 1, true, 1, 1, 0);
    AppendItemRow(items, "LABOR INSTALL", false, 1, true, 1, 1, 0);
    AppendItemRow(items, "copper pipe", false, 1, false, 1, 1, 0);
    AppendItemRow(items, "PIPE", false, 1, false, 1, 1, 0);
    AppendItemRow(items, "Pipe fitting", false, 1, false, 1, 1, 0);
    struct Case {
        int prefix;
        const char* line;
        bool labor;
        bool found;
        const char* desc;
    };
    const Case cases[] = {
        {2, "01Labor install", true, true, "Labor"},
        {0, "01Labor install", true, false, ""},
        {0, "Copper pipe 3/4", false, true, "copper pipe"},
        {0, "Copper pipe 3/4", true, false, ""},
        {0, "Labor", false, false, ""},
        {0, "Pipe", false, true, "PIPE"},
    };
    for (const Case& c : cases) {
        // This many characters are cut from the front of the line name before matching.
        state.QuickBooksSettings.IgnoredPrefixLength = c.prefix;
        // A new EstimateSend per case, so no description is already taken from an earlier case.
        EstimateSend fresh(link, session->manager(), input());
        // The cases show the rule. A row matches when its kind matches and its description is a
        // case-insensitive prefix of the cut line name, and the first such row in table order
        // wins: "Labor install" takes "Labor" before "LABOR INSTALL".
        EXPECT_EQ(fresh.FindUnmatchedItemRow(QString::fromLatin1(c.line), c.labor), c.found) << c.line;
        if (c.found) {
            // A match leaves the table's current record on the matched row.
            EXPECT_EQ(items.text("DESC"), QString::fromLatin1(c.desc)) << c.line;
        }
    }
    // Within one pass a description of a kind is taken once.
    state.QuickBooksSettings.IgnoredPrefixLength = 0;
    EstimateSend pass(link, session->manager(), input());
    EXPECT_TRUE(pass.FindUnmatchedItemRow(QStringLiteral("Labor"), true));
    EXPECT_FALSE(pass.FindUnmatchedItemRow(QStringLiteral("Labor"), true));
    // 'Pipe fitting' reaches the taken 'PIPE' first: its first four characters give the taken key.
    EXPECT_TRUE(pass.FindUnmatchedItemRow(QStringLiteral("Pipe"), false));
    EXPECT_FALSE(pass.FindUnmatchedItemRow(QStringLiteral("Pipe fitting"), false));
    // A key is the description upper-cased with a kind tag appended.
    EXPECT_EQ(pass.Groups.UsedMatchKeys, QStringList({"LABORlabor", "PIPEmat"}));
}

} // namespace
