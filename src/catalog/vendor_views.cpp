// The item groups of the two catalog pages: all items, one cost basis or labor rate, or one vendor;
// and the rename of a vendor across the catalog.
#include "catalog/catalog_item_view.h"
#include "catalog/catalog_views.h"
#include "catalog/vendor_rename.h"
#include "data/view_filter.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLocale>
#include <QScopedValueRollback>

#include <array>

namespace costrel::catalog {

using dataset::TableComponent;

namespace {

// Every record whose DELETEDX is not set. Each filter below starts from it and keeps it when its
// own condition is switched off or has nothing to match.
const QString ItemsFilterAll = QStringLiteral("(NOT DELETEDX)");

// A list not read yet (its tab never shown) has no current item, and is not read for one.
data::RecordId currentId(const TableComponent& table, const QString& field)
{
    // Without read rows or a current row the id is 0, which relocate takes as no item to return
    // to.
    return table.rowsRead() && table.currentRow() >= 0 ? table.integer(field) : 0;
}

// Goes to the first item, then back to the one that was current when it is still shown. A list not
// read yet starts at its first item when it is read.
void relocate(TableComponent& table, const QString& field, data::RecordId id)
{
    // A closed table is left alone. So is an unread list with no item to return to, so that it
    // stays unread until its tab shows it.
    if (!table.isOpen() || (!table.rowsRead() && id == 0))
        return;
    table.first();
    // Already there (the usual case when the list opens): a locate would walk every row first.
    if (id != 0 && !(table.rowCount() > 0 && table.integer(field) == id))
        table.locate(field, id);
}

} // namespace

void CatalogViews::VendorFilterPanel1Click()
{
    itemGroupClick(true);
}

void CatalogViews::VendorFilterPanel2Click()
{
    itemGroupClick(false);
}

// Group index 0 shows all items, 1 one cost basis or labor rate, and 2 one vendor. The filter
// being left is switched off before the chosen one is switched on. Each call applies its own
// filter whole, so the last call's filter is the one that stays.
void CatalogViews::itemGroupClick(bool partsPage)
{
    const ItemView view = partsPage ? partsView() : laborView();
    const QString field = state_.VendorFieldName.toLower();
    const QString currentHint = QStringLiteral("Current ") + field +
                                (partsPage ? QStringLiteral(" for selected part / material item")
                                           : QStringLiteral(" for selected labor item"));
    QWidget* change = partsPage ? c_.ChangePartsVendor : c_.ChangeLaborVendor;
    auto byVendor = [&](bool on) { partsPage ? FilterPartsByVendor(on) : FilterLaborBySubcontractor(on); };
    auto byType = [&](bool on) { partsPage ? FilterPartsByType(on) : FilterLaborByRate(on); };
    const int item = view.itemGroup ? view.itemGroup->itemIndex() : 0;
    if (view.vendorText) {
        // The vendor text is editable only in the vendor group, where it holds the name a rename
        // gives.
        view.vendorText->setReadOnly(item != 2);
        view.vendorText->setToolTip(item == 2 ? QStringLiteral("You can change all items in this ") + field +
                                                    QStringLiteral(" to this text. Click Change ") +
                                                    state_.VendorFieldName + QStringLiteral(" below")
                                              : currentHint);
    }
    if (item == 1) {
        byVendor(false);
        byType(true);
    } else if (item == 2) {
        byType(false);
        byVendor(true);
    } else {
        byType(false);
        byVendor(false);
        if (view.grid)
            view.grid->setEnabled(true);
    }
    // Change acts only in the vendor group, on the name typed there.
    if (change)
        change->setEnabled(item == 2);
}

void CatalogViews::FilterPartsByVendor(bool on)
{
    filterByVendor(true, on);
}

void CatalogViews::FilterLaborBySubcontractor(bool on)
{
    filterByVendor(false, on);
}

void CatalogViews::filterByVendor(bool partsPage, bool on)
{
    if (!state_.DatabaseOpen)
        return;
    const ItemView view = partsPage ? partsView() : laborView();
    const QString key = ItemField(view.lineKind);
    QString filter = ItemsFilterAll;
    data::RecordId remembered = 0;
    // The vendor gate of the pick lists stays closed while the caption is set and the busy flag is
    // up. It opens again before the filter is applied.
    state_.PickListGates.Vendor = false;
    {
        // BusyGuard is true only inside this block; the rollback restores its earlier value on
        // leaving it, even on an exception.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // Remembered before the rows change, so relocate can come back to this item under the new
        // filter.
        remembered = currentId(view.table, key);
        // The text is cut to 60 characters before trimming, so leading spaces count toward the 60.
        const QString vendor = view.vendorText ? view.vendorText->text().left(60).trimmed() : QString();
        const QString name = state_.VendorFieldName.toLower();
        // An empty vendor text shows all items even when the filter is on.
        if (on && !vendor.isEmpty()) {
            setCaption(view.panel, (partsPage ? QStringLiteral("Parts and materials of ")
                                              : QStringLiteral("Labor items at ")) +
                                       name + u' ' + vendor);
            filter = data::LiveRecordsWithText(view.vendorField, vendor);
        } else {
            setCaption(view.panel, view.allCaption);
        }
    }
    state_.PickListGates.Vendor = true;
    partsPage ? ApplyPartsFilter(filter) : ApplyLaborFilter(filter);
    relocate(view.table, key, remembered);
}

void CatalogViews::FilterPartsByType(bool on)
{
    if (!state_.DatabaseOpen)
        return;
    const ItemView view = partsView();
    QString filter = ItemsFilterAll;
    data::RecordId remembered = 0;
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        const int item = c_.TypeSelection ? c_.TypeSelection->itemIndex() : 0;
        // The chosen index maps through CostBasisSlots to the TYPE value. An index outside that
        // list is used as the slot itself; for example, index 3 with two slots filters on TYPE =
        // 3.
        const int slot =
            item >= 0 && item < state_.CostBasisSlots.size() ? state_.CostBasisSlots[item] : item;
        remembered = currentId(view.table, QStringLiteral("PARTID"));
        if (on) {
            const QString name =
                slot >= 0 && slot < state_.CostBasisNames.size() ? state_.CostBasisNames[slot] : QString();
            setCaption(view.panel, QStringLiteral("Parts / Materials ") + name);
            filter = data::LiveRecordsWhere(QStringLiteral("TYPE = ") + QString::number(slot));
        } else {
            setCaption(view.panel, view.allCaption);
        }
    }
    ApplyPartsFilter(filter);
    relocate(view.table, QStringLiteral("PARTID"), remembered);
}

void CatalogViews::FilterLaborByRate(bool on)
{
    if (!state_.DatabaseOpen)
        return;
    const ItemView view = laborView();
    QString filter = ItemsFilterAll;
    data::RecordId remembered = 0;
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // The filter uses the current labor rate id kept in the shared state; the caption uses the
        // current row of the rates table.
        const data::RecordId rate = state_.CurrentIds[data::RecordKind::LaborRates];
        remembered = currentId(view.table, QStringLiteral("LABORID"));
        TableComponent& rates = data_.RatesTable;
        const bool hasRate = rates.isOpen() && rates.currentRow() >= 0;
        const QLocale locale;
        // Formatted in the default locale with its currency symbol and two decimals. With no
        // current rate, the caption gets an empty amount and description.
        const QString rateText =
            hasRate
                ? locale.toCurrencyString(rates.number(QStringLiteral("RATE")), locale.currencySymbol(), 2)
                      .trimmed()
                : QString();
        const QString description = hasRate ? rates.text(QStringLiteral("DESC")) : QString();
        if (on) {
            setCaption(view.panel,
                       QStringLiteral("Labor items at hourly rate ") + rateText + u' ' + description);
            filter = data::LiveRecordsWhere(QStringLiteral("RATEID = ") + QString::number(rate));
        } else {
            setCaption(view.panel, view.allCaption);
        }
    }
    ApplyLaborFilter(filter);
    relocate(view.table, QStringLiteral("LABORID"), remembered);
}

void CatalogViews::ChangePartsVendorClick()
{
    changeVendorClick(true);
}

void CatalogViews::ChangeLaborVendorClick()
{
    changeVendorClick(false);
}

void CatalogViews::changeVendorClick(bool partsFirst)
{
    if (!state_.DatabaseOpen)
        return;
    const ItemView own = partsFirst ? partsView() : laborView();
    const ItemView other = partsFirst ? laborView() : partsView();
    // The new name is the page's vendor text, trimmed. The old one is the name this method last
    // stored, so an unchanged text does nothing.
    const QString newName = own.vendorText ? own.vendorText->text().trimmed() : QString();
    const QString oldName = state_.CurrentVendorText;
    if (newName == oldName)
        return;
    // The items current on both pages stay current: the rename and the filters go to each list's top.
    const QString ownKey = ItemField(own.lineKind), otherKey = ItemField(other.lineKind);
    const data::RecordId ownCurrent = currentId(own.table, ownKey);
    const data::RecordId otherCurrent = currentId(other.table, otherKey);
    state_.PickListGates.Vendor = false;
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // Both files are renamed, the asking page's first. After each rename, the open lists of
        // that kind are refreshed so they show the new names.
        for (const ItemView* view : {&own, &other}) {
            RenameVendor(state_, view->table, view->vendorField, oldName, newName);
            const std::array<TableComponent*, 2> lists =
                view->parts ? std::array{&data_.PartsTable, &data_.PartsTable2}
                            : std::array{&data_.LaborTable, &data_.LaborTable2};
            for (TableComponent* list : lists)
                if (list->isOpen())
                    list->refresh();
        }
    }
    state_.PickListGates.Vendor = true;
    // Reapplies the asking page's vendor filter with the new name in its text, then puts the other
    // page's group back on index 0.
    filterByVendor(partsFirst, true);
    if (other.itemGroup)
        other.itemGroup->setItemIndex(0);
    // Stored only after the renames, so the next change starts from this name.
    state_.CurrentVendorText = newName;
    // The page that asked keeps showing the items of the new name (its group stays on the vendor);
    // only its count is brought up to date. The other page returns to all its items.
    const QString ownFilter = own.table.isOpen() && own.table.filtered() ? own.table.filter() : QString();
    if (partsFirst) {
        ApplyPartsFilter(ownFilter);
        ApplyLaborFilter(data::LiveRecordsFilter);
    } else {
        ApplyLaborFilter(ownFilter);
        ApplyPartsFilter(data::LiveRecordsFilter);
    }
    // Both lists go back to the items that were current before the rename, where those items are
    // still shown.
    relocate(own.table, ownKey, ownCurrent);
    relocate(other.table, otherKey, otherCurrent);
}

} // namespace costrel::catalog
