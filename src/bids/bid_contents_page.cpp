#include "bids/bid_contents_page.h"
#include "bids/page_helpers.h"

#include "bids/bid_dialogs.h"
#include "bids/bid_hints.h"
#include "bids/bid_rules.h"
#include "bids/new_bid_number.h"
#include "bids/other_item_dialogs.h"
#include "bids/other_item_rules.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/record_stamping.h"
#include "platform/dataset/table_component.h"
#include "platform/os/clock.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace costrel::bids {

namespace {

using page::hasRecordToActOn;
using page::makeButton;
using page::place;

using dataset::TableComponent;
using widgets::NavigateButton;

// hints[i] becomes the hint of buttons[i], so hints must hold five strings in the order First,
// Prior, Next, Last, Insert.
widgets::DBNavigator* makeNavigator(QWidget* parent, const char* name, const char* const hints[5])
{
    auto* navigator = new widgets::DBNavigator(parent);
    navigator->setObjectName(QString::fromLatin1(name));
    const NavigateButton buttons[] = {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                      NavigateButton::Last, NavigateButton::Insert};
    navigator->setVisibleButtons({std::begin(buttons), std::end(buttons)});
    for (int i = 0; i < 5; ++i)
        navigator->button(buttons[i])->setToolTip(QString::fromLatin1(hints[i]));
    navigator->setConfirmDelete(false);
    return navigator;
}

// The first item starts selected.
widgets::RadioGroup* makeChoice(QWidget* parent, const char* name, const QString& title,
                                const QStringList& items)
{
    auto* group = new widgets::RadioGroup(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setItems(items);
    group->setItemIndex(0);
    return group;
}

QLabel* makeStatusBar(QWidget* parent, const char* name)
{
    auto* bar = new QLabel(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return bar;
}

} // namespace

// The page is a child of the sheet and is deleted with it. The dialogs are parented to the sheet's
// window. Controls are placed last because placement reads the geometry of the grid and panels
// built before.
BidContentsPage::BidContentsPage(const BidContentsWidgets& widgets, BidsContext context)
    : QObject(widgets.sheet), W(widgets), ctx_(std::move(context))
{
    buildBidPanel();
    buildOtherPanel();
    buildEstimatePanel();
    EditBidNumber = new TEditBidNumber(ctx_, W.sheet->window());
    EditBidDate = new TEditBidDate(ctx_, W.sheet->window());
    SpecifyTaxDetails = new TSpecifyTaxDetails(ctx_, W.sheet->window());
    SpecifyMarkupType = new TSpecifyMarkupType(ctx_, W.sheet->window());
    SpecifyGeneralDetails = new TSpecifyGeneralDetails(ctx_, W.sheet->window());
    placeControls();
}

BidContentsPage::~BidContentsPage() = default;

void BidContentsPage::buildBidPanel()
{
    QGroupBox* panel = W.BidPanel;
    static const char* const hints[5] = {"First bid", "Prior bid", "Next bid", "Last bid", "Create new bid"};
    BidNavigator = makeNavigator(panel, "BidNavigator", hints);
    // BeforeAction can veto a button, and OnClick runs after the action. On failure the insert
    // guard is dropped, so BusyGuard does not stay set after a failed insert.
    BidNavigator->setBeforeAction([this](NavigateButton b) { return BidNavigatorBeforeAction(b); });
    BidNavigator->setOnClick([this](NavigateButton b) { BidNavigatorClick(b); });
    BidNavigator->setOnFailure([this](NavigateButton) { insertBusy_.reset(); });
    DeleteBid = makeButton(panel, "DeleteBid", QStringLiteral("Remove"), QStringLiteral("Remove bid"));
    AddEstimateToBid = makeButton(panel, "AddEstimateToBid", QStringLiteral("Add estimate to bid"),
                                  QStringLiteral("Add estimate to bid"));
    RemoveEstimateFromBid =
        makeButton(panel, "RemoveEstimateFromBid", QStringLiteral("Remove estimate from bid"),
                   QStringLiteral("Remove estimate from bid"));
    AddOtherToBid = makeButton(panel, "AddOtherToBid", QStringLiteral("Add other item to bid"),
                               QStringLiteral("Add other item to bid"));
    RemoveOtherFromBid = makeButton(panel, "RemoveOtherFromBid", QStringLiteral("Remove other item from bid"),
                                    QStringLiteral("Remove other item from bid"));
    BidSortGroup =
        makeChoice(panel, "BidSortGroup", QStringLiteral("Sort bids by"), {"Unsort", "Desc", "Date", "No."});
    BidSortGroup->arrangeInColumns(4);
    RestrictToApproved = new QCheckBox(QStringLiteral("Appvd only"), panel);
    RestrictToApproved->setObjectName(QStringLiteral("RestrictToApproved"));
    RestrictToApproved->setToolTip(QStringLiteral("Show approved bids only"));
    BidStatusBar2 = makeStatusBar(panel, "BidStatusBar2");
    BidStatusBar1 = makeStatusBar(panel, "BidStatusBar1");

    connect(DeleteBid, &QPushButton::clicked, this, widgets::guarded([this] { DeleteBidClick(); }));
    connect(AddEstimateToBid, &QPushButton::clicked, this,
            widgets::guarded([this] { AddEstimateToBidClick(); }));
    connect(RemoveEstimateFromBid, &QPushButton::clicked, this,
            widgets::guarded([this] { RemoveEstimateFromBidClick(); }));
    connect(AddOtherToBid, &QPushButton::clicked, this, widgets::guarded([this] { AddOtherToBidClick(); }));
    connect(RemoveOtherFromBid, &QPushButton::clicked, this,
            widgets::guarded([this] { RemoveOtherFromBidClick(); }));
    BidSortGroup->setOnClick([this] { BidSortGroupClick(); });
    connect(RestrictToApproved, &QCheckBox::clicked, this,
            widgets::guarded([this] { RestrictToApprovedClick(); }));

    widgets::DBGrid* grid = W.BidGrid;
    grid->setToolTip(BidGridFirstHint);
    connect(grid, &QAbstractItemView::clicked, this,
            widgets::guarded([this](const QModelIndex& i) { BidGridCellClick(i.column()); }));
    connect(grid, &QAbstractItemView::doubleClicked, this,
            widgets::guarded([this](const QModelIndex& i) { BidGridDblClick(i.column()); }));
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { BidGridTitleClick(); }));
}

// Everything sits below the bid grid in rows 24 px high. For example, a panel 400 wide gives width
// 384 and half 189, so the right-hand buttons start at x = 203.
void BidContentsPage::placeBidControls()
{
    const QRect grid = W.BidGrid->geometry();
    const int top = grid.bottom() + 6;
    const int width = W.BidPanel->width() - 16;
    place(BidNavigator, 8, top, BidNavigator->sizeHint().width(), 24);
    place(DeleteBid, 8 + BidNavigator->sizeHint().width() + 6, top, 70, 24);
    place(RestrictToApproved, width - 80, top + 2, 90, 20);
    const int half = (width - 6) / 2;
    place(AddEstimateToBid, 8, top + 28, half, 24);
    place(RemoveEstimateFromBid, 14 + half, top + 28, half, 24);
    place(AddOtherToBid, 8, top + 54, half, 24);
    place(RemoveOtherFromBid, 14 + half, top + 54, half, 24);
    place(BidSortGroup, 8, top + 80, width, 40);
    place(BidStatusBar2, 8, top + 124, half, 20);
    place(BidStatusBar1, 14 + half, top + 124, half, 20);
}

void BidContentsPage::buildEstimatePanel()
{
    EstimatePanel2 = new QGroupBox(EstimatePanelCaption(false, {}), W.sheet);
    EstimatePanel2->setObjectName(QStringLiteral("EstimatePanel2"));
    // The panel's fixed geometry is only a start: placeEstimateControls re-places its right-hand
    // column from its actual size.
    EstimatePanel2->setGeometry(8, 316, 825, 190);
    CustomerGrid2 = new widgets::DBGrid(EstimatePanel2);
    CustomerGrid2->setObjectName(QStringLiteral("CustomerGrid2"));
    CustomerGrid2->setColumns({{"NAME", "Customer", 30}});
    CustomerGrid2->setGeometry(8, 16, 250, 130);
    CustomerGrid2->setColumnWidth(0, 230);
    CustomerGrid2->setToolTip(CustomerGrid2BaseHint);
    ProjectGrid2 = new widgets::DBGrid(EstimatePanel2);
    ProjectGrid2->setObjectName(QStringLiteral("ProjectGrid2"));
    ProjectGrid2->setColumns({{"DESC", "Estimate description", 40}, {"SDATE", "Date", 12}});
    ProjectGrid2->setGeometry(266, 16, 330, 130);
    ProjectGrid2->setColumnWidth(0, 230);
    ProjectGrid2->setColumnWidth(1, 80);
    ProjectGrid2->setToolTip(ProjectGrid2BaseHint);
    EstimateSelection = makeChoice(EstimatePanel2, "EstimateSelection", QStringLiteral("Display"),
                                   {"Show all", "Restrict to selected bid"});
    EstimateSelection->setToolTip(QStringLiteral("Changes how estimates and other items are displayed"));
    EstimateSelection->arrangeInColumns(1);
    EstimateSelection->setGeometry(606, 16, 210, 56);
    ProjectSortBy2 =
        makeChoice(EstimatePanel2, "ProjectSortBy2", QStringLiteral("Sort estimates by"), {"Desc", "Date"});
    ProjectSortBy2->arrangeInColumns(2);
    ProjectSortBy2->setGeometry(606, 80, 210, 40);
    CallPrintPreviewBidSummary =
        makeButton(EstimatePanel2, "CallPrintPreviewBidSummary", QStringLiteral("Print / export bid summary"),
                   QStringLiteral("Print / preview bid summary report or export to QuickBooks"));
    connect(CallPrintPreviewBidSummary, &QPushButton::clicked, this,
            widgets::guarded([this] { CallPrintPreviewBidSummaryClick(); }));

    EstimateSelection->setOnClick([this] { EstimateSelectionClick(); });
    ProjectSortBy2->setOnClick([this] { ProjectSortBy2Click(); });
    connect(CustomerGrid2, &QAbstractItemView::clicked, this,
            widgets::guarded([this] { CustomerGrid2CellClick(); }));
    connect(CustomerGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { CustomerGrid2TitleClick(); }));
    connect(ProjectGrid2, &QAbstractItemView::clicked, this,
            widgets::guarded([this] { ProjectGrid2CellClick(); }));
    connect(ProjectGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { ProjectGrid2TitleClick(); }));
}

void BidContentsPage::CallPrintPreviewBidSummaryClick()
{
    BidsContext::call(ctx_.ShowBidSummary);
}

// The right-hand column of the estimates panel follows the panel's height, which the window sets:
// the button at the bottom, the sort choice above it, the display choice taking what is left.
void BidContentsPage::placeEstimateControls()
{
    // The column of choices keeps to the panel's right edge, which ends under the bids panel: the
    // display choice is right-aligned with the bids grid.
    const int bottom = EstimatePanel2->height() - 6;
    // For example, the panel's width of 825 puts the column at x = 607, 8 px in from the right
    // edge.
    const int left = EstimatePanel2->width() - 8 - 210;
    place(CallPrintPreviewBidSummary, left, bottom - 24, 210, 24);
    place(ProjectSortBy2, left, bottom - 24 - 3 - 40, 210, 40);
    // The display choice takes the space above the sort choice, kept between 44 and 56. For
    // example, a panel 190 high puts the sort choice at y = 117, leaving 100, which is clamped to
    // 56.
    place(EstimateSelection, left, 14, 210, std::clamp(ProjectSortBy2->y() - 3 - 14, 44, 56));
}

// Other-panel placement runs between the bid and estimate panels.
void BidContentsPage::placeControls()
{
    placeBidControls();
    placeOtherControls();
    placeEstimateControls();
}

// The pointers are stored even when null, in which case the widgets keep whatever sources they
// had.
void BidContentsPage::attach(data::TEstimateData* data, data::ChangeTracking* changes)
{
    ctx_.Data = data;
    ctx_.Changes = changes;
    if (!data)
        return;
    BidNavigator->setDataSource(&data->BidSource);
    OtherNavigator->setDataSource(&data->OtherSource);
    CustomerGrid2->setDataSource(&data->CompanySource);
    ProjectGrid2->setDataSource(&data->ProjectsSource);
    // The bid list starts in the order its sort choice starts on, "Unsort": the natural order.
    if (BidSortGroup->itemIndex() == 0)
        data->BidTable.setIndexName(QString());
}

// Every handler checks this first and does nothing until both are set.
bool BidContentsPage::ready() const
{
    return ctx_.State && ctx_.Data;
}

// 0 when not ready or when BidTable has no current row.
RecordId BidContentsPage::currentBidId() const
{
    return ready() && ctx_.Data->BidTable.hasRecord() ? ctx_.Data->BidTable.integer(QStringLiteral("BIDID"))
                                                      : 0;
}

RecordId BidContentsPage::newId(TableComponent& table, const char* keyField)
{
    return data::NewUniqueId(*ctx_.State, table, QString::fromLatin1(keyField));
}

// Without State, the stamp is taken with NoDaylightSaving false.
UpdateStamp BidContentsPage::stamp() const
{
    return data::CurrentUpdateStamp(ctx_.State && ctx_.State->NoDaylightSaving);
}

// With no current bid, the id noted is 0.
void BidContentsPage::noteBid()
{
    if (ctx_.Changes)
        ctx_.Changes->NoteBidChanged(currentBidId());
}

// Only Insert is intercepted. It is vetoed without a current customer row, because the new bid
// takes that customer's CID and NAME.
bool BidContentsPage::BidNavigatorBeforeAction(NavigateButton button)
{
    if (!ready() || button != NavigateButton::Insert)
        return true;
    // A bid belongs to a customer: without one there is nothing to make.
    if (!ctx_.Data->CompanyTable.hasRecord())
        return false;
    // Held in insertBusy_ until BidNavigatorClick finishes filling the row or the navigator
    // reports a failure.
    insertBusy_.emplace(ctx_.State->BusyGuard, true);
    ctx_.State->NewRowExpected[data::RecordKind::Bids] = true;
    // The sort choice goes back to "Unsort" before the new row is added.
    BidSortGroup->setItemIndex(0);
    return true;
}

void BidContentsPage::BidNavigatorClick(NavigateButton button)
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (button != NavigateButton::Insert) {
        // Any other button only repaints the grid, and only when the first record is current.
        if (d.BidTable.isOpen() && d.BidTable.recNo() == 1)
            W.BidGrid->viewport()->update();
        return;
    }
    data::MainState& state = *ctx_.State;
    TableComponent& bids = d.BidTable;
    {
        // The guard set before the insert ends with the new row's filling, however that ends.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        // If the table did not enter Insert, the guard still ends here and nothing is stored.
        if (bids.state() != TableComponent::State::Insert)
            return;
        // Any failure while filling cancels the inserted row and passes the exception on, so no
        // half-filled row is left in Insert.
        try {
            NewBid bid;
            bid.cid = d.CompanyTable.integer(QStringLiteral("CID"));
            bid.customerName = d.CompanyTable.text(QStringLiteral("NAME"));
            // One more than the table's recordCount: for example, 7 bids give 8.
            bid.runningNumber = bids.recordCount() + 1;
            bid.today = os::currentDateTime().date();
            const data::ProgramOptions options = data::ProgramOptions::read(d.ParamsTable);
            bid.numbering = options.BIDNOTYPE;
            bid.lastGiven = options.BIDNO;
            // The bid document leaves this view restricted to one bid; a new id must be free in them all.
            d.BidTable2.setFiltered(false);
            // The id is drawn after lifting BidTable2's filter, so it is checked against every
            // bid.
            bid.bidId = newId(d.BidTable2, "BIDID");
            bid.stamp = stamp();
            bid.organisation = state.OrganizationId;
            FillNewBid(bids, bid, &d.BidFormatTable);
        } catch (...) {
            bids.cancel();
            throw;
        }
    }
    storeNewBid();
}

void BidContentsPage::storeNewBid()
{
    TableComponent& bids = ctx_.Data->BidTable;
    // Waiting for another workstation that holds the options, the window goes on painting, and says
    // why nothing happens yet; what the user clicks meanwhile waits for the bid.
    bool told = false;
    // The status is written only on the first call. Every call lets painting and other non-input
    // events run while the options are held elsewhere.
    const auto whileWaiting = [this, &told] {
        if (!told) {
            ctx_.status(1, QStringLiteral("Waiting for another workstation that holds the options"));
            told = true;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The waiting message is cleared on any exit, but only if it was shown.
    const auto endWait = qScopeGuard([this, &told] {
        if (told)
            ctx_.status(1, QString());
    });
    try {
        const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
        // StoreNewBidNumbered gets the row's write step, ParamsTable, 2 seconds and the waiting
        // callback.
        bids.storeNewRowThrough([&](const std::function<void()>& write) {
            StoreNewBidNumbered(bids, ctx_.Data->ParamsTable, write, std::chrono::seconds(2), whileWaiting);
        });
        // Posted inside the busy rollback, so BusyGuard falls back only after the row is stored.
        bids.post();
    } catch (...) {
        // Nothing was stored: the row goes, and the reason is shown.
        if (bids.state() == TableComponent::State::Insert)
            bids.cancel();
        // The count status is refreshed before the exception goes on.
        ShowBidCountStatus();
        throw;
    }
    // Runs only after a successful post: the change is noted, then the view and the count refresh.
    noteBid();
    RefreshBidView();
    ShowBidCountStatus();
}

void BidContentsPage::DeleteBidClick()
{
    if (!ready() || !hasRecordToActOn(ctx_.Data->BidTable))
        return;
    data::TEstimateData& d = *ctx_.Data;
    widgets::MessageRequest question;
    question.text = QStringLiteral("Permanently remove ") +
                    d.BidTable.text(QStringLiteral("DESC")).trimmed() + QStringLiteral(" bid ?");
    question.caption = QStringLiteral("Costrel Works");
    question.icon = widgets::MessageIcon::Question;
    question.buttons = widgets::MessageButtons::OkCancel;
    question.defaultButton = widgets::MessageButton::Cancel;
    // Cancel is the default button, so a stray Enter removes nothing.
    if (widgets::showMessage(question) != widgets::MessageButton::Ok)
        return;
    const bool noDaylightSaving = ctx_.State->NoDaylightSaving;
    // The stamp function copies the daylight-saving flag, so every stamp taken during the removal
    // uses the same setting.
    RemoveBid(d.BidTable,
              {&d.IOtherTable, &d.IProjectTable, {&d.MatssumTable, &d.HourssumTable, &d.LocssumTable}},
              [noDaylightSaving] { return data::CurrentUpdateStamp(noDaylightSaving); });
    // Moving onto the bid that is now current brings the tab in line with it.
    if (!d.BidTable.isEmpty()) {
        // Moving the cursor lets the page follow the new current bid.
        d.BidTable.first();
    } else {
        // With no bid left there is no row to move to, so the current id, status, bid view and
        // both filters are reset here.
        ctx_.State->CurrentIds[data::RecordKind::Bids] = 0;
        ShowBidCountStatus();
        RefreshBidView();
        FilterOtherItemsToBid(false, d.OtherTable);
        BuildBidEstimatesFilter(false, d.ProjectsTable);
    }
}

void BidContentsPage::AddEstimateToBidClick()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (!d.BidTable.hasRecord()) {
        ctx_.status(1, QStringLiteral("You must create a bid before adding estimate"));
        return;
    }
    if (!hasRecordToActOn(d.BidTable) || !d.ProjectsTable.hasRecord())
        return;
    const QString desc = d.ProjectsTable.text(QStringLiteral("DESC"));
    NewLink link;
    link.bidId = currentBidId();
    link.itemId = d.ProjectsTable.integer(QStringLiteral("PID"));
    link.stamp = stamp();
    link.organisation = ctx_.State->OrganizationId;
    // The id generator draws from IProjectTable2 and is passed as a callback, so AddEstimateToBid
    // can call it only when a link is actually created.
    const LinkResult result =
        bids::AddEstimateToBid(d.IProjectTable, link, [&] { return newId(d.IProjectTable2, "IPID"); });
    // A duplicate link only reports itself; the view is not refreshed.
    if (result == LinkResult::AlreadyInBid) {
        ctx_.status(1, desc + QStringLiteral(" already in bid"));
        return;
    }
    RefreshBidView();
    ctx_.status(1, desc + QStringLiteral(" added to bid"));
}

void BidContentsPage::RemoveEstimateFromBidClick()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (!hasRecordToActOn(d.BidTable) || !d.ProjectsTable.hasRecord() || d.IProjectTable.isEmpty())
        return;
    const QString desc = d.ProjectsTable.text(QStringLiteral("DESC"));
    // Any result other than Removed leaves without a refresh or a message.
    if (bids::RemoveEstimateFromBid(d.IProjectTable, currentBidId(),
                                    d.ProjectsTable.integer(QStringLiteral("PID")),
                                    stamp()) != LinkResult::Removed)
        return;
    RefreshBidView();
    // The display choice is applied again, so a list restricted to this bid drops the estimate.
    EstimateSelectionClick();
    ctx_.status(1, desc + QStringLiteral(" removed from bid"));
}

void BidContentsPage::AddOtherToBidClick()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (!d.BidTable.hasRecord()) {
        ctx_.status(1, QStringLiteral("You must create a bid before adding other item"));
        return;
    }
    if (!hasRecordToActOn(d.BidTable) || !hasRecordToActOn(d.OtherTable))
        return;
    const QString desc = d.OtherTable.text(QStringLiteral("DESC"));
    NewLink link;
    link.bidId = currentBidId();
    link.itemId = d.OtherTable.integer(QStringLiteral("OTHERID"));
    link.stamp = stamp();
    link.organisation = ctx_.State->OrganizationId;
    // The link takes the item's own QTY as its quantity.
    link.quantity = d.OtherTable.number(QStringLiteral("QTY"));
    const LinkResult result =
        bids::AddOtherItemToBid(d.IOtherTable, link, [&] { return newId(d.IOtherTable2, "IOTHERID"); });
    if (result == LinkResult::AlreadyInBid) {
        ctx_.status(1, desc + QStringLiteral(" already in bid"));
        return;
    }
    RefreshBidView();
    ctx_.status(1, desc + QStringLiteral(" added to bid"));
}

void BidContentsPage::RemoveOtherFromBidClick()
{
    if (!ready())
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (!hasRecordToActOn(d.BidTable) || !hasRecordToActOn(d.OtherTable) || d.IOtherTable.isEmpty())
        return;
    const QString desc = d.OtherTable.text(QStringLiteral("DESC"));
    if (bids::RemoveOtherItemFromBid(d.IOtherTable, currentBidId(),
                                     d.OtherTable.integer(QStringLiteral("OTHERID")),
                                     stamp()) != LinkResult::Removed)
        return;
    RefreshBidView();
    // The other-items list is filtered again with false after the removal.
    FilterOtherItemsToBid(false, d.OtherTable);
    ctx_.status(1, desc + QStringLiteral(" removed from bid"));
}

void BidContentsPage::BidGridDblClick(int column)
{
    if (!ready() || !ctx_.Data->BidTable.hasRecord())
        return;
    data::MainState& state = *ctx_.State;
    TableComponent& bids = ctx_.Data->BidTable;
    const auto& columns = W.BidGrid->gridModel().columns();
    // A click outside the model's columns, such as -1, is ignored.
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const QString field = columns[static_cast<size_t>(column)].field;
    // Edits need the start-up done and the database open. The date dialog opens without them.
    const bool live = state.StartupDone && state.DatabaseOpen;
    // The date and number dialogs find the bid in its file.
    if (field != QLatin1String("S3") && !hasRecordToActOn(bids))
        return;
    // Toggling S3 skips the hasRecordToActOn check that guards the other columns. The change is
    // noted even when no edit follows because the database is not live.
    if (field == QLatin1String("S3")) {
        noteBid();
        if (live) {
            bids.edit();
            bids.setBoolean(QStringLiteral("S3"), !bids.boolean(QStringLiteral("S3")));
            bids.post();
        }
    } else if (field == QLatin1String("SDATE")) {
        // The date dialog opens for the current bid id.
        EditBidDate->ShowDialog(currentBidId());
        // The bid document's date picker shows the bid's date as the dialog left it.
        BidsContext::call(ctx_.RefreshBidDocument);
    } else if (field == QLatin1String("BIDNO") && live) {
        EditBidNumber->ShowDialog(currentBidId());
    }
}

} // namespace costrel::bids
