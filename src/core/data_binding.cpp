// Binds the data module to the main window: the handlers of the tables, the grids' data sources and
// painters, and the least of the catalog's add operations that the Insert key needs.
#include "core/grid_painting.h"
#include "core/main_screen.h"
#include "data/calculated_fields.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/scroll_handlers.h"
#include "data/update_stamp.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include <QGroupBox>

namespace costrel::core {
namespace {

// A new catalog row with its id and stamps, as the catalog's add operation opens it; the catalog
// subsystem replaces this with its own.
void addCatalogRow(data::MainState& state, dataset::TableComponent& table, dataset::TableComponent& ids,
                   const QString& keyField)
{
    struct ClearBusy {
        data::MainState& state;
        ~ClearBusy() { state.BusyGuard = false; }
    } clear{state};
    if (!table.isOpen())
        return;
    const std::int64_t id = state.Ids.NewUniqueId(
        ids.isOpen() ? ids.engineTable().recordCount() : table.engineTable().recordCount(),
        [&](std::int64_t candidate) {
            return (ids.isOpen() ? ids : table).keyExistsInFile(keyField, candidate);
        });
    table.append();
    table.setInteger(keyField, id);
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    table.setNumber(QStringLiteral("CREATION"), 0);
    table.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    table.setBoolean(QStringLiteral("DELETEDX"), false);
    table.post();
    state.CurrentIds[keyField == QLatin1String("PARTID") ? data::RecordKind::Parts
                                                         : data::RecordKind::LaborItems] = id;
}

// TYPE of the estimate item in a grid row, read without moving the table.
int estimateItemType(widgets::DBGrid& grid, int row)
{
    dataset::DataSource* source = grid.dataSource();
    dataset::TableComponent* table = source ? source->dataSet() : nullptr;
    if (!table || !table->isOpen() || row < 0 || row >= table->rowCount())
        return 0;
    int field = table->fieldIndex(QStringLiteral("TYPE"));
    if (field < 0)
        return 0;
    int type = table->rowValues(row)[static_cast<size_t>(field)].toInt();
    return type < 2 ? 4 : type; // below 2 counts as per item
}

} // namespace

void TMainScreen::installGridPainters()
{
    auto* estimate = new BandedRowDelegate(&GridColors.Estimate1, &GridColors.Estimate2, EstimateGrid);
    estimate->setItemTypeReader([this](int row) { return estimateItemType(*EstimateGrid, row); });
    EstimateGrid->setItemDelegate(estimate);
    PartsGrid->setItemDelegate(new BandedRowDelegate(&GridColors.Parts1, &GridColors.Parts2, PartsGrid));
    LaborItemGrid->setItemDelegate(
        new BandedRowDelegate(&GridColors.Labor1, &GridColors.Labor2, LaborItemGrid));
    AssyGrid1->setItemDelegate(new BandedRowDelegate(&GridColors.Assy1, &GridColors.Assy2, AssyGrid1));
    AssyGrid2->setItemDelegate(new BandedRowDelegate(&GridColors.Assy1, &GridColors.Assy2, AssyGrid2));
    OtherGrid->setItemDelegate(new BandedRowDelegate(&GridColors.Other1, &GridColors.Other2, OtherGrid));
    BidGrid->setItemDelegate(new BandedRowDelegate(&GridColors.Bids1, &GridColors.Bids2, BidGrid));
}

void TMainScreen::AttachData(data::TEstimateData* data)
{
    Data = data;
    if (!data)
        return;
    if (!ColorSamples)
        // Until the setup dialog keeps its own samples, the colours come straight from the options.
        ColorSamples = [this] {
            return Data && Data->ParamsTable.isOpen()
                       ? ColorsFromOptions(data::ProgramOptions::read(Data->ParamsTable))
                       : GridColorSet{};
        };
    CalcFields = std::make_unique<data::CalculatedFields>(*data, State);
    Changes = std::make_unique<data::ChangeTracking>(*data, State);

    data::ScrollHooks scroll;
    scroll.UpdateSelectionCaption = [this] { UpdateSelectionCaption(); };
    scroll.QuickTotalClick = [this] {
        if (Hooks.QuickTotalClick)
            Hooks.QuickTotalClick();
    };
    scroll.ShowBidNumber = [this](float number) {
        if (Hooks.ShowBidNumber)
            Hooks.ShowBidNumber(number);
    };
    scroll.ShowBidCountStatus = [this] {
        if (Hooks.ShowBidCountStatus)
            Hooks.ShowBidCountStatus();
    };
    scroll.LabelOtherItemColumns = [this] {
        if (Hooks.LabelOtherItemColumns)
            Hooks.LabelOtherItemColumns();
    };
    scroll.EstimateSelectionClick = [this] {
        if (Hooks.EstimateSelectionClick)
            Hooks.EstimateSelectionClick();
    };
    scroll.ApplyCustomerFilters = [this] {
        if (Hooks.ApplyCustomerFilters)
            Hooks.ApplyCustomerFilters();
    };
    scroll.CountCustomers = [this](bool counting) {
        if (Hooks.CountCustomers)
            Hooks.CountCustomers(counting);
    };
    scroll.ShowEstimateItems = [this] {
        if (Hooks.ShowEstimateItems)
            Hooks.ShowEstimateItems();
    };
    scroll.SetBidPanelTitle = [this](const QString& title) { BidPanel->setTitle(title); };
    Scrolls = std::make_unique<data::ScrollHandlers>(*data, State, std::move(scroll));

    EstimateGrid->setDataSource(&data->EstimateSource);
    PartsGrid->setDataSource(&data->PartsSource);
    AssyGrid1->setDataSource(&data->AssySource);
    AssyGrid2->setDataSource(&data->AssySource);
    LaborItemGrid->setDataSource(&data->LaborSource);
    LaborRateGrid->setDataSource(&data->RatesSource);
    OtherGrid->setDataSource(&data->OtherSource);
    BidGrid->setDataSource(&data->BidSource);
    for (widgets::DBEdit* edit : MySelf->findChildren<widgets::DBEdit*>())
        edit->setDataSource(&data->MyCompanySource);
    attachEstimatePages();

    if (!Hooks.AddPartItem)
        Hooks.AddPartItem = [this](bool) {
            addCatalogRow(State, Data->PartsTable, Data->PartsTable3, QStringLiteral("PARTID"));
        };
    if (!Hooks.AddLaborItem)
        Hooks.AddLaborItem = [this](bool) {
            addCatalogRow(State, Data->LaborTable, Data->LaborTable3, QStringLiteral("LABORID"));
        };
}

void TMainScreen::FlushChangeLists()
{
    if (Changes)
        Changes->FlushChangeLists();
}

} // namespace costrel::core
