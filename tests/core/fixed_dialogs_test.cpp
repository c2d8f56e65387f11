// The program's small dialogs with a single fixed border: each keeps its size (no stretching and no
// maximise button), asks for no minimise or maximise button, and opens in the middle of the screen
// even when the main window stands elsewhere.
#include "bids/bid_dialogs.h"
#include "bids/bids_context.h"
#include "bids/other_item_dialogs.h"
#include "core/database_selection.h"
#include "core/empty_database_wiring.h"
#include "estimates/assy_quantity_dialog.h"
#include "estimates/edit_sl_names.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimates_context.h"
#include "exchange/empty_db_dialog.h"
#include "platform/widgets/screen_fit.h"
#include "program_fixture.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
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

TEST(FixedDialogs, KeepTheirSizeAndButtonsAndOpenCentredOnTheScreen)
{
    test::ScopedHome home;
    test::ProgramRun run;
    run.start();
    // The main window in the screen's top-left corner, so that its middle is not the screen's.
    run.screen.setGeometry(0, 0, 420, 300);
    run.screen.show();
    QApplication::processEvents();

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
    const QRect area = widgets::AvailableAreaAt(QPoint());
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.title);
        QPointer<QDialog> dialog = c.make();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
        dialog->show();
        QApplication::processEvents();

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

        const QPoint middle = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(middle.x() - area.center().x()), 2) << middle.x() << " " << area.center().x();
        EXPECT_LE(std::abs(middle.y() - area.center().y()), 2) << middle.y() << " " << area.center().y();
        dialog->hide();
    }
}

} // namespace
} // namespace costrel
