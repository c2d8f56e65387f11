// The handlers of the labor items and the rate panel of the "Labor" tab.
#include "catalog/catalog_hints.h"
#include "catalog/catalog_page.h"
#include "catalog/catalog_records.h"
#include "catalog/hours_edit.h"
#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "data/view_filter.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace costrel::catalog {
namespace {

using data::RecordKind;
using dataset::TableComponent;
using widgets::NavigateButton;

} // namespace

void CatalogPage::AddLaborItem(bool opened)
{
    TableComponent& view = data_.LaborTable;
    TableComponent& rates = data_.RatesTable;
    {
        // The navigator's guard ends with the new row's filling; this one covers the filling itself.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        const QScopedValueRollback busy(state_.BusyGuard, true);
        if (!view.isOpen())
            return;
        if (!rates.isOpen() || rates.currentRow() < 0) {
            // Without a live rate nothing is added: a row the navigator opened is dropped.
            if (view.state() == TableComponent::State::Insert)
                view.cancel();
            showStatus(1, QStringLiteral("No labor rate defined"));
            return;
        }
        const std::int64_t rate = rates.integer(QStringLiteral("RATEID"));
        beginNewCatalogRow(
            view, opened, [this] { ApplyLaborFilter(data::LiveRecordsFilter); },
            [&] { FillNewLaborItem(store_, view, rate); }, data::MainPage::LaborRates,
            QStringLiteral(" labor items, "));
    }
    if (!opened)
        w_.LaborItemGrid->focusFirstEditableCell();
}

bool CatalogPage::LaborNavigatorBeforeAction(NavigateButton button)
{
    if (button == NavigateButton::Insert) {
        insertBusy_.emplace(state_.BusyGuard, true);
        state_.NewRowExpected[RecordKind::LaborItems] = true;
        if (w_.LaborSortBy)
            w_.LaborSortBy->setItemIndex(0);
        // A find's narrowed list is left: the new item is typed among every item.
        ApplyLaborFilter(data::LiveRecordsFilter);
    }
    return true;
}

void CatalogPage::LaborNavigatorClick(NavigateButton button)
{
    if (data_.LaborTable.isOpen() && data_.LaborTable.recNo() == 1)
        w_.LaborItemGrid->viewport()->update();
    if (button == NavigateButton::Insert)
        AddLaborItem(true);
    else
        MarkVendorPickListsStale();
}

void CatalogPage::DupLaborItemClick()
{
    const DuplicateResult copy = DuplicateLaborItem(store_);
    if (copy.id == 0)
        return;
    RefreshCatalog();
    ApplyLaborFilter(data::LiveRecordsFilter);
    data_.LaborTable.locate(QStringLiteral("LABORID"), copy.id);
}

void CatalogPage::DeleteLaborItemClick()
{
    deleteCurrent(RecordKind::LaborItems);
}

void CatalogPage::MoveLaborRecordDownLeftClick()
{
    MoveInUnsortedOrder(store_, data_.LaborTable, QStringLiteral("LABORID"), true);
}

void CatalogPage::MoveLaborRecordUpRightClick()
{
    MoveInUnsortedOrder(store_, data_.LaborTable, QStringLiteral("LABORID"), false);
}

void CatalogPage::LaborSortByClick()
{
    sortBy(RecordKind::LaborItems);
}

void CatalogPage::LaborCodeIndicatorChange()
{
    upperCaseCode(RecordKind::LaborItems);
}

void CatalogPage::LaborItemGridTitleClick()
{
    w_.LaborItemGrid->setToolTip(LaborGridTitleHint);
}

void CatalogPage::LaborItemGridCellClick(int column)
{
    const QString field = columnField(w_.LaborItemGrid, column);
    if (const std::optional<QString> hint =
            LaborGridCellHint(field, state_.HelpLevel, state_.VendorFieldName))
        w_.LaborItemGrid->setToolTip(*hint);
    if (field == u"HOURS") {
        if (hoursEdit_)
            hoursEdit_->ShowHoursEditor(w_.LaborItemGrid->y(), w_.LaborItemGrid->x());
    } else if (calls_.AssemblyDetailOpen && calls_.AssemblyDetailOpen() && calls_.EditLaborInAssyClick) {
        calls_.EditLaborInAssyClick();
    }
}

void CatalogPage::LookUpLaborClick()
{
    find(RecordKind::LaborItems);
}

void CatalogPage::ClearLaborFilterClick()
{
    clearFind(RecordKind::LaborItems);
}

// ---- Labor rates ------------------------------------------------------------------------------

bool CatalogPage::RateNavigatorBeforeAction(NavigateButton button)
{
    if (button == NavigateButton::Insert) {
        insertBusy_.emplace(state_.BusyGuard, true);
        state_.NewRowExpected[RecordKind::LaborRates] = true;
        ApplyRatesFilter(data::LiveRecordsFilter);
    }
    return true;
}

void CatalogPage::RateNavigatorClick(NavigateButton button)
{
    if (button != NavigateButton::Insert)
        return;
    TableComponent& view = data_.RatesTable;
    const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
    if (!view.isOpen() || view.state() != TableComponent::State::Insert)
        return;
    // The new rate reaches the file with the first value stored into it; Esc, or leaving it as it is,
    // leaves nothing behind.
    FillNewRate(store_, view);
    view.keepAsStartingValues();
    view.whenNewRowStored([this] {
        showStatus(1, QString::number(data_.RatesTable.recordCount()) + QStringLiteral(" labor rates"));
    });
}

void CatalogPage::DeleteRateClick()
{
    deleteCurrent(RecordKind::LaborRates);
}

void CatalogPage::SetRateClick()
{
    TableComponent& rates = data_.RatesTable;
    if (!rates.isOpen() || rates.currentRow() < 0)
        return;
    // The whole list only while it shows one vendor's items; otherwise the current item alone.
    AssignRate(store_, data_.LaborTable, rates.integer(QStringLiteral("RATEID")), laborDisplayItem() == 2);
}

void CatalogPage::RateIndicatorChange()
{
    if (!state_.StartupDone || state_.BusyGuard)
        return;
    TableComponent& rates = data_.RatesTable;
    if (rates.isOpen() && rates.isEditing() && rates.modified()) {
        // An amount just typed is stored at once (an untouched new row is left open); the refresh must
        // not run the list's handlers.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        rates.refresh();
    }
    if (calls_.NoteChanged)
        calls_.NoteChanged(RecordKind::LaborRates, state_.CurrentIds[RecordKind::LaborRates]);
    if (state_.ScrollingFlags[RecordKind::LaborRates] || !data_.LaborTable3.isOpen())
        return;
    if (data_.LaborTable.isOpen())
        data_.LaborTable.refresh();
    w_.LaborItemGrid->viewport()->update();
}

void CatalogPage::LaborRateGridTitleClick()
{
    w_.LaborRateGrid->setToolTip(RateGridHint);
}

void CatalogPage::LaborRateGridCellClick(int column)
{
    if (const std::optional<QString> hint =
            RateGridCellHint(columnField(w_.LaborRateGrid, column), state_.HelpLevel))
        w_.LaborRateGrid->setToolTip(*hint);
}

} // namespace costrel::catalog
