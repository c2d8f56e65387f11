// The item import dialog: its open state as the version check reads it, the sort choices, and
// the counts in its status bars.
#include "quickbooks_fixture.h"

#include "platform/widgets/radio_group.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/import_qb_items_dialog.h"

#include <QCheckBox>
#include <QStatusBar>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::quickbooks::test::QuickBooksFixture;

// Checks the item import dialog against a fixture with service items. While it is shown, the
// dialog reports itself open, and QuickBooksEditionCode follows its item type. Its two status bars
// show the counts of new and of duplicate items after each import. Showing it resets the sort
// choices once, and closing it ends the open state.
TEST_F(QuickBooksFixture, TheImportDialogShowsItsCountsAndTellsTheCheckItIsOpen)
{
    for (dataset::TableComponent* t : {&data.LaborTable, &data.RatesTable})
        t->open();
    int sortResets = 0;
    // Counts the calls so the test can see PrepareToShow resets the sort choices exactly once.
    link.ResetSortChoices = [&] { ++sortResets; };
    TImportQBItems dialog(link);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import QuickBooks items"));
    EXPECT_EQ(dialog.ItemType->itemIndex(), 0);
    EXPECT_FALSE(dialog.UseSales->isChecked());
    dialog.PrepareToShow();
    dialog.show();
    EXPECT_TRUE(dialog.DialogOpen());
    EXPECT_EQ(sortResets, 1);
    // While the dialog is open, QuickBooksEditionCode follows its item type: 2 on sales tax, 1 on
    // service.
    dialog.ItemType->setItemIndex(SalesTaxToOther);
    EXPECT_EQ(QuickBooksEditionCode(link), 2);
    dialog.ItemType->setItemIndex(ServiceToLabor);
    EXPECT_EQ(QuickBooksEditionCode(link), 1);

    dialog.ImportQBItemsClick();
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), QStringLiteral("1 New service items imported"));
    EXPECT_EQ(dialog.StatusBar2->currentMessage(), QString());
    // A second import of the same service item counts it as a duplicate that was updated, not as a
    // new item.
    dialog.ImportQBItemsClick();
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), QStringLiteral("0 New service items imported"));
    EXPECT_EQ(dialog.StatusBar2->currentMessage(),
              QStringLiteral("1 duplicate service items found and updated"));

    // With only service items, inventory parts find nothing new.
    dialog.ItemType->setItemIndex(InventoryToParts);
    qbsdk::CompanyFile f = company();
    f.Items.erase(
        std::remove_if(f.Items.begin(), f.Items.end(),
                       [](const qbsdk::ItemRet& i) { return i.ortype != qbsdk::ItemKind::Service; }),
        f.Items.end());
    writeCompany(f);
    dialog.ImportQBItemsClick();
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), QStringLiteral("0 New inventory items imported"));
    EXPECT_EQ(dialog.StatusBar2->currentMessage(), QString());

    dialog.close();
    EXPECT_FALSE(dialog.DialogOpen());
    // The code is 1 again once the dialog is closed, although the item type was last set to
    // inventory parts.
    EXPECT_EQ(QuickBooksEditionCode(link), 1);
}
