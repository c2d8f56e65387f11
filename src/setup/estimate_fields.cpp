// The estimate field definitions of fields.dbf and what they change on the main window.
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_grid.h"
#include "setup/settings_record.h"
#include "setup/setup_services.h"
#include "setup/sort_orders.h"

namespace costrel::setup {

namespace {

QString typeField(int slot)
{
    return QStringLiteral("F%1TYPE").arg(slot);
}

QString nameField(int slot)
{
    return QStringLiteral("F%1NAME").arg(slot);
}

// The widths the setup's defaults give the estimate grid's columns.
constexpr std::array<int, 17> DefaultNamesColumnWidths{47, 31, 52, 60, 50, 50, 43, 207, 55,
                                                       55, 43, 43, 47, 54, 54, 54, 54};

// Sets the titles of some columns of a grid and their widths; width 0 hides a column (its field is
// off) and -1 leaves its width.
// The titles live in the grid's column list, so it is replaced only when a title changes, and the
// widths the user gave the other columns are kept across that.
struct ColumnChange {
    int column;
    QString title;
    int width;
};

void changeColumns(widgets::DBGrid* grid, const std::vector<ColumnChange>& changes)
{
    if (!grid)
        return;
    std::vector<std::pair<int, QString>> titles;
    for (const ColumnChange& change : changes)
        titles.emplace_back(change.column, change.title);
    grid->setColumnTitles(titles);
    for (const ColumnChange& change : changes)
        if (change.width >= 0)
            grid->setColumnShownWidth(change.column, change.width);
}

void setWidths(widgets::DBGrid* grid, std::initializer_list<int> widths)
{
    if (!grid)
        return;
    int c = 0;
    for (int width : widths)
        grid->setColumnWidth(c++, width);
}

} // namespace

EstimateFieldTexts SetupServices::ReadFieldTexts(data::TEstimateData& d)
{
    // The record as the dialog's drop-downs would show it. A fields.dbf without its record (never
    // set up, or emptied by a rebuild) is shown with the built-in definitions until one is written.
    dataset::TableComponent& table = d.FieldsTable;
    const bool wasOpen = table.isOpen();
    if (!wasOpen)
        table.open();
    const bool haveRecord = !table.isEmpty();
    if (haveRecord)
        table.first();
    EstimateFieldTexts texts;
    for (int slot = 1; slot <= 15; ++slot) {
        const EstimateFieldDefault& builtIn = DefaultEstimateFields()[static_cast<size_t>(slot - 1)];
        const bool inUse = haveRecord ? table.boolean(typeField(slot)) : builtIn.inUse;
        const QString name = haveRecord ? table.text(nameField(slot)) : QString::fromLatin1(builtIn.name);
        texts[static_cast<size_t>(slot)] = inUse ? name : DoNotUse;
    }
    if (!wasOpen)
        table.close();
    return texts;
}

void SetupServices::ApplyEstimateFields()
{
    data::TEstimateData& d = *c_.Data;
    if (!d.ParamsTable.isOpen())
        return;

    const EstimateFieldTexts texts = ReadFieldTexts(d);
    fieldTexts_ = texts;

    data::MainState& state = *c_.State;
    state.VendorFieldName = texts[4] == DoNotUse ? DoNotUse : texts[4].trimmed();
    applyGridColumns(texts);
    // Columns that came or went change what the description columns have left.
    if (c_.FitGridColumns)
        c_.FitGridColumns();
    EnsureDefaultSorts(false);
    RebuildSortChoices();
    if (c_.ShowEstimateItems)
        c_.ShowEstimateItems();
}

void SetupServices::applyGridColumns(const EstimateFieldTexts& texts)
{
    const std::array<int, 17> w =
        c_.EstimateColumnWidths ? *c_.EstimateColumnWidths : DefaultNamesColumnWidths;
    auto inUse = [&](int slot) { return texts[static_cast<size_t>(slot)] != DoNotUse; };
    auto title = [&](int slot) {
        return inUse(slot) ? texts[static_cast<size_t>(slot)].trimmed() : QString();
    };
    auto width = [&](int slot, int column) { return inUse(slot) ? w[static_cast<size_t>(column)] : 0; };

    std::vector<ColumnChange> estimate;
    // Slots 2 to 7 govern columns 1 to 6.
    for (int slot = 2; slot <= 7; ++slot)
        estimate.push_back({slot - 1, title(slot), width(slot, slot - 1)});
    estimate.push_back({8, QStringLiteral("Type"), w[8]});
    estimate.push_back({9, QStringLiteral("Quantity"), w[9]});
    estimate.push_back({13, title(12), width(12, 13)});
    estimate.push_back({14, title(13), width(13, 14)});
    estimate.push_back({15, inUse(14) ? texts[14] : QString(), width(14, 15)});
    estimate.push_back({16, QStringLiteral("Total"), w[16]});
    changeColumns(control<widgets::DBGrid>("EstimateGrid"), estimate);

    changeColumns(control<widgets::DBGrid>("PartsGrid"),
                  {{1, title(2), width(2, 1)},
                   {2, title(4), width(4, 3)},
                   {7, inUse(14) ? QStringLiteral("Weight") : QString(), width(14, 15)}});
    changeColumns(control<widgets::DBGrid>("LaborItemGrid"),
                  {{1, title(2), width(2, 1)}, {2, title(4), width(4, 3)}});
}

void SetupServices::resetColumnWidths()
{
    setWidths(control<widgets::DBGrid>("OtherGrid"), {70, 84, 47, 75, 300});
    setWidths(control<widgets::DBGrid>("LaborRateGrid"), {64, 158});
    setWidths(control<widgets::DBGrid>("AssyGrid1"), {90, 350});
    setWidths(control<widgets::DBGrid>("AssyGrid2"), {90, 350});
    if (auto* parts = control<widgets::DBGrid>("PartsGrid")) {
        setWidths(parts, {60, 31, 60, 43, 189, 55, 65});
        auto* estimate = control<widgets::DBGrid>("EstimateGrid");
        const bool weightShown = estimate && estimate->gridModel().columns().size() > 15 &&
                                 !estimate->gridModel().columns()[15].title.isEmpty();
        parts->setColumnShownWidth(7, weightShown ? 60 : 0);
    }
    setWidths(control<widgets::DBGrid>("LaborItemGrid"), {66, 31, 60, 289, 45, 60});
}

void SetupServices::SetDefaultNamesClick()
{
    data::MainState& state = *c_.State;
    resetColumnWidths();

    dataset::TableComponent& table = c_.Data->FieldsTable;
    const bool wasOpen = table.isOpen();
    if (!wasOpen)
        table.open();
    EditSettingsRecord(state, table, QStringLiteral("FLDSID"));
    for (int slot = 1; slot <= 15; ++slot) {
        const EstimateFieldDefault& builtIn = DefaultEstimateFields()[static_cast<size_t>(slot - 1)];
        table.setBoolean(typeField(slot), builtIn.inUse);
        table.setText(nameField(slot), QString::fromLatin1(builtIn.name));
    }
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    table.post();
    table.refresh();
    if (!wasOpen)
        table.close();

    if (c_.EstimateColumnWidths)
        *c_.EstimateColumnWidths = DefaultNamesColumnWidths;
    // The section field is off by default: the work order's section choices have nothing to act on.
    state.WorkOrderOptions.RTS = false;
    state.WorkOrderOptions.SSN = false;
    state.WorkOrderOptions.PE = false;
    if (c_.FillPickLists)
        c_.FillPickLists();
    ApplyEstimateFields();
    // The report sorts take the names now in force, which the reports look them up by.
    renameFieldSorts();
}

void SetupServices::SetNewNamesClick(const EstimateFieldTexts& texts)
{
    data::MainState& state = *c_.State;
    dataset::TableComponent& table = c_.Data->FieldsTable;
    const bool wasOpen = table.isOpen();
    if (!wasOpen)
        table.open();
    EditSettingsRecord(state, table, QStringLiteral("FLDSID"));
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    for (int slot : {2, 3, 4, 5, 6, 7, 12, 13, 14}) {
        const QString& text = texts[static_cast<size_t>(slot)];
        const bool inUse = text != DoNotUse;
        table.setBoolean(typeField(slot), inUse);
        if (inUse)
            table.setText(nameField(slot), text.trimmed().left(20));
    }
    table.post();
    table.refresh();
    if (!wasOpen)
        table.close();

    if (texts[5] == DoNotUse) {
        state.WorkOrderOptions.RTS = false;
        state.WorkOrderOptions.SSN = false;
        state.WorkOrderOptions.PE = false;
        state.SectionFillMode.mode = 2;
        state.SectionFillMode.SectionCopyCount = 4;
    }
    if (texts[6] == DoNotUse)
        state.WorkOrderOptions.SLN = false;
    if (c_.FillPickLists)
        c_.FillPickLists();
    ApplyEstimateFields();
    renameFieldSorts();
}

void SetupServices::EnsureDefaultSorts(bool reset)
{
    data::TEstimateData& d = *c_.Data;
    if (!d.ParamsTable.isOpen())
        return;
    setup::EnsureDefaultSorts(*c_.State, d.SortTable, sortBoxes(), reset);
}

SortFieldBoxes SetupServices::sortBoxes() const
{
    SortFieldBoxes boxes;
    for (int slot = 2; slot <= 6; ++slot)
        boxes[static_cast<size_t>(slot)] = fieldTexts_[static_cast<size_t>(slot)];
    return boxes;
}

void SetupServices::renameFieldSorts()
{
    if (c_.Data->ParamsTable.isOpen())
        RenameFieldSorts(c_.Data->SortTable, sortBoxes());
}

} // namespace costrel::setup
