// The current assembly's parts and labor items, its counts and captions, and the assemblies that
// hold the current part or labor item.
#include "catalog/catalog_item_view.h"
#include "catalog/catalog_views.h"
#include "catalog/file_scan.h"
#include "data/update_stamp.h"
#include "data/view_filter.h"
#include "platform/widgets/paint_once.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>

namespace costrel::catalog {

using dataset::TableComponent;

namespace {

// Skips a label that was not found, so callers can pass any of the four bars.
void setText(QLabel* label, const QString& text)
{
    if (label) {
        label->setText(text);
        widgets::showNow(*label);
    }
}

// The ids of the assemblies that hold a live line of the item, walking the whole line file.
std::vector<data::RecordId> assembliesHolding(TableComponent& lines, LineKind kind, data::RecordId item)
{
    std::vector<data::RecordId> ids;
    if (!lines.isOpen())
        return ids;
    // Reads the file behind the component, so the component's filter does not hide any line.
    dbf::Table file = OpenFileOf(lines);
    // The values come back in this order: the item id, then DELETEDX, then ASSYID. The indexes
    // [0], [1] and [2] below rely on that order.
    const std::vector<int> wanted{file.field(ItemField(kind).toStdString()), file.field("DELETEDX"),
                                  file.field("ASSYID")};
    std::vector<dbf::FieldValue> values;
    const int records = file.recordCount();
    // Records are numbered from 1. Both records deleted in the file and lines with DELETEDX set
    // are skipped.
    for (int record = 1; record <= records; ++record) {
        file.read(record);
        if (file.isDeleted())
            continue;
        file.readValues(wanted, values);
        // An assembly with two live lines of the item is pushed twice.
        if (values[0].integer == item && !values[1].boolean)
            ids.push_back(values[2].integer);
    }
    return ids;
}

} // namespace

int CatalogViews::FilterPartsInAssembly(bool force, TableComponent& table)
{
    return filterItemsInAssembly(partsView(), force, table);
}

int CatalogViews::FilterLaborInAssembly(bool force, TableComponent& table)
{
    return filterItemsInAssembly(laborView(), force, table);
}

int CatalogViews::filterItemsInAssembly(const ItemView& view, bool force, TableComponent& table)
{
    // Item 1 of the Display group is "Assembly"; item 0 is "All".
    const bool assemblyShown = view.selection && view.selection->itemIndex() == 1;
    // Unless force is set, nothing is filtered while the grid shows All. In that case, and when
    // either component is closed, the method returns 0.
    if ((!force && !assemblyShown) || !table.isOpen() || !view.lines.isOpen())
        return 0;
    // The vendor gate is closed while the filter changes and opened again once the count has been
    // taken.
    state_.PickListGates.Vendor = false;
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // The filter keeps only the items that the view's live lines name. Example: live lines for
        // parts 4 and 9 leave those two items, so shown is 2.
        ReplaceFilter(table,
                      data::ViewFilter(ItemField(view.lineKind), LiveItemIds(view.lines, view.lineKind)));
    }
    const int shown = table.recordCount();
    // A work component (an estimate's add of a whole assembly) says nothing about the grid's current
    // item, so only the grid's own component updates the ids, the vendor text and the status.
    if (&table == &view.table) {
        state_.CurrentVendorText = table.hasRecord() ? table.text(view.vendorField) : QString();
        if (view.vendorText)
            view.vendorText->setText(state_.CurrentVendorText);
        state_.CurrentIds[view.kind] = table.hasRecord() ? table.integer(ItemField(view.lineKind)) : 0;
        showStatus(QString::number(shown) + view.inAssyNoun);
    }
    state_.PickListGates.Vendor = true;
    return shown;
}

void CatalogViews::UpdateAssemblyCaptions()
{
    // Before startup has finished, the bars and captions are left untouched.
    if (!state_.StartupDone)
        return;
    if (!data_.AssyTable.hasRecord()) {
        for (QLabel* bar : {c_.AssyStatusBar1, c_.AssyStatusBar2, c_.AssyStatusBar3, c_.AssyStatusBar4})
            setText(bar, {});
        // With no current assembly, the cleared code leaves the Assembly captions reading only
        // assignedCaption followed by " assembly".
        CurrentAssemblyCode.clear();
    } else {
        const QString code = data_.AssyTable.text(QStringLiteral("CODE"));
        // The counts are taken from the live lines, because the views can also hold soft-deleted
        // rows.
        const auto parts = LiveItemIds(data_.IPartsTable, LineKind::Part).size();
        const auto labor = LiveItemIds(data_.ILaborTable, LineKind::Labor).size();
        const QString partsText = QString::number(parts) + QStringLiteral(" part & material items in ") +
                                  code + QStringLiteral(" assembly");
        const QString laborText =
            QString::number(labor) + QStringLiteral(" labor items in ") + code + QStringLiteral(" assembly");
        // Bars 1 and 3 both show the parts count and bars 2 and 4 the labor count, since each page
        // has one bar of each.
        setText(c_.AssyStatusBar1, partsText);
        setText(c_.AssyStatusBar3, partsText);
        setText(c_.AssyStatusBar2, laborText);
        setText(c_.AssyStatusBar4, laborText);
        CurrentAssemblyCode = code;
    }
    // A panel's caption names the assembly only while that page's Display choice is Assembly.
    if (c_.PartsSelection && c_.PartsSelection->itemIndex() == 1)
        setCaption(c_.MaterialsPanel,
                   partsView().assignedCaption + CurrentAssemblyCode + QStringLiteral(" assembly"));
    if (c_.LaborItemSelection && c_.LaborItemSelection->itemIndex() == 1)
        setCaption(c_.LaborPanel,
                   laborView().assignedCaption + CurrentAssemblyCode + QStringLiteral(" assembly"));
}

void CatalogViews::ShowAssembliesOfPart(bool related)
{
    showAssembliesOf(true, related);
}

void CatalogViews::ShowAssembliesOfLabor(bool related)
{
    showAssembliesOf(false, related);
}

void CatalogViews::showAssembliesOf(bool partsPage, bool related)
{
    if (!state_.DatabaseOpen)
        return;
    const ItemView view = partsPage ? partsView() : laborView();
    if (related) {
        QString filter;
        {
            const QScopedValueRollback busy(state_.BusyGuard, true);
            const QString code = view.table.hasRecord() ? view.table.text(QStringLiteral("CODE")) : QString();
            setCaption(view.assyPanel,
                       QStringLiteral("Assemblies related to ") + code + QStringLiteral(" item"));
            // The assemblies are the ones that hold a live line of the item in CurrentIds, which
            // may differ from the record the grid shows.
            filter =
                data::ViewFilter(QStringLiteral("ASSYID"), assembliesHolding(view.allLines, view.lineKind,
                                                                             state_.CurrentIds[view.kind]));
        }
        // The filter is applied after BusyGuard is released.
        ApplyAssemblyFilter(filter);
        return;
    }
    TableComponent& assemblies = data_.AssyTable;
    // The current assembly is remembered so that showing All can return to it if it is still
    // there.
    const data::RecordId remembered =
        assemblies.hasRecord() ? assemblies.integer(QStringLiteral("ASSYID")) : 0;
    ApplyAssemblyFilter(data::LiveRecordsFilter);
    if (remembered != 0 && assemblies.isOpen())
        assemblies.locate(QStringLiteral("ASSYID"), remembered);
}

int CatalogViews::RemoveEmptyAssemblies()
{
    TableComponent& work = data_.AssyTable2;
    if (!work.isOpen())
        return 0;
    int removed = 0;
    work.refresh();
    // Each pass finds one live assembly whose CODE and DESC are both empty. The work component is
    // refreshed after each removal, and the loop ends when none is left.
    while (work.locate(QStringLiteral("DELETEDX;CODE;DESC"), {false, QString(), QString()})) {
        const data::RecordId id = work.integer(QStringLiteral("ASSYID"));
        // Its lines go with it, as when the assembly is removed by hand.
        SoftDeleteLinesOf(state_, data_.IPartsTable2, id);
        SoftDeleteLinesOf(state_, data_.ILaborTable2, id);
        SoftDeleteCurrent(state_, work);
        work.refresh();
        ++removed;
    }
    if (removed > 0 && data_.AssyTable.isOpen()) {
        {
            const QScopedValueRollback busy(state_.BusyGuard, true);
            // The list is refreshed under BusyGuard so that its moves do not start the code
            // handler.
            data_.AssyTable.refresh();
        }
        UpdateAssemblyCaptions(); // the bars no longer count a removed assembly
    }
    return removed;
}

} // namespace costrel::catalog
