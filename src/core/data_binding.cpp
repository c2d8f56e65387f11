// Binds the data module to the main window: the handlers of the tables, the grids' data sources and
// painters, and the catalog tabs.
#include "catalog/catalog_assemblies.h"
#include "catalog/catalog_page.h"
#include "core/grid_painting.h"
#include "core/main_screen.h"
#include "costing/estimate_sums.h"
#include "data/calculated_fields.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/scroll_handlers.h"
#include "data/update_stamp.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_items_view.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/building_splash.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/fitted_title.h"
#include <QGroupBox>

namespace costrel::core {
namespace {

// TYPE of the estimate item in a grid row, read without moving the table: from the row's values as
// its cells show them, read once for every cell of the row.
int estimateItemType(widgets::DBGrid& grid, int row)
{
    // A grid with no data source, a source with no table, or a closed table all give 0, the same
    // value an unreadable row gives below.
    dataset::DataSource* source = grid.dataSource();
    dataset::TableComponent* table = source ? source->dataSet() : nullptr;
    if (!table || !table->isOpen())
        return 0;
    // A row that cannot be read, or whose record is still read aside, paints as the grid's model
    // paints it, empty; the next command on the table tells why.
    const QVariant type = grid.gridModel().fieldValue(row, table->fieldIndex(QStringLiteral("TYPE")));
    if (!type.isValid())
        return 0;
    // A stored TYPE of 0 or 1 comes back as 4, so those rows are handed on as type 4; a TYPE of 2
    // or more passes through unchanged, for example 3 stays 3.
    return type.toInt() < 2 ? 4 : type.toInt(); // below 2 counts as per item
}

} // namespace

// Each banded grid gets its own delegate, built from the addresses of a pair of GridColors members
// rather than from colour values, and parented to its grid so Qt deletes it with the grid. Both
// assembly grids share the Assy pair, only the estimate grid gets an item-type reader, and
// LaborRateGrid gets no delegate here.
void TMainScreen::installGridPainters()
{
    auto* estimate = new BandedRowDelegate(&GridColors.Estimate1, &GridColors.Estimate2, EstimateGrid);
    // The reader captures this and dereferences EstimateGrid each time it is called, not when the
    // delegate is made.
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

// Order matters here: CalcFields and Changes come first, then the scroll hooks are filled by this
// method, attachCatalog and the bid pages, and only then is ScrollHandlers built with them moved
// in. An entry added to scroll after that point would not reach it. A null data pointer is stored
// and ends the call, so nothing else is rebuilt.
void TMainScreen::AttachData(data::TEstimateData* data)
{
    Data = data;
    if (!data)
        return;
    // A provider that is already set is kept. This one reads Data each time it is called, so with
    // no data module or a closed ParamsTable it gives the built-in GridColorSet defaults.
    if (!ColorSamples)
        // Until the setup dialog keeps its own samples, the colours come straight from the options.
        ColorSamples = [this] {
            return Data && Data->ParamsTable.isOpen()
                       ? ColorsFromOptions(data::ProgramOptions::read(Data->ParamsTable))
                       : GridColorSet{};
        };
    // Rebuilt on every attach, replacing any earlier instance. Its callback gives no value without
    // an estimate tab, or when the members of the assembly cost nothing in both material and
    // labor. Otherwise it reads that estimate's rows, totals the members of assyId, and returns
    // the amount of an assembly line of qty.
    CalcFields = std::make_unique<data::CalculatedFields>(*data, State);
    CalcFields->AssemblyHeaderCents = [this](std::int64_t pid, std::int64_t assyId,
                                             double qty) -> std::optional<std::int64_t> {
        if (!EstimateTab)
            return std::nullopt;
        const std::vector<estimates::EstimateItemRow> rows =
            estimates::ReadEstimateRows(EstimateTab->items().index(), pid);
        const estimates::AssemblyCost members = estimates::AssemblyMembersCost(rows, pid, assyId);
        if (members.material.IsZero() && members.labor.IsZero())
            return std::nullopt;
        return estimates::AssemblyLineOf(qty, members).amount;
    };
    Changes = std::make_unique<data::ChangeTracking>(*data, State);

    // Each forwarder looks up its Hooks entry when it is called, not now, so an entry set after
    // AttachData is still used and an unset one turns the call into nothing.
    data::ScrollHooks scroll;
    scroll.UpdateSelectionCaption = [this] { UpdateSelectionCaption(); };
    scroll.QuickTotalClick = [this] {
        if (Hooks.QuickTotalClick)
            Hooks.QuickTotalClick();
    };
    scroll.ShowBidNumber = [this](double number) {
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
    // Unlike the others, this one writes straight to BidPanel instead of going through Hooks.
    scroll.SetBidPanelTitle = [this](const QString& title) { widgets::SetFittedTitle(*BidPanel, title); };
    attachCatalog(scroll);
    widgets::keepSplashPainted();
    attachBidPages(scroll);
    attachBidDocumentPage(scroll);
    widgets::keepSplashPainted();
    Scrolls = std::make_unique<data::ScrollHandlers>(*data, State, std::move(scroll));

    // Both assembly grids share AssySource. Every DBEdit under MySelf, found at this moment, is
    // bound to MyCompanySource.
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
    widgets::keepSplashPainted();
    // Assemblies exists only from here on, which is why the catalog callbacks made earlier check
    // it when they are called.
    attachAssemblies();
}

// Builds the catalog page from the catalog widgets and a set of callbacks, lets it add its own
// entries to scroll, and then points the catalog entries of Hooks at the page.
void TMainScreen::attachCatalog(data::ScrollHooks& scroll)
{
    catalog::CatalogWidgets w{Materials, LaborRates,    MaterialsPanel, LaborPanel,  RatesPanel, AssyPanel,
                              PartsGrid, LaborItemGrid, LaborRateGrid,  PartsSortBy, LaborSortBy};
    catalog::CatalogCalls calls;
    calls.NoteChanged = [this](data::RecordKind kind, std::int64_t id) {
        if (Changes)
            Changes->Note(kind, id);
    };
    calls.ShowCostBasisSetup = [this] {
        if (Hooks.ShowCostBasisSetup)
            Hooks.ShowCostBasisSetup();
    };
    // The parts views come with the assembly panels (attachAssemblies), after this page.
    calls.FilterPartsByType = [this](bool on) {
        if (Assemblies)
            Assemblies->Views.FilterPartsByType(on);
    };
    // The assembly line window, made after the catalog tabs (attachAssemblies).
    calls.AssemblyDetailOpen = [this] {
        return Assemblies && Assemblies->Operations.LineWindowOpen && Assemblies->Operations.LineWindowOpen();
    };
    calls.EditPartInAssyClick = [this] { Assemblies->Operations.EditPartInAssyClick(); };
    calls.EditLaborInAssyClick = [this] { Assemblies->Operations.EditLaborInAssyClick(); };
    // Gives false while the estimate items view does not exist yet, and true once its grid has
    // filled the vendor pick lists.
    calls.FillVendorPickLists = [this] {
        if (!EstimateItems)
            return false;
        EstimateItems->grid().FillVendorPickLists();
        return true;
    };
    Catalog = std::make_unique<catalog::CatalogPage>(*Data, State, w, std::move(calls));
    Catalog->fillScrollHooks(scroll);
    // The hooks capture the raw page pointer that Catalog owns.
    catalog::CatalogPage* page = Catalog.get();
    Hooks.AddPartItem = [page](bool opened) { page->AddPartItem(opened); };
    Hooks.AddLaborItem = [page](bool opened) { page->AddLaborItem(opened); };
    Hooks.ApplyPartsFilter = [page](const QString& filter) { page->ApplyPartsFilter(filter); };
    Hooks.ApplyLaborFilter = [page](const QString& filter) { page->ApplyLaborFilter(filter); };
    Hooks.RefreshCatalog = [page] { page->RefreshCatalog(); };
    Hooks.PartsSortByClick = [page] { page->PartsSortByClick(); };
    Hooks.LaborSortByClick = [page] { page->LaborSortByClick(); };
    // These two are set only when empty, so an entry installed before this call wins; the entries
    // above are overwritten on every call.
    if (!Hooks.FillVendorPickLists)
        Hooks.FillVendorPickLists = [page] { page->FillVendorPickLists(); };
    if (!Hooks.MarkVendorPickListsStale)
        Hooks.MarkVendorPickListsStale = [page] { page->MarkVendorPickListsStale(); };
}

// Does nothing until AttachData has created Changes.
void TMainScreen::FlushChangeLists()
{
    if (Changes)
        Changes->FlushChangeLists();
}

} // namespace costrel::core
