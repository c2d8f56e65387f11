// The program's small dialogs with a single fixed border: each keeps its size (no stretching and no
// maximise button), asks for no minimise or maximise button, and opens in the middle of the screen
// even when the main window stands elsewhere.
#include "bids/bid_dialogs.h"
#include "bids/bids_context.h"
#include "bids/other_item_dialogs.h"
#include "core/database_selection.h"
#include "core/empty_database_wiring.h"
#include "core/startup_services.h"
#include "estimates/assy_quantity_dialog.h"
#include "estimates/clone_project.h"
#include "estimates/edit_sl_names.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimates_context.h"
#include "exchange/empty_db_dialog.h"
#include "platform/widgets/screen_fit.h"
#include "program_fixture.h"
#include "quickbooks/import_qb_items_dialog.h"
#include "quickbooks/quickbooks_link.h"
#include "reports/bid_summary_report.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_bid_summary.h"
#include "reports/print_preview_estimate.h"
#include "setup/cw_setup.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace costrel {
namespace {

struct DialogCase {
    const char* title;
    bool staysOnTop;
    bool titleBarButtons; // false: a title strip of its own and no buttons at all
    std::function<QDialog*()> make;
};

// The program started, its main window in the screen's top-left corner, so that its middle is not the
// screen's.
class FixedDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.start();
        run.screen.setGeometry(0, 0, 420, 300);
        run.screen.show();
        QApplication::processEvents();
    }

    // Shows the dialog and expects its frame in the middle of the screen: a frame wider or higher than
    // the screen (the test screen is smaller than the program's least) stands over it either side.
    static void expectCentredWhenShown(QDialog& dialog)
    {
        dialog.show();
        QApplication::processEvents();
        const QRect area = widgets::AvailableAreaAt(QPoint());
        const QRect frame = dialog.frameGeometry();
        expectCentredAlong(frame.left(), frame.right(), area.left(), area.right());
        expectCentredAlong(frame.top(), frame.bottom(), area.top(), area.bottom());
    }
    // One direction, from the first pixel to the last.
    static void expectCentredAlong(int frameFirst, int frameLast, int areaFirst, int areaLast)
    {
        if (frameLast - frameFirst > areaLast - areaFirst) {
            EXPECT_LE(frameFirst, areaFirst);
            EXPECT_GE(frameLast, areaLast);
            return;
        }
        EXPECT_LE(std::abs((frameFirst + frameLast) - (areaFirst + areaLast)) / 2, 2)
            << frameFirst << ".." << frameLast << " in " << areaFirst << ".." << areaLast;
    }

    test::ScopedHome home;
    test::ProgramRun run;
};

TEST_F(FixedDialogs, KeepTheirSizeAndButtonsAndOpenCentredOnTheScreen)
{
    bids::BidsContext bidsContext;
    estimates::EstimatesContext estimatesContext;
    estimates::EstimateItemIndex items;
    reports::EstimateCopy copy(run.screen.State, run.data);
    reports::TEstimateReport report(run.screen.State, run.data,
                                    [] { return reports::EstimateGridColumns{}; });
    auto* pageFormat = new reports::TPageFormat(&run.screen);
    std::unique_ptr<core::TDatabaseSelection> selection;
    const DialogCase cases[] = {
        {"Edit bid date", true, true, [&] { return new bids::TEditBidDate(bidsContext, &run.screen); }},
        {"Specify tax details", true, true,
         [&] { return new bids::TSpecifyTaxDetails(bidsContext, &run.screen); }},
        {"Edit section / location names", true, true,
         [&] { return new estimates::TEditSLNames(estimatesContext, items, &run.screen); }},
        {"Enter Assembly quantity", true, false, [&] { return new estimates::TEditAssyDetail(&run.screen); }},
        {"Database management", false, true,
         [&] {
             selection = std::make_unique<core::TDatabaseSelection>(run.screen, run.services);
             return selection.get();
         }},
        {"Empty database", false, true, [&] { return core::EmptyDatabaseDialog(run.screen, run.services); }},
        {"Preview and print estimate", true, true,
         [&] {
             return new reports::TPrintPreviewEstimate(run.screen.State, run.data, copy, report, *pageFormat,
                                                       &run.screen);
         }},
        {"Page format", true, true, [&] { return pageFormat; }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.title);
        QPointer<QDialog> dialog = c.make();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
        expectCentredWhenShown(*dialog);

        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(bool(flags & Qt::WindowStaysOnTopHint), c.staysOnTop);
        if (c.titleBarButtons) {
            // The buttons are named one by one, so the window manager adds none of its own.
            EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
            EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_GE(dialog->width(), widgets::WidthForTitle(dialog->windowTitle()));
        }
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        EXPECT_EQ(dialog->size(), dialog->minimumSize());
        dialog->hide();
    }
}

// The larger dialogs also open with their frame, title bar and all, in the middle of the screen, not
// their client area, nor the top of the screen.
TEST_F(FixedDialogs, LargerDialogsOpenWithTheirFrameCentredOnTheScreen)
{
    estimates::EstimatesContext estimatesContext;
    estimatesContext.State = &run.screen.State;
    estimatesContext.Data = &run.data;
    estimates::EstimateItemIndex items;
    quickbooks::QuickBooksLink& link =
        quickbooks::QuickBooksLink::of(&run.screen, &run.screen.State, &run.data);
    reports::TBidSummaryReport summaryReport(run.data, [] { return std::pair<QString, QString>(); });
    reports::TPageFormat pageFormat(&run.screen);
    reports::BidSummaryContext summaryContext;
    summaryContext.State = &run.screen.State;
    summaryContext.Data = &run.data;
    const struct {
        const char* title;
        std::function<QDialog*()> make;
    } cases[] = {
        {"Costrel Works setup",
         [&] { return new setup::TCWSetup(core::SetupContextFor(run.screen), &run.screen); }},
        {"Find and clone an estimate",
         [&] {
             auto* clone = new estimates::TCloneProject(estimatesContext, items, &run.screen);
             clone->ShowCloneProject(); // as "Find estimate" opens it
             return clone;
         }},
        {"Import QuickBooks items", [&] { return new quickbooks::TImportQBItems(link, &run.screen); }},
        {"Print or export bid summary",
         [&] {
             return new reports::TPrintPreviewBidSummary(summaryContext, summaryReport, pageFormat, link,
                                                         &run.screen);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QDialog> dialog(c.make());
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
        expectCentredWhenShown(*dialog);
        dialog->hide();
    }
}

} // namespace
} // namespace costrel
