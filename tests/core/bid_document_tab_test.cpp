// The Bid document tab on a started program: the refresh from the bid and its template, the
// addendum and its boxes, the template switch, the texts, preview and the project description.
#include "bids/add_notes.h"
#include "bids/bid_contents_page.h"
#include "bids/bid_dialogs.h"
#include "bids/bid_document_page.h"
#include "bids/item_description_lines.h"
#include "core/application_look.h"
#include "platform/dbf/table_paths.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_memo.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "reports/bid_templates.h"
#include "reports/reports_fixture.h"
#include "reports/send_email.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <tuple>

namespace costrel {
namespace {

using data::RecordId;
using data::RecordKind;
using dataset::TableComponent;
using reports::test::CapturedOutput;
using test::ProgramRun;

class BidDocumentTabTest : public ::testing::Test {
protected:
    BidDocumentTabTest()
    {
        run.start();
        run.screen.resize(1000, 700);
        data::TEstimateData& d = run.data;
        reports::EnsureDefaultTemplate(run.screen.State, d);
        // A second template with its own texts.
        TableComponent& f = d.BidFormatTable2;
        f.close();
        f.open();
        f.first();
        firstTemplate = f.integer("BIDFID2");
        // The program's files stay for the whole test program: each test has its own bid.
        static int serial = 0;
        bidId = 9 + 100 * serial++;
        if (!f.locate("BIDFID2", RecordId{777})) {
            f.append();
            f.setInteger("BIDFID2", 777);
            f.setText("DESC", "Short form");
            for (const char* field : {"TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6", "TEXT7", "TERMS",
                                      "SIG1", "SIG2", "TITLE"})
                f.setText(field, QStringLiteral("Short ") + field);
            f.setInteger("SIGTOP", 1);
            f.setBoolean("DELETEDX", false);
            f.post();
        }
        d.BidFormatTable.refresh();

        TableComponent& c = d.CompanyTable2;
        c.append();
        c.setInteger("CID", 5);
        c.setText("NAME", "Acme Roofing");
        c.post();
        TableComponent& b = d.BidTable2;
        b.append();
        b.setInteger("BIDID", bidId);
        b.setInteger("CID", 5);
        b.setText("DESC", "Kitchen remodel");
        b.setText("TITLE", "PROPOSAL");
        b.setText("PDESC", "Replace the cabinets.");
        b.setText("TEXT4", "Subtotal:");
        b.setText("TEXT5", "Taxes:");
        b.setText("TEXT6", "Grand total:");
        b.setInteger("BIDFID", firstTemplate);
        b.setNumber("BIDNO", 42.5);
        b.setDate("DATE", QDate(2026, 3, 5));
        b.setInteger("BDPF", 0);
        b.setBoolean("NEW", true);
        b.post();
        for (TableComponent* t : {&d.CompanyTable, &d.BidTable})
            t->refresh();
        EXPECT_TRUE(d.CompanyTable.locate("CID", RecordId{5}));
        EXPECT_TRUE(d.BidTable.locate("BIDID", bidId));
        run.screen.TabControl->setCurrentWidget(run.screen.BidDocument);
        page().RefreshBidDocument();
        bids().clear();
    }

    // The addendum choice as it stands when the bid's BDPF was not written (the click handler
    // stores only while the database is open).
    void chooseWithoutStoring(int index)
    {
        run.screen.State.DatabaseOpen = false;
        page().LineItemsSelection->setItemIndex(index);
        run.screen.State.DatabaseOpen = true;
    }

    // An estimate of the bid with a part (QTY 2) and a labor item (QTY 2), linked to the bid. The
    // link's figures are stale on purpose: pricing the bid rewrites them.
    void addLinkedEstimate(RecordId pid, const QString& desc, double partPrice = 240, double hours = 1.5,
                           double rate = 40)
    {
        data::TEstimateData& d = run.data;
        TableComponent& p = d.ProjectsTable2;
        p.append();
        p.setInteger("PID", pid);
        p.setInteger("CID", 5);
        p.setText("DESC", desc);
        p.setBoolean("DELETEDX", false);
        p.post();
        TableComponent& items = d.EstimateTable2;
        const struct {
            RecordId estid;
            const char* desc;
            bool part;
            double qty, price, hours, rate;
        } rows[] = {{pid * 10 + 1, "Sink", true, 2, partPrice, 0, 0},
                    {pid * 10 + 2, "Install", false, 2, 0, hours, rate}};
        for (const auto& r : rows) {
            items.append();
            items.setInteger("ESTID", r.estid);
            items.setInteger("PID", pid);
            items.setText("DESC", r.desc);
            items.setBoolean("S4", true);
            items.setBoolean("S5", true);
            items.setBoolean("ISPART", r.part);
            items.setNumber("TYPE", r.part ? 4 : 1);
            items.setText("TYPESTR", "Each");
            items.setNumber("QTY", r.qty);
            items.setNumber("PRICE", r.price);
            items.setNumber("HOURS", r.hours);
            items.setNumber("RATE", r.rate);
            items.setBoolean("DELETEDX", false);
            items.post();
        }
        TableComponent& links = d.IProjectTable2;
        links.append();
        links.setInteger("BIDID", bidId);
        links.setInteger("PID", pid);
        links.setInteger("IPID", pid + 5000);
        links.setNumber("MATCOST", 1);
        links.setNumber("MATMRKUP", 0);
        links.setNumber("LABORCOST", 1);
        links.setNumber("LABORMRKUP", 0);
        links.setBoolean("DELETEDX", false);
        links.post();
        for (TableComponent* t : {&d.ProjectsTable3, &d.EstimateTable5, &d.IProjectTable2, &d.ProjectsTable2})
            t->refresh();
    }

    // A markup item of the bid: kind 0 on material and labor, 1 on labor, 2 on material.
    void addMarkup(RecordId otherId, int kind, double fraction)
    {
        addOther(otherId, 3, QStringLiteral("Markup %1").arg(otherId), fraction, 0, kind);
    }
    // An other item of the bid: TYPE 2 tax (ETAXI its mode), 3 markup, 4 commission (OTAXI 0 fixed).
    void addOther(RecordId otherId, int type, const QString& desc, double price, int etaxi = 0, int otaxi = 0)
    {
        data::TEstimateData& d = run.data;
        TableComponent& items = d.OtherTable2;
        items.append();
        items.setInteger("OTHERID", otherId);
        items.setInteger("TYPE", type);
        items.setInteger("ETAXI", etaxi);
        items.setInteger("OTAXI", otaxi);
        items.setText("DESC", desc);
        items.setNumber("QTY", 1);
        items.setNumber("PRICE", price);
        items.setBoolean("DELETEDX", false);
        items.post();
        TableComponent& links = d.IOtherTable2;
        links.append();
        links.setInteger("IOTHERID", otherId + 5000);
        links.setInteger("BIDID", bidId);
        links.setInteger("OTHERID", otherId);
        links.setNumber("QTY", 1);
        links.setBoolean("DELETEDX", false);
        links.post();
        for (TableComponent* t : {&d.OtherTable, &d.IOtherTable})
            if (t->isOpen())
                t->refresh();
    }

    bids::BidDocumentPage& page() { return *run.screen.BidDocumentTab; }
    QList<std::int64_t>& bids() { return run.screen.State.ChangeLists[RecordKind::Bids]; }
    TableComponent& bid() { return run.data.BidTable; }

    ProgramRun run;
    RecordId firstTemplate = 0;
    RecordId bidId = 0;
};

TEST_F(BidDocumentTabTest, RefreshShowsTheBidAndItsTemplate)
{
    EXPECT_EQ(page().DatePicker->date(), QDate(2026, 3, 5));
    EXPECT_EQ(page().TemplateSelector->count(), 2);
    EXPECT_EQ(page().TemplateSelector->currentText(), "Default template");
    EXPECT_TRUE(page().PutTotalsInDesc->isChecked());
    EXPECT_FALSE(page().PutEstimateSummaryInDesc->isChecked());
    EXPECT_EQ(page().LineItemsSelection->itemIndex(), 0);
    EXPECT_FALSE(page().IncludeUnitLengths->isEnabled());
    EXPECT_TRUE(bids().isEmpty()); // setting the controls from the bid writes and notes nothing
    page().ShowBidNumber(42.5);
    EXPECT_EQ(page().DBEdit23->text(), "42.5000");
    page().ShowBidNumber(42);
    EXPECT_EQ(page().DBEdit23->text(), "42");
    EXPECT_EQ(page().DBMemo1->tabStopDistance(), bids::ProjectDescriptionTabStop);
}

TEST_F(BidDocumentTabTest, TheUsersAddendumChoiceIsStoredAndNoted)
{
    page().LineItemsSelection->setItemIndex(1);
    EXPECT_EQ(bid().integer("BDPF"), 1);
    EXPECT_TRUE(page().IncludeUnitLengths->isEnabled());
    EXPECT_EQ(bids(), QList<std::int64_t>{bidId});
    page().PutEstimateSummaryInDesc->setChecked(true);
    EXPECT_TRUE(bid().boolean("S4"));
    // A stored choice the group does not offer shows as its last item.
    bid().edit();
    bid().setInteger("BDPF", 7);
    bid().post();
    page().RefreshBidDocument();
    EXPECT_EQ(page().LineItemsSelection->itemIndex(), page().LineItemsSelection->items().size() - 1);
    EXPECT_EQ(bid().integer("BDPF"), 7);
}

TEST_F(BidDocumentTabTest, TemplateSwitchOverwritesTheTextsAndKeepsTheDescriptions)
{
    page().TemplateSelector->setCurrentText("Short form");
    page().TemplateSelectorClick();
    EXPECT_EQ(bid().integer("BIDFID"), 777);
    EXPECT_EQ(bid().text("TITLE"), "Short TITLE");
    EXPECT_EQ(bid().text("TERMS"), "Short TERMS");
    EXPECT_EQ(bid().text("DESC"), "Kitchen remodel");
    EXPECT_EQ(bid().text("PDESC"), "Replace the cabinets.");
    EXPECT_EQ(bids(), QList<std::int64_t>{bidId});
    EXPECT_EQ(run.screen.statusText(1), "Switched to Short form template");
    // The current template again changes nothing.
    bid().edit();
    bid().setText("TITLE", "Mine");
    bid().post();
    page().TemplateSelectorClick();
    EXPECT_EQ(bid().text("TITLE"), "Mine");
}

TEST_F(BidDocumentTabTest, PreviewStoresTheAddendumOnlyWhenTheDocumentFits)
{
    CapturedOutput output;
    test::MessageRecorder messages;
    chooseWithoutStoring(1);
    page().BidPreviewClick();
    ASSERT_EQ(output.previews.size(), 1u);
    EXPECT_EQ(bid().integer("BDPF"), 1);
    EXPECT_EQ(bids(), QList<std::int64_t>{bidId});

    // A template that cannot fit one page.
    bids().clear();
    TableComponent& t = run.data.BidFormatTable;
    const bool single = t.boolean("SINGLE");
    const std::int64_t top = t.integer("CNTOP");
    t.edit();
    t.setBoolean("SINGLE", true);
    t.setInteger("CNTOP", 990);
    t.post();
    chooseWithoutStoring(0);
    page().BidPreviewClick();
    EXPECT_EQ(output.previews.size(), 1u);
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().back().caption, "Bid format out of bounds");
    EXPECT_EQ(bid().integer("BDPF"), 1);
    EXPECT_TRUE(bids().isEmpty());
    // The template is shared by the later tests.
    t.edit();
    t.setBoolean("SINGLE", single);
    t.setInteger("CNTOP", top);
    t.post();
}

TEST_F(BidDocumentTabTest, TheBidViewsRefreshAndNumberReachTheTab)
{
    // The Bid contents tab's refresh carries the tab's half: a new date shows without a call of its own.
    bid().edit();
    bid().setDate("DATE", QDate(2026, 4, 1));
    bid().post();
    run.screen.BidsTab->RefreshBidView();
    EXPECT_EQ(page().DatePicker->date(), QDate(2026, 4, 1));
    run.screen.Hooks.ShowBidNumber(17.25);
    EXPECT_EQ(page().DBEdit23->text(), "17.2500");
}

TEST_F(BidDocumentTabTest, DoubleClickOnTheBidNumberOpensTheBidsNumberDialog)
{
    bids::TEditBidNumber& dialog = *run.screen.BidsTab->EditBidNumber;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = dialog.isVisible();
        dialog.reject();
    });
    page().DBEdit23DblClick();
    EXPECT_TRUE(opened);
    EXPECT_EQ(dialog.DBEdit23->text(), "42.5000");
    EXPECT_EQ(bid().number("BIDNO"), 42.5);
}

TEST_F(BidDocumentTabTest, SendOpensTheEmailDialogOnTheBid)
{
    // The desktop's mail program: no connection is made when the dialog opens.
    run.screen.State.MailSettings.EMAILUO = true;
    run.screen.State.MailSettings.EMAILPT.clear();
    page().CallSendEMailClick();
    auto* dialog = run.screen.findChild<reports::TSendEmail*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(run.screen.statusText(1), "");
    dialog->close();
    // Made once: a second click opens the same dialog.
    page().CallSendEMailClick();
    EXPECT_EQ(run.screen.findChildren<reports::TSendEmail*>().size(), 1);
    dialog->close();
}

TEST_F(BidDocumentTabTest, ClearAndAddEstimateDescription)
{
    page().ResetEstimateDescClick();
    EXPECT_EQ(bid().text("PDESC"), "");
    EXPECT_EQ(bids(), QList<std::int64_t>{bidId});
}

TEST_F(BidDocumentTabTest, AddEstimateDescPutsTheEstimatesInFront)
{
    // Material 2 x 500 with 10 %, labor 2 x 2.5 h x 100 with 20 %: the bid is priced before the
    // links' and the bid's figures are read.
    addLinkedEstimate(bidId + 31, "Kitchen", 500, 2.5, 100);
    addMarkup(bidId + 32, 2, 0.10);
    addMarkup(bidId + 33, 1, 0.20);
    page().PutEstimateSummaryInDesc->setChecked(true);
    page().PutTotalsInDesc->setChecked(false);
    page().AddEstimateDescClick();
    EXPECT_TRUE(bid().text("PDESC").startsWith("Kitchen: $1,700.00\n\n"))
        << bid().text("PDESC").toStdString();
    EXPECT_TRUE(bid().text("PDESC").endsWith("Replace the cabinets."));

    // The totals are the bid's stored ones, written by the same pricing.
    page().PutEstimateSummaryInDesc->setChecked(false);
    page().PutTotalsInDesc->setChecked(true);
    page().AddEstimateDescClick();
    const QString text = bid().text("PDESC");
    EXPECT_TRUE(text.startsWith("Kitchen\n\nKitchen: $1,700.00\n\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\nSubtotal:    $1,700.00\nTaxes:    $0.00\nGrand total:    $1,700.00"))
        << text.toStdString();
    EXPECT_DOUBLE_EQ(bid().number("GTOTAL"), 1700);
}

TEST_F(BidDocumentTabTest, PreviewPricesTheBidAndListsMarkedUpLines)
{
    CapturedOutput output;
    test::MessageRecorder messages;
    addLinkedEstimate(bidId + 51, "Kitchen");
    addMarkup(bidId + 52, 0, 0.10);
    chooseWithoutStoring(1);
    const std::optional<bids::BidDocumentRun> prepared = page().PrepareRun(true);
    ASSERT_TRUE(prepared);
    // Sink 2 x 240 and Install 3 h x 40, each with 10 %.
    const QString lines = prepared->lineList.join('\n');
    EXPECT_TRUE(lines.contains("528.00")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("132.00")) << lines.toStdString();
    EXPECT_FALSE(lines.contains("480.00")) << lines.toStdString();
    EXPECT_DOUBLE_EQ(bid().number("GTOTAL"), 660);
    TableComponent& links = run.data.IProjectTable2;
    ASSERT_TRUE(links.locate("PID", bidId + 51));
    EXPECT_DOUBLE_EQ(links.number("MATCOST"), 480);
    EXPECT_DOUBLE_EQ(links.number("LABORCOST"), 120);
    EXPECT_FLOAT_EQ(float(links.number("MATMRKUP")), 0.1f);
    page().BidPreviewClick();
    EXPECT_EQ(output.previews.size(), 1u);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(' ').toStdString();
}

// A conduit of 12'6" at $0.87 a foot with 10 % gives $11.97 (10.88 and its markup of 1.09). With
// the lengths shown its price is per foot, $0.9576 (1 x 12.50 x 0.9576 = 11.97); with them left out
// by the tab's check box, per piece shown, $11.9700.
TEST_F(BidDocumentTabTest, TheUnitsCheckBoxChoosesWhatTheAddendumsPriceIsPer)
{
    addLinkedEstimate(bidId + 61, "Conduit run", 0.87);
    TableComponent& items = run.data.EstimateTable2;
    ASSERT_TRUE(items.locate("ESTID", (bidId + 61) * 10 + 1));
    items.edit();
    items.setText("DESC", "EMT conduit 3/4 in");
    items.setNumber("QTY", 1);
    items.setNumber("TYPE", 2);
    items.setNumber("LENTYPE", 2);
    items.setNumber("FEET", 12);
    items.setNumber("INCHES", 6);
    items.post();
    addMarkup(bidId + 62, 0, 0.10);
    chooseWithoutStoring(1);
    QCheckBox* units = page().IncludeUnitLengths;
    ASSERT_TRUE(units->isEnabled());
    for (bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        if (units->isChecked() != shown)
            QTest::mouseClick(units, Qt::LeftButton, {}, units->rect().center());
        ASSERT_EQ(units->isChecked(), shown);
        const std::optional<bids::BidDocumentRun> prepared = page().PrepareRun(true);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->includeUnits, shown);
        QStringList conduit;
        for (const QString& line : prepared->lineList)
            if (line.startsWith("EMT conduit"))
                conduit = line.split('\t');
        ASSERT_EQ(conduit.size(), 7) << prepared->lineList.join('\n').toStdString();
        EXPECT_EQ(conduit[2], "1.0000");
        EXPECT_EQ(conduit[3], "12.50");
        EXPECT_EQ(conduit[5], shown ? "$0.9576" : "$11.9700");
        EXPECT_EQ(conduit[6], "$11.97");
    }
}

// Mode 1 lists each estimate's items in the order chosen on the main form.
TEST_F(BidDocumentTabTest, EstimateDetailsFollowTheEstimateSortChoice)
{
    addLinkedEstimate(bidId + 81, "Porch");
    const int byDesc = static_cast<int>(run.screen.State.SortIndexNames.EstimateItems.indexOf("DESC"));
    ASSERT_GT(byDesc, 0);
    chooseWithoutStoring(1);
    for (const auto& [choice, first, second] :
         {std::tuple{0, "Sink", "Install"}, std::tuple{byDesc, "Install", "Sink"}}) {
        run.screen.EstimateSortBy->setItemIndex(choice);
        const std::optional<bids::BidDocumentRun> prepared = page().PrepareRun(true);
        ASSERT_TRUE(prepared);
        const QStringList& lines = prepared->lineList;
        ASSERT_GE(lines.size(), 4);
        EXPECT_TRUE(lines[2].startsWith(first)) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[3].startsWith(second)) << lines.join('|').toStdString();
    }
    run.screen.EstimateSortBy->setItemIndex(0);
}

// The other items' "Sort by" decides the tax slots and which three commissions count; the Bid
// document tab prices with it as the bid summary does. By description: the fees A, B and C count
// (1,060.00) and the County tax takes the first slot (TAX3); unsorted: Z, A and B (1,130.00) and
// the State tax.
TEST_F(BidDocumentTabTest, TheDocumentPricesWithTheOtherItemsSortChoice)
{
    test::MessageRecorder messages;
    addLinkedEstimate(bidId + 91, "Shop", 500, 0, 0);
    TableComponent& items = run.data.EstimateTable2;
    ASSERT_TRUE(items.locate("ESTID", (bidId + 91) * 10 + 1));
    items.edit();
    items.setBoolean("S3", true);
    items.post();
    run.screen.State.Country = 1;
    addOther(bidId + 92, 2, "State tax", 0.05, 2);
    addOther(bidId + 93, 2, "County tax", 0.01, 2);
    addOther(bidId + 94, 4, "Z fee", 100);
    addOther(bidId + 95, 4, "A fee", 10);
    addOther(bidId + 96, 4, "B fee", 20);
    addOther(bidId + 97, 4, "C fee", 30);
    chooseWithoutStoring(1);
    for (const auto& [sortBy, total, firstTax, firstAmount] :
         {std::tuple{2, 1060.0, "County tax", 10.0}, std::tuple{0, 1130.0, "State tax", 50.0}}) {
        run.screen.OtherSortBy->setItemIndex(sortBy);
        ASSERT_TRUE(page().PrepareRun(true));
        EXPECT_DOUBLE_EQ(bid().number("GTOTAL"), total) << sortBy;
        EXPECT_TRUE(bid().text("DTAX3").startsWith(firstTax)) << bid().text("DTAX3").toStdString();
        EXPECT_DOUBLE_EQ(bid().number("TAX3"), firstAmount) << sortBy;
    }
    run.screen.OtherSortBy->setItemIndex(0);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(' ').toStdString();
}

TEST_F(BidDocumentTabTest, FourMarkupItemsStopThePricingAndBuildNothing)
{
    CapturedOutput output;
    test::MessageRecorder messages;
    addLinkedEstimate(bidId + 61, "Kitchen");
    for (int i = 2; i <= 5; ++i)
        addMarkup(bidId + 60 + i, 0, 0.01);
    chooseWithoutStoring(1);
    page().BidPreviewClick();
    EXPECT_TRUE(output.previews.empty());
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().front().text, "No more than three Markup items can be specified");
    EXPECT_EQ(messages.shown().front().caption, "Change Other items");
    EXPECT_EQ(bid().integer("BDPF"), 0);
    EXPECT_DOUBLE_EQ(bid().number("GTOTAL"), 0);
    TableComponent& links = run.data.IProjectTable2;
    ASSERT_TRUE(links.locate("PID", bidId + 61));
    EXPECT_DOUBLE_EQ(links.number("MATCOST"), 1); // the stale figure: nothing was priced

    const int shown = messages.shown().size();
    page().AddEstimateDescClick();
    EXPECT_EQ(bid().text("PDESC"), "Replace the cabinets.");
    EXPECT_GT(messages.shown().size(), shown);
    EXPECT_TRUE(bids().isEmpty());
}

TEST_F(BidDocumentTabTest, AddNotesAppendsItemLinesWithOneHeaderPerOpening)
{
    addLinkedEstimate(bidId + 41, "Bath");
    for (TableComponent* t : {&run.data.ProjectsTable3, &run.data.EstimateTable5})
        if (!t->isOpen())
            t->open();
    page().AddText->click();
    bids::TAddNotes* dialog = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (auto* d = qobject_cast<bids::TAddNotes*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->OpenFlag);
    EXPECT_EQ(run.data.ProjectsTable3.recordCount(), 1);
    // Labor QTY 2 x HOURS 1.5.
    const QStringList lines = dialog->BuildItemDescriptionLines(true, true, (bidId + 41) * 10 + 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("3.00"));
    dialog->ItemHeaderAdded = false;
    ASSERT_TRUE(run.data.EstimateTable5.locate("ESTID", (bidId + 41) * 10 + 1));
    dialog->EstDescGridDblClick();
    ASSERT_TRUE(run.data.EstimateTable5.locate("ESTID", (bidId + 41) * 10 + 2));
    dialog->EstDescGridDblClick();
    const QString text = bid().text("PDESC");
    EXPECT_EQ(text.count("Item description"), 1);
    EXPECT_TRUE(text.contains("Sink"));
    EXPECT_TRUE(text.contains("Install"));
    dialog->AddAllClick();
    EXPECT_FALSE(dialog->OpenFlag);
    EXPECT_EQ(bid().text("PDESC").count("Item description"), 2);
}

// The dialog's two lists show the estimate's name and the items' descriptions whole: each list's one
// column fills it and grows to its longest value, the list then scrolling sideways.
TEST_F(BidDocumentTabTest, AddNotesListsShowLongNamesWhole)
{
    const QString name = "Basement finish-out with new branch circuits and panel upgr";
    addLinkedEstimate(bidId + 51, name);
    for (TableComponent* t : {&run.data.ProjectsTable3, &run.data.EstimateTable5})
        if (!t->isOpen())
            t->open();
    page().AddText->click();
    bids::TAddNotes* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<bids::TAddNotes*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    for (widgets::DBGrid* grid : {dialog->ProjectGrid2, dialog->EstDescGrid}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_GT(grid->model()->rowCount(), 0);
        EXPECT_GE(grid->columnWidth(0), grid->viewport()->width()) << "the column leaves room beside it";
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString text = grid->model()->index(row, 0).data().toString();
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(text) + 8, grid->columnWidth(0))
                << text.toStdString();
        }
    }
    EXPECT_EQ(dialog->ProjectGrid2->model()->index(0, 0).data().toString().trimmed(), name);

    // "Add all" writes the item table; at the window's design size the description box shows each
    // item with its subtotal on one line.
    run.screen.resize(890, 612);
    QTest::mouseClick(dialog->AddAll, Qt::LeftButton);
    QApplication::processEvents();
    widgets::DBMemo* memo = page().DBMemo1;
    ASSERT_TRUE(memo->toPlainText().contains("Subtotal"));
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.layout()->lineCount(), 1) << block.text().toStdString();
}

// The lines follow the Estimate tab's sort choice, as the estimate report does, and carry the bid's
// markups.
TEST_F(BidDocumentTabTest, AddNotesListsItemsInTheEstimateSortOrderWithTheBidsMarkups)
{
    addLinkedEstimate(bidId + 71, "Porch");
    addMarkup(bidId + 72, 2, 0.10);
    for (TableComponent* t : {&run.data.ProjectsTable3, &run.data.EstimateTable5})
        if (!t->isOpen())
            t->open();
    const QStringList& tags = run.screen.State.SortIndexNames.EstimateItems;
    const int byDesc = static_cast<int>(tags.indexOf("DESC"));
    ASSERT_GT(byDesc, 0) << tags.join(',').toStdString();
    page().AddText->click();
    bids::TAddNotes* dialog = run.screen.findChild<bids::TAddNotes*>();
    if (!dialog)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<bids::TAddNotes*>(w))
                dialog = d;
    ASSERT_NE(dialog, nullptr);
    struct Case {
        int choice;
        QStringList order;
    };
    for (const Case& c : {Case{0, {"Sink", "Install"}}, Case{byDesc, {"Install", "Sink"}}}) {
        run.screen.EstimateSortBy->setItemIndex(c.choice);
        const QStringList before = bid().text("PDESC").split('\n');
        dialog->AddAllClick();
        const QStringList added = bid().text("PDESC").split('\n').mid(before.size());
        ASSERT_GE(added.size(), 3) << bid().text("PDESC").toStdString();
        EXPECT_TRUE(added[1].startsWith(c.order[0])) << added.join('|').toStdString();
        EXPECT_TRUE(added[2].startsWith(c.order[1])) << added.join('|').toStdString();
        // Sink: 2 x 240 with 10 % on material; the labor has no markup.
        EXPECT_TRUE(added.join('\n').contains("$528.00")) << added.join('|').toStdString();
        EXPECT_TRUE(added.join('\n').contains("$120.00")) << added.join('|').toStdString();
        page().AddText->click();
    }
    dialog->close();
}

// Terms whose stored text cannot be read (another program wrote over its block): reaching the bid
// shows the damage box once, naming the memo file and the block; the terms box stays empty and takes
// no typing, and neither file is written.
TEST_F(BidDocumentTabTest, TermsThatCannotBeReadAreToldAndNotTypedOver)
{
    const QString table = dbf::resolveTablePath(run.screen.State.DataFolder, "bid.dbf");
    const QString memo = dbf::companionPath(table, dbf::memoExtension);
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Another bid of the customer, last in its list; its terms go to the memo file's next free block.
    const QByteArray head = bytes(memo).left(4);
    const qint64 termsBlock = qFromLittleEndian<quint32>(head.constData());
    TableComponent& b = run.data.BidTable2;
    b.append();
    b.setInteger("BIDID", bidId + 1);
    b.setInteger("CID", 5);
    b.setText("DESC", "Zz porch roof");
    b.setText("TERMS", "Net 30 days");
    b.setInteger("BIDFID", firstTemplate);
    b.post();
    bid().refresh();
    {
        QFile file(memo);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(termsBlock * 512));
        ASSERT_EQ(file.read(11), QByteArray("\xff\xff\x08\x00", 4) + QByteArray("\x13\0\0\0", 4) + "Net");
        ASSERT_TRUE(file.seek(termsBlock * 512));
        file.write(QByteArray(4, '\0'));
    }
    const QByteArray damagedMemo = bytes(memo), damagedTable = bytes(table);

    test::MessageRecorder boxes;
    run.screen.show();
    QTabBar* tabs = run.screen.TabControl->tabBar();
    auto clickTab = [&](QWidget* page) {
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(run.screen.TabControl->indexOf(page)).center());
        ASSERT_EQ(run.screen.TabControl->currentWidget(), page);
    };
    clickTab(run.screen.BidContents);
    widgets::DBGrid* grid = run.screen.BidGrid;
    int desc = 0;
    while (desc < grid->model()->columnCount() &&
           grid->gridModel().columns()[static_cast<size_t>(desc)].field != QLatin1String("DESC"))
        ++desc;
    // The list is in the order of the descriptions: the bid is its last row.
    const int porch = grid->model()->rowCount() - 1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(porch, desc)).center());
    ASSERT_EQ(bid().integer("BIDID"), bidId + 1);
    clickTab(run.screen.BidDocument);

    widgets::DBMemo* terms = page().DBMemo2;
    const QString reason = memo + ": block " + QString::number(termsBlock);
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith("Table bid.dbf may be damaged- use Smart restore"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(reason)) << boxes.texts()[0].toStdString();
    EXPECT_EQ(terms->toPlainText(), "");
    EXPECT_TRUE(terms->isReadOnly());
    EXPECT_TRUE(terms->placeholderText().contains(reason)) << terms->placeholderText().toStdString();

    QTest::mouseClick(terms->viewport(), Qt::LeftButton, {}, terms->viewport()->rect().center());
    QTest::keyClicks(terms, "Net 60 days");
    QTest::keyClick(terms, Qt::Key_Return);
    clickTab(run.screen.BidContents);
    clickTab(run.screen.BidDocument);
    EXPECT_EQ(terms->toPlainText(), "");
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_FALSE(bid().isEditing());
    EXPECT_EQ(bytes(memo), damagedMemo);
    EXPECT_EQ(bytes(table), damagedTable);
}

TEST_F(BidDocumentTabTest, Screenshot)
{
    const QString folder = costrel::test::shotsFolder();
    core::ApplyApplicationLook(*qApp);
    // The description as the buttons write it: the estimates and totals of a priced bid with a 10 %
    // markup, then every item of its estimate with units and lengths.
    addLinkedEstimate(bidId + 81, "Kitchen");
    addMarkup(bidId + 82, 0, 0.10);
    page().PutEstimateSummaryInDesc->setChecked(true);
    page().PutTotalsInDesc->setChecked(true);
    page().AddEstimateDescClick();
    for (TableComponent* t : {&run.data.ProjectsTable3, &run.data.EstimateTable5})
        if (!t->isOpen())
            t->open();
    page().AddText->click();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<bids::TAddNotes*>(w)) {
            dialog->IncludeUnitLengths->setChecked(true);
            dialog->AddAllClick();
        }
    page().RefreshBidDocument();
    run.screen.show();
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("bid_document_tab.png")));
}

} // namespace
} // namespace costrel
