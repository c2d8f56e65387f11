/*
 * Carries out the assembly panels' actions on the assembly list (AssyTable), its work component
 * AssyTable2, the part and labor line files (IPartsTable2, ILaborTable2) and the current
 * assembly's line views (IPartsTable, ILaborTable). Each action reads the current assembly and
 * item, changes records through the work or line components, then refreshes the shown components,
 * sets the views' filters again and recounts the captions. BusyGuard is held around steps that
 * move or refresh the list, so handlers that react to those moves return at once. The navigator's
 * insert holds BusyGuard from AssyNavigatorBeforeAction until AssyNavigatorClick or
 * AssyNavigatorFailed. The line window is reached only through the AskNewLine, EditLine,
 * LineWindowOpen and CloseLineWindow callbacks, and each is checked before it is called.
 */
#include "catalog/assembly_operations.h"

#include "catalog/catalog_views.h"
#include "data/estimate_data.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "data/view_filter.h"
#include "platform/widgets/message_box.h"

#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QWidget>

namespace costrel::catalog {

using data::RecordKind;
using dataset::TableComponent;

namespace {

const QString AssyId = QStringLiteral("ASSYID");
const QString Code = QStringLiteral("CODE");

// Skips a component that is not open, so the callers can refresh views of a page whose tables are
// closed without checking first.
void refreshOpen(TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// The record's stamps as every new record gets them.
void stampNew(data::MainState& state, TableComponent& table)
{
    table.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    table.setNumber(QStringLiteral("CREATION"), 0);
    table.setBoolean(QStringLiteral("DELETEDX"), false);
}

} // namespace

// Example: the code "PANEL-200A-MAIN-XYZ" has 19 characters, "dup " makes 23, and left(20) keeps
// "dup PANEL-200A-MAIN-". A code of 16 characters or fewer is kept whole, and duplicating a copy
// gives "dup dup …".
QString DuplicateCode(const QString& code)
{
    return (QStringLiteral("dup ") + code).left(20);
}

AssemblyOperations::AssemblyOperations(data::MainState& state, data::TEstimateData& data, CatalogViews& views)
    : state_(state), data_(data), views_(views)
{
}

void AssemblyOperations::status(const QString& text)
{
    state_.ShowStatusText(1, text);
}

// Only the Insert button does anything here; the other buttons only move through the list.
void AssemblyOperations::AssyNavigatorBeforeAction(bool insert)
{
    if (!insert)
        return;
    // The rollback sets BusyGuard true now and puts back its earlier value when insertBusy_ is
    // reset, which happens in AssyNavigatorClick or AssyNavigatorFailed.
    insertBusy_.emplace(state_.BusyGuard, true);
    // Set before the navigator makes the row, so the flag is already in place when the new row
    // appears.
    state_.NewRowExpected[RecordKind::Assemblies] = true;
    // A find's narrowed list is left: the new assembly is typed among every assembly.
    views_.ApplyAssemblyFilter(data::LiveRecordsFilter);
}

// Runs after the navigator's action. For Insert it fills the row the navigator opened.
void AssemblyOperations::AssyNavigatorClick(bool insert)
{
    if (!insert)
        return;
    TableComponent& list = data_.AssyTable;
    {
        // The guard set before the insert ends whatever happens here.
        const auto endInsert = qScopeGuard([this] { insertBusy_.reset(); });
        // If the list is closed or no row is being inserted, nothing is filled, but the scope
        // guard still ends the busy hold.
        if (!list.isOpen() || list.state() != TableComponent::State::Insert)
            return;
        // The id is drawn through the work component over the assembly file, the same one that
        // DupAssyClick uses for its new ids.
        list.setInteger(AssyId, data::NewUniqueId(state_, data_.AssyTable2, AssyId));
        list.setNumber(QStringLiteral("COUNT"), 1);
        stampNew(state_, list);
        // The new assembly reaches the file with the first value stored into it; Esc, or leaving it
        // as it is, leaves nothing behind.
        list.keepAsStartingValues();
        // Runs once, when the first typed value stores the row. At that point the part and labor
        // filters are set back to live records.
        list.whenNewRowStored([this] {
            views_.ApplyPartsFilter(data::LiveRecordsFilter);
            views_.ApplyLaborFilter(data::LiveRecordsFilter);
        });
    }
    // Enables the grids again; DeleteAssy1Click disables them when the last assembly is removed.
    for (QWidget* grid : {views_.controls().AssyGrid1, views_.controls().AssyGrid2})
        if (grid)
            grid->setEnabled(true);
}

// Keeps the current assembly's CODE in upper case. It is called whenever the shown code changes in
// Browse state.
void AssemblyOperations::AssyCodeIndicatorChange()
{
    // The edit below changes the list's state, and that change calls this method again. The
    // BusyGuard check makes the second call return at once.
    if (!state_.StartupDone || state_.BusyGuard || !data_.AssyTable.hasRecord())
        return;
    TableComponent& list = data_.AssyTable;
    const QScopedValueRollback busy(state_.BusyGuard, true);
    const QString code = list.text(Code);
    // Uses the current locale's upper-case rules. Example: "ab-12" becomes "AB-12" and is noted
    // and stored, while a code already reading "AB-12" returns at the next step.
    const QString upper = QLocale().toUpper(code);
    // Only a code put in upper case is a change: an assembly merely shown is not noted.
    if (upper == code)
        return;
    // The assembly is noted under the id of the record that is current before the edit.
    if (NoteAssemblyChanged)
        NoteAssemblyChanged(list.integer(AssyId));
    // The upper-case code is stored at once, with its own edit and post.
    list.edit();
    list.setText(Code, upper);
    list.post();
}

bool AssemblyOperations::DeleteAssy1Click()
{
    TableComponent& list = data_.AssyTable;
    // A new row nothing was typed into is no assembly yet: it goes when it is left.
    if (!list.hasRecord() || list.holdsOnlyStartingValues())
        return false;
    widgets::MessageRequest question;
    question.text = QStringLiteral("Remove ") + list.text(Code) + QStringLiteral(" assembly");
    question.caption = QStringLiteral("Please confirm");
    question.icon = widgets::MessageIcon::Question;
    question.buttons = widgets::MessageButtons::OkCancel;
    question.defaultButton = widgets::MessageButton::Cancel;
    // Cancel is the default button, and any answer other than Ok leaves the assembly and its lines
    // as they are.
    if (widgets::showMessage(question) != widgets::MessageButton::Ok)
        return false;
    // The id is read before the refreshes below can move the list off this record.
    const data::RecordId id = list.integer(AssyId);
    // The lines go first, through the line files' work components, each line with its own UPDATE
    // stamp.
    SoftDeleteLinesOf(state_, data_.IPartsTable2, id);
    SoftDeleteLinesOf(state_, data_.ILaborTable2, id);
    {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        // The assembly record is located by id in the work component after a refresh, so the
        // list's own cursor is not used for the delete.
        TableComponent& work = data_.AssyTable2;
        work.refresh();
        if (work.locate(AssyId, id))
            SoftDeleteCurrent(state_, work);
        // The list and the open line views are refreshed while BusyGuard is held, so the records
        // they pass through do not start the code handler.
        list.refresh();
        refreshOpen(data_.IPartsTable);
        refreshOpen(data_.ILaborTable);
    }
    // All three filters go back to live records, which also leaves a narrowed list from a find or
    // a Related choice.
    views_.ApplyAssemblyFilter(data::LiveRecordsFilter);
    views_.ApplyPartsFilter(data::LiveRecordsFilter);
    views_.ApplyLaborFilter(data::LiveRecordsFilter);
    views_.UpdateAssemblyCaptions(); // the bars count the assembly now current, or empty with none left
    // With no live assembly left, both grids are disabled until AssyNavigatorClick enables them
    // for a new row.
    if (list.recordCount() == 0) {
        for (QWidget* grid : {views_.controls().AssyGrid1, views_.controls().AssyGrid2})
            if (grid)
                grid->setEnabled(false);
    }
    return true;
}

RecordId AssemblyOperations::DupAssyClick()
{
    TableComponent& list = data_.AssyTable;
    // A new row nothing was typed into is no assembly yet: there is nothing to copy.
    if (!list.hasRecord() || list.holdsOnlyStartingValues())
        return 0;
    // Stays 0 until the id is drawn, and 0 is also the return value when nothing was copied.
    RecordId newId = 0;
    QString sourceCode;
    {
        // Both flags are held for the whole copy and go back to their earlier values when this
        // block ends.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        const QScopedValueRollback newRow(state_.NewRowExpected[RecordKind::Assemblies], true);
        sourceCode = list.text(Code);
        const QString description = list.text(QStringLiteral("DESC"));
        const double count = list.number(QStringLiteral("COUNT"));
        const bool s1 = list.boolean(QStringLiteral("S1"));
        const bool s2 = list.boolean(QStringLiteral("S2"));
        TableComponent& assemblies = data_.AssyTable2;
        // The id is drawn before the lines so that each copied line can point at the new assembly.
        newId = data::NewUniqueId(state_, assemblies, AssyId);

        // The copy's lines come from the source's line views, in their order; removed lines stay behind.
        for (LineKind kind : {LineKind::Part, LineKind::Labor}) {
            TableComponent& view = kind == LineKind::Part ? data_.IPartsTable : data_.ILaborTable;
            TableComponent& lines = kind == LineKind::Part ? data_.IPartsTable2 : data_.ILaborTable2;
            // A kind whose view or line file is closed is skipped, and the copy then has none of
            // that kind's lines.
            if (!view.isOpen() || !lines.isOpen())
                continue;
            // The field positions are looked up once per view and then index each row's values.
            const auto item = static_cast<size_t>(view.field(ItemField(kind)));
            const auto deleted = static_cast<size_t>(view.field(QStringLiteral("DELETEDX")));
            auto number = [&view](const std::vector<QVariant>& values, const char* name) {
                return values[static_cast<size_t>(view.field(QString::fromLatin1(name)))].toDouble();
            };
            const int rows = view.recordCount();
            for (int row = 0; row < rows; ++row) {
                const std::vector<QVariant> values = view.rowValues(row);
                // The view can still hold soft-deleted rows, so those rows are not copied.
                if (values[deleted].toBool())
                    continue;
                LineValues copy;
                if (kind == LineKind::Part) {
                    copy = {number(values, "QTY"), number(values, "FEET"), number(values, "INCHES"),
                            number(values, "METERS")};
                } else {
                    copy.qty = number(values, "HOURS");
                }
                // AppendLine gives each copied line its own new line id. Example: a source with
                // three live part lines and one removed part line gets three new part lines.
                AppendLine(state_, lines, kind, newId, values[item].toLongLong(), copy);
            }
        }

        // The assembly record is appended only after all its lines have been written.
        assemblies.append();
        stampNew(state_, assemblies);
        assemblies.setInteger(AssyId, newId);
        assemblies.setNumber(QStringLiteral("COUNT"), count);
        assemblies.setText(Code, DuplicateCode(sourceCode));
        assemblies.setText(QStringLiteral("DESC"), description);
        assemblies.setBoolean(QStringLiteral("S1"), s1);
        assemblies.setBoolean(QStringLiteral("S2"), s2);
        assemblies.post();
        // The work component is refreshed so that it holds the new record before the list is
        // refreshed.
        assemblies.refresh();
        // The copy takes its place in the list by its description; the source stays current.
        list.refresh();
    }
    views_.UpdateAssemblyCaptions();
    // sourceCode was captured inside the block, so the message names the source even though the
    // list has been refreshed.
    status(sourceCode + QStringLiteral(" duplicated"));
    return newId;
}

void AssemblyOperations::addLine(LineKind kind)
{
    const bool part = kind == LineKind::Part;
    TableComponent& items = part ? data_.PartsTable : data_.LaborTable;
    TableComponent& lines = part ? data_.IPartsTable2 : data_.ILaborTable2;
    // A new row nothing was typed into is not a record yet: a line to it would point at nothing once
    // the row is dropped.
    if (!data_.AssyTable.hasRecord() || !items.hasRecord() || data_.AssyTable.holdsOnlyStartingValues() ||
        items.holdsOnlyStartingValues())
        return;
    const RecordId assemblyId = data_.AssyTable.integer(AssyId);
    const QString assemblyCode = data_.AssyTable.text(Code);
    const RecordId itemId = items.integer(ItemField(kind));
    const QString itemCode = items.text(Code);
    // The refusal comes before the question, so the user is not asked for numbers that are thrown away.
    if (LocateLiveLine(lines, kind, assemblyId, itemId)) {
        status(itemCode + QStringLiteral(" already in ") + assemblyCode + QStringLiteral(" assembly"));
        return;
    }
    // With no AskNewLine callback set, the add stops just as if the user had cancelled.
    const std::optional<LineValues> values = AskNewLine ? AskNewLine(kind) : std::nullopt;
    if (!values)
        return;
    AppendLine(state_, lines, kind, assemblyId, itemId, *values);
    // Only the view of the kind that changed is refreshed before the captions are recounted.
    refreshOpen(part ? data_.IPartsTable : data_.ILaborTable);
    views_.UpdateAssemblyCaptions();
    status(itemCode + QStringLiteral(" added to ") + assemblyCode + QStringLiteral(" assembly"));
}

void AssemblyOperations::editLine(LineKind kind)
{
    const bool part = kind == LineKind::Part;
    TableComponent& items = part ? data_.PartsTable : data_.LaborTable;
    TableComponent& lines = part ? data_.IPartsTable2 : data_.ILaborTable2;
    // A line counts as found only when an assembly and an item are both current and a live line
    // joins them. In every other case the line window is closed, so it does not stay on a line
    // that is no longer current.
    const bool found =
        data_.AssyTable.hasRecord() && items.hasRecord() &&
        LocateLiveLine(lines, kind, data_.AssyTable.integer(AssyId), items.integer(ItemField(kind)));
    if (!found) {
        if (CloseLineWindow)
            CloseLineWindow();
        return;
    }
    LineEditRequest request;
    request.kind = kind;
    // The ids are read from the located line record, so they match the pair that was searched for.
    request.assemblyId = lines.integer(AssyId);
    request.itemId = lines.integer(ItemField(kind));
    if (part) {
        request.values = {lines.number(QStringLiteral("QTY")), lines.number(QStringLiteral("FEET")),
                          lines.number(QStringLiteral("INCHES")), lines.number(QStringLiteral("METERS"))};
    } else {
        request.values.qty = lines.number(QStringLiteral("HOURS"));
    }
    if (EditLine)
        EditLine(request);
}

void AssemblyOperations::removeLine(LineKind kind)
{
    const bool part = kind == LineKind::Part;
    TableComponent& items = part ? data_.PartsTable : data_.LaborTable;
    TableComponent& view = part ? data_.IPartsTable : data_.ILaborTable;
    TableComponent& lines = part ? data_.IPartsTable2 : data_.ILaborTable2;
    // Nothing is done without a current item and a current assembly, or when the open view holds
    // no lines.
    if (!items.hasRecord() || !view.isOpen() || view.recordCount() == 0 || !data_.AssyTable.hasRecord())
        return;
    const QString itemCode = items.text(Code);
    const QString assemblyCode = data_.AssyTable.text(Code);
    if (!LocateLiveLine(lines, kind, data_.AssyTable.integer(AssyId), items.integer(ItemField(kind))))
        return;
    // The line is soft-deleted at the record where LocateLiveLine left the line file.
    SoftDeleteCurrent(state_, lines);
    view.refresh();
    views_.UpdateAssemblyCaptions();
    // With force false, the item grid is filtered again only when its Display choice is Assembly.
    // The removed item then drops out of that list.
    if (part)
        views_.FilterPartsInAssembly(false, data_.PartsTable);
    else
        views_.FilterLaborInAssembly(false, data_.LaborTable);
    status(itemCode + QStringLiteral(" removed from ") + assemblyCode + QStringLiteral(" assembly"));
}

void AssemblyOperations::AddEstimateItemToAssembly()
{
    TableComponent& item = data_.EstimateTable;
    if (!state_.DatabaseOpen || !data_.AssyTable.hasRecord() || !item.hasRecord())
        return;
    const RecordId assemblyId = data_.AssyTable.integer(AssyId);
    const QString assemblyCode = data_.AssyTable.text(Code);
    const QString itemCode = item.text(Code);
    // ISPART picks the kind, and so whether PARTID or LABORID holds the item id.
    const bool part = item.boolean(QStringLiteral("ISPART"));
    const LineKind kind = part ? LineKind::Part : LineKind::Labor;
    const RecordId itemId = item.integer(ItemField(kind));
    // An assembly's header row stands for no catalog item: a line made from it would point at nothing.
    if (itemId == 0) {
        status(itemCode + QStringLiteral(" is not a part or labor item: nothing added to ") + assemblyCode +
               QStringLiteral(" assembly"));
        return;
    }
    TableComponent& lines = part ? data_.IPartsTable2 : data_.ILaborTable2;
    if (LocateLiveLine(lines, kind, assemblyId, itemId)) {
        status(itemCode + QStringLiteral(" already in ") + assemblyCode + QStringLiteral(" assembly"));
        return;
    }
    LineValues values;
    // The estimate's QTY fills qty for both kinds. A labor line stores that value as its HOURS.
    values.qty = item.number(QStringLiteral("QTY"));
    if (part) {
        values.feet = item.number(QStringLiteral("FEET"));
        values.inches = item.number(QStringLiteral("INCHES"));
        values.meters = item.number(QStringLiteral("METERS"));
    }
    AppendLine(state_, lines, kind, assemblyId, itemId, values);
    refreshOpen(part ? data_.IPartsTable : data_.ILaborTable);
    views_.UpdateAssemblyCaptions();
    status(itemCode + QStringLiteral(" added to ") + assemblyCode + QStringLiteral(" assembly"));
    // force true narrows the item grid to the assembly's items whatever its Display choice shows.
    // Only the parts page then has its filter set back to live records.
    if (part) {
        views_.FilterPartsInAssembly(true, data_.PartsTable);
        views_.ApplyPartsFilter(data::LiveRecordsFilter);
    } else {
        views_.FilterLaborInAssembly(true, data_.LaborTable);
    }
}

void AssemblyOperations::AssyGridCellClick(bool partsPage)
{
    // A click follows the grid only while the line window is open. With no callback set, a click
    // does nothing.
    if (!LineWindowOpen || !LineWindowOpen())
        return;
    partsPage ? EditPartInAssyClick() : EditLaborInAssyClick();
}

} // namespace costrel::catalog
