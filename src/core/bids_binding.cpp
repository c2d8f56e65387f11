// Binds the Bid contents tab to the main window: what it reaches in the window and the hooks through
// which the window, its scroll handlers and the other tabs call it.
#include "bids/bid_contents_page.h"
#include "bids/bid_document_page.h"
#include "bids/bid_number.h"
#include "core/main_screen.h"
#include "core/report_dialogs.h"
#include "data/estimate_data.h"
#include "data/scroll_handlers.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"

namespace costrel::core {

void TMainScreen::createBidPages()
{
    // "No." shows the bid number as every other place does.
    const auto& design = BidGrid->gridModel().columns();
    std::vector<widgets::GridColumn> columns(design.begin(), design.end());
    std::vector<int> widths;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        widths.push_back(BidGrid->columnWidth(c));
    for (widgets::GridColumn& column : columns)
        if (column.field == QLatin1String("BIDNO"))
            column.format = [](const QVariant& value) {
                return value.isNull() ? QString() : bids::FormatBidNumber(value.toDouble());
            };
    BidGrid->setColumns(std::move(columns));
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        BidGrid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    // Wide enough for a number with its four places, and for the other items' type and detail.
    BidGrid->setColumnWidth(2, 70);
    OtherGrid->setColumnWidth(0, 70);
    OtherGrid->setColumnWidth(1, 84);

    bids::BidsContext context;
    context.State = &State;
    context.ActivePage = [this] { return activePage(); };
    context.ApplyCustomerFilters = [this] {
        if (Hooks.ApplyCustomerFilters)
            Hooks.ApplyCustomerFilters();
    };
    context.ShowBidNumber = [this](bids::BidNumber number) {
        if (Hooks.ShowBidNumber)
            Hooks.ShowBidNumber(number);
    };
    // The Bid document tab is made after this one.
    context.RefreshBidDocument = [this] {
        if (BidDocumentTab)
            BidDocumentTab->RefreshBidDocument();
    };
    context.ShowBidSummary = [this] { CallPrintPreviewBidSummaryClick(); };
    BidsTab = new bids::BidContentsPage(
        {BidContents, SelectOtherPanel, OtherGrid, BidPanel, BidGrid, OtherSortBy}, std::move(context));
    bids::BidContentsPage* page = BidsTab;
    Hooks.EstimateSelectionClick = [page] { page->EstimateSelectionClick(); };
    Hooks.LabelOtherItemColumns = [page] { page->LabelOtherItemColumns(); };
    Hooks.ShowBidCountStatus = [page] { page->ShowBidCountStatus(); };
    Hooks.OtherSortByClick = [page] { page->OtherSortByClick(); };
}

void TMainScreen::CallPrintPreviewBidSummaryClick()
{
    if (Reports)
        Reports->ShowBidSummary();
}

void TMainScreen::attachBidPages(data::ScrollHooks& scroll)
{
    bids::BidContentsPage* page = BidsTab;
    data::TEstimateData* d = Data;
    scroll.RefreshBidView = [page] { page->RefreshBidView(); };
    scroll.FilterOtherItemsToBid = [page, d](bool force) {
        page->FilterOtherItemsToBid(force, d->OtherTable);
    };
    scroll.BuildBidEstimatesFilter = [page, d](bool force) {
        page->BuildBidEstimatesFilter(force, d->ProjectsTable);
    };
    scroll.EstimateSelectionItem = [page] { return page->EstimateSelection->itemIndex(); };
    page->attach(Data, Changes.get());
}

} // namespace costrel::core
