/*
 * Builds the import dialog's widgets in code and hands the Import click to a QuickBooksItemImport
 * member built on the same link. The link's ImportDialog record holds the open flag and the chosen
 * item type. PrepareToShow fills it, each radio click updates the type, and FormClose clears the
 * flag from both done and the destructor. ShowDialog only restores a minimized window while the
 * flag is set; otherwise it prepares and runs the modal loop.
 */
#include "quickbooks/import_qb_items_dialog.h"

#include "platform/os/help_opener.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/quickbooks_link.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace costrel::quickbooks {

TImportQBItems::TImportQBItems(QuickBooksLink& link, QWidget* parent)
    : QDialog(parent), link_(link), import_(link)
{
    setObjectName(QStringLiteral("TImportQBItems"));
    setWindowTitle(QStringLiteral("Import QuickBooks items"));
    // The window stays above others and offers only the title bar, system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    widgets::CentreOnScreenAtFirstShow(*this);
    auto* layout = new QVBoxLayout(this);
    ItemType = new widgets::RadioGroup(QStringLiteral("Choose item type to import"), this);
    ItemType->setObjectName(QStringLiteral("ItemType"));
    ItemType->setItems({QStringLiteral("QB Service to CW labor items"),
                        QStringLiteral("QB Inventory part to CW parts / materials"),
                        QStringLiteral("QB Non-inventory part to CW parts / materials"),
                        QStringLiteral("QB Other items to CW parts / materials"),
                        QStringLiteral("QB Sales tax to CW other items"),
                        QStringLiteral("QB Inventory assemblies to CW assemblies")});
    ItemType->setItemIndex(0);
    // The version check reads the choice while the dialog is open.
    ItemType->setOnClick([this] { link_.ImportDialog.ItemType = ItemType->itemIndex(); });
    layout->addWidget(ItemType);
    UseSales = new QCheckBox(
        QStringLiteral(
            "Use sales info rather than purchase for service, inventory, non-inventory and other items."),
        this);
    UseSales->setObjectName(QStringLiteral("UseSales"));
    layout->addWidget(UseSales);
    auto* buttons = new QHBoxLayout;
    ImportQBItems = new QPushButton(QStringLiteral("Import items"), this);
    ImportQBItems->setObjectName(QStringLiteral("ImportQBItems"));
    ImportQBItems->setToolTip(QStringLiteral("Import selected item type"));
    Help = new QPushButton(QStringLiteral("Help"), this);
    Help->setObjectName(QStringLiteral("Help"));
    CancelImport = new QPushButton(QStringLiteral("Cancel"), this);
    CancelImport->setObjectName(QStringLiteral("CancelImport"));
    CancelImport->hide();
    buttons->addWidget(ImportQBItems);
    buttons->addWidget(CancelImport);
    buttons->addStretch(1);
    buttons->addWidget(Help);
    layout->addLayout(buttons);
    // One status bar shows the new-item count and the other the duplicates, both without size
    // grips.
    for (QStatusBar** bar : {&StatusBar1, &StatusBar2}) {
        *bar = new QStatusBar(this);
        (*bar)->setSizeGripEnabled(false);
        layout->addWidget(*bar);
    }
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    connect(ImportQBItems, &QPushButton::clicked, this, widgets::guarded([this] { ImportQBItemsClick(); }));
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
}

TImportQBItems::~TImportQBItems()
{
    // Destruction also clears the open flag, so a later dialog is not taken for one still open.
    FormClose();
}

bool TImportQBItems::DialogOpen() const
{
    return link_.ImportDialog.DialogOpen;
}

void TImportQBItems::ShowDialog()
{
    if (DialogOpen()) {
        // Only the minimized bit is removed, so a maximized state is kept.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    PrepareToShow();
    exec();
}

void TImportQBItems::PrepareToShow()
{
    // The open flag and the current choice are recorded before the modal loop starts, so readers
    // of ImportDialog have the type even before any click.
    link_.ImportDialog = {true, ItemType->itemIndex()};
    // The sort reset is an optional callback, called only when one is set.
    if (link_.ResetSortChoices)
        link_.ResetSortChoices();
    StatusBar1->clearMessage();
    StatusBar2->clearMessage();
}

void TImportQBItems::done(int result)
{
    // The flag is cleared before QDialog::done ends the modal loop.
    FormClose();
    QDialog::done(result);
}

void TImportQBItems::FormClose()
{
    link_.ImportDialog.DialogOpen = false;
}

void TImportQBItems::ImportQBItemsClick()
{
    // A large company file takes seconds to open and to import: the window paints the counts so far
    // meanwhile and ignores input but Cancel, which stops between two items.
    widgets::LongWorkOptions options;
    options.cancelButton = CancelImport;
    widgets::LongWork work(options);
    // The choices are copied at click time, so later changes on screen do not affect an import
    // already running.
    import_.ItemType = ItemType->itemIndex();
    import_.UseSales = UseSales->isChecked();
    auto showCounts = [this] {
        StatusBar1->showMessage(import_.NewItemsText());
        StatusBar2->showMessage(import_.DuplicateItemsText());
    };
    import_.ImportQBItemsClick(
        [&] {
            showCounts();
            work.pump();
        },
        [&](qint64 done, qint64 total) {
            // Counts repaint every 64 items, at 64, 128, 192 and so on, keeping the updates cheap.
            // The result of work.step goes back as the progress answer, so a false from it stops
            // the import between two items.
            if (done % 64 == 0 && done > 0)
                showCounts();
            return work.step(done, total);
        });
}

void TImportQBItems::HelpClick()
{
    os::openHelpPage(QStringLiteral("Import_from_QB.htm"));
}

} // namespace costrel::quickbooks
