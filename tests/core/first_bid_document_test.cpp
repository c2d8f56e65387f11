// The first bid on a new database: the default template is there from the first start, the new bid
// takes its texts, and its printed document carries them without the preview's frames.
#include "bids/bid_contents_page.h"
#include "bids/bid_document_page.h"
#include "estimates/customers_page.h"
#include "platform/dbf/table.h"
#include "platform/report/page_painter.h"
#include "platform/report/report_output.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "program_fixture.h"
#include "reports/reports_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using reports::test::CapturedOutput;
using reports::test::runTool;

int dashedShapes(const report::ReportPage& page)
{
    int count = 0;
    for (const report::PageItem& item : page.items)
        if (const auto* shape = std::get_if<report::ShapeItem>(&item); shape && shape->dashed)
            ++count;
    return count;
}

TEST(FirstBidDocument, TheDefaultTemplateIsThereAndChosenFromTheFirstStart)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder out;
    test::ProgramRun run;
    run.start();
    run.screen.resize(1000, 700);
    run.screen.show();

    // bidfrmt.dbf as another reader sees it after the first start.
    {
        dbf::Table templates;
        templates.open(run.screen.State.DataFolder, "bidfrmt.dbf");
        ASSERT_EQ(templates.recordCount(), 1);
        templates.read(1);
        EXPECT_EQ(templates.text("DESC").trimmed(), "Default template");
        EXPECT_EQ(templates.text("TEXT4").trimmed(), "Subtotal:");
        EXPECT_EQ(templates.text("TEXT5").trimmed(), "All taxes:");
        EXPECT_EQ(templates.text("TEXT6").trimmed(), "Grand total:");
        EXPECT_FALSE(templates.boolean("SET"));
    }

    // A customer, then a new bid for it by the bid navigator's "+".
    test::AppendCustomer(run, 5, "Riverside Roofing");
    run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    for (TableComponent* t : {&run.data.CompanyTable, &run.data.BidTable})
        t->refresh();
    run.screen.State.FilteredCustomerId = 0;
    ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
    run.screen.CustomersTab->ApplyCustomerFilters();
    QTest::mouseClick(run.screen.BidsTab->BidNavigator->button(widgets::NavigateButton::Insert),
                      Qt::LeftButton);
    // A name typed into the new bid's row, then the click on the Bid document tab, which stores it.
    widgets::DBGrid* bidGrid = run.screen.BidGrid;
    int desc = 0;
    while (desc < bidGrid->model()->columnCount() &&
           bidGrid->gridModel().columns()[static_cast<size_t>(desc)].field != QLatin1String("DESC"))
        ++desc;
    ASSERT_TRUE(bidGrid->gridModel().setCellText(bidGrid->gridModel().currentRow(), desc, "Spring"));
    QTabBar* tabs = run.screen.TabControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(run.screen.TabControl->indexOf(run.screen.BidDocument)).center());
    ASSERT_EQ(run.screen.TabControl->currentWidget(), run.screen.BidDocument);
    TableComponent& bids = run.data.BidTable;
    ASSERT_EQ(bids.recordCount(), 1);
    EXPECT_EQ(bids.text("TEXT4").trimmed(), "Subtotal:");
    EXPECT_EQ(bids.text("TEXT5").trimmed(), "All taxes:");
    EXPECT_EQ(bids.text("TEXT6").trimmed(), "Grand total:");
    EXPECT_EQ(bids.text("TITLE").trimmed(), "PROPOSAL");

    // The Bid document tab offers and shows the template.
    bids::BidDocumentPage& page = *run.screen.BidDocumentTab;
    page.RefreshBidDocument();
    ASSERT_EQ(page.TemplateSelector->count(), 1);
    EXPECT_EQ(page.TemplateSelector->currentText(), "Default template");

    // Preview: the frames of the description and terms show on the screen only.
    CapturedOutput output;
    QTest::mouseClick(page.BidPreview, Qt::LeftButton);
    ASSERT_EQ(output.previews.size(), 1u);
    const report::ReportDocument& preview = output.previews.back();
    EXPECT_EQ(dashedShapes(preview.pages[0]), 2);
    EXPECT_EQ(dashedShapes(report::onPaper(preview).pages[0]), 0);

    // The preview saved as PDF, as its "Save as PDF" does, and the printed document.
    const QString pdf = out.path() + "/first-bid.pdf";
    ASSERT_TRUE(report::writePdf(preview, pdf));
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    for (const char* expected : {"PROPOSAL", "Subtotal:", "All taxes:", "Grand total:", "Riverside Roofing"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    QTest::mouseClick(page.BidPrint, Qt::LeftButton);
    ASSERT_EQ(output.prints.size(), 1u);
    EXPECT_EQ(dashedShapes(output.prints.back().pages[0]), 0);
    const QStringList printed = output.prints.back().pages[0].texts();
    for (const char* expected : {"PROPOSAL", "Subtotal:", "All taxes:", "Grand total:"})
        EXPECT_TRUE(printed.contains(expected)) << expected;
}

} // namespace
} // namespace costrel
