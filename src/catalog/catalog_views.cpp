/*
 * Drives what the parts and labor catalog pages display: it replaces filters on the data module's
 * table components, sets group-box captions and status counts, and enables or disables the
 * buttons, navigators and grids that fit the current Display choice. Both pages run through one
 * code path: partsView and laborView bundle a page's tables, controls, caption texts and
 * references to its last-filtered id and busy flag into an ItemView for the private routines. Each
 * filter replacement runs with a busy flag set for its duration and restored afterwards, even when
 * it throws.
 */
#include "catalog/catalog_views.h"

#include "catalog/catalog_item_view.h"
#include "data/view_filter.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QScopedValueRollback>

namespace costrel::catalog {

using data::MainPage;
using data::RecordKind;
using dataset::TableComponent;
using widgets::NavigateButton;

namespace {

// The filter that shows every live record, applied whenever a list goes back to its full content.
const QString AllLive = data::LiveRecordsFilter;

void setEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

// Every button but the four moves is hidden, and Insert comes back only on request; a null
// navigator is skipped.
void showInsert(widgets::DBNavigator* navigator, bool withInsert)
{
    if (!navigator)
        return;
    std::set<NavigateButton> buttons{NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                     NavigateButton::Last};
    if (withInsert)
        buttons.insert(NavigateButton::Insert);
    navigator->setVisibleButtons(buttons);
}

// A group the window lacks counts as item 0, the full list.
int itemOf(const widgets::RadioGroup* group)
{
    return group ? group->itemIndex() : 0;
}

} // namespace

void ReplaceFilter(TableComponent& table, const QString& text)
{
    table.setFilter(text);
    table.setFiltered(true);
}

CatalogViews::CatalogViews(data::MainState& state, data::TEstimateData& data, CatalogControls controls)
    : state_(state), data_(data), c_(controls)
{
}

// Values are positional: each lands in the ItemView member at the same place, so a member added or
// moved there must be matched here and in laborView.
CatalogViews::ItemView CatalogViews::partsView()
{
    return {true,
            MainPage::Materials,
            RecordKind::Parts,
            LineKind::Part,
            data_.PartsTable,
            data_.IPartsTable,
            data_.IPartsTable2,
            LastFilteredPartId,
            state_.PartsFilterBusy,
            c_.PartsSelection,
            c_.AssySelection1,
            c_.VendorFilterPanel1,
            c_.MaterialsPanel,
            c_.AssyPanel,
            c_.VendorText1,
            c_.PartsGrid,
            c_.PartsNavigator,
            c_.AssyNavigator1,
            c_.DeleteAssy1,
            QStringLiteral("VENDOR"),
            QStringLiteral("All part and material items"),
            QStringLiteral("Parts and materials assigned to "),
            QStringLiteral(" part & material items, "),
            QStringLiteral(" part items in this assy")};
}

// Differs from partsView in the parts flag, which selects the labor buttons in itemSelectionClick,
// and in SUBC standing where parts have VENDOR.
CatalogViews::ItemView CatalogViews::laborView()
{
    return {false,
            MainPage::LaborRates,
            RecordKind::LaborItems,
            LineKind::Labor,
            data_.LaborTable,
            data_.ILaborTable,
            data_.ILaborTable2,
            LastFilteredLaborId,
            state_.LaborFilterBusy,
            c_.LaborItemSelection,
            c_.AssySelection2,
            c_.VendorFilterPanel2,
            c_.LaborPanel,
            c_.AssyPanel2,
            c_.VendorText2,
            c_.LaborItemGrid,
            c_.LaborNavigator,
            c_.AssyNavigator2,
            c_.DeleteAssy2,
            QStringLiteral("SUBC"),
            QStringLiteral("All labor items"),
            QStringLiteral("Labor items assigned to "),
            QStringLiteral(" labor items, "),
            QStringLiteral(" labor items in this assy")};
}

void CatalogViews::setCaption(QGroupBox* panel, const QString& caption)
{
    // An "&" of a code is a letter, not the mark of a shortcut.
    const QString title = QString(caption).replace(u'&', QStringLiteral("&&"));
    // An unchanged title is left alone, so no repaint happens at all.
    if (!panel || panel->title() == title)
        return;
    // A new title alone repaints the whole panel, its list and buttons with it; only the strip along the
    // top that shows the title changes.
    const bool held = panel->testAttribute(Qt::WA_UpdatesDisabled);
    panel->setAttribute(Qt::WA_UpdatesDisabled, true);
    panel->setTitle(title);
    panel->setAttribute(Qt::WA_UpdatesDisabled, held);
    // Only the title strip is repainted: full width, font height plus 6 pixels, so a 13-pixel font
    // gives a 19-pixel strip.
    panel->update(0, 0, panel->width(), panel->fontMetrics().height() + 6);
}

void CatalogViews::showStatus(const QString& text)
{
    state_.ShowStatusText(1, text);
}

void CatalogViews::ApplyPartsFilter(const QString& text)
{
    applyItemFilter(partsView(), text);
}

void CatalogViews::ApplyLaborFilter(const QString& text)
{
    applyItemFilter(laborView(), text);
}

// The filter is replaced when the current item changed since the last replacement (or a Display
// group forced it), and also whenever the text differs from the filter actually in force, whoever
// set that one; only the same text over the same item is skipped.
void CatalogViews::applyItemFilter(const ItemView& view, const QString& text)
{
    // On another page or with the table closed nothing happens, not even the status count.
    if (state_.ActivePage != view.page || !view.table.isOpen())
        return;
    const data::RecordId current = state_.CurrentIds[view.kind];
    const QString inForce = view.table.filtered() ? view.table.filter() : QString();
    // Example: lastFiltered 42, current 42, filter "A" in force and text "A" skips the
    // replacement; text "B" or a current id of 43 replaces it. With filtering off the filter in
    // force counts as empty.
    if (current != view.lastFiltered || inForce != text) {
        // lastFiltered and filterBusy are references into this object and the main state, so the
        // assignment outlives the temporary view.
        view.lastFiltered = current;
        const QScopedValueRollback busy(view.filterBusy, true);
        ReplaceFilter(view.table, text);
    }
    // A closed assembly table counts as 0, giving e.g. "120 part & material items, 0 assy items."
    const int assemblies = data_.AssyTable.isOpen() ? data_.AssyTable.recordCount() : 0;
    showStatus(QString::number(view.table.recordCount()) + view.countNoun + QString::number(assemblies) +
               QStringLiteral(" assy items."));
}

void CatalogViews::ApplyRatesFilter(const QString& text)
{
    // Unlike the item filters, the rates filter is replaced on every call, same text or not.
    TableComponent& rates = data_.RatesTable;
    if (!rates.isOpen())
        return;
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        ReplaceFilter(rates, text);
    }
    showStatus(QString::number(rates.recordCount()) + QStringLiteral(" labor rates"));
}

void CatalogViews::ApplyAssemblyFilter(const QString& text)
{
    // The assembly list is filtered only while one of the two catalog pages is shown.
    if (state_.ActivePage != MainPage::Materials && state_.ActivePage != MainPage::LaborRates)
        return;
    if (!data_.AssyTable.isOpen())
        return;
    const QScopedValueRollback busy(state_.BusyGuard, true);
    ReplaceFilter(data_.AssyTable, text);
}

void CatalogViews::enableAssemblyGrids(bool enable)
{
    setEnabled(c_.AssyGrid1, enable);
    setEnabled(c_.AssyGrid2, enable);
}

void CatalogViews::RefreshCatalog()
{
    // A list not read yet (its tab not shown) is not read to be counted: its file's records stand for
    // its rows until it is.
    auto refresh = [](TableComponent& table) {
        if (table.isOpen())
            table.refresh();
        if (table.isOpen() && !table.rowsRead())
            return table.engineStructure().recordCount() > 0;
        return table.isOpen() && table.recordCount() > 0;
    };
    // A grid is enabled only when its list has rows; one result serves both assembly grids, and
    // the rates result is dropped.
    setEnabled(c_.LaborItemGrid, refresh(data_.LaborTable));
    setEnabled(c_.PartsGrid, refresh(data_.PartsTable));
    enableAssemblyGrids(refresh(data_.AssyTable));
    refresh(data_.RatesTable);
}

void CatalogViews::PartsSelectionClick()
{
    itemSelectionClick(partsView());
}

void CatalogViews::LaborItemSelectionClick()
{
    itemSelectionClick(laborView());
}

void CatalogViews::itemSelectionClick(const ItemView& view)
{
    // Clicks before startup has finished are ignored.
    if (!state_.StartupDone)
        return;
    // Item 1 shows the current assembly's items; item 0 the whole list.
    const bool assembly = itemOf(view.selection) == 1;
    // The labor page has no duplicate button; its null slot is skipped by setEnabled.
    QWidget* const listButtons[] = {
        view.parts ? c_.DeletePart : c_.DeleteLaborItem, view.parts ? c_.AddPartToAssy : c_.AddLaborToAssy,
        view.parts ? c_.PartsSortBy : c_.LaborSortBy,    view.parts ? c_.ChangeCostBasis : c_.SetRate,
        view.parts ? c_.AddAllParts : c_.AddAllLabor,    view.parts ? c_.DupPart : nullptr};
    QWidget* const lineButtons[] = {view.parts ? c_.RemovePartFromThisAssy : c_.RemoveLaborFromAssy,
                                    view.parts ? c_.EditPartInAssy : c_.EditLaborInAssy};
    if (view.assySelection) {
        // Assembly mode forces the assembly Display back to all and disables it, so the two groups
        // are never both on item 1; assySelectionClick does the reverse.
        if (assembly)
            view.assySelection->setItemIndex(0);
        view.assySelection->setEnabled(!assembly);
    }
    showInsert(view.navigator, !assembly);
    for (QWidget* button : listButtons)
        setEnabled(button, !assembly);
    for (QWidget* button : lineButtons)
        setEnabled(button, assembly);
    if (assembly) {
        view.lastFiltered = 0;
        filterItemsInAssembly(view, false, view.table);
        // Example: code "ab&1" gives "Parts and materials assigned to AB&1 assembly", written by
        // setCaption as "AB&&1" so the ampersand shows.
        setCaption(view.panel,
                   view.assignedCaption + CurrentAssemblyCode.toUpper() + QStringLiteral(" assembly"));
        UpdateAssemblyCaptions();
    } else {
        // -1 makes applyItemFilter replace the filter even when its text already matches, unless
        // the current id is itself -1.
        view.lastFiltered = -1;
        applyItemFilter(view, AllLive);
        setCaption(view.panel, view.allCaption);
    }
}

void CatalogViews::AssySelection1Click()
{
    assySelectionClick(true);
}

void CatalogViews::AssySelection2Click()
{
    assySelectionClick(false);
}

void CatalogViews::assySelectionClick(bool partsPage)
{
    const ItemView view = partsPage ? partsView() : laborView();
    // An empty FindWindowOpen function counts as the find window being closed.
    if (!state_.DatabaseOpen || (FindWindowOpen && FindWindowOpen()) || state_.ActivePage != view.page)
        return;
    // Item 1 shows the assemblies related to the current item; the item Display goes back to all,
    // so the two groups are never both on item 1.
    if (itemOf(view.assySelection) == 1) {
        if (view.selection)
            view.selection->setItemIndex(0);
        showInsert(view.assyNavigator, false);
        setEnabled(view.deleteAssy, false);
        // The item the grid stands on is recorded in CurrentIds before showAssembliesOf runs; with
        // no current row the previous id stays.
        if (view.table.isOpen() && view.table.currentRow() >= 0)
            state_.CurrentIds[view.kind] = view.table.integer(ItemField(view.lineKind));
        showAssembliesOf(partsPage, true);
        return;
    }
    showAssembliesOf(partsPage, false);
    setCaption(view.assyPanel, QStringLiteral("All assemblies"));
    showInsert(view.assyNavigator, true);
    setEnabled(view.deleteAssy, true);
    // Back on the full list, blank assemblies are soft-deleted first; the grids are enabled only
    // when assemblies remain, and are otherwise left as they were.
    RemoveEmptyAssemblies();
    if (data_.AssyTable.isOpen() && data_.AssyTable.recordCount() > 0)
        enableAssemblyGrids(true);
}

namespace {

// A new row being typed keeps its list as it is: a filter applied again would drop it.
bool typingNewRow(const TableComponent& table)
{
    return table.isOpen() && table.state() == TableComponent::State::Insert;
}

} // namespace

void CatalogViews::LaborRateGridEnter()
{
    if (!typingNewRow(data_.RatesTable))
        ApplyRatesFilter(AllLive);
}

void CatalogViews::AssyGrid1Enter()
{
    // The focus flag is set even when the filter is left alone.
    state_.AssemblyGridFocused = true;
    // While a find result is shown, entering the grid keeps it rather than restoring the full
    // list.
    if (!AssemblyFindActive && !typingNewRow(data_.AssyTable))
        ApplyAssemblyFilter(AllLive);
}

void CatalogViews::AssyGrid2Enter()
{
    // Both assembly grids share one handler.
    AssyGrid1Enter();
}

} // namespace costrel::catalog
