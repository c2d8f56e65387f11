// "Send to QuickBooks" from the bid summary's controls: the question, the customer picked from the
// list, the session ended on every way out, the outcome on the main status bar once the dialog has
// closed, and the group item's description given back.
#include "estimate_send_fixture.h"

#include "quickbooks/bid_send.h"
#include "quickbooks/customer_list_panel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QStatusBar>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::EstimateSendFixture;
using qbsdk::ItemKind;
using widgets::MessageButton;

namespace {

// One bid row, the customer Smith, three QuickBooks items, a section and two other lines, with
// every hook of the send recording a step.
class BidSendTest : public EstimateSendFixture {
protected:
    BidSendTest()
    {
        // The description and the bid-number label carry spaces of their own; the memo expected
        // below shows them trimmed.
        data.BidTable.open();
        add(data.BidTable, [](TableComponent& t) {
            t.setInteger("BIDID", Bid);
            t.setText("DESC", "  Kitchen remodel ");
            t.setText("TEXT3", " Bid No. ");
        });
        // The bid's customer is linked to the first customer of the company.
        customer(QStringLiteral("Smith"), company().Customers[0].ListID.value(), QStringLiteral("Smith"));
        // Kept for the group tests, which need its list id.
        material = item(ItemKind::NonInventory, "A material");
        item(ItemKind::Service, "A labor");
        item(ItemKind::SalesTax, "Sales tax 5", 5.0);
        section("A", 100, 50, 100, 50);
        other({.type = 3, .desc = "Markup", .price = 0.1, .otaxi = 0});
        other({.type = 2, .desc = "Sales tax", .price = 0.05, .etaxi = 1});

        // Fixed, so that the estimate's date can be checked.
        date.setDate(QDate(2026, 4, 30));
        context.Link = &link;
        context.BidNumberText = QStringLiteral("1042");
        context.DatePicker = &date;
        context.CustomerPanel = &panel;
        context.LineItemsSelection = 2;
        // Returns its argument plus one, so the line-item selection of 2 becomes "build 3".
        context.MapAddendumType = [this](int item) {
            steps.append(QStringLiteral("map %1").arg(item));
            return item + 1;
        };
        // Each hook records its step and succeeds, so the send goes through unless a test adds a
        // fault.
        context.OpenBidSummaryQuietly = [this] {
            steps.append(QStringLiteral("open"));
            return true;
        };
        context.BuildBidLineList = [this](int mode) {
            steps.append(QStringLiteral("build %1").arg(mode));
            return true;
        };
        context.FilterOtherItemsToBid = [this] { steps.append(QStringLiteral("filter")); };
        // The tests expect this as the last step whenever the dialog closes.
        context.CloseDialog = [this] { steps.append(QStringLiteral("close")); };
    }
    // Walks the posted texts from newest to oldest and returns the latest with key 0, the main
    // status bar in these tests; empty if none was posted.
    QString mainStatus() const
    {
        for (auto it = statusTexts.rbegin(); it != statusTexts.rend(); ++it)
            if (it->first == 0)
                return it->second;
        return QString();
    }

    QString material;
    QDateEdit date;
    // Works over the fixture's link; declared after it, so built after it.
    QuickBooksCustomerPanel panel{link};
    BidSendContext context;
    QStringList steps;
};

TEST_F(BidSendTest, ASendAsksThenAddsTheEstimateAndSaysSoOnTheMainStatusBar)
{
    // The answer to the confirmation question.
    boxes.answerNext(MessageButton::Ok);
    const BidSendOutcome outcome = ExportBidSummary(context);
    EXPECT_EQ(outcome.result, BidSendResult::Sent);
    ASSERT_EQ(boxes.shown().size(), 1);
    const widgets::MessageRequest& question = boxes.shown()[0];
    // The customer's name is upper-cased and set off by two spaces either side.
    EXPECT_EQ(question.text, QStringLiteral("Send Kitchen remodel bid to customer  SMITH  as an estimate?"));
    EXPECT_EQ(question.caption, QStringLiteral("Please confirm"));
    EXPECT_EQ(question.buttons, widgets::MessageButtons::OkCancel);
    // Cancel is the default, so Enter alone does not send.
    EXPECT_EQ(question.defaultButton, MessageButton::Cancel);
    // The lines sent are those of the choice the bid's line-item selection stands for; the dialog closes.
    EXPECT_TRUE(steps.contains(QStringLiteral("build 3"))) << steps.join(',').toStdString();
    EXPECT_EQ(steps.last(), QStringLiteral("close"));
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Memo, QStringLiteral("CW Bid No. 1042 Kitchen remodel"));
    EXPECT_EQ(e->TxnDate, QStringLiteral("2026-04-30"));
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "A labor"}));
    EXPECT_EQ(mainStatus(), QStringLiteral("Kitchen remodel sent to QB"));
    EXPECT_EQ(panel.StatusBar->currentMessage(), QStringLiteral("Success"));
    // A session ends once even when the send succeeds.
    EXPECT_EQ(calls().count(QStringLiteral("EndSession")), 1);
    EXPECT_EQ(calls().count(QStringLiteral("CloseConnection")), 1);
}

TEST_F(BidSendTest, CancelAtTheQuestionSendsNothingMore)
{
    boxes.answerNext(MessageButton::Cancel);
    const BidSendOutcome outcome = ExportBidSummary(context);
    EXPECT_EQ(outcome.result, BidSendResult::Cancelled);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_FALSE(estimate());
    EXPECT_EQ(calls().count(QStringLiteral("DoRequests")), 0);
    // Cancelled before any request, yet the session is still ended once.
    EXPECT_EQ(calls().count(QStringLiteral("EndSession")), 1);
    EXPECT_EQ(mainStatus(), QStringLiteral("Kitchen remodel not sent to QB"));
    EXPECT_EQ(steps.last(), QStringLiteral("close"));
}

TEST_F(BidSendTest, WithTheListChoiceTheCustomerMustBePickedFirst)
{
    // The list choice checked and nothing picked in it: the send stops before asking anything.
    panel.ManualQBCustomerSelection->setChecked(true);
    const BidSendOutcome outcome = ExportBidSummary(context);
    EXPECT_EQ(outcome.result, BidSendResult::CustomerNeeded);
    EXPECT_EQ(boxes.texts(), QStringList({"Select a customer:job before exporting the bid"}));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Costrel Works"));
    // The list is filled and stays on screen for the choice.
    EXPECT_EQ(panel.list().FullNames, QStringList({"Smith", "Smith:Kitchen", "Acme"}));
    EXPECT_FALSE(steps.contains(QStringLiteral("close")));
    // Even this early stop ends the session.
    EXPECT_EQ(calls().count(QStringLiteral("EndSession")), 1);
    EXPECT_FALSE(estimate());

    boxes.clear();
    // The third name in the list, "Acme", which is the third customer of the company; the estimate
    // goes to that customer.
    panel.list().Selected = 2;
    boxes.answerNext(MessageButton::Ok);
    EXPECT_EQ(ExportBidSummary(context).result, BidSendResult::Sent);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Send Kitchen remodel bid to QuickBooks Customer ACME  as an estimate?"));
    EXPECT_EQ(estimate()->CustomerListID, *company().Customers[2].ListID);
}

TEST_F(BidSendTest, AFailureThatShowedNothingGetsABox)
{
    // The named call fails once with the given fault, before anything is sent.
    sdk.host.Faults = {{QStringLiteral("CreateMsgSetRequest"), 1}};
    boxes.answerNext(MessageButton::Ok);
    const BidSendOutcome outcome = ExportBidSummary(context);
    EXPECT_EQ(outcome.result, BidSendResult::NotSent);
    // The question, then the box for the failure, which the failing step did not show itself.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].text,
              QStringLiteral("Kitchen remodel not sent to QB: QuickBooks could not make the request"));
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("QuickBooks advisory"));
    EXPECT_EQ(mainStatus(), boxes.shown()[1].text);
    EXPECT_EQ(panel.StatusBar->currentMessage(), QStringLiteral("Failed to add customer"));
    EXPECT_EQ(calls().count(QStringLiteral("EndSession")), 1);
}

TEST_F(BidSendTest, AFailureWithItsOwnBoxOnlyUpdatesTheStatusBar)
{
    // A line with no matching QuickBooks item: the lookup shows its own boxes, so no further box
    // is added after them.
    other({.type = 0, .desc = "Permit", .price = 10});
    boxes.answerNext(MessageButton::Ok);
    EXPECT_EQ(ExportBidSummary(context).result, BidSendResult::NotSent);
    EXPECT_EQ(boxes.texts().mid(1),
              QStringList({"No QB non-service item match for Permit", "Not all QB items were found"}));
    EXPECT_EQ(mainStatus(),
              QStringLiteral("Kitchen remodel not sent to QB: No QB non-service item match for Permit"));
}

TEST_F(BidSendTest, GroupModeSendsPricesAndGivesTheDescriptionBack)
{
    state.QuickBooksSettings.UseGroupItems = true;
    const QString labor = company().itemByFullName("A labor")->ListID.value();
    // The group holds labor, then material; the rates checked below follow that order.
    const QString g = group("Kitchen group", {labor, material});
    boxes.answerNext(MessageButton::Ok);
    EXPECT_EQ(ExportBidSummary(context).result, BidSendResult::Sent) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(company().itemByListId(g)->ItemDesc, QStringLiteral("Kitchen group as QuickBooks has it"));
    EXPECT_EQ(panel.StatusBar->currentMessage(), QStringLiteral("Success"));
    EXPECT_EQ(mainStatus(), QStringLiteral("Kitchen remodel sent to QB"));
    const qbsdk::EstimateGroupLineRet& line = estimate()->GroupLines[0];
    EXPECT_EQ(line.Lines[0].Rate, 50.0);
    EXPECT_EQ(line.Lines[1].Rate, 100.0);

    // The group lines refused: the estimate stays, the description comes back, and the main
    // status bar says what is missing.
    sdk.host.Faults = {{QStringLiteral("EstimateMod"), 3175}};
    boxes.answerNext(MessageButton::Ok);
    const BidSendOutcome outcome = ExportBidSummary(context);
    EXPECT_EQ(outcome.result, BidSendResult::SentIncomplete);
    EXPECT_TRUE(mainStatus().startsWith(
        QStringLiteral("Kitchen remodel sent to QB, but its group lines were not priced")))
        << mainStatus().toStdString();
    EXPECT_EQ(company().itemByListId(g)->ItemDesc, QStringLiteral("Kitchen group as QuickBooks has it"));
    // The first send's estimate and this one's.
    EXPECT_EQ(company().Estimates.size(), 2);
}

TEST_F(BidSendTest, TheStatusBarTakesTheFirstLineOfALongerReason)
{
    state.QuickBooksSettings.UseGroupItems = true;
    // Material twice, and no labor, so no single group holds all the bid's items.
    group("Too short", {material, material});
    boxes.answerNext(MessageButton::Ok);
    EXPECT_EQ(ExportBidSummary(context).result, BidSendResult::NotSent);
    // Only the reason's first line reaches the status bar.
    EXPECT_EQ(
        mainStatus(),
        QStringLiteral(
            "Kitchen remodel not sent to QB: The following CW items were not found in any one QB group"));
}

} // namespace
