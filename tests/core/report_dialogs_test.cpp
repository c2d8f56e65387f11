// The Estimate tab's "Print estimate" and "Print W.O." on a started program: each opens its dialog,
// and the dialog's Preview shows the current estimate's items.
#include "core/report_dialogs.h"
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/report/page_painter.h"
#include "platform/widgets/db_grid.h"
#include "program_fixture.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/reports_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using reports::test::CapturedOutput;
using test::ProgramRun;

// One estimate line as addItem posts it. visible goes to S4, and a row with visible false is left
// out of the printed estimate.
struct Row {
    RecordId estid;
    const char* code;
    const char* desc;
    double qty, price;
    bool visible = true;
};

// Fixture with its own home, so each test has a fresh database, and a program started at 1000 ×
// 700. rows holds four parts, the last one hidden.
class ReportDialogsTest : public ::testing::Test {
protected:
    ReportDialogsTest()
    {
        run.start();
        run.screen.resize(1000, 700);
    }

    // Posts customer 5 and a project pid under it, with rows as its items. It then refreshes the
    // views, clears and reapplies the customer filter, makes the project current and shows the
    // Estimate tab, so the print buttons act on this estimate.
    void addEstimate(RecordId pid, const QString& desc, const std::vector<Row>& rows)
    {
        TableComponent& c = run.data.CompanyTable2;
        c.append();
        c.setInteger("CID", 5);
        c.setText("NAME", "Acme Roofing");
        c.setNumber("UPDATE", 1);
        c.post();
        TableComponent& p = run.data.ProjectsTable2;
        p.append();
        p.setInteger("PID", pid);
        p.setInteger("CID", 5);
        p.setText("DESC", desc);
        p.setText("ESTNAME", "Ann");
        p.setDate("DATE", QDate(2024, 3, 5));
        p.setNumber("UPDATE", 1);
        p.post();
        for (const Row& r : rows)
            addItem(pid, r);
        for (TableComponent* table :
             {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.EstimateTable})
            table->refresh();
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
        run.screen.CustomersTab->ApplyCustomerFilters();
        ASSERT_TRUE(run.data.ProjectsTable.locate("PID", pid));
        run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    }

    // DELETEDX false and UPDATE 1 make the item a live record.
    void addItem(RecordId pid, const Row& r)
    {
        TableComponent& t = run.data.EstimateTable2;
        t.append();
        t.setInteger("ESTID", r.estid);
        t.setInteger("PID", pid);
        t.setText("CODE", r.code);
        t.setText("DESC", r.desc);
        t.setBoolean("S4", r.visible);
        t.setBoolean("S5", true);
        t.setBoolean("ISPART", true);
        t.setNumber("TYPE", 4);
        t.setNumber("QTY", r.qty);
        t.setNumber("PRICE", r.price);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }

    // Clicks a print button of the Estimate tab; while its modal dialog is open, inside runs with
    // it and the dialog is closed. False when no dialog opened.
    bool withDialog(QPushButton* button, const std::function<void(QDialog&)>& inside)
    {
        bool opened = false;
        // Queued before the click, the timer fires inside the dialog's event loop. An ASSERT
        // failing inside returns only from that lambda, and the dialog is still closed, so click()
        // can return.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            inside(*dialog);
            dialog->close();
        });
        button->click();
        QApplication::processEvents();
        return opened;
    }

    // Pictures are saved only when COSTREL_SHOTS_DIR names a folder. When it is empty, shoot and
    // shootPage do nothing.
    QString shotFolder() const { return QString::fromLocal8Bit(qgetenv("COSTREL_SHOTS_DIR")); }

    void shoot(QWidget& widget, const QString& name)
    {
        if (!shotFolder().isEmpty()) {
            EXPECT_TRUE(widget.grab().save(QDir(shotFolder()).filePath(name)));
        }
    }

    void shootPage(const report::ReportPage& page, const QString& name)
    {
        if (shotFolder().isEmpty())
            return;
        // The page is painted on a white image of fixed size and saved as a picture of the
        // preview.
        QImage image(816, 1056, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        report::paintPage(painter, page);
        painter.end();
        EXPECT_TRUE(image.save(QDir(shotFolder()).filePath(name)));
    }

    static QString allText(const report::ReportDocument& document)
    {
        // The texts of every page are joined by newlines, so a contains check finds a text on any
        // page.
        QStringList texts;
        for (const report::ReportPage& page : document.pages)
            texts += page.texts();
        return texts.join('\n');
    }

    test::ScopedHome home; // a fresh database for every test
    ProgramRun run;
    const std::vector<Row> rows{{1, "CP12", "Copper pipe 1/2in", 3, 2.5},
                                {2, "EL90", "Elbow 90", 4, 1.25},
                                {3, "SLD", "Solder", 1, 7},
                                {4, "HID", "Hidden member", 2, 9, false}};
};

struct PrintCase {
    // A pointer to a member of EstimatePage, applied to the screen's Estimate tab with ->*.
    QPushButton* estimates::EstimatePage::*button;
    const char* previewButton;
    const char* title;
    QStringList expected; // texts of the preview's pages
    const char* dialogShot;
    const char* pageShot;
};

TEST_F(ReportDialogsTest, EachPrintButtonOpensItsDialogWhosePreviewListsTheItems)
{
    const PrintCase cases[] = {
        {&estimates::EstimatePage::PrintEstimate,
         "PreviewEstimate",
         "Preview and print estimate",
         // 7.50 + 5.00 + 7.00; the hidden assembly member is neither printed nor summed
         {"CP12", "Copper pipe 1/2in", "EL90", "Elbow 90", "SLD", "Solder", "Garage roof", "$19.50", "Page 1",
          "of  1"},
         "estimate-dialog.png",
         "estimate-preview.png"},
        {&estimates::EstimatePage::PrintWorkOrder,
         "PreviewWorkOrder",
         "Preview and print work orders",
         {"Copper pipe 1/2in", "Elbow 90", "Solder", "Garage roof"},
         "work-order-dialog.png",
         "work-order-preview.png"},
    };
    addEstimate(50, "Garage roof", rows);
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh capture for each case. Each case expects exactly one preview caught during it.
        CapturedOutput output;
        QString title;
        ASSERT_TRUE(withDialog(run.screen.EstimateTab->*c.button, [&](QDialog& dialog) {
            title = dialog.windowTitle();
            shoot(dialog, c.dialogShot);
            auto* preview = dialog.findChild<QPushButton*>(c.previewButton);
            ASSERT_NE(preview, nullptr);
            preview->click();
        }));
        EXPECT_EQ(title, c.title);
        ASSERT_EQ(output.previews.size(), 1u);
        const QString text = allText(output.previews.front());
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in\n"
                                                 << text.toStdString();
        // The hidden row, with S4 false, appears in neither report.
        EXPECT_FALSE(text.contains("Hidden member"));
        shootPage(output.previews.front().pages.front(), c.pageShot);
    }
}

// A kept copy serves the next estimate report until the items are shown again; then it is copied
// afresh, so an item added meanwhile is printed.
TEST_F(ReportDialogsTest, TheEstimateReportCopiesAgainAfterTheItemsAreShownAgain)
{
    addEstimate(50, "Garage roof", rows);
    CapturedOutput output;
    auto preview = [&] {
        return withDialog(run.screen.EstimateTab->PrintEstimate, [](QDialog& dialog) {
            dialog.findChild<QPushButton*>("PreviewEstimate")->click();
        });
    };
    ASSERT_TRUE(preview());
    // The first preview leaves a kept copy marked current.
    ASSERT_TRUE(run.screen.State.EstimateCopyCurrent);
    // Ball valve, 1 at 0, is posted after the copy was made.
    addItem(50, {9, "VLV", "Ball valve", 1, 0});
    run.screen.EstimateTab->ShowEstimateItems();
    // Showing the items again marks the copy stale, so the next preview copies afresh.
    EXPECT_FALSE(run.screen.State.EstimateCopyCurrent);
    ASSERT_TRUE(preview());
    // output caught both previews, and the last one lists the new item.
    ASSERT_EQ(output.previews.size(), 2u);
    EXPECT_TRUE(allText(output.previews.back()).contains("Ball valve"));
}

TEST_F(ReportDialogsTest, WithoutAnEstimateNeitherDialogOpens)
{
    test::MessageRecorder messages;
    // No estimate was added, so each button shows the one box "No estimate defined" and opens no
    // dialog. The messages are cleared first so each button is checked on its own.
    for (QPushButton* button :
         {run.screen.EstimateTab->PrintEstimate, run.screen.EstimateTab->PrintWorkOrder}) {
        messages.clear();
        EXPECT_FALSE(withDialog(button, [](QDialog&) {}));
        EXPECT_EQ(messages.texts(), QStringList{"No estimate defined"});
    }
}

// The report columns follow the grid: titles and widths of the columns in use, and the remembered
// widths of the length columns.
TEST_F(ReportDialogsTest, TheColumnsAreReadFromTheEstimateGrid)
{
    // Read straight after start, with the grid as it comes.
    const reports::EstimateGridColumns columns = run.screen.Reports->gridColumns();
    widgets::DBGrid& grid = *run.screen.EstimateGrid;
    for (int c = 0; c < reports::EstimateGridColumns::Count; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(columns.titles[size_t(c)], core::estimateColumnTitle(grid, c));
        // The printed estimate takes the widths the user gave, not the wider ones the screen may show.
        EXPECT_EQ(columns.widths[size_t(c)], columns.titled(c) ? grid.layoutColumnWidth(c) : 0);
    }
    // Length widths come from the remembered column widths: entry 0 from column 10, entry 2 from
    // column 12.
    EXPECT_EQ(columns.lengthWidths[0], run.screen.EstimateColumnWidths[10]);
    EXPECT_EQ(columns.lengthWidths[2], run.screen.EstimateColumnWidths[12]);
    EXPECT_EQ(columns.titles[0], "Code");
}

TEST_F(ReportDialogsTest, BidSummaryButtonOpensTheDialogOnTheCurrentBid)
{
    // Bid 70 for customer 5 is posted, linked to project 50 through record 71, and made current on
    // the Bid contents tab.
    addEstimate(50, "Garage roof", rows);
    TableComponent& bids = run.data.BidTable2;
    bids.append();
    bids.setInteger("BIDID", 70);
    bids.setInteger("CID", 5);
    bids.setText("DESC", "Garage and porch");
    bids.setNumber("BIDNO", 1042);
    bids.setBoolean("DELETEDX", false);
    bids.setNumber("UPDATE", 1);
    bids.post();
    TableComponent& links = run.data.IProjectTable2;
    links.append();
    links.setInteger("IPID", 71);
    links.setInteger("BIDID", 70);
    links.setInteger("PID", 50);
    links.setBoolean("DELETEDX", false);
    links.setNumber("UPDATE", 1);
    links.post();
    run.data.BidTable.refresh();
    ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{70}));
    run.screen.TabControl->setCurrentWidget(run.screen.BidContents);

    auto* button = run.screen.BidContents->findChild<QPushButton*>("CallPrintPreviewBidSummary");
    ASSERT_NE(button, nullptr);
    // The button's caption and hint are checked exactly as shown.
    EXPECT_EQ(button->text(), "Print / export bid summary");
    EXPECT_EQ(button->toolTip(), "Print / preview bid summary report or export to QuickBooks");
    CapturedOutput output;
    QString title;
    ASSERT_TRUE(withDialog(button, [&](QDialog& dialog) {
        title = dialog.windowTitle();
        shoot(dialog, "bid-summary-dialog.png");
        dialog.findChild<QPushButton*>("PreviewBidSummary")->click();
    }));
    EXPECT_EQ(title, "Print or export bid summary");
    ASSERT_EQ(output.previews.size(), 1u);
    const QString text = allText(output.previews.front());
    // The summary's total counts the hidden row too: 7.50 + 5.00 + 7.00 + 2 × 9.00 = 37.50, where
    // the printed estimate showed 19.50.
    for (const char* expected : {"Bid Summary for Acme Roofing:  Garage and porch", "Bid number:  1042",
                                 "Garage roof", "Grand total:  $37.50"})
        EXPECT_TRUE(text.contains(expected)) << expected << " not in\n" << text.toStdString();
    shootPage(output.previews.front().pages.front(), "bid-summary-preview.png");
    // The pricing stored the bid's total before taxes; the hidden member counts in the sums (x1).
    run.data.BidTable2.refresh();
    ASSERT_TRUE(run.data.BidTable2.locate("BIDID", RecordId{70}));
    // GTOTAL is formatted to two decimals, so the stored double is compared as the text 37.50.
    EXPECT_EQ(QString::number(run.data.BidTable2.number("GTOTAL"), 'f', 2), "37.50");
}

} // namespace
} // namespace costrel
