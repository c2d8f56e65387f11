/*
 * Builds the QuickBooks item import dialog and ties the QuickBooksLink for this screen to the main
 * window. The link's callbacks redo the columns, reapply customer filters and counts, refresh the
 * views of the kind just imported, and reset the sort choices. If the customer status panel
 * exists, it gets an "Import customers" button with a hidden Cancel. The caller owns the returned
 * dialog, and the screen's ShowImportQBItems hook points at it.
 */
#include "core/quickbooks_wiring.h"

#include "core/main_screen.h"
#include "data/estimate_data.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/customer_merge.h"
#include "quickbooks/import_qb_items_dialog.h"
#include "quickbooks/item_import.h"
#include "quickbooks/quickbooks_link.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace costrel::core {

namespace {

// Hooks may be unset, so an empty one is skipped instead of being called.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

void refreshIfOpen(dataset::TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// The views of the kind just imported show the new rows.
void showImported(TMainScreen& screen, int choice)
{
    data::TEstimateData* d = screen.Data;
    if (!d)
        return;
    // The same filter expression is handed to the labor and parts filters so that only rows not
    // marked deleted are shown.
    const QString live = QStringLiteral("NOT DELETEDX");
    switch (choice) {
    case quickbooks::ServiceToLabor:
        refreshIfOpen(d->LaborTable);
        call(screen.Hooks.RefreshCatalog);
        call(screen.Hooks.ApplyLaborFilter, live);
        break;
    case quickbooks::SalesTaxToOther:
        refreshIfOpen(d->OtherTable);
        call(screen.Hooks.LabelOtherItemColumns);
        break;
    case quickbooks::AssembliesToAssemblies:
        refreshIfOpen(d->AssyTable);
        call(screen.Hooks.RefreshCatalog);
        break;
    // Parts is the fallback for any choice other than the three named ones.
    default:
        refreshIfOpen(d->PartsTable);
        call(screen.Hooks.RefreshCatalog);
        call(screen.Hooks.ApplyPartsFilter, live);
        break;
    }
}

} // namespace

std::unique_ptr<QObject> CreateQuickBooksForms(TMainScreen& screen, data::TEstimateData* data)
{
    // The callbacks and the button handler capture the screen and the link by reference, so both
    // must outlive them.
    quickbooks::QuickBooksLink& link = quickbooks::QuickBooksLink::of(&screen, &screen.State, data);
    link.RefreshMainWindow = [&screen] { screen.AdjustColumnsClick(); };
    link.CustomersMerged = [&screen] {
        call(screen.Hooks.ApplyCustomerFilters);
        call(screen.Hooks.CountCustomers, true);
    };
    link.CatalogImported = [&screen](int choice) { showImported(screen, choice); };
    link.ResetSortChoices = [&screen] {
        // Each group present goes back to its first choice, and groups the window lacks are
        // skipped.
        for (widgets::RadioGroup* sort : {screen.LaborSortBy, screen.PartsSortBy, screen.OtherSortBy})
            if (sort)
                sort->setItemIndex(0);
    };

    // "Import customers" beside the customer status boxes.
    if (auto* panel = screen.findChild<QGroupBox*>(QStringLiteral("CustomerStatusPanel"))) {
        auto* button = new QPushButton(QStringLiteral("Import customers"), panel);
        button->setObjectName(QStringLiteral("ImportCustomers"));
        button->setToolTip(QStringLiteral("Import and merge active customers from QuickBooks"));
        // Shown below it only while a merge runs.
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
        cancel->setObjectName(QStringLiteral("CancelImportCustomers"));
        cancel->hide();
        // Without a grid layout, the buttons are still made and connected but are not placed.
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
            grid->addWidget(button, 0, 2);
            grid->addWidget(cancel, 1, 2);
        }
        QObject::connect(button, &QPushButton::clicked, &screen, widgets::guarded([&link, cancel] {
                             quickbooks::ImportCustomersClick(link, cancel);
                         }));
    }

    auto dialog = std::make_unique<quickbooks::TImportQBItems>(link);
    quickbooks::TImportQBItems* form = dialog.get();
    // The hook holds a raw pointer into the returned dialog, so it is valid only while the caller
    // keeps that dialog.
    screen.Hooks.ShowImportQBItems = [form] { form->ShowDialog(); };
    return dialog;
}

} // namespace costrel::core
