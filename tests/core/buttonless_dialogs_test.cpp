// The dialogs whose title bars carry no buttons (no system menu, minimise, maximise or close): the
// bid number, the hours, the bid document's fonts and colours, the assembly quantity, the sync login
// and "Add project description text". Each shows its own title whole in
// a strip of its own and asks the window manager for no frame, which would draw those buttons.
#include "bids/add_notes.h"
#include "bids/bid_dialogs.h"
#include "bids/bids_context.h"
#include "catalog/hours_edit.h"
#include "data/main_state.h"
#include "estimates/assy_quantity_dialog.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/buttonless_title.h"
#include "reports/bid_fonts.h"
#include "sync/sync_login_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace costrel {
namespace {

struct DialogCase {
    const char* title;
    std::function<std::unique_ptr<QWidget>()> make;
};

TEST(ButtonlessDialogs, EachShowsItsWholeTitleAndNoTitleBarButtons)
{
    bids::BidsContext context;
    data::MainState state;
    dataset::TableComponent templates;
    const DialogCase cases[] = {
        {"Edit Bid Number", [&] { return std::make_unique<bids::TEditBidNumber>(context); }},
        {"Edit hours and minutes", [] { return std::make_unique<catalog::THoursEdit>(); }},
        {"Specify bid document fonts",
         [&] { return std::make_unique<reports::TSpecifyFonts>(state, templates); }},
        {"Specify bid document shape colors",
         [&] { return std::make_unique<reports::TSpecifyColors>(state, templates); }},
        {"Enter Assembly quantity", [] { return std::make_unique<estimates::TEditAssyDetail>(); }},
        {"Sync login", [&] { return std::make_unique<sync::TSyncLogin>(templates); }},
        {"Add project description text",
         [] { return std::make_unique<bids::TAddNotes>(bids::AddNotesContext{}); }},
    };
    for (const DialogCase& c : cases) {
        const std::unique_ptr<QWidget> dialog = c.make();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags & Qt::FramelessWindowHint) << c.title;
        EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint))
            << c.title;
        const auto* strip = dialog->findChild<QWidget*>(QLatin1String(widgets::ButtonlessTitleName));
        ASSERT_NE(strip, nullptr) << c.title;
        EXPECT_TRUE(strip->isVisible()) << c.title;
        EXPECT_GE(strip->width(), QFontMetrics(strip->font()).horizontalAdvance(QLatin1String(c.title)))
            << c.title;
        // Nothing of the dialog's own lies under the strip.
        for (const QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != strip && child->isVisible()) {
                EXPECT_GT(child->y(), strip->geometry().bottom())
                    << c.title << " " << child->objectName().toStdString();
            }
        }
        dialog->close();
    }
}

} // namespace
} // namespace costrel
