/*
 * Drives the estimate item grid of the main window: clicks, double-clicks, header clicks, cell
 * edits and focus changes each call a handler here, and the constructor also adds a Duplicate
 * button and the price override window. Handlers read the current row from ctx_.Data and read the
 * rows of the current estimate (the PID of the current projects record) through the item index.
 * Section and location pick lists are rebuilt at once after a typed value, while vendor edits only
 * set VendorPickListsStale, which is cleared when the grid next asks for the vendor list. Most
 * handlers do nothing until ready() holds.
 */
#include "estimates/estimate_grid.h"

#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "estimates/enter_price.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_item_writer.h"
#include "estimates/estimate_items_view.h"
#include "estimates/grid_hints.h"
#include "estimates/item_edits.h"
#include "estimates/pick_lists.h"
#include "platform/dbf/table.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;

// Calls a handler when the watched widget gains or loses the focus.
class FocusWatch : public QObject {
public:
    FocusWatch(QObject* parent, std::function<void()> in, std::function<void()> out)
        : QObject(parent), in_(std::move(in)), out_(std::move(out))
    {
    }

protected:
    // Returning false lets every event still reach the grid.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The grid's own cell editor taking or giving back the focus is no entry or exit.
        if (widgets::DBGrid::isOwnEditorFocusChange(watched))
            return false;
        if (event->type() == QEvent::FocusIn)
            in_();
        else if (event->type() == QEvent::FocusOut)
            out_();
        return false;
    }

private:
    std::function<void()> in_, out_;
};

// Keeps the duplicate button just above the item delete button, which the page keeps at the bottom
// right of the panel; placed after the page's own placing has run.
class AboveDelete : public QObject {
public:
    // Parented to the button, so it goes away with it; it watches the panel, whose resizes move
    // the delete button.
    explicit AboveDelete(QWidget* button) : QObject(button), button_(button)
    {
        button->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The zero delay moves the button after the panel's pending resize work. For a delete
        // button at x 500, y 400, width 80 and a 70 by 25 button, the result is x 510, y 372:
        // right edges aligned, 3 pixels above.
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this, panel = static_cast<QWidget*>(watched)] {
                // If the panel has no child with that name, the button stays where it was.
                if (auto* remove = panel->findChild<QWidget*>(QStringLiteral("EstimateItemDelete")))
                    button_->move(remove->x() + remove->width() - button_->width(),
                                  remove->y() - button_->height() - 3);
            });
        return false;
    }

private:
    QWidget* button_;
};

// The fields a typed value of which rebuilds a pick list.
const char* const WatchedFields[] = {"SECTION", "LOCATION", "VENDOR"};

} // namespace

EstimateGrid::EstimateGrid(EstimatesContext& context, EstimateItemsView& items, EstimateItemWriter& writer,
                           EstimateGridWidgets widgets, QObject* parent)
    : QObject(parent), ctx_(context), items_(items), writer_(writer), w_(std::move(widgets))
{
    widgets::DBGrid* grid = w_.EstimateGrid;
    enterPrice_ = new TEnterPrice(grid ? grid->window() : nullptr);
    enterPrice_->ShowStatus = [this](const QString& text) { ctx_.status(0, text); };
    // Without data or state nothing is written, and the window reports that the row is no longer
    // there.
    enterPrice_->WriteAmount = [this](const TEnterPrice::Row& row, double amount) {
        if (!ctx_.Data || !ctx_.State)
            return false;
        const bool written = WritePriceOverride(items_.index(), row.pid, row.estid, row.isPart, amount,
                                                data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
        // The write goes through the item index rather than EstimateTable, so the grid's table is
        // refreshed to show the new amount.
        if (written && ctx_.Data->EstimateTable.isOpen())
            ctx_.Data->EstimateTable.refresh();
        if (written && ctx_.Changes)
            ctx_.Changes->NoteEstimateItemChanged(row.estid);
        // Totals are recomputed whether or not the write succeeded.
        EstimatesContext::call(ctx_.QuickTotalClick);
        return written;
    };
    if (!grid)
        return;
    grid->setEditable(true);
    // Columns stay where they are: the rest of the program addresses them by index.
    grid->horizontalHeader()->setSectionsMovable(false);
    // These columns cannot be typed into; the price is changed only through the override window
    // that a double-click opens.
    for (int c : {CodeColumn, AssyColumn, TypeColumn, PriceColumn, HoursColumn, WeightColumn, AmountColumn})
        grid->gridModel().setColumnReadOnly(c, true);
    connect(grid, &QAbstractItemView::clicked, this,
            widgets::guarded([this](const QModelIndex& index) { EstimateGridCellClick(index.column()); }));
    connect(grid, &QAbstractItemView::doubleClicked, this,
            widgets::guarded([this](const QModelIndex& index) { EstimateGridDblClick(index.column()); }));
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            widgets::guarded([this] { EstimateGridTitleClick(); }));
    // The vendor list is refilled only when the grid asks for it and the list has been marked
    // stale.
    grid->setPickListFill(QStringLiteral("VENDOR"), [this] { FillVendorPickListsIfStale(); });
    connect(&grid->gridModel(), &widgets::DataGridModel::cellEdited, this,
            widgets::guarded([this](int, const QString& field) { ItemFieldEdited(field); }));
    grid->installEventFilter(new FocusWatch(
        grid, [this] { EstimateGridEnter(); }, [this] { EstimateGridExit(); }));

    // Without a parent widget there is no Duplicate button, and DupEstItem stays null.
    if (auto* panel = grid->parentWidget()) {
        DupEstItem = new QPushButton(QStringLiteral("Duplicate"), panel);
        DupEstItem->setObjectName(QStringLiteral("DupEstItem"));
        DupEstItem->setToolTip(QStringLiteral("Duplicate selected estimate item"));
        // The button is at least 70 wide and always 25 high.
        DupEstItem->resize(std::max(70, DupEstItem->sizeHint().width()), 25);
        connect(DupEstItem, &QPushButton::clicked, this, widgets::guarded([this] { DupEstItemClick(); }));
        new AboveDelete(DupEstItem);
    }
}

EstimateGrid::~EstimateGrid() = default;

bool EstimateGrid::ready() const
{
    return ctx_.State && ctx_.Data && ctx_.State->DatabaseOpen;
}

RecordId EstimateGrid::currentPid() const
{
    return ctx_.Data && ctx_.Data->ProjectsTable.hasRecord()
               ? ctx_.Data->ProjectsTable.integer(QStringLiteral("PID"))
               : 0;
}

// Gives an empty field for a column outside the model, such as -1.
QString EstimateGrid::columnField(int column) const
{
    const auto& columns = w_.EstimateGrid->gridModel().columns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<size_t>(column)].field
               : QString();
}

// Panel 0 gets "Current estimate-- company:description" and panel 1 gets the counts of the active
// page; a closed table counts 0, and on any other page neither panel is touched.
void EstimateGrid::ShowEstimateCounts()
{
    if (!ready() || !ctx_.ActivePage)
        return;
    data::TEstimateData& d = *ctx_.Data;
    auto count = [](const TableComponent& t) { return QString::number(t.isOpen() ? t.recordCount() : 0); };
    const QString current =
        QStringLiteral("Current estimate-- ") +
        (d.CompanyTable.hasRecord() ? d.CompanyTable.text(QStringLiteral("NAME")) : QString()) +
        QLatin1Char(':') +
        (d.ProjectsTable.hasRecord() ? d.ProjectsTable.text(QStringLiteral("DESC")) : QString());
    QString counts;
    switch (ctx_.ActivePage()) {
    case data::MainPage::Estimate:
        counts = count(d.EstimateTable) + QStringLiteral(" estimate items");
        break;
    case data::MainPage::Materials:
        counts = count(d.PartsTable) + QStringLiteral(" part & material items, ") + count(d.AssyTable) +
                 QStringLiteral(" assy items.");
        break;
    case data::MainPage::LaborRates:
        counts = count(d.LaborTable) + QStringLiteral(" labor items, ") + count(d.AssyTable) +
                 QStringLiteral(" assy items.");
        break;
    default:
        return;
    }
    ctx_.status(0, current);
    ctx_.status(1, counts);
}

void EstimateGrid::AdjustLengthColumns()
{
    widgets::DBGrid* grid = w_.EstimateGrid;
    if (!grid || !ctx_.Data)
        return;
    // Only the four fields that decide it are read: this runs after every added row.
    bool imperial = false, metric = false;
    int widestCode = 0;
    EstimateItemIndex& index = items_.index();
    const std::vector<int> records = index.recordsOf(currentPid());
    if (!records.empty()) {
        dbf::Table& file = index.walker()->engineTable();
        // The order of the field numbers is the order of v: 0 S4, 1 DELETEDX, 2 ISPART, 3 TYPE, 4
        // CODE.
        const std::vector<int> fields{file.field("S4"), file.field("DELETEDX"), file.field("ISPART"),
                                      file.field("TYPE"), file.field("CODE")};
        std::vector<dbf::FieldValue> v;
        for (int recno : records) {
            file.read(recno);
            if (file.isDeleted())
                continue;
            file.readValues(fields, v);
            // The code width is taken from every shown row, labor rows included.
            if (v[0].boolean && !v[1].boolean) // the rows the grid shows
                widestCode = std::max(widestCode, grid->cellWidthFor(v[4].text));
            // Only shown part rows decide the length columns: TYPE 2 or 3 shows Feet and Inches,
            // and TYPE 5 or 6 shows Meters.
            if (!v[0].boolean || v[1].boolean || !v[2].boolean)
                continue;
            imperial = imperial || v[3].integer == 2 || v[3].integer == 3;
            metric = metric || v[3].integer == 5 || v[3].integer == 6;
        }
    }
    const std::array<int, 17> remembered =
        w_.EstimateColumnWidths ? *w_.EstimateColumnWidths : std::array<int, 17>{};
    struct Length {
        int column;
        bool shown;
        const char* title;
    };
    const Length lengths[] = {
        {MetersColumn, metric, "Meters"}, {FeetColumn, imperial, "Feet"}, {InchesColumn, imperial, "Inches"}};
    std::vector<std::pair<int, QString>> titles;
    for (const Length& l : lengths)
        titles.emplace_back(l.column, l.shown ? QString::fromLatin1(l.title) : QString());
    grid->setColumnTitles(titles);
    for (const Length& l : lengths) {
        // A hidden length column gets an empty title and width 0; a shown one gets its remembered
        // width.
        const int width = l.shown ? remembered[static_cast<size_t>(l.column)] : 0;
        grid->setColumnShownWidth(l.column, width);
    }
    // The screen shows the estimate's codes and their title whole; the printed estimate keeps the width
    // the user gave.
    grid->setMinimumShownWidth(CodeColumn,
                               std::max(widestCode, grid->horizontalHeader()->sectionSizeHint(CodeColumn)));
    int others = 0;
    for (int c = 0; c < ColumnCount; ++c)
        if (c != DescColumn && !grid->isColumnHidden(c))
            others += grid->columnWidth(c);
    // Desc takes what is left. For a grid 1000 wide and other shown columns totalling 700, it gets
    // 252, unless its minimum fill width is larger.
    grid->setColumnWidth(DescColumn, std::max(widgets::MinimumFillColumnWidth(*grid, DescColumn),
                                              grid->width() - others - 48));
}

// Sets the list on every column bound to the field; if the grid shows no such column, nothing
// changes.
void EstimateGrid::setPickList(widgets::DBGrid* grid, const char* field, const QStringList& values)
{
    if (!grid)
        return;
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
            grid->setPickList(c, values);
}

void EstimateGrid::FillEstimatorPickList()
{
    if (!ready() || !ctx_.State->PickListGates.Estimator)
        return;
    // The second estimator table is used while it is open; otherwise the main one is used.
    TableComponent& estimators =
        ctx_.Data->EstimatorTable2.isOpen() ? ctx_.Data->EstimatorTable2 : ctx_.Data->EstimatorTable;
    setPickList(w_.ProjectGrid, "ESTNAME", EstimatorPickList(estimators));
}

void EstimateGrid::FillSectionPickList()
{
    if (!ready() || !ctx_.State->PickListGates.Section)
        return;
    EstimatesContext::call(w_.CloseNotesWindow);
    // The list holds the section names of the current estimate's rows.
    setPickList(w_.EstimateGrid, "SECTION", EstimateRowPickList(items_.index(), currentPid(), "SECTION"));
}

void EstimateGrid::FillLocationPickList()
{
    if (!ready() || !ctx_.State->PickListGates.Location)
        return;
    EstimatesContext::call(w_.CloseNotesWindow);
    setPickList(w_.EstimateGrid, "LOCATION", EstimateRowPickList(items_.index(), currentPid(), "LOCATION"));
}

void EstimateGrid::FillVendorPickLists()
{
    if (!ready() || !ctx_.State->PickListGates.Vendor)
        return;
    data::TEstimateData& d = *ctx_.Data;
    TableComponent& parts = d.PartsTable3.isOpen() ? d.PartsTable3 : d.PartsTable;
    TableComponent& labor = d.LaborTable3.isOpen() ? d.LaborTable3 : d.LaborTable;
    // One list, built from parts, labor and the current estimate's rows, goes to three grids; in
    // the labor item grid its column is SUBC.
    const QStringList vendors = VendorPickList(parts, labor, items_.index(), currentPid());
    setPickList(w_.EstimateGrid, "VENDOR", vendors);
    setPickList(w_.PartsGrid, "VENDOR", vendors);
    setPickList(w_.LaborItemGrid, "SUBC", vendors);
    ctx_.State->VendorPickListsStale = false;
}

void EstimateGrid::FillVendorPickListsIfStale()
{
    if (ctx_.State && ctx_.State->VendorPickListsStale)
        FillVendorPickLists();
}

void EstimateGrid::ItemFieldEdited(const QString& field)
{
    // Nothing is recorded while startup is still running.
    if (!ready() || !ctx_.State->StartupDone)
        return;
    data::TEstimateData& d = *ctx_.Data;
    // Every edit marks the row's ESTID as changed, including edits to unwatched fields.
    if (ctx_.Changes && d.EstimateTable.hasRecord())
        ctx_.Changes->NoteEstimateItemChanged(d.EstimateTable.integer(QStringLiteral("ESTID")));
    const bool watched = std::any_of(std::begin(WatchedFields), std::end(WatchedFields),
                                     [&field](const char* f) { return field == QLatin1String(f); });
    // Only a non-blank SECTION, LOCATION or VENDOR value goes further, and not while BusyGuard is
    // set.
    if (!watched || ctx_.State->BusyGuard || !d.EstimateTable.hasRecord() ||
        d.EstimateTable.text(field).trimmed().isEmpty())
        return;
    // BusyGuard stays set until return, so an edit reported during the post or the refill does not
    // start another round.
    const QScopedValueRollback busy(ctx_.State->BusyGuard, true);
    // The typed value is not posted yet: the list is rebuilt from the file once the row is posted.
    d.EstimateTable.post();
    if (field == QLatin1String("SECTION"))
        FillSectionPickList();
    else if (field == QLatin1String("LOCATION"))
        FillLocationPickList();
    else
        ctx_.State->VendorPickListsStale = true;
}

// Records the row's part or labor id as current, and then, unless HelpLevel is 2, sets the grid's
// tooltip to a hint for the clicked cell.
void EstimateGrid::EstimateGridCellClick(int column)
{
    if (!ready() || !ctx_.Data->EstimateTable.hasRecord())
        return;
    TableComponent& items = ctx_.Data->EstimateTable;
    data::MainState& state = *ctx_.State;
    HintCell cell;
    cell.isPart = items.boolean(QStringLiteral("ISPART"));
    if (cell.isPart)
        state.CurrentIds[data::RecordKind::Parts] = items.integer(QStringLiteral("PARTID"));
    else
        state.CurrentIds[data::RecordKind::LaborItems] = items.integer(QStringLiteral("LABORID"));
    if (state.HelpLevel == 2)
        return;
    cell.field = columnField(column);
    const auto& columns = w_.EstimateGrid->gridModel().columns();
    if (column >= 0 && column < static_cast<int>(columns.size()))
        cell.columnTitle = columns[static_cast<size_t>(column)].title;
    cell.type = static_cast<int>(items.integer(QStringLiteral("TYPE")));
    // Fields whose names start in lowercase, such as cPrice, are not read from the table, and the
    // hint gets no value for them.
    if (items.hasField(cell.field) && cell.field.front().isUpper())
        cell.value = items.text(cell.field);
    w_.EstimateGrid->setToolTip(EstimateCellHint(cell, state.VendorFieldName, state.HelpLevel));
}

void EstimateGrid::EstimateGridTitleClick()
{
    if (w_.EstimateGrid)
        w_.EstimateGrid->setToolTip(EstimateTitleHint());
}

void EstimateGrid::EstimateGridDblClick(int column)
{
    if (!ready() || !ctx_.Data->EstimateTable.hasRecord())
        return;
    TableComponent& items = ctx_.Data->EstimateTable;
    const QString field = columnField(column);
    // A snapshot of the row is passed, so the window keeps its PID, ESTID and current PRICE or
    // RATE even if the grid moves on.
    if (field == QLatin1String("cPrice")) {
        TEnterPrice::Row row;
        row.pid = items.integer(QStringLiteral("PID"));
        row.estid = items.integer(QStringLiteral("ESTID"));
        row.isPart = items.boolean(QStringLiteral("ISPART"));
        row.value = items.number(row.isPart ? QStringLiteral("PRICE") : QStringLiteral("RATE"));
        enterPrice_->ShowEnterPrice(row.isPart ? QStringLiteral("Enter new price per amount")
                                               : QStringLiteral("Enter new labor rate amount"),
                                    row);
    } else if (field == QLatin1String("S3")) {
        // Toggles S3 and stamps UPDATE in one post, then marks the row as changed.
        items.edit();
        items.setBoolean(QStringLiteral("S3"), !items.boolean(QStringLiteral("S3")));
        items.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
        items.post();
        if (ctx_.Changes)
            ctx_.Changes->NoteEstimateItemChanged(items.integer(QStringLiteral("ESTID")));
    } else if (field == QLatin1String("SECTION") || field == QLatin1String("LOCATION")) {
        EstimatesContext::call(w_.CloseNotesWindow);
        // The title uses the cell text as stored, blanks included, and the note belongs to the
        // current estimate's PID.
        EstimatesContext::call(w_.OpenSectionOrLocationNote,
                               QStringLiteral("Update ") + items.text(field) + QStringLiteral(" notes"),
                               field == QLatin1String("SECTION"), currentPid());
    }
}

// Entering the grid clears EstimateCopyCurrent and records that the grid has the focus.
void EstimateGrid::EstimateGridEnter()
{
    if (!ctx_.State)
        return;
    ctx_.State->EstimateCopyCurrent = false;
    ctx_.State->EstimateGridFocused = true;
}

void EstimateGrid::EstimateGridExit()
{
    if (!ctx_.State)
        return;
    // The ESTID of the row being left is remembered; with no row, the previous value stays.
    if (ctx_.Data && ctx_.Data->EstimateTable.hasRecord())
        ctx_.State->LastEstimateItemId = ctx_.Data->EstimateTable.integer(QStringLiteral("ESTID"));
    ctx_.State->EstimateGridFocused = false;
}

void EstimateGrid::DupEstItemClick()
{
    if (!ready())
        return;
    TableComponent& items = ctx_.Data->EstimateTable;
    // With no row the click is ignored; an assembly inserted as a single item is refused with a
    // message in panel 1.
    switch (CanDuplicate(items)) {
    case DuplicateRefusal::NoRow:
        return;
    case DuplicateRefusal::AssemblyHeader:
        ctx_.status(1, QStringLiteral("An assembly inserted as a single item cannot be duplicated"));
        return;
    case DuplicateRefusal::None:
        break;
    }
    const EstimateItemValues values = DuplicateItemValues(items, currentPid());
    const RecordId estid = writer_.AppendEstimateItem(values);
    // The new row's ESTID is made current before SortByCodeAndTotal runs.
    ctx_.State->CurrentIds[data::RecordKind::EstimateItems] = estid;
    EstimatesContext::call(SortByCodeAndTotal);
    // After the sort, whose counts would cover it.
    ctx_.status(1, values.code + QStringLiteral(" added to estimate"));
}

} // namespace costrel::estimates
