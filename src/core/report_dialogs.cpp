// The Estimate tab's print buttons: the estimate report and the work order with their dialogs.
#include "core/report_dialogs.h"

#include "bids/bid_contents_page.h"
#include "core/main_screen.h"
#include "core/quickbooks_send_wiring.h"
#include "data/estimate_data.h"
#include "estimates/estimate_items_view.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/quickbooks_link.h"
#include "reports/bid_summary_report.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_bid_summary.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/work_order_report.h"

#include <QAbstractItemModel>

namespace costrel::core {

using reports::EstimateGridColumns;

QString estimateColumnTitle(const widgets::DBGrid& grid, int column)
{
    // A field not in use has its column hidden: its title counts as empty.
    if (grid.isColumnHidden(column) || grid.columnWidth(column) == 0 || !grid.model())
        return QString();
    return grid.model()->headerData(column, Qt::Horizontal).toString();
}

ReportDialogs::ReportDialogs(TMainScreen& screen) : QObject(&screen), screen_(screen) {}

ReportDialogs::~ReportDialogs()
{
    // The dialogs hold the reports and the copy by reference.
    delete bidSummaryDialog_;
    delete workOrderDialog_;
    delete estimateDialog_;
    delete pageFormat_;
}

EstimateGridColumns ReportDialogs::gridColumns() const
{
    EstimateGridColumns columns;
    const widgets::DBGrid& grid = *screen_.EstimateGrid;
    for (int c = 0; c < EstimateGridColumns::Count; ++c) {
        columns.titles[size_t(c)] = estimateColumnTitle(grid, c);
        // The screen may show a column wider than its layout, so that codes show whole; the print
        // lays out by the widths the user gave.
        columns.widths[size_t(c)] = columns.titled(c) ? grid.layoutColumnWidth(c) : 0;
    }
    // A length column hidden just now keeps its width in the remembered widths.
    for (int i = 0; i < 3; ++i)
        columns.lengthWidths[size_t(i)] =
            screen_.EstimateColumnWidths[size_t(EstimateGridColumns::Meters + i)];
    return columns;
}

bool ReportDialogs::make()
{
    if (!screen_.Data || !screen_.EstimateTab)
        return false;
    if (estimateDialog_ && workOrderDialog_)
        return true;
    data::MainState& state = screen_.State;
    data::TEstimateData& data = *screen_.Data;
    copy_ = std::make_unique<reports::EstimateCopy>(state, data);
    copy_->setItemWalk(
        reports::indexedEstimateItems(data.EstimateTable2, screen_.EstimateTab->items().index()));
    auto columns = [this] { return gridColumns(); };
    auto sortChoice = [this] { return screen_.EstimateSortBy->itemIndex(); };
    estimateReport_ = std::make_unique<reports::TEstimateReport>(state, data, columns);
    workOrderReport_ = std::make_unique<reports::TWorkOrderReport>(state, data, columns);
    pageFormat_ = new reports::TPageFormat(&screen_);
    estimateDialog_ =
        new reports::TPrintPreviewEstimate(state, data, *copy_, *estimateReport_, *pageFormat_, &screen_);
    estimateDialog_->setSortChoice(sortChoice);
    workOrderDialog_ =
        new reports::TPrintPreviewWO(state, data, *copy_, *workOrderReport_, *pageFormat_, &screen_);
    workOrderDialog_->setColumns(columns);
    workOrderDialog_->setSortChoice(sortChoice);
    return true;
}

reports::TPrintPreviewBidSummary* ReportDialogs::bidSummary()
{
    if (bidSummaryDialog_)
        return bidSummaryDialog_;
    if (!make() || !screen_.BidsTab)
        return nullptr;
    data::TEstimateData& data = *screen_.Data;
    auto captions = [this] {
        const EstimateGridColumns columns = gridColumns();
        return std::pair<QString, QString>(columns.titles[EstimateGridColumns::Section],
                                           columns.titles[EstimateGridColumns::Location]);
    };
    bidSummaryReport_ = std::make_unique<reports::TBidSummaryReport>(data, captions);
    reports::BidSummaryContext context;
    context.State = &screen_.State;
    context.Data = &data;
    context.ItemIndex = [this]() -> estimates::EstimateItemIndex* {
        return screen_.EstimateTab ? &screen_.EstimateTab->items().index() : nullptr;
    };
    bids::BidContentsPage* page = screen_.BidsTab;
    context.FilterOtherItemsToBid = [page](dataset::TableComponent& view) {
        return page->FilterOtherItemsToBid(true, view);
    };
    context.PricingOptions = [this] { return screen_.BidPricingOptions(); };
    context.EstimateItems = screen_.SortedEstimateItems();
    context.GridCaptions = captions;
    context.GridColor = [this] { return screen_.GridColors.Estimate1; };
    context.ShowQuickBooksSetup = [this] {
        if (screen_.Hooks.ShowQuickBooksSetup)
            screen_.Hooks.ShowQuickBooksSetup();
    };
    bidSummaryDialog_ = new reports::TPrintPreviewBidSummary(
        std::move(context), *bidSummaryReport_, *pageFormat_,
        quickbooks::QuickBooksLink::of(&screen_, &screen_.State, &data), &screen_);
    ConnectQuickBooksSend(*bidSummaryDialog_, screen_);
    return bidSummaryDialog_;
}

void ReportDialogs::ShowBidSummary()
{
    // Without a bid there is nothing to summarise.
    if (!screen_.Data || !screen_.Data->BidTable.isOpen() || screen_.Data->BidTable.isEmpty())
        return;
    if (reports::TPrintPreviewBidSummary* dialog = bidSummary())
        dialog->OpenBidSummary(&screen_, false);
}

bool ReportDialogs::estimateSelected() const
{
    // Counted by rows: the view of a customer without estimates may stand in insert mode.
    const dataset::TableComponent& estimates = screen_.Data->ProjectsTable;
    if (estimates.isOpen() && estimates.recordCount() > 0)
        return true;
    widgets::showMessage(QStringLiteral("No estimate defined"), QStringLiteral("Costrel Works"),
                         widgets::MessageIcon::Information);
    return false;
}

void ReportDialogs::ShowPrintEstimate()
{
    if (make() && estimateSelected())
        estimateDialog_->ShowDialog();
}

void ReportDialogs::ShowPrintWorkOrder(const QString& sectionName, const QString& locationName)
{
    if (!make() || !estimateSelected())
        return;
    workOrderDialog_->ShowDialog(sectionName, locationName);
    // Closed with Esc the dialog gets no close event; its choices are kept either way.
    if (workOrderDialog_)
        workOrderDialog_->FormDestroy();
}

} // namespace costrel::core
