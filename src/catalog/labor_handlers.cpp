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
    std::int64_t id = 0;
    bool noRate = false;
    {
        // The navigator's guard ends with the new row's filling; this one covers the filling itself.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        const QScopedValueRollback busy(state_.BusyGuard, true);
        if (!view.isOpen())
            return;
        noRate = !rates.isOpen() || rates.currentRow() < 0;
        if (noRate) {
            // Without a live rate nothing is added; a row the navigator opened is stored as discarded.
            if (opened && view.isEditing()) {
                view.setBoolean(QStringLiteral("DELETEDX"), true);
                view.setText(QStringLiteral("ITEMLID"), QString());
                view.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
                view.post();
                view.refresh();
            }
        } else {
            const std::int64_t rate = rates.integer(QStringLiteral("RATEID"));
            if (!opened)
                view.insert();
            id = FillNewLaborItem(store_, view, rate);
            if (!opened)
                view.post();
        }
    }
    RefreshCatalog();
    ApplyLaborFilter(data::LiveRecordsFilter);
    if (id != 0)
        view.locate(QStringLiteral("LABORID"), id);
    if (noRate) // said after the count, which would cover it
        showStatus(1, QStringLiteral("No labor rate defined"));
}

bool CatalogPage::LaborNavigatorBeforeAction(NavigateButton button)
{
    if (button == NavigateButton::Insert) {
        insertBusy_.emplace(state_.BusyGuard, true);
        state_.NewRowExpected[RecordKind::LaborItems] = true;
        if (w_.LaborSortBy)
            w_.LaborSortBy->setItemIndex(0);
    }
    return true;
}

void CatalogPage::LaborNavigatorClick(NavigateButton button)
{
    if (data_.LaborTable.isOpen() && data_.LaborTable.recNo() == 1)
        w_.LaborItemGrid->viewport()->update();
    if (button == NavigateButton::Insert)
        AddLaborItem(true);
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
    }
    return true;
}

void CatalogPage::RateNavigatorClick(NavigateButton button)
{
    if (button != NavigateButton::Insert)
        return;
    TableComponent& view = data_.RatesTable;
    std::int64_t id = 0;
    {
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        if (view.isOpen() && view.isEditing())
            id = FillNewRate(store_, view);
    }
    RefreshCatalog();
    if (id != 0)
        view.locate(QStringLiteral("RATEID"), id);
    ApplyRatesFilter(data::LiveRecordsFilter); // keeps the new rate current and shows the count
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
