// Binds the Customers tab, the estimate list of the Estimate tab and the estimators to the main
// window: what they reach in the window and the hooks through which the window calls them.
#include "core/main_screen.h"
#include "core/report_dialogs.h"
#include "data/estimate_data.h"
#include "data/scroll_handlers.h"
#include "estimates/clone_project.h"
#include "estimates/customers_page.h"
#include "estimates/edit_sl_names.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "estimates/estimate_updater.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QTabWidget>

namespace costrel::core {

namespace {

// Invokes a hook only when it is set, so a hook not yet wired is a silent no-op; calling an empty
// std::function would throw instead.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

// Builds the context the two pages share, with most entries forwarding to Hooks through call so
// they can be wired after the pages exist, then makes the pages and points Hooks at them.
void TMainScreen::createEstimatePages()
{
    estimates::EstimatesContext context;
    context.State = &State;
    context.ActivePage = [this] { return activePage(); };
    context.ShowAllEstimatesOfCustomer = [this] {
        // When the selection hook is wired, the Display group is first reset to its first item, so
        // the click handler sees that choice.
        if (Hooks.EstimateSelectionClick) {
            if (auto* display = findChild<widgets::RadioGroup*>(QStringLiteral("EstimateSelection")))
                display->setItemIndex(0);
            Hooks.EstimateSelectionClick();
        } else {
            // Until the bid page's "Display" group exists, "Show all" is the only choice: the estimate
            // list follows the current customer.
            State.FilteredCustomerId = 0;
            call(Hooks.ApplyCustomerFilters);
        }
    };
    // Reads as unchecked when the box is absent.
    context.ApprovedBidsOnly = [this] {
        auto* box = findChild<QCheckBox*>(QStringLiteral("RestrictToApproved"));
        return box && box->isChecked();
    };
    context.UpdateSelectionCaption = [this] { UpdateSelectionCaption(); };
    context.ShowCustomersTab = [this] { CompanyGridDblClick(); };
    context.ShowEstimateCounts = [this] { call(Hooks.ShowEstimateCounts); };
    context.AdjustLengthColumns = [this] { call(Hooks.AdjustLengthColumns); };
    context.FillSectionPickList = [this] { call(Hooks.FillSectionPickList); };
    context.FillLocationPickList = [this] { call(Hooks.FillLocationPickList); };
    context.FillEstimatorPickList = [this] { call(Hooks.FillEstimatorPickList); };
    context.ShowCloneProject = [this] { call(Hooks.ShowCloneProject); };
    context.ShowPrintEstimate = [this] { call(Hooks.ShowPrintEstimate); };
    context.ShowPrintWorkOrder = [this](const QString& section, const QString& location) {
        call(Hooks.ShowPrintWorkOrder, section, location);
    };
    context.ItemsPanel = EstimatePanel;
    // The sort item index is read at each call, not captured once.
    context.EstimateSortItem = [this] { return EstimateSortBy->itemIndex(); };
    context.ItemColumnTitle = [this](int column) { return estimateColumnTitle(*EstimateGrid, column); };
    context.RepaintItemGrid = [this] { EstimateGrid->viewport()->update(); };
    context.EditColor = [this] { return GridColors.Edit; };

    CustomersTab = new estimates::CustomersPage(Customers, context);
    EstimateTab = new estimates::EstimatePage(Estimate, MySelf, context);

    // Captured as raw pointers so that the hooks call the pages directly rather than going through
    // this.
    estimates::CustomersPage* customers = CustomersTab;
    estimates::EstimatePage* estimate = EstimateTab;
    Hooks.ApplyCustomerFilters = [customers] { customers->ApplyCustomerFilters(); };
    Hooks.CountCustomers = [customers](bool counting) { customers->CountCustomers(counting); };
    Hooks.RestrictCustomerClick = [customers] { customers->RestrictCustomerClick(); };
    Hooks.ApplyEstimatorFilter = [estimate] { estimate->ApplyEstimatorFilter(); };
    Hooks.QuickTotalClick = [estimate] { estimate->QuickTotalClick(); };
    Hooks.ShowEstimateItems = [estimate] { estimate->ShowEstimateItems(); };
    Hooks.EstimateSortByClick = [estimate] { estimate->EstimateSortByClick(); };
    // The sort group's click and the hook reach the same handler.
    EstimateSortBy->setOnClick([estimate] { estimate->EstimateSortByClick(); });

    // The print hooks are set only once ReportDialogs exists; until then the context's forwarding
    // lambdas do nothing through call.
    Reports = new ReportDialogs(*this);
    ReportDialogs* reports = Reports;
    Hooks.ShowPrintEstimate = [reports] { reports->ShowPrintEstimate(); };
    Hooks.ShowPrintWorkOrder = [reports](const QString& section, const QString& location) {
        reports->ShowPrintWorkOrder(section, location);
    };

    // Focus entering or leaving the Customers page.
    connect(qApp, &QApplication::focusChanged, this, widgets::guarded([this](QWidget* old, QWidget* now) {
                // Tests whether the old and new focus widgets lie inside Customers: enter fires
                // only on crossing in and exit only on crossing out, while moves within the page
                // or wholly outside it fire nothing.
                const bool was = old && Customers->isAncestorOf(old);
                const bool is = now && Customers->isAncestorOf(now);
                if (!was && is)
                    CustomersTab->CustomersEnter();
                else if (was && !is)
                    CustomersTab->CustomersExit();
            }));
}

// Binds both pages to the data module and change tracker, then builds the items tab once; a later
// call re-attaches the pages but keeps the existing items tab.
void TMainScreen::attachEstimatePages()
{
    CustomersTab->attach(Data, Changes.get());
    EstimateTab->attach(Data, Changes.get());
    if (!EstimateItems)
        attachEstimateItems();
}

void TMainScreen::attachEstimateItems()
{
    estimates::EstimatePage* page = EstimateTab;
    // Once the items tab exists, the page's own copy of the context also gets a direct quick-total
    // call.
    page->context().QuickTotalClick = [page] { page->QuickTotalClick(); };
    estimates::EstimateGridWidgets grid;
    grid.EstimateGrid = EstimateGrid;
    grid.ProjectGrid = page->ProjectGrid;
    grid.PartsGrid = PartsGrid;
    grid.LaborItemGrid = LaborItemGrid;
    grid.EstimateColumnWidths = &EstimateColumnWidths;
    estimates::CatalogAddWidgets catalog{
        PartsGrid, LaborItemGrid, AssyGrid1, AssyGrid2, MaterialsPanel, LaborPanel, [this] {
            return GridColors.Assy1;
        }};
    // The tab takes the grid and catalog widget sets by move; the items and tab pointers below
    // point into it and stay valid while EstimateItems holds it.
    EstimateItems = std::make_unique<estimates::EstimateItemsTab>(*page, std::move(grid), std::move(catalog));
    estimates::EstimateGrid* items = &EstimateItems->grid();
    // Sets the sort group to its second item, reruns the sort, then recomputes the quick total, in
    // that order.
    items->SortByCodeAndTotal = [this, page] {
        EstimateSortBy->setItemIndex(1);
        page->EstimateSortByClick();
        page->QuickTotalClick();
    };
    Hooks.ShowEstimateCounts = [items] { items->ShowEstimateCounts(); };
    // Length columns shown or hidden: their titles and values shown whole, the description refitted.
    Hooks.AdjustLengthColumns = [this, items] {
        items->AdjustLengthColumns();
        FitGridColumns();
    };
    Hooks.FillSectionPickList = [items] { items->FillSectionPickList(); };
    Hooks.FillLocationPickList = [items] { items->FillLocationPickList(); };
    Hooks.FillEstimatorPickList = [items] { items->FillEstimatorPickList(); };
    estimates::EstimateItemsTab* tab = EstimateItems.get();
    // Run as long work (the first start): the window paints between slices.
    Hooks.UpdateAllEstimates = [tab] {
        tab->updater().UpdateAllEstimates(widgets::LongWork::currentProgress());
    };
    Hooks.ShowSectionLocationNames = [tab] { tab->names().ShowDialog(); };
    Hooks.ShowCloneProject = [tab] { tab->cloneProject().ShowCloneProject(); };
    estimates::TCloneProject& clone = tab->cloneProject();
    // The clone dialog reaches the customer filters, bid view and item filter through hooks looked
    // up at call time, so rewiring them later still takes effect.
    clone.ApplyCustomerFilters = [this] { call(Hooks.ApplyCustomerFilters); };
    clone.RefreshBidView = [this] { call(Scrolls->hooks().RefreshBidView); };
    clone.FilterOtherItemsToBid = [this](bool force) { call(Scrolls->hooks().FilterOtherItemsToBid, force); };
    // Holds the clone window through QPointer, so once it is destroyed the hook answers false
    // instead of touching it.
    Scrolls->hooks().CloneSearchesByDate = [window = QPointer<estimates::TCloneProject>(&clone)] {
        return window && window->searchesByDate();
    };
    // The vendor list stays with the catalog's routine, which hands the grids the one list of all
    // vendors once this grid is there.
    if (!Hooks.FillVendorPickLists)
        Hooks.FillVendorPickLists = [items] { items->FillVendorPickLists(); };
    // Both vendor hooks are set only if nothing set them first, so an earlier binding takes
    // precedence.
    if (!Hooks.MarkVendorPickListsStale)
        Hooks.MarkVendorPickListsStale = [this] { State.VendorPickListsStale = true; };
}

} // namespace costrel::core
