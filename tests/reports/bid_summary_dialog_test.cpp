/*
 * Tests for the bid summary dialog, run on a fixture that supplies the data tables, a recorder for
 * shown messages, a recorder for previews and prints, a page format dialog and a selected bid.
 * Most tests seed tables and often queue a zero-delay timer whose callback acts on the modal
 * dialog once its event loop runs. They then call OpenBidSummary and check its result, the
 * dialog's state, table filters and what was recorded. Quiet openings return with no visible
 * window, so those tests call FormClose, which lifts the bid filters and stores the QuickBooks
 * customer choice.
 */
#include "bid_summary_fixture.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/customer_list_panel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

class BidSummaryDialogTest : public BidSummaryFixture {
protected:
    // Refreshes before counting, so the count follows whatever filter is on the table at that
    // moment; the tests compare it before and after an opening.
    int liveOtherItems()
    {
        data.OtherTable3.refresh();
        return data.OtherTable3.recordCount();
    }
    // Reads OPT1 from the first QuickBooks setup record and yields false for an empty table rather
    // than reading a field that is not there.
    bool storedOpt1()
    {
        data.QBSetupTable.refresh();
        data.QBSetupTable.first();
        return !data.QBSetupTable.isEmpty() && data.QBSetupTable.boolean("OPT1");
    }
};

TEST_F(BidSummaryDialogTest, FourMarkupItemsRefuseTheOpening)
{
    bidItem(Bid, 3, "Overhead", 0.05, 1, 0, 1);
    bidItem(Bid, 3, "Risk", 0.02);
    bidItem(Bid, 3, "Fourth", 0.01);
    // An other item outside the bid makes the unfiltered count differ from the count limited to
    // the bid, so the last check can detect a filter left in place.
    otherItem(9000, 0, "Not in the bid");
    const int allLive = liveOtherItems();
    // If the refusal failed and the dialog did show, this rejects it so the test ends instead of
    // waiting in the modal loop.
    QTimer::singleShot(0, dialog.get(), [this] {
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_FALSE(dialog->OpenBidSummary(nullptr, false));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, "No more than three Markup items can be specified");
    EXPECT_EQ(messages.shown()[0].caption, "Change Other items");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsOpen);
    EXPECT_EQ(dialog->BidId, 0);
    EXPECT_EQ(liveOtherItems(), allLive) << "the other items are not left restricted to the bid";
}

TEST_F(BidSummaryDialogTest, QuietOpeningHoldsTheBidAndClosingGivesItBack)
{
    otherItem(9000, 0, "Not in the bid");
    const int allLive = liveOtherItems();
    // Stores OPT1 as false so the opening below can be checked to leave the manual customer choice
    // unchecked and the list disabled.
    add(data.QBSetupTable, [](TableComponent& t) { t.setBoolean("OPT1", false); });

    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsOpen);
    EXPECT_EQ(dialog->BidId, Bid);
    EXPECT_EQ(dialog->BidNumberText, "17");
    EXPECT_EQ(dialog->OtherItemCount, 3);
    // While open, the other items table is limited to the bid, and its live count matches
    // OtherItemCount.
    EXPECT_EQ(liveOtherItems(), 3);
    EXPECT_EQ(data.MatssumTable.filter(), "BIDID = 10");
    EXPECT_TRUE(data.HourssumTable.filtered());
    EXPECT_FALSE(dialog->Customers->ManualQBCustomerSelection->isChecked());
    EXPECT_FALSE(dialog->Customers->CustomerList->isEnabled());

    dialog->Customers->ManualQBCustomerSelection->click();
    // The checkbox is clicked between the two openings; FormClose then writes that choice, and
    // storedOpt1 reads it back as true.
    EXPECT_TRUE(dialog->OpenBidSummary(nullptr, true)) << "a second opening only restores the window";
    dialog->FormClose();
    EXPECT_FALSE(dialog->IsOpen);
    EXPECT_EQ(liveOtherItems(), allLive);
    EXPECT_EQ(data.OtherTable3.filter(), "NOT DELETEDX");
    EXPECT_FALSE(data.MatssumTable.filtered()) << "the sum tables are not left held to the bid";
    EXPECT_TRUE(storedOpt1());

    // The next opening starts from the stored choice.
    dialog->Customers->ManualQBCustomerSelection->setChecked(false);
    // Unchecking by hand is overridden because the opening reloads the box from the stored OPT1.
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    EXPECT_TRUE(dialog->Customers->ManualQBCustomerSelection->isChecked());
    EXPECT_TRUE(dialog->Customers->CustomerList->isEnabled());
    dialog->FormClose();
}

TEST_F(BidSummaryDialogTest, TheModalDialogPreviewsAndPrintsThenCloses)
{
    // Runs inside the modal loop that OpenBidSummary starts, which is why the window is visible
    // here.
    QTimer::singleShot(0, dialog.get(), [this] {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Print or export bid summary");
        dialog->PreviewBidSummary->click();
        dialog->PrintBidSummary->click();
    });
    EXPECT_TRUE(dialog->OpenBidSummary(nullptr, false));
    // Both clicks happen inside the loop, yet the dialog is closed on return, as a print that goes
    // through closes it.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsOpen);
    ASSERT_EQ(output.previews.size(), 1u);
    ASSERT_EQ(output.prints.size(), 1u);
    // Matching page texts show that preview and print lay out the same report.
    EXPECT_EQ(output.previews[0].pages[0].texts(), output.prints[0].pages[0].texts());
    EXPECT_EQ(data.OtherTable3.filter(), "NOT DELETEDX");
}

// A print that did not go through (no printer) leaves the dialog open for a preview; the next
// print that goes through closes it.
TEST_F(BidSummaryDialogTest, AFailedPrintKeepsTheDialogOpen)
{
    output.printerWorks = false;
    bool openAfterFailure = false;
    // Captures locals by reference; OpenBidSummary blocks until the dialog closes, so they outlive
    // the callback.
    QTimer::singleShot(0, dialog.get(), [&] {
        QTest::mouseClick(dialog->PrintBidSummary, Qt::LeftButton);
        // Recorded inside the loop, because the final print closes the dialog before
        // OpenBidSummary returns.
        openAfterFailure = dialog->isVisible() && dialog->IsOpen;
        QTest::mouseClick(dialog->PreviewBidSummary, Qt::LeftButton);
        output.printerWorks = true;
        QTest::mouseClick(dialog->PrintBidSummary, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->OpenBidSummary(nullptr, false));
    EXPECT_TRUE(openAfterFailure);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsOpen);
    EXPECT_EQ(output.previews.size(), 1u);
    EXPECT_EQ(output.prints.size(), 1u);
}

TEST_F(BidSummaryDialogTest, PrintSetupStoresThePageFormat)
{
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 5); });
    bool shownOnA4Landscape = false;
    // Tied to the page format dialog, so it fires once that dialog's loop starts after the click
    // below.
    QTimer::singleShot(0, &pageFormat, [&] {
        // A stored PAPERO of 5 is shown as size item 2 with orientation item 1, and the
        // orientation choice stays enabled.
        shownOnA4Landscape = pageFormat.SizeGroup->itemIndex() == 2 &&
                             pageFormat.OrientationGroup->itemIndex() == 1 &&
                             pageFormat.OrientationGroup->isEnabled();
        pageFormat.SizeGroup->setItemIndex(0);
        pageFormat.OrientationGroup->setItemIndex(0);
        pageFormat.Ok->click();
    });
    dialog->BidSummaryPageFormat->click();
    EXPECT_TRUE(shownOnA4Landscape);
    data.ParamsTable.refresh();
    // Choosing the first size and first orientation stores PAPERO as 0.
    EXPECT_EQ(data.ParamsTable.integer("PAPERO"), 0);

    // The next run lays the report out on the stored paper.
    data.ParamsTable.edit();
    data.ParamsTable.setInteger("PAPERO", 3);
    data.ParamsTable.post();
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    ASSERT_TRUE(dialog->RunReport(false));
    dialog->FormClose();
    const report::PageSetup& setup = output.previews.back().setup;
    // Landscape paper gives a printable width greater than its height.
    EXPECT_GT(setup.printableSize().width(), setup.printableSize().height()) << "Legal landscape";
}

TEST_F(BidSummaryDialogTest, CarriesTheQuickBooksControls)
{
    EXPECT_EQ(dialog->size(), QSize(468, 486));
    EXPECT_EQ(dialog->BidSummaryPanel->title(), "Bid summary");
    EXPECT_EQ(dialog->QBExportPanel->title(), "Export to Quickbooks");
    EXPECT_EQ(dialog->PreviewBidSummary->toolTip(), "Preview bid summary report");
    EXPECT_EQ(dialog->PrintBidSummary->toolTip(), "Print bid summary report");
    EXPECT_EQ(dialog->BidSummaryPageFormat->text(), "Print setup");
    EXPECT_EQ(dialog->ExportBidSummary->text(), "Send to QuickBooks");
    EXPECT_EQ(dialog->CallQBSetup->text(), "QuickBooks setup");
    EXPECT_EQ(dialog->DateUpDown->minimum(), -100);
    EXPECT_EQ(dialog->DateUpDown->maximum(), 150);
    EXPECT_EQ(dialog->Customers->ManualQBCustomerSelection->text(), "Choose QB customer from list below");
    // The dialog's own members point at the customer panel's widgets rather than at copies.
    EXPECT_EQ(dialog->CustomerList, dialog->Customers->CustomerList);
    EXPECT_EQ(dialog->StatusBar, dialog->Customers->StatusBar);
    // findChild matches on object name, so this checks each widget carries the name given here.
    for (const char* name : {"ManualQBCustomerSelection", "CustomerPanel", "ShowQBCustomers", "CustomerList",
                             "StatusBar", "DatePicker", "ExportBidSummary", "CallQBSetup"})
        EXPECT_NE(dialog->findChild<QWidget*>(name), nullptr) << name;

    data.BidTable2.locate("BIDID", QVariant::fromValue<qint64>(Bid));
    data.BidTable2.edit();
    data.BidTable2.setDate("DATE", QDate(2026, 3, 31));
    data.BidTable2.post();
    selectBid(Bid);
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    EXPECT_EQ(dialog->DatePicker->date(), QDate(2026, 3, 31));
    // One day per click, however often the arrows go one way.
    for (int i = 0; i < 200; ++i)
        dialog->DateUpDown->stepUp();
    // 200 steps although the spin box maximum is 150, so its range does not cap how far the date
    // moves.
    EXPECT_EQ(dialog->DatePicker->date(), QDate(2026, 3, 31).addDays(200));
    dialog->DateUpDown->stepDown();
    EXPECT_EQ(dialog->DatePicker->date(), QDate(2026, 3, 31).addDays(199));
    // Moving the picker leaves BidDate at the date read from the bid.
    EXPECT_EQ(dialog->BidDate, QDate(2026, 3, 31));

    dialog->CallQBSetup->click();
    EXPECT_EQ(setupShown, 1);
    dialog->ExportBidSummary->click(); // no send set: nothing happens
    int sent = 0;
    // The export button calls this hook with the dialog itself, which can still build the section
    // summary line list while open.
    dialog->ExportToQuickBooks = [&](TPrintPreviewBidSummary& form) {
        ++sent;
        EXPECT_EQ(form.BidId, Bid);
        EXPECT_TRUE(form.BuildBidLineList(bids::SectionSummary).has_value());
    };
    dialog->ExportBidSummary->click();
    EXPECT_EQ(sent, 1);
    dialog->FormClose();
}

} // namespace
} // namespace costrel::reports::test
