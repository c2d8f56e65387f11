// The Bid contents tab on a started program: bids, their links, other items, the dialogs and the
// display choices.
#include "bids/bid_contents_page.h"
#include "bids/bid_dialogs.h"
#include "bids/bid_hints.h"
#include "bids/other_item_dialogs.h"
#include "bids/page_helpers.h"
#include "core/application_look.h"
#include "estimates/customers_page.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "row_writers.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using test::ProgramRun;
using widgets::NavigateButton;

// Each test gets a started program with a 1000 by 700 window and the Bids tab's page. The members
// are built in declaration order, so the home folder and the box recorder exist before run, and
// run.start() runs only after all of them.
class BidContentsTabTest : public ::testing::Test {
protected:
    BidContentsTabTest()
    {
        run.start();
        run.screen.resize(1000, 700);
        page = run.screen.BidsTab;
    }

    // The row helpers write straight into the tables. Rows added this way show on the page only
    // after showCustomer refreshes them.
    void customer(RecordId cid, const QString& name) { test::appendCustomer(run.data, cid, name); }
    void estimate(RecordId pid, RecordId cid, const QString& desc)
    {
        test::appendEstimate(run.data, pid, cid, desc, QDate(2024, 3, 5));
    }
    void bid(RecordId bidId, RecordId cid, const QString& desc, double number = 0)
    {
        // Writes through BidTable2 and turns its filter off before appending. The page's BidTable
        // sees the row after a refresh.
        TableComponent& t = run.data.BidTable2;
        t.setFiltered(false);
        t.append();
        t.setInteger("BIDID", bidId);
        t.setInteger("CID", cid);
        t.setText("DESC", desc);
        // BIDNO defaults to 0. SDATE is written as text, so the DATE field is left as append gives
        // it unless a test sets it, as the date dialog test does.
        t.setNumber("BIDNO", number);
        t.setText("SDATE", "Mar 05, 2024");
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void otherItem(RecordId id, int type, const QString& desc, int etaxi = 1)
    {
        TableComponent& t = run.data.OtherTable2;
        t.append();
        t.setInteger("OTHERID", id);
        t.setInteger("TYPE", type);
        t.setText("DESC", desc);
        t.setNumber("QTY", 1);
        // Type 2 items, used below as tax items, get a price of 0.07; every other type gets 150.
        // ETAXI defaults to 1.
        t.setNumber("PRICE", type == 2 ? 0.07 : 150);
        t.setInteger("ETAXI", etaxi);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    // Shows the rows added meanwhile on the Bid contents tab with the customer current.
    void showCustomer(RecordId cid)
    {
        run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
        // All six tables are refreshed so the rows written through the second tables appear in the
        // ones the page shows.
        for (TableComponent* t : {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.BidTable,
                                  &run.data.OtherTable, &run.data.BidTable2, &run.data.OtherTable2})
            t->refresh();
        // The customer filter id is cleared before ApplyCustomerFilters, so the filters are built
        // again for the located customer. A failed ASSERT here returns from this helper only, and
        // the calling test carries on.
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", cid));
        run.screen.CustomersTab->ApplyCustomerFilters();
        // Moves to the first bid only when the customer has one. The empty case is exercised in
        // RemoveBidAsksAndTakesTheLinks.
        if (!run.data.BidTable.isEmpty())
            run.data.BidTable.first();
    }
    // Reads the table file from disk and maps each key value to its deleted flag, so a check sees
    // what was stored, not what is pending in a table component.
    std::map<RecordId, bool> deletedFlags(const char* file, const char* key)
    {
        return test::deletedFlags(run.screen.State.DataFolder, file, key);
    }
    int records(const char* file)
    {
        // A fresh table opened on the data folder, so the count is of records stored in the file
        // and not of rows held in the page's tables.
        dbf::Table t;
        t.open(run.screen.State.DataFolder, file);
        return t.recordCount();
    }

    test::ScopedHome home;
    test::MessageRecorder boxes;
    ProgramRun run;
    bids::BidContentsPage* page = nullptr;
};

// With numbering type 1 and 41 as the last number, the "+" gives the next number, 41 + 1 = 42. It
// names the bid after the customer with 3, the two existing bids plus one, and copies the text
// fields of the located template.
TEST_F(BidContentsTabTest, ANewBidIsNamedAndNumberedForTheCustomer)
{
    customer(5, "Riverside Roofing");
    bid(1, 5, "Riverside Roofing Bid 1", 40);
    bid(2, 5, "Riverside Roofing Bid 2", 41);
    data::ProgramOptions options = run.options();
    options.BIDNOTYPE = 1;
    options.BIDNO = 41;
    run.writeOptions(options, {"BIDNOTYPE", "BIDNO"});
    TableComponent& templates = run.data.BidFormatTable;
    // Marks the next bid-template row as expected, so the template appended below is kept.
    run.screen.State.NewRowExpected[data::RecordKind::BidTemplates] = true;
    templates.append();
    templates.setInteger("BIDFID2", 77);
    templates.setText("DESC", "Standard");
    templates.setText("TEXT6", "Grand total");
    templates.setText("TERMS", "Half on signing");
    templates.setBoolean("DELETEDX", false);
    templates.post();
    ASSERT_TRUE(templates.locate("BIDFID2", RecordId{77}));
    showCustomer(5);

    page->BidNavigator->click(NavigateButton::Insert);
    TableComponent& bids = run.data.BidTable;
    // Stored by the "+" itself, whole, with its number given.
    EXPECT_EQ(records("bid.dbf"), 3);
    EXPECT_EQ(run.options().BIDNO, 42);
    EXPECT_FALSE(bids.isEditing());
    page->BidNavigator->click(NavigateButton::First);
    EXPECT_EQ(bids.recordCount(), 3);
    ASSERT_TRUE(bids.locate("DESC", QString("Riverside Roofing Bid 3")));
    EXPECT_EQ(bids.number("BIDNO"), 42);
    EXPECT_EQ(bids.number("BIDCN"), 42);
    EXPECT_EQ(bids.text("TEXT6").trimmed(), "Grand total");
    EXPECT_EQ(bids.text("TERMS"), "Half on signing");
    // The new bid's BIDFID is the located template's BIDFID2, 77.
    EXPECT_EQ(bids.integer("BIDFID"), templates.integer("BIDFID2"));
    EXPECT_EQ(run.options().BIDNO, 42);
    // The new bid becomes the current bid, and the sort choice goes back to index 0.
    EXPECT_EQ(run.screen.State.CurrentIds[data::RecordKind::Bids], bids.integer("BIDID"));
    EXPECT_EQ(page->BidSortGroup->itemIndex(), 0);
    EXPECT_FALSE(run.screen.State.BusyGuard);
    EXPECT_EQ(records("bid.dbf"), 3); // the new row was kept, not taken for a stray one
}

// Removing a bid asks first with Cancel as the default. Cancel changes nothing. Ok marks the bid
// and its estimate link deleted but leaves the estimate itself.
TEST_F(BidContentsTabTest, RemoveBidAsksAndTakesTheLinks)
{
    customer(5, "Acme");
    estimate(120, 5, "Roof");
    bid(1, 5, "Acme Bid 1");
    showCustomer(5);
    page->AddEstimateToBidClick();
    // One estimate link is made first, so the removal can be seen to take the link with the bid.
    ASSERT_EQ(deletedFlags("iproj.dbf", "IPID").size(), 1u);

    boxes.answerNext(widgets::MessageButton::Cancel);
    page->DeleteBidClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    const widgets::MessageRequest& question = boxes.shown().front();
    EXPECT_EQ(question.text, "Permanently remove Acme Bid 1 bid ?");
    EXPECT_EQ(question.caption, "Costrel Works");
    EXPECT_EQ(question.buttons, widgets::MessageButtons::OkCancel);
    EXPECT_EQ(question.defaultButton, widgets::MessageButton::Cancel);
    EXPECT_FALSE(deletedFlags("bid.dbf", "BIDID")[1]);
    EXPECT_FALSE(deletedFlags("iproj.dbf", "IPID").begin()->second);

    boxes.answerNext(widgets::MessageButton::Ok);
    page->DeleteBidClick();
    EXPECT_TRUE(deletedFlags("bid.dbf", "BIDID")[1]);
    EXPECT_TRUE(deletedFlags("iproj.dbf", "IPID").begin()->second);
    EXPECT_FALSE(deletedFlags("projects.dbf", "PID")[120]);
    EXPECT_EQ(run.screen.statusText(0), "0 bids");

    // An empty view: nothing is asked and nothing happens.
    boxes.clear();
    page->DeleteBidClick();
    page->BidGridDblClick(3);
    EXPECT_TRUE(boxes.shown().isEmpty());
    page->AddEstimateToBidClick();
    EXPECT_EQ(run.screen.statusText(1), "You must create a bid before adding estimate");
    page->AddOtherToBidClick();
    EXPECT_EQ(run.screen.statusText(1), "You must create a bid before adding other item");
}

// An estimate is linked to a bid at most once. The "only this bid" choice filters the estimates by
// the linked PIDs and switches which add and remove buttons are enabled.
TEST_F(BidContentsTabTest, EstimatesAreAddedOnceAndTheRestrictionShowsThem)
{
    customer(5, "Acme");
    estimate(120, 5, "Roof");
    estimate(345, 5, "Gutters");
    estimate(400, 5, "Porch");
    bid(1, 5, "Acme Bid 1");
    bid(2, 5, "Acme Bid 2");
    showCustomer(5);
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{1}));
    for (RecordId pid : {RecordId{120}, RecordId{345}}) {
        ASSERT_TRUE(run.data.ProjectsTable.locate("PID", pid));
        page->AddEstimateToBidClick();
    }
    EXPECT_EQ(run.screen.statusText(1), "Gutters added to bid");
    // Gutters is still the located estimate, so a second add is refused and iproj.dbf keeps 2
    // rows.
    page->AddEstimateToBidClick();
    EXPECT_EQ(run.screen.statusText(1), "Gutters already in bid");
    EXPECT_EQ(records("iproj.dbf"), 2);
    EXPECT_EQ(page->BidStatusBar2->text(), "2  estimates in this bid");

    page->EstimateSelection->setItemIndex(1);
    // The filter ORs one PID term per link, in link order, and always excludes deleted rows.
    EXPECT_EQ(run.data.ProjectsTable.filter(), "((PID = 120) OR (PID = 345)) AND (NOT DELETEDX)");
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 2);
    EXPECT_EQ(page->EstimatePanel2->title(), "Estimates assigned to Acme Bid 1 bid");
    EXPECT_FALSE(page->AddEstimateToBid->isEnabled());
    EXPECT_TRUE(page->RemoveEstimateFromBid->isEnabled());

    // Another bid without links: an empty list under its own caption.
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{2}));
    // A bid with no links gets a filter that matches none of these estimates: the list is empty
    // and its caption still names the bid.
    EXPECT_EQ(run.data.ProjectsTable.filter(), "(PID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 0);
    EXPECT_EQ(page->EstimatePanel2->title(), "Estimates assigned to Acme Bid 2 bid");
    EXPECT_EQ(run.screen.statusText(0), "2 bids, " + run.data.BidTable.text("DESC") + " selected");

    // Back to bid 1, remove one estimate, then show all again.
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{1}));
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{120}));
    page->RemoveEstimateFromBidClick();
    EXPECT_EQ(run.screen.statusText(1), "Roof removed from bid");
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 1);
    // Index 0 drops the restriction: all three of the customer's estimates show again, under the
    // customer caption.
    page->EstimateSelection->setItemIndex(0);
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 3);
    EXPECT_EQ(page->EstimatePanel2->title(), "Estimates assigned to this customer");
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{120}));
    page->AddEstimateToBidClick();
    auto links = deletedFlags("iproj.dbf", "IPID");
    // Two original rows, one of them now flagged deleted, plus the new link. A removed link is not
    // revived.
    EXPECT_EQ(links.size(), 3u); // the removed link stays removed; a new one is made
}

// New other items are stored at once, with QTY 1 and ETAXI 1 and the type chosen in OtherType. An
// item linked to a bid cannot be removed. A quantity typed in the grid is stored on the bid's
// link, not on the item.
TEST_F(BidContentsTabTest, OtherItemsNewRemovedAndQuantityPerBid)
{
    customer(5, "Acme");
    bid(1, 5, "Acme Bid 1");
    showCustomer(5);
    // Index 2 makes the new item a tax item, which enables the tax details button and disables the
    // general details one.
    page->OtherType->setItemIndex(2);
    page->OtherNavigator->click(NavigateButton::Insert);
    TableComponent& items = run.data.OtherTable;
    EXPECT_EQ(records("other.DBF"), 1); // stored by the "+" itself
    EXPECT_FALSE(items.isEditing());
    items.edit();
    items.setText("DESC", "Sales tax");
    items.post();
    page->OtherNavigator->click(NavigateButton::First);
    ASSERT_EQ(items.recordCount(), 1);
    EXPECT_EQ(items.integer("TYPE"), 2);
    EXPECT_EQ(items.number("QTY"), 1);
    EXPECT_EQ(items.integer("ETAXI"), 1);
    EXPECT_EQ(records("other.DBF"), 1);
    EXPECT_EQ(run.screen.statusText(1), "1 other items");
    EXPECT_TRUE(page->SetTaxDetails->isEnabled());
    EXPECT_FALSE(page->SetGeneralDetails->isEnabled());

    page->AddOtherToBidClick();
    EXPECT_EQ(page->BidStatusBar1->text(), "1 other items in this bid");
    boxes.clear();
    // Refused while a bid uses the item: one note is shown, and the item is not marked deleted.
    page->DeleteOtherItemClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().front().text,
              "An other item cannot be removed until it is removed from all bids using it");
    EXPECT_EQ(boxes.shown().front().caption, "Note");
    EXPECT_FALSE(deletedFlags("other.DBF", "OTHERID").begin()->second);

    // A quantity typed in the grid goes into the bid's link.
    const int qty = bids::page::columnOf(run.screen.OtherGrid, "QTY");
    // Written through the grid's model at the current row. The link table is refreshed so the
    // stored QTY can be read back.
    ASSERT_TRUE(run.screen.OtherGrid->gridModel().setCellText(items.currentRow(), qty, "3"));
    run.data.IOtherTable2.refresh();
    ASSERT_TRUE(run.data.IOtherTable2.locate("BIDID", RecordId{1}));
    EXPECT_EQ(run.data.IOtherTable2.number("QTY"), 3);

    // Restricted to the bid, the list holds only linked items, so removing the only link empties
    // it.
    page->EstimateSelection->setItemIndex(1);
    EXPECT_EQ(items.recordCount(), 1);
    page->RemoveOtherFromBidClick();
    EXPECT_EQ(run.screen.statusText(1), "Sales tax removed from bid");
    EXPECT_EQ(items.recordCount(), 0); // the bid has no other item left
    page->EstimateSelection->setItemIndex(0);
    ASSERT_EQ(items.recordCount(), 1);
    boxes.clear();
    // With no link left, the item is removed without a question and marked deleted.
    page->DeleteOtherItemClick();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(deletedFlags("other.DBF", "OTHERID").begin()->second);
}

// The tax choices depend on the country. With country 0 there are eight, the stored ETAXI 5 is
// shown as index 5, and choosing index 1 disables the piggy-back box but keeps it checked. With
// country 1 there are five, starting with "Tax exempt", and the piggy-back box is hidden.
TEST_F(BidContentsTabTest, TheTaxDialogFollowsTheCountry)
{
    otherItem(7, 2, "PST", 5);
    otherItem(8, 2, "Old GST", 6);
    run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    run.data.OtherTable.refresh();
    bids::TSpecifyTaxDetails& dialog = *page->SpecifyTaxDetails;

    run.screen.State.Country = 0;
    ASSERT_TRUE(run.data.OtherTable.locate("OTHERID", RecordId{7}));
    dialog.Prepare(7);
    EXPECT_EQ(dialog.EstimateTaxPanel->items().size(), 8);
    EXPECT_EQ(dialog.EstimateTaxPanel->itemIndex(), 5);
    EXPECT_TRUE(dialog.ETaxPiggy->isEnabled());
    dialog.ETaxPiggy->setChecked(true);
    dialog.EstimateTaxPanel->setItemIndex(1);
    EXPECT_FALSE(dialog.ETaxPiggy->isEnabled());
    EXPECT_TRUE(dialog.ETaxPiggy->isChecked());
    dialog.OkClick();
    EXPECT_EQ(run.data.OtherTable.integer("ETAXI"), 1);
    EXPECT_TRUE(run.data.OtherTable.boolean("EPIGGY"));

    run.screen.State.Country = 1;
    ASSERT_TRUE(run.data.OtherTable.locate("OTHERID", RecordId{8}));
    // ETAXI 6 is shown as index 0 among the five choices, and Ok then stores 0.
    dialog.Prepare(8);
    EXPECT_EQ(dialog.EstimateTaxPanel->items().size(), 5);
    EXPECT_EQ(dialog.EstimateTaxPanel->itemIndex(), 0);
    EXPECT_EQ(dialog.EstimateTaxPanel->items().at(0), "Tax exempt");
    EXPECT_TRUE(dialog.ETaxPiggy->isHidden());
    dialog.OkClick();
    EXPECT_EQ(run.data.OtherTable.integer("ETAXI"), 0);
}

// A type 4 item gets commission wording on the button and in the dialog, and index 1 stores OTAXI
// 1. In the general dialog, index 2 sets both LABOR and UNTAX.
TEST_F(BidContentsTabTest, MarkupAndTaxabilityDialogs)
{
    otherItem(7, 4, "Sales commission");
    otherItem(8, 1, "Freight");
    run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    run.data.OtherTable.refresh();
    ASSERT_TRUE(run.data.OtherTable.locate("OTHERID", RecordId{7}));
    EXPECT_EQ(page->SetMarkupType->text(), "Comm. type");
    bids::TSpecifyMarkupType& markup = *page->SpecifyMarkupType;
    markup.Prepare(false, 7);
    EXPECT_EQ(markup.windowTitle(), "Specify commission type");
    EXPECT_EQ(markup.MarkupPanel->title(), "Commission type");
    EXPECT_TRUE(markup.ExemptGeneral->isHidden());
    markup.MarkupPanel->setItemIndex(1);
    markup.OkClick();
    EXPECT_EQ(run.data.OtherTable.integer("OTAXI"), 1);

    ASSERT_TRUE(run.data.OtherTable.locate("OTHERID", RecordId{8}));
    bids::TSpecifyGeneralDetails& general = *page->SpecifyGeneralDetails;
    general.Prepare(8);
    EXPECT_EQ(general.GeneralPanel->itemIndex(), 1); // LABOR and UNTAX false: "Material"
    general.GeneralPanel->setItemIndex(2);
    general.OkClick();
    EXPECT_TRUE(run.data.OtherTable.boolean("LABOR"));
    EXPECT_TRUE(run.data.OtherTable.boolean("UNTAX"));
}

TEST_F(BidContentsTabTest, TheBidNumberDialogStoresOnlyOnOk)
{
    customer(5, "Acme");
    bid(1, 5, "Acme Bid 1", 42.5);
    showCustomer(5);
    bids::TEditBidNumber& dialog = *page->EditBidNumber;
    double shown = 0;
    // The hook records the number the program asks to show after a change. It is checked once a
    // user-chosen number is stored.
    run.screen.Hooks.ShowBidNumber = [&shown](double number) { shown = number; };

    // Esc stores nothing.
    QTimer::singleShot(0, [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
    });
    dialog.ShowDialog(1);
    // The edit shows the stored number with four decimals, and the numbering type stays 0.
    EXPECT_EQ(dialog.DBEdit23->text(), "42.5000");
    EXPECT_EQ(run.options().BIDNOTYPE, 0);

    // Unchanged: the bid keeps its number and the last number given stays; the numbering is chosen.
    dialog.Prepare(1);
    // Ok3 with the number unchanged selects numbering type 3 but stores no new last number; BIDNO
    // stays 0.
    EXPECT_TRUE(dialog.Ok3Click());
    EXPECT_EQ(run.options().BIDNOTYPE, 3);
    EXPECT_EQ(run.options().BIDNO, 0);
    dialog.Prepare(1);
    dialog.DBEdit23->setText("42.75");
    // A changed number is stored on the bid and as the last number given, and it is passed to the
    // ShowBidNumber hook.
    EXPECT_TRUE(dialog.Ok3Click());
    EXPECT_EQ(run.data.BidTable.number("BIDNO"), 42.75);
    EXPECT_EQ(run.options().BIDNO, 42.75);
    EXPECT_EQ(shown, 42.75);

    dialog.Prepare(1);
    dialog.DBEdit21->setText("500");
    // Ok1 takes the sequential box's number and sets numbering type 1.
    EXPECT_TRUE(dialog.Ok1Click());
    EXPECT_EQ(run.data.BidTable.number("BIDNO"), 500);
    EXPECT_EQ(run.options().BIDNOTYPE, 1);
    EXPECT_EQ(run.options().BIDNO, 500);

    dialog.Prepare(1);
    dialog.DBEdit23->setText("abc");
    // Text that is not a number returns false, shows a box naming it, and leaves the bid's 500.
    EXPECT_FALSE(dialog.Ok3Click());
    EXPECT_EQ(boxes.shown().back().text, "'abc' is not a bid number");
    EXPECT_EQ(run.data.BidTable.number("BIDNO"), 500);

    // Every key is taken; a number past the box's range or decimals is refused whole, not cut.
    for (const char* typed : {"123456789", "1.23456", "-123456789"}) {
        SCOPED_TRACE(typed);
        dialog.Prepare(1);
        dialog.DBEdit23->selectAll();
        QTest::keyClicks(dialog.DBEdit23, QString::fromLatin1(typed));
        EXPECT_EQ(dialog.DBEdit23->text(), QString::fromLatin1(typed));
        EXPECT_FALSE(dialog.Ok3Click());
        EXPECT_EQ(boxes.shown().back().text,
                  QStringLiteral("'%1' is not a bid number: a bid number is from -99999999 to 99999999, with "
                                 "up to 4 decimals.")
                      .arg(typed));
        EXPECT_EQ(run.data.BidTable.number("BIDNO"), 500);
    }
}

// With a user-chosen 42.5 as the last number, the sequential box offers its whole part, 42. Ok
// there stores 42 and numbering type 1, and the next "+" then gives 42 + 1 = 43.
TEST_F(BidContentsTabTest, TheSequentialBoxOffersTheLastNumberWhole)
{
    customer(5, "Acme");
    bid(1, 5, "Acme Bid 1", 42.5);
    data::ProgramOptions options = run.options();
    options.BIDNOTYPE = 3;
    options.BIDNO = 42.5; // a user-chosen number was the last one given
    run.writeOptions(options, {"BIDNOTYPE", "BIDNO"});
    showCustomer(5);
    bids::TEditBidNumber& dialog = *page->EditBidNumber;
    QString sequential;
    // Runs inside ShowDialog's loop. It reads the box, then sends a press and a release straight
    // to Ok1, which closes the dialog with the sequential number.
    QTimer::singleShot(0, [&] {
        sequential = dialog.DBEdit21->text();
        // A press and a release of the left button on the box's "Ok".
        const QPointF centre = QRectF(dialog.Ok1->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, centre, dialog.Ok1->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(dialog.Ok1, &click);
        }
    });
    dialog.ShowDialog(1);
    EXPECT_EQ(sequential, "42");
    EXPECT_EQ(run.data.BidTable.number("BIDNO"), 42);
    EXPECT_EQ(run.options().BIDNOTYPE, 1);
    EXPECT_EQ(run.options().BIDNO, 42);

    page->BidNavigator->click(NavigateButton::Insert); // stored at once
    page->BidNavigator->click(NavigateButton::First);
    ASSERT_TRUE(run.data.BidTable.locate("DESC", QString("Acme Bid 2")));
    EXPECT_EQ(run.data.BidTable.number("BIDNO"), 43);
    EXPECT_EQ(run.options().BIDNO, 43);
}

// The date dialog opens on the bid's stored DATE. One step up from Mar 31 gives Apr 1, which is
// stored both as DATE and as the SDATE text, and the dialog is closed after Ok.
TEST_F(BidContentsTabTest, TheBidDateDialog)
{
    customer(5, "Acme");
    bid(1, 5, "Acme Bid 1");
    run.data.BidTable2.refresh();
    ASSERT_TRUE(run.data.BidTable2.locate("BIDID", RecordId{1}));
    run.data.BidTable2.edit();
    run.data.BidTable2.setDate("DATE", QDate(2024, 3, 31));
    run.data.BidTable2.post();
    showCustomer(5);
    bids::TEditBidDate& dialog = *page->EditBidDate;
    dialog.Prepare(1);
    EXPECT_EQ(dialog.DatePicker->date(), QDate(2024, 3, 31));
    dialog.DateUpDownClick(true);
    dialog.OkClick();
    EXPECT_EQ(run.data.BidTable.date("DATE"), QDate(2024, 4, 1));
    EXPECT_EQ(run.data.BidTable.text("SDATE").trimmed(), "Apr 01, 2024");
    EXPECT_FALSE(dialog.isOpenFlag());
}

// The status line counts bids and names the selected one. Clicking a cell sets the grid's hint for
// that column at help levels 1 and 2 alike, and a click on the titles resets it to the base hint.
TEST_F(BidContentsTabTest, CountsAndHints)
{
    customer(5, "Acme");
    showCustomer(5);
    page->ShowBidCountStatus();
    EXPECT_EQ(run.screen.statusText(0), "0 bids");
    bid(1, 5, "Acme Bid 1", 7);
    showCustomer(5);
    EXPECT_EQ(run.screen.statusText(0), "1 bids, " + run.data.BidTable.text("DESC") + " selected");

    run.screen.State.HelpLevel = 1;
    page->BidGridCellClick(bids::page::columnOf(run.screen.BidGrid, "BIDNO"));
    EXPECT_EQ(run.screen.BidGrid->toolTip(), "Double-click to edit bid number");
    run.screen.State.HelpLevel = 2;
    page->BidGridCellClick(bids::page::columnOf(run.screen.BidGrid, "S3"));
    EXPECT_EQ(run.screen.BidGrid->toolTip(), "Double-click to edit bid number");
    page->BidGridTitleClick();
    EXPECT_EQ(run.screen.BidGrid->toolTip(), bids::BidGridBaseHint);

    // The grid shows the number through the one formatter.
    const QModelIndex number =
        run.screen.BidGrid->model()->index(0, bids::page::columnOf(run.screen.BidGrid, "BIDNO"));
    // The stored 7 is shown as "7", not with the four decimals the number dialog uses.
    EXPECT_EQ(number.data().toString(), "7");
}

// Sort choice 3 orders the bids by BIDNO ascending, negatives included. An edited number moves
// only at the next refresh. Choice 0 gives 7, 100, 42.5, -1, which is the order the bids were
// added (BIDID 1 to 4), with bid 2 now at 100.
TEST_F(BidContentsTabTest, SortByNumberFollowsTheBidNumbers)
{
    customer(5, "Acme");
    bid(1, 5, "Acme Bid 1", 7);
    bid(2, 5, "Acme Bid 2", 3);
    bid(3, 5, "Acme Bid 3", 42.5);
    bid(4, 5, "Acme Bid 4", -1);
    showCustomer(5);
    auto numbers = [&] {
        std::vector<double> shown;
        TableComponent& bids = run.data.BidTable;
        for (bids.first(); !bids.eof(); bids.next())
            shown.push_back(bids.number("BIDNO"));
        return shown;
    };
    page->BidSortGroup->setItemIndex(3);
    EXPECT_EQ(numbers(), (std::vector<double>{-1, 3, 7, 42.5}));
    // A number changed in the list takes its place at the next refresh.
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{2}));
    run.data.BidTable.edit();
    run.data.BidTable.setNumber("BIDNO", 100);
    run.data.BidTable.post();
    run.data.BidTable.refresh();
    EXPECT_EQ(numbers(), (std::vector<double>{-1, 7, 42.5, 100}));
    page->BidSortGroup->setItemIndex(0);
    EXPECT_EQ(numbers(), (std::vector<double>{7, 100, 42.5, -1}));
}

// A picture of the tab with bids, estimates and other items, for a person to look at, kept
// where COSTREL_SHOTS_DIR names.
TEST_F(BidContentsTabTest, Screenshot)
{
    // The pictures are saved in the folder shotsFolder() names. The application's look is applied
    // first so they show the program's styling.
    const QString folder = costrel::test::shotsFolder();
    core::ApplyApplicationLook(*qApp);
    customer(5, "Riverside Roofing");
    customer(6, "Baker Plumbing");
    estimate(120, 5, "Main roof replacement");
    estimate(121, 5, "Garage roof");
    estimate(122, 5, "Gutters and downspouts");
    bid(1, 5, "Riverside Roofing Bid 1", 1041);
    bid(2, 5, "Riverside Roofing Bid 2", 1042.5);
    otherItem(10, 0, "Site cleanup");
    otherItem(11, 1, "Delivery");
    otherItem(12, 2, "State sales tax");
    otherItem(13, 3, "Overhead and profit");
    otherItem(14, 4, "Sales commission");
    showCustomer(5);
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{1}));
    // Estimates 120 and 122 and other items 12 and 13 are linked to bid 1, so the restricted
    // picture differs from the full one.
    for (RecordId pid : {RecordId{120}, RecordId{122}}) {
        ASSERT_TRUE(run.data.ProjectsTable.locate("PID", pid));
        page->AddEstimateToBidClick();
    }
    for (RecordId id : {RecordId{12}, RecordId{13}}) {
        ASSERT_TRUE(run.data.OtherTable.locate("OTHERID", id));
        page->AddOtherToBidClick();
    }
    run.screen.show();
    run.screen.resize(1000, 700);
    // Events are processed before and after FormResize so the window's layout has settled before
    // each grab.
    QApplication::processEvents();
    run.screen.FormResize();
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("bid_contents.png")));
    // Index 1 restricts the lists to bid 1's links for the second picture.
    page->EstimateSelection->setItemIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("bid_contents_restricted.png")));
}

} // namespace
} // namespace costrel
