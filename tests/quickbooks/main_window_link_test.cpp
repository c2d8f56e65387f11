// The accounting link on the program's main window: the item import dialog among the forms and the
// Customers tab's "Import customers" button.
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "quickbooks/import_qb_items_dialog.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace costrel;

// The item import form is among the created forms, the main screen's hook to show it is set, and
// the Customers tab's button asks before merging.
TEST(MainWindowLink, TheFormsCarryTheItemImportAndTheCustomerMerge)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    entry.createForms();
    EXPECT_NE(dynamic_cast<quickbooks::TImportQBItems*>(entry.form("TImportQBItems")), nullptr);
    EXPECT_TRUE(entry.mainScreen()->Hooks.ShowImportQBItems);
    auto* button = entry.mainScreen()->findChild<QPushButton*>(QStringLiteral("ImportCustomers"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Import customers"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Import and merge active customers from QuickBooks"));
    // Cancel answers the merge question, so the click ends at that one question.
    boxes.answerNext(widgets::MessageButton::Cancel);
    button->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Merge QuickBooks active customers?"});
}
