/*
 * Keeps the "Bid contents" tab's lists, captions and status lines in step with the current bid.
 * RefreshBidView narrows the bid's two link views to live rows, shows their counts and keeps the
 * bid's name. BuildBidEstimatesFilter and FilterOtherItemsToBid turn those link rows into filters
 * on an estimate or other-item view, and record in estimatesRestricted_ and otherShowAll_ which
 * filter the main views hold, so EstimateSelectionClick undoes only what was set. Each filtering
 * step raises BusyGuard through a scoped rollback, which puts back the earlier value when the step
 * ends.
 */
#include "bids/bid_contents_page.h"
#include "bids/page_helpers.h"

#include "bids/bid_filters.h"
#include "bids/bid_hints.h"
#include "data/estimate_data.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/fitted_title.h"
#include "platform/widgets/paint_once.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

namespace costrel::bids {

namespace {

using dataset::TableComponent;
using page::columnField;

// Sets the filter and shows it; the same text again only needs a refresh.
void applyFilter(TableComponent& view, const QString& text)
{
    // A filter that is already on with the same text is not set again; the view is only re-read.
    if (view.filtered() && view.filter() == text) {
        view.refresh();
        return;
    }
    view.setFilter(text);
    view.setFiltered(true);
    view.refresh();
}

} // namespace

// Item 1 of "Display" means the lists show the current bid's contents; any other item, or no radio
// group yet, means the customer's lists.
bool BidContentsPage::restricted() const
{
    return EstimateSelection && EstimateSelection->itemIndex() == 1;
}

// Both captions depend on the display choice and the bid name, so this runs again after either
// changes.
void BidContentsPage::setCaptions()
{
    widgets::SetFittedTitle(*EstimatePanel2, EstimatePanelCaption(restricted(), currentBidName_));
    widgets::SetFittedTitle(*W.SelectOtherPanel, OtherPanelCaption(restricted(), currentBidName_));
}

// With no bid row, the status lines and the name are cleared; with a link or bid table closed,
// only the status lines are cleared and the last name stays. The bid document is refreshed in both
// cases once the page is ready.
void BidContentsPage::RefreshBidView()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (d.BidTable.isOpen() && d.IProjectTable.isOpen() && d.IOtherTable.isOpen()) {
        if (!d.BidTable.hasRecord()) {
            BidStatusBar1->clear();
            BidStatusBar2->clear();
            currentBidName_.clear();
        } else {
            const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
            // The link views follow the bid as its detail views; only their live links count.
            for (TableComponent* links : {&d.IProjectTable, &d.IOtherTable})
                applyFilter(*links, data::LiveRecordsFilter);
            BidStatusBar2->setText(QString::number(d.IProjectTable.recordCount()) +
                                   QStringLiteral("  estimates in this bid"));
            BidStatusBar1->setText(QString::number(d.IOtherTable.recordCount()) +
                                   QStringLiteral(" other items in this bid"));
            currentBidName_ = d.BidTable.text(QStringLiteral("DESC"));
            // In the customer display the captions are left as they are.
            if (restricted())
                setCaptions();
        }
    } else {
        BidStatusBar1->clear();
        BidStatusBar2->clear();
    }
    widgets::showNow(*BidStatusBar1);
    widgets::showNow(*BidStatusBar2);
    BidsContext::call(ctx_.RefreshBidDocument);
}

// Returns 0 without filtering when the page is not ready, when not forced in the customer display,
// or when either view is closed; otherwise it returns the rows the view shows after filtering. The
// links are refreshed first so the filter text is built from current rows.
int BidContentsPage::BuildBidEstimatesFilter(bool force, TableComponent& view)
{
    if (!ready() || (!force && !restricted()))
        return 0;
    TableComponent& links = ctx_.Data->IProjectTable;
    if (!view.isOpen() || !links.isOpen())
        return 0;
    const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
    links.refresh();
    applyFilter(view, BidEstimatesFilterText(links));
    // Only the main estimate view marks the lists as restricted; any other view passed in is
    // filtered without touching the flag.
    if (&view == &ctx_.Data->ProjectsTable)
        estimatesRestricted_ = true;
    return view.recordCount();
}

int BidContentsPage::FilterOtherItemsToBid(bool force, TableComponent& view)
{
    if (!ready() || (!force && !restricted()))
        return 0;
    TableComponent& links = ctx_.Data->IOtherTable;
    if (!view.isOpen() || !links.isOpen())
        return 0;
    int count = 0;
    {
        const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
        links.refresh();
        applyFilter(view, OtherItemsToBidFilterText(links));
        // Counted inside the block, while BusyGuard is still raised.
        count = view.recordCount();
    }
    // The other-item view now holds the bid filter, so "Show all" is applied again at the next
    // switch to the customer display.
    if (&view == &ctx_.Data->OtherTable)
        otherShowAll_ = false;
    return count;
}

void BidContentsPage::EstimateSelectionClick()
{
    if (!ready() || !ctx_.State->StartupDone)
        return;
    data::TEstimateData& d = *ctx_.Data;
    const RecordId bidId = currentBidId();
    const bool restrict = restricted();
    // Add commands work in the customer display and remove commands in the bid display. The filter
    // calls pass force false, but restrict is true there, so they run.
    AddEstimateToBid->setEnabled(!restrict);
    AddOtherToBid->setEnabled(!restrict);
    RemoveEstimateFromBid->setEnabled(restrict);
    RemoveOtherFromBid->setEnabled(restrict);
    if (restrict) {
        BuildBidEstimatesFilter(false, d.ProjectsTable);
        FilterOtherItemsToBid(false, d.OtherTable);
    } else {
        // "Show all" is set once and then skipped until a bid filter replaces it.
        if (!otherShowAll_ && d.OtherTable.isOpen()) {
            const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
            applyFilter(d.OtherTable, data::LiveRecordsFilter);
            otherShowAll_ = true;
        }
        // The customer's lists are filtered again only when a bid's estimates replaced them: the
        // same filter set again would move the estimate list for nothing on every tab change.
        if (estimatesRestricted_) {
            ctx_.State->FilteredCustomerId = 0;
            estimatesRestricted_ = false;
        }
        BidsContext::call(ctx_.ApplyCustomerFilters);
    }
    setCaptions();
    // Filtering can move the bid cursor; if it did, the bid that was current is found again. With
    // no bid before (id 0) nothing is located.
    if (bidId != 0 && currentBidId() != bidId)
        d.BidTable.locate(QStringLiteral("BIDID"), bidId);
    // The filters changed the lists quietly: the counts follow what they show now.
    LabelOtherItemColumns();
    ShowBidCountStatus();
}

void BidContentsPage::RestrictToApprovedClick()
{
    if (!ready())
        return;
    ctx_.State->FilteredCustomerId = 0;
    BidsContext::call(ctx_.ApplyCustomerFilters);
}

void BidContentsPage::BidSortGroupClick()
{
    if (!ready() || !ctx_.State->StartupDone)
        return;
    TableComponent& bids = ctx_.Data->BidTable;
    if (!bids.isOpen())
        return;
    // Items 0 and 3 use no tag; item 3 also orders by BIDNO. Example: item 2 gives tag "DATE" and
    // no order field.
    static const char* const tags[] = {"", "DESC", "DATE", ""};
    const int item = BidSortGroup->itemIndex();
    // No choice (-1) or an unknown item leaves the order as it is.
    if (item < 0 || item > 3)
        return;
    // "No." orders by the bid number itself, which no tag serves: the view sorts its few rows.
    bids.setIndexName(QString::fromLatin1(tags[item]));
    bids.setOrderField(item == 3 ? QStringLiteral("BIDNO") : QString());
    bids.refresh();
    W.BidGrid->viewport()->update();
}

void BidContentsPage::ProjectSortBy2Click()
{
    if (!ready() || !ctx_.State->StartupDone || !ctx_.Data->ProjectsTable.isOpen())
        return;
    // Item 1 sorts by date; any other item, including no choice, sorts by description.
    ctx_.Data->ProjectsTable.setIndexName(ProjectSortBy2->itemIndex() == 1 ? QStringLiteral("DATE")
                                                                           : QStringLiteral("DESC"));
}

void BidContentsPage::ShowBidCountStatus()
{
    // The status line is written only while this tab is the active page.
    if (!ready() || !ctx_.ActivePage || ctx_.ActivePage() != data::MainPage::BidContents)
        return;
    TableComponent& bids = ctx_.Data->BidTable;
    if (!bids.isOpen())
        return;
    const int count = bids.recordCount();
    // The bid name is passed only when there are rows and one is current; otherwise an empty name.
    ctx_.status(0, BidCountText(count, count > 0 && bids.hasRecord() ? bids.text(QStringLiteral("DESC"))
                                                                     : QString()));
}

void BidContentsPage::BidGridCellClick(int column)
{
    if (!ready())
        return;
    // When no hint is returned the grid keeps its earlier tooltip.
    if (const auto hint =
            BidTabCellHint(BidTabGrid::Bids, columnField(W.BidGrid, column), ctx_.State->HelpLevel))
        W.BidGrid->setToolTip(*hint);
}

void BidContentsPage::BidGridTitleClick()
{
    // A title click puts back the grid's base hint.
    W.BidGrid->setToolTip(BidGridBaseHint);
}

void BidContentsPage::CustomerGrid2CellClick()
{
    if (!ready())
        return;
    // No field name is passed, so the hint depends only on the grid and the help level.
    if (const auto hint = BidTabCellHint(BidTabGrid::Customers, QString(), ctx_.State->HelpLevel))
        CustomerGrid2->setToolTip(*hint);
}

void BidContentsPage::CustomerGrid2TitleClick()
{
    CustomerGrid2->setToolTip(CustomerGrid2BaseHint);
}

void BidContentsPage::ProjectGrid2CellClick()
{
    if (!ready())
        return;
    if (const auto hint = BidTabCellHint(BidTabGrid::Estimates, QString(), ctx_.State->HelpLevel))
        ProjectGrid2->setToolTip(*hint);
}

void BidContentsPage::ProjectGrid2TitleClick()
{
    ProjectGrid2->setToolTip(ProjectGrid2BaseHint);
}

} // namespace costrel::bids
