/*
 * Builds and runs the other-items panel of the bid contents page: the navigator, Remove,
 * Duplicate, the Type group with Change, the three detail buttons that open the dialogs, and the
 * editable other-item and bid grids. Most handlers return early until the page is ready, act on
 * the current record of the other-item view, and leave the rules to the rule functions. Insert and
 * duplicate set the state's BusyGuard and mark a new other-item row as expected around the write.
 * OtherQtyChange refuses to run while BusyGuard is set and sets it itself during its own write.
 * After each change LabelOtherItemColumns updates the status count and the detail buttons for the
 * current type.
 */
#include "bids/bid_contents_page.h"
#include "bids/page_helpers.h"

#include "bids/bid_rules.h"
#include "bids/other_item_dialogs.h"
#include "bids/other_item_rules.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace costrel::bids {

namespace {

using page::columnOf;
using page::hasRecordToActOn;
using page::makeButton;

using dataset::TableComponent;
using widgets::NavigateButton;

} // namespace

void BidContentsPage::buildOtherPanel()
{
    QGroupBox* panel = W.SelectOtherPanel;
    OtherNavigator = new widgets::DBNavigator(panel);
    OtherNavigator->setObjectName(QStringLiteral("OtherNavigator"));
    const NavigateButton buttons[] = {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                      NavigateButton::Last, NavigateButton::Insert};
    const char* const hints[] = {"First item", "Prior item", "Next item", "Last item",
                                 "Add item - choose Type first"};
    OtherNavigator->setVisibleButtons({std::begin(buttons), std::end(buttons)});
    // Each hint goes to the button at the same index in buttons.
    for (int i = 0; i < 5; ++i)
        OtherNavigator->button(buttons[i])->setToolTip(QString::fromLatin1(hints[i]));
    OtherNavigator->setBeforeAction([this](NavigateButton b) { return OtherNavigatorBeforeAction(b); });
    OtherNavigator->setOnClick([this](NavigateButton b) { OtherNavigatorClick(b); });
    // Drops the guard that OtherNavigatorBeforeAction set, so that it does not outlive a failed
    // insert.
    OtherNavigator->setOnFailure([this](NavigateButton) { insertBusy_.reset(); });
    DeleteOtherItem =
        makeButton(panel, "DeleteOtherItem", QStringLiteral("Remove"),
                   QStringLiteral("Remove an unused item. To remove item from a bid use Remove other "
                                  "item from bid in Bids panel"));
    DupOtherItem = makeButton(panel, "DupOtherItem", QStringLiteral("Duplicate"),
                              QStringLiteral("Duplicate selected other item"));
    OtherType = new widgets::RadioGroup(QStringLiteral("Type"), panel);
    OtherType->setObjectName(QStringLiteral("OtherType"));
    OtherType->setItems(OtherTypeChoices());
    OtherType->setItemIndex(0);
    OtherType->arrangeInColumns(1);
    SetType = makeButton(panel, "SetType", QStringLiteral("Change"),
                         QStringLiteral("Change other item to selected type on left"));
    SetTaxDetails = makeButton(panel, "SetTaxDetails", QStringLiteral("Tax type"),
                               QStringLiteral("Specify how a tax rate item is applied"));
    SetMarkupType = makeButton(panel, "SetMarkupType", QStringLiteral("Markup type"),
                               QStringLiteral("Specify whether markup is for all, materials or labor"));
    SetGeneralDetails = makeButton(panel, "SetGeneralDetails", QStringLiteral("Taxable as"),
                                   QStringLiteral("Specify if item is taxable as labor or materials"));

    connect(DeleteOtherItem, &QPushButton::clicked, this,
            widgets::guarded([this] { DeleteOtherItemClick(); }));
    connect(DupOtherItem, &QPushButton::clicked, this, widgets::guarded([this] { DupOtherItemClick(); }));
    connect(SetType, &QPushButton::clicked, this, widgets::guarded([this] { SetTypeClick(); }));
    connect(SetTaxDetails, &QPushButton::clicked, this, widgets::guarded([this] { SetTaxDetailsClick(); }));
    connect(SetMarkupType, &QPushButton::clicked, this, widgets::guarded([this] { SetMarkupTypeClick(); }));
    connect(SetGeneralDetails, &QPushButton::clicked, this,
            widgets::guarded([this] { SetGeneralDetailsClick(); }));
    // The sort choice is optional in the window and is wired only when present.
    if (W.OtherSortBy)
        W.OtherSortBy->setOnClick([this] { OtherSortByClick(); });

    widgets::DBGrid* grid = W.OtherGrid;
    grid->setEditable(true);
    // Type and detail are set by buttons and the quantity follows the type: a new item is typed from
    // its description.
    grid->setFirstTypedField(QStringLiteral("DESC"));
    // Both columns are read-only in the grid, because the Change button and the detail buttons set
    // them.
    for (const char* field : {"cType", "cTaxType"})
        grid->gridModel().setColumnReadOnly(columnOf(grid, field), true);
    grid->setToolTip(OtherGridBaseHint);
    connect(grid, &QAbstractItemView::clicked, this,
            widgets::guarded([this](const QModelIndex& i) { OtherGridCellClick(i.column()); }));
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { OtherGridTitleClick(); }));
    connect(&grid->gridModel(), &widgets::DataGridModel::cellEdited, this,
            widgets::guarded([this](int, const QString& field) {
                // An edited QTY goes to the current bid's quantity. PRICE and DESC only note the
                // item as changed, and other columns are not noted at all.
                if (field == QLatin1String("QTY"))
                    OtherQtyChange();
                else if (field == QLatin1String("PRICE") || field == QLatin1String("DESC"))
                    noteOtherItem();
            }));

    widgets::DBGrid* bids = W.BidGrid;
    bids->setEditable(true);
    // Only DESC can be edited in the bid grid. The other three shown columns are read-only.
    for (const char* field : {"SDATE", "BIDNO", "S3"})
        bids->gridModel().setColumnReadOnly(columnOf(bids, field), true);
    connect(&bids->gridModel(), &widgets::DataGridModel::cellEdited, this,
            widgets::guarded([this](int, const QString& field) {
                if (field == QLatin1String("DESC")) {
                    noteBid();
                    ShowBidCountStatus(); // the status names the bid as it is now called
                }
            }));
}

// Positions are taken from the grid's bottom edge and the panel's width. For example, a panel 600
// wide gives right 592, so the type group sits at x 384 and the buttons at x 500, each 27 below
// the one before.
void BidContentsPage::placeOtherControls()
{
    const QRect grid = W.OtherGrid->geometry();
    const int top = grid.bottom() + 5;
    const int right = W.SelectOtherPanel->width() - 8;
    const int navigatorWidth = OtherNavigator->sizeHint().width();
    OtherNavigator->setGeometry(8, top, navigatorWidth, 24);
    DeleteOtherItem->setGeometry(8 + navigatorWidth + 6, top, 60, 24);
    DupOtherItem->setGeometry(8 + navigatorWidth + 70, top, 62, 24);
    // Right of the sort choice, which the window places under the navigator: the type choice and
    // the column of its buttons, both from the navigator's top down to the panel's bottom.
    const int height = W.SelectOtherPanel->height() - top - 6;
    OtherType->setGeometry(right - 96 - 112, top - 4, 110, height + 4);
    int buttonTop = top;
    for (QPushButton* b : {SetType, SetTaxDetails, SetMarkupType, SetGeneralDetails}) {
        b->setGeometry(right - 92, buttonTop, 92, 24);
        buttonTop += 27;
    }
}

void BidContentsPage::noteOtherItem()
{
    // Nothing is noted before the page is ready, without change tracking, or on an empty view. The
    // id is read from the current record.
    if (ready() && ctx_.Changes && ctx_.Data->OtherTable.hasRecord())
        ctx_.Changes->NoteOtherItemChanged(ctx_.Data->OtherTable.integer(QStringLiteral("OTHERID")));
}

void BidContentsPage::LabelOtherItemColumns()
{
    // Acts only while this page is the active one.
    if (!ready() || !ctx_.ActivePage || ctx_.ActivePage() != data::MainPage::BidContents)
        return;
    TableComponent& items = ctx_.Data->OtherTable;
    if (!items.isOpen())
        return;
    // The count in status slot 1 is updated even on an empty view, but the buttons change only for
    // a record whose type is at most 4.
    ctx_.status(1, QString::number(items.recordCount()) + QStringLiteral(" other items"));
    if (!items.hasRecord())
        return;
    const DetailButtons b = DetailButtonsFor(static_cast<int>(items.integer(QStringLiteral("TYPE"))));
    if (!b.changes)
        return;
    SetMarkupType->setEnabled(b.markupEnabled);
    SetTaxDetails->setEnabled(b.taxEnabled);
    SetGeneralDetails->setEnabled(b.taxableEnabled);
    // Only markup and commission set a caption. Any other type leaves whichever caption the button
    // last had.
    if (!b.markupCaption.isEmpty()) {
        SetMarkupType->setText(b.markupCaption);
        SetMarkupType->setToolTip(b.markupHint);
    }
}

bool BidContentsPage::OtherNavigatorBeforeAction(NavigateButton button)
{
    // For Insert, BusyGuard is set through insertBusy_, which restores it when reset. A new
    // other-item row is marked as expected and the sort choice goes back to its first item. The
    // action always goes ahead.
    if (ready() && button == NavigateButton::Insert) {
        insertBusy_.emplace(ctx_.State->BusyGuard, true);
        ctx_.State->NewRowExpected[data::RecordKind::OtherItems] = true;
        if (W.OtherSortBy)
            W.OtherSortBy->setItemIndex(0);
    }
    return true;
}

void BidContentsPage::OtherNavigatorClick(NavigateButton button)
{
    if (!ready())
        return;
    TableComponent& items = ctx_.Data->OtherTable;
    if (button != NavigateButton::Insert) {
        // Moves other than Insert only repaint the grid, and only when the cursor is on the first
        // record.
        if (items.isOpen() && items.recNo() == 1)
            W.OtherGrid->viewport()->update();
        return;
    }
    data::MainState& state = *ctx_.State;
    {
        // The guard set before the insert ends with the new row's filling, however that ends.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        // When the insert left the view not editing, nothing is filled, but the guard still ends.
        if (!items.isEditing())
            return;
        try {
            const RecordId id = newId(ctx_.Data->OtherTable2, "OTHERID");
            // A negative type index is filled as General (0).
            FillNewOtherItem(items, id, std::max(0, OtherType->itemIndex()), stamp(), state.OrganizationId);
            // The item filled for the chosen type is whole: it is stored at once, so that "Add other
            // item to bid" acts on it straight away.
            items.post();
        } catch (...) {
            // A failed fill or post cancels the new row before rethrowing, and the scope guard
            // still ends the busy state.
            items.cancel();
            throw;
        }
    }
    LabelOtherItemColumns();
}

void BidContentsPage::DeleteOtherItemClick()
{
    if (!ready() || !hasRecordToActOn(ctx_.Data->OtherTable))
        return;
    data::TEstimateData& d = *ctx_.Data;
    // The item is refused with a message while any bid, current or not, links to it. Otherwise it
    // is soft-deleted, the view is refreshed and the buttons are relabelled.
    if (OtherItemInUse(d.IOtherTable2, d.OtherTable.integer(QStringLiteral("OTHERID")))) {
        widgets::showMessage(OtherItemInUseText, QStringLiteral("Note"), widgets::MessageIcon::Error);
        return;
    }
    RemoveOtherItem(d.OtherTable, stamp());
    d.OtherTable.refresh();
    LabelOtherItemColumns();
}

void BidContentsPage::DupOtherItemClick()
{
    if (!ready() || !hasRecordToActOn(ctx_.Data->OtherTable))
        return;
    data::MainState& state = *ctx_.State;
    TableComponent& items = ctx_.Data->OtherTable;
    // The id is taken before BusyGuard is set, so the guard covers only the append and the post.
    const RecordId id = newId(ctx_.Data->OtherTable2, "OTHERID");
    {
        const QScopedValueRollback busy(state.BusyGuard, true);
        state.NewRowExpected[data::RecordKind::OtherItems] = true;
        DuplicateOtherItem(items, id, stamp(), state.OrganizationId);
    }
    // Relabelling runs before locate, on whichever row the view is on after posting. Locate then
    // moves to the copy.
    LabelOtherItemColumns();
    items.locate(QStringLiteral("OTHERID"), id);
}

void BidContentsPage::OtherSortByClick()
{
    if (!ready() || !W.OtherSortBy || !ctx_.Data->OtherTable.isOpen())
        return;
    static const char* const tags[] = {"", "TYPE", "DESC"};
    const int item = W.OtherSortBy->itemIndex();
    // Index 0 sets the empty tag, 1 sorts by TYPE and 2 by DESC. Any other index leaves the order
    // as it is.
    if (item >= 0 && item < 3)
        ctx_.Data->OtherTable.setIndexName(QString::fromLatin1(tags[item]));
}

void BidContentsPage::SetTypeClick()
{
    if (!ready() || !ctx_.Data->OtherTable.hasRecord())
        return;
    // The change is noted before the new type is written. The view is then refreshed and the
    // buttons are relabelled for the new type.
    noteOtherItem();
    ChangeOtherItemType(ctx_.Data->OtherTable, std::max(0, OtherType->itemIndex()));
    ctx_.Data->OtherTable.refresh();
    LabelOtherItemColumns();
}

void BidContentsPage::SetTaxDetailsClick()
{
    if (!ready() || !ctx_.Data->OtherTable.isOpen())
        return;
    // The view is refreshed before TYPE is read, and only a tax item (2) opens the dialog.
    ctx_.Data->OtherTable.refresh();
    if (ctx_.Data->OtherTable.hasRecord() && ctx_.Data->OtherTable.integer(QStringLiteral("TYPE")) == 2)
        SpecifyTaxDetails->ShowDialog(ctx_.Data->OtherTable.integer(QStringLiteral("OTHERID")));
}

void BidContentsPage::SetMarkupTypeClick()
{
    if (!ready() || !ctx_.Data->OtherTable.isOpen())
        return;
    ctx_.Data->OtherTable.refresh();
    if (!ctx_.Data->OtherTable.hasRecord())
        return;
    const std::int64_t type = ctx_.Data->OtherTable.integer(QStringLiteral("TYPE"));
    if (type == 3 || type == 4)
        SpecifyMarkupType->ShowDialog(type == 3, ctx_.Data->OtherTable.integer(QStringLiteral("OTHERID")));
}

void BidContentsPage::SetGeneralDetailsClick()
{
    if (!ready() || !ctx_.Data->OtherTable.isOpen())
        return;
    ctx_.Data->OtherTable.refresh();
    // Types 0 and 1 open the dialog, as does any negative type.
    if (ctx_.Data->OtherTable.hasRecord() && ctx_.Data->OtherTable.integer(QStringLiteral("TYPE")) < 2)
        SpecifyGeneralDetails->ShowDialog(ctx_.Data->OtherTable.integer(QStringLiteral("OTHERID")));
}

void BidContentsPage::OtherGridCellClick(int column)
{
    if (!ready() || !ctx_.Data->OtherTable.hasRecord())
        return;
    const auto& columns = W.OtherGrid->gridModel().columns();
    // A column index outside the grid's columns is ignored, and when the cell has no hint the
    // tooltip stays as it is.
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const int type = static_cast<int>(ctx_.Data->OtherTable.integer(QStringLiteral("TYPE")));
    if (const auto hint =
            OtherGridCellHint(columns[static_cast<size_t>(column)].field, type, ctx_.State->HelpLevel))
        W.OtherGrid->setToolTip(*hint);
}

void BidContentsPage::OtherGridTitleClick()
{
    // A click on a column title always restores the base hint, even before the page is ready.
    W.OtherGrid->setToolTip(OtherGridBaseHint);
}

void BidContentsPage::OtherQtyChange()
{
    if (!ready())
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // The write is skipped while scrolling or busy, without an open database or tracking, when
    // this page is not active, with no current item, or while the link view is closed.
    if (state.ScrollingFlags[data::RecordKind::OtherItems] || state.BusyGuard || !state.DatabaseOpen ||
        !state.TrackingOn || !ctx_.ActivePage || ctx_.ActivePage() != data::MainPage::BidContents ||
        !d.OtherTable.hasRecord() || !d.IOtherTable2.isOpen())
        return;
    const RecordId otherId = d.OtherTable.integer(QStringLiteral("OTHERID"));
    const double quantity = d.OtherTable.number(QStringLiteral("QTY"));
    // BusyGuard is held for the write, so any call that reaches here during it returns at once.
    const QScopedValueRollback busy(state.BusyGuard, true);
    d.IOtherTable2.refresh();
    // Both link views are refreshed only when StoreBidQuantity reports that it stored the
    // quantity.
    if (StoreBidQuantity(d.IOtherTable2, currentBidId(), otherId, quantity, stamp())) {
        d.IOtherTable2.refresh();
        d.IOtherTable.refresh();
    }
}

} // namespace costrel::bids
