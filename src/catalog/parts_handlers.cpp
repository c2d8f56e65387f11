// The handlers of the "Parts and materials" tab.
#include "catalog/catalog_find.h"
#include "catalog/catalog_hints.h"
#include "catalog/catalog_page.h"
#include "catalog/catalog_records.h"
#include "catalog/catalog_views.h"
#include "data/estimate_data.h"
#include "data/view_filter.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/painting_reads_aside.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace costrel::catalog {
namespace {

using data::RecordKind;
using widgets::NavigateButton;

} // namespace

// opened tells whether the navigator has already opened the row. Resetting insertBusy_ at the end
// of the block ends the BusyGuard hold that PartsNavigatorBeforeAction began. The rollback
// restores BusyGuard on every exit, including the early return.
void CatalogPage::AddPartItem(bool opened)
{
    dataset::TableComponent& view = data_.PartsTable;
    {
        // The navigator's guard ends with the new row's filling; this one covers the filling itself.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // With a closed view nothing is added, but both guards still unwind.
        if (!view.isOpen())
            return;
        // The new part is filled for the selected slot. The filter callback lets the new row be
        // shown among every live part.
        beginNewCatalogRow(
            view, opened, [this] { ApplyPartsFilter(data::LiveRecordsFilter); },
            [&] { FillNewPart(store_, view, selectedSlot()); }, data::MainPage::Materials,
            QStringLiteral(" part & material items, "));
    }
    // Focus moves only for adds the navigator did not open, after the block has restored
    // BusyGuard.
    if (!opened)
        w_.PartsGrid->focusFirstEditableCell();
}

bool CatalogPage::PartsNavigatorBeforeAction(NavigateButton button)
{
    if (button == NavigateButton::Insert) {
        // This BusyGuard hold lasts until AddPartItem's scope guard resets insertBusy_.
        insertBusy_.emplace(state_.BusyGuard, true);
        state_.NewRowExpected[RecordKind::Parts] = true;
        if (w_.PartsSortBy)
            w_.PartsSortBy->setItemIndex(0);
        // A find's narrowed list is left: the new part is typed among every part.
        ApplyPartsFilter(data::LiveRecordsFilter);
    }
    // Always true, so the navigator's action goes ahead.
    return true;
}

void CatalogPage::PartsNavigatorClick(NavigateButton button)
{
    // Being on the first record repaints the grid.
    if (data_.PartsTable.isOpen() && data_.PartsTable.recNo() == 1)
        w_.PartsGrid->viewport()->update();
    // Insert goes on to fill the new row. Any other button marks the vendor pick lists stale.
    if (button == NavigateButton::Insert)
        AddPartItem(true);
    else
        MarkVendorPickListsStale();
}

void CatalogPage::DupPartClick()
{
    const DuplicateResult copy = DuplicatePart(store_);
    // An id of 0 means no copy was made.
    if (copy.id == 0)
        return;
    RefreshCatalog();
    ApplyPartsFilter(data::LiveRecordsFilter);
    // The list is refreshed and widened to every live part, so the copy can be located.
    data_.PartsTable.locate(QStringLiteral("PARTID"), copy.id);
}

void CatalogPage::ChangeCostBasisClick()
{
    catalog::ChangeCostBasis(store_, selectedSlot());
}

void CatalogPage::CostBasisClick()
{
    if (calls_.ShowCostBasisSetup)
        calls_.ShowCostBasisSetup();
}

void CatalogPage::DeletePartClick()
{
    deleteCurrent(RecordKind::Parts);
}

void CatalogPage::MovePartsRecordDownLeftClick()
{
    MoveInUnsortedOrder(store_, data_.PartsTable, QStringLiteral("PARTID"), true);
}

void CatalogPage::MovePartsRecordUpRightClick()
{
    MoveInUnsortedOrder(store_, data_.PartsTable, QStringLiteral("PARTID"), false);
}

void CatalogPage::PartsSortByClick()
{
    sortBy(RecordKind::Parts);
}

void CatalogPage::PartsCodeIndicatorChange()
{
    upperCaseCode(RecordKind::Parts);
}

void CatalogPage::PartsGridTitleClick()
{
    w_.PartsGrid->setToolTip(PartsGridTitleHint);
}

void CatalogPage::PartsGridCellClick(int column)
{
    if (const std::optional<QString> hint =
            PartsGridCellHint(columnField(w_.PartsGrid, column), state_.HelpLevel, state_.VendorFieldName))
        w_.PartsGrid->setToolTip(*hint);
    // Each callback is checked before it is called. A part is edited into the assembly only while
    // the assembly detail is open.
    if (calls_.AssemblyDetailOpen && calls_.AssemblyDetailOpen() && calls_.EditPartInAssyClick)
        calls_.EditPartInAssyClick();
}

void CatalogPage::TypeSelectionClick()
{
    TypeSelectionEnter();
    auto* display = w_.Materials->findChild<widgets::RadioGroup*>(QStringLiteral("VendorFilterPanel1"));
    // Only display choice 1 filters the parts by type; the vendor change button is then disabled.
    if (display && display->itemIndex() == 1) {
        if (calls_.FilterPartsByType)
            calls_.FilterPartsByType(true);
        if (auto* change = w_.Materials->findChild<QPushButton*>(QStringLiteral("ChangePartsVendor")))
            change->setEnabled(false);
    }
}

void CatalogPage::TypeSelectionEnter()
{
    TypeSelection->setToolTip(CostBasisGroupHint(state_.HelpLevel));
}

void CatalogPage::find(RecordKind kind)
{
    const bool parts = kind == RecordKind::Parts;
    refreshLookupChoices();
    QLineEdit* edit = parts ? PartCode : LaborCode;
    const QString phrase = edit->text().trimmed();
    // A phrase shorter than two characters, after trimming, starts no find.
    if (phrase.size() < 2)
        return;
    QWidget* sheet = parts ? w_.Materials : w_.LaborRates;
    // Both radio groups go back to their first choice before the narrowed list is shown.
    for (const char* name : {parts ? "VendorFilterPanel1" : "VendorFilterPanel2",
                             parts ? "PartsSelection" : "LaborItemSelection"})
        if (auto* group = sheet->findChild<widgets::RadioGroup*>(QString::fromLatin1(name)))
            group->setItemIndex(0);
    // A lookup with no choice (index -1) searches as choice 0.
    const int by = std::max(0, (parts ? SelectPartsLookup : SelectLaborLookup)->itemIndex());
    // A large file is scanned, and the list's rows read, on other threads while the window paints.
    const widgets::PaintingReadsAside readsAside;
    // The matches come keyed in the order the list shows, so that it sorts them without reading them.
    const FindResult found =
        FindByWords(parts ? data_.PartsTable3 : data_.LaborTable3,
                    FindField(by, parts ? QStringLiteral("VENDOR") : QStringLiteral("SUBC")),
                    parts ? QStringLiteral("PARTID") : QStringLiteral("LABORID"), phrase,
                    (parts ? data_.PartsTable : data_.LaborTable).indexName());
    // With no matches the list and its caption stay as they were.
    if (found.matches == 0) {
        showStatus(1, QStringLiteral("No matches found"));
        return;
    }
    // Emptied, not counted: a count painted only to be cleared would cost a paint of its own. The
    // emptied status is painted with the list, in one paint.
    showStatus(1, QString());
    if (parts) {
        // The matches are passed with the filter so the list can order them without reading them.
        ApplyPartsFilter(found.filter, &found);
        CatalogViews::setCaption(w_.MaterialsPanel, QStringLiteral("Part and material items matching find"));
    } else {
        ApplyLaborFilter(found.filter, &found);
        CatalogViews::setCaption(w_.LaborPanel, QStringLiteral("Labor items matching find"));
    }
}

void CatalogPage::clearFind(RecordKind kind)
{
    const bool parts = kind == RecordKind::Parts;
    QWidget* sheet = parts ? w_.Materials : w_.LaborRates;
    for (const char* name : {parts ? "VendorFilterPanel1" : "VendorFilterPanel2",
                             parts ? "PartsSelection" : "LaborItemSelection"})
        if (auto* group = sheet->findChild<widgets::RadioGroup*>(QString::fromLatin1(name)))
            group->setItemIndex(0);
    // Clearing empties the code edit and shows every live record under the "All" caption.
    if (parts) {
        PartCode->clear();
        ApplyPartsFilter(data::LiveRecordsFilter);
        CatalogViews::setCaption(w_.MaterialsPanel, QStringLiteral("All part and material items"));
    } else {
        LaborCode->clear();
        ApplyLaborFilter(data::LiveRecordsFilter);
        CatalogViews::setCaption(w_.LaborPanel, QStringLiteral("All labor items"));
    }
}

void CatalogPage::LookUpPartClick()
{
    find(RecordKind::Parts);
}

void CatalogPage::ClearPartsFilterClick()
{
    clearFind(RecordKind::Parts);
}

} // namespace costrel::catalog
