// The main grids of the tabs with their panels and the four sort groups. The grids get their data
// sources when the data module is bound; their columns and design widths are fixed here, because the
// window settings load and save them by column number.
#include "core/main_screen.h"

#include "platform/widgets/building_splash.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>

namespace costrel::core {
namespace {

// Numeric columns (quantities, prices, hours, weights, bid numbers) use Right; every other column
// keeps the Left default, and both are centred vertically.
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;

// One designed column: the data field it shows, its header title and its width in pixels;
// alignment defaults to Left, so only right-aligned columns name one.
struct ColumnDesign {
    const char* field;
    const char* title;
    int width; // pixels
    Qt::Alignment alignment = Left;
};

// The bounds are absolute pixel positions on the tab sheet, not a layout, and they must be set
// before makeGrid reads the panel's size.
QGroupBox* makePanel(QWidget* sheet, const QString& title, const QRect& bounds)
{
    auto* panel = new QGroupBox(title, sheet);
    panel->setGeometry(bounds);
    return panel;
}

// Widths are applied in a second pass by position, so the design order is the column numbering.
widgets::DBGrid* makeGrid(QGroupBox* panel, const QString& name, std::initializer_list<ColumnDesign> design)
{
    auto* grid = new widgets::DBGrid(panel);
    grid->setObjectName(name);
    std::vector<widgets::GridColumn> columns;
    for (const ColumnDesign& column : design)
        columns.emplace_back(column.field, column.title, 10, column.alignment);
    grid->setColumns(std::move(columns));
    int c = 0;
    for (const ColumnDesign& column : design)
        grid->setColumnWidth(c++, column.width);
    // The default placement leaves 8 pixels each side and 48 above inside the panel, with a floor
    // of 50 for both sizes: a 580 by 500 panel gives a 564 by 340 grid at (8, 48).
    grid->setGeometry(8, 48, std::max(50, panel->width() - 16), std::max(50, panel->height() - 160));
    return grid;
}

// The sort choices are short and wide: their items run in columns, top to bottom, so that they fit
// the heights the layout gives them.
widgets::RadioGroup* makeSortGroup(QWidget* parent, const QString& name, const QString& title,
                                   const QStringList& items, int columns)
{
    // The first item is selected after the items are set, so every group starts on item 0, which
    // is "Unsorted" in all four groups built below.
    auto* group = new widgets::RadioGroup(title, parent);
    group->setObjectName(name);
    group->setItems(items);
    group->arrangeInColumns(columns);
    group->setItemIndex(0);
    return group;
}

} // namespace

// Panels and grids are built tab by tab in tab order, with the splash repainted after each of the
// first three tabs; each panel is made before its grid because makeGrid sizes the grid from the
// panel.
void TMainScreen::createMainGrids()
{
    EstimatePanel = makePanel(Estimate, "Estimate items", {8, 0, 820, 300});
    // These 17 columns and widths match DefaultEstimateColumnWidths entry for entry (47, 31, 52,
    // ... 54), so a change here needs the same change there.
    EstimateGrid = makeGrid(EstimatePanel, "EstimateGrid",
                            {{"CODE", "Code", 47},
                             {"ORDER", "Index", 31},
                             {"ASSY", "Assembly", 52},
                             {"VENDOR", "Vendor", 60},
                             {"SECTION", "Section", 50},
                             {"LOCATION", "Location", 60},
                             {"S3", "Taxable", 43},
                             {"DESC", "Description", 155},
                             {"cType", "Type", 30},
                             {"QTY", "Quantity", 52, Right},
                             {"METERS", "Meters", 43, Right},
                             {"FEET", "Feet", 53, Right},
                             {"INCHES", "Inches", 47, Right},
                             {"cPrice", "Price per", 54, Right},
                             {"cHours", "T. Hours", 54, Right},
                             {"cWeight", "T. Weight", 54, Right},
                             {"cAmount", "Total", 54, Right}});
    // Overrides makeGrid's default placement: the grid runs from y 16 to 211, leaving the lower 89
    // pixels of the 300-pixel panel below it.
    EstimateGrid->setGeometry(8, 16, 804, 195);
    EstimateGrid->setToolTip(QStringLiteral(
        "Add a estimate item by double clicking on a part or labor item.\n\nAdd a estimate to an "
        "assembly by left clicking it and pressing the F2 key."));
    EstimateSortBy = makeSortGroup(EstimatePanel, "EstimateSortBy", "Sort estimate items by",
                                   {"Unsorted", "Code", "Section", "Location", "Description"}, 3);
    widgets::keepSplashPainted();

    MaterialsPanel = makePanel(Materials, "Parts and material items", {8, 8, 580, 500});
    PartsGrid = makeGrid(MaterialsPanel, "PartsGrid",
                         {{"CODE", "Code", 66},
                          {"ORDER", "Index", 31},
                          {"VENDOR", "Vendor", 70},
                          {"S3", "Taxable", 43},
                          {"DESC", "Description", 185},
                          {"PRICE", "Price per", 55, Right},
                          {"cBasis", "Cost basis", 60, Right},
                          {"WEIGHTPER", "Unit weight", 60, Right}});
    PartsGrid->setToolTip(QStringLiteral("Double-click to put this item into the estimate"));
    // Eight sort choices are arranged in four columns, against three columns for the other groups.
    PartsSortBy = makeSortGroup(
        MaterialsPanel, "PartsSortBy", "Sort by",
        {"Unsorted", "Code", "Index", "Vendor", "Description", "Price per", "Cost basis", "Unit weight"}, 4);
    PartsSortBy->setToolTip(QStringLiteral("Change parts and material items order"));
    // Placed at y 160, like the second assembly panel on the Labor tab, where the rates panel
    // fills the band from 8 to 158 above it.
    AssyPanel = makePanel(Materials, "Assemblies", {600, 160, 230, 340});
    AssyGrid1 = makeGrid(AssyPanel, "AssyGrid1", {{"CODE", "Code", 90}, {"DESC", "Description", 200}});
    widgets::keepSplashPainted();

    LaborPanel = makePanel(LaborRates, "Labor items", {8, 8, 580, 500});
    LaborItemGrid = makeGrid(LaborPanel, "LaborItemGrid",
                             {{"CODE", "Code", 66},
                              {"ORDER", "Index", 31},
                              {"SUBC", "Vendor", 60},
                              {"DESC", "Description", 289},
                              {"HOURS", "Hours", 45, Right},
                              {"cRate", "Labor rate", 60, Right}});
    LaborItemGrid->setToolTip(QStringLiteral("Double-click to put labor item into the estimate"));
    LaborSortBy = makeSortGroup(LaborPanel, "LaborSortBy", "Sort by",
                                {"Unsorted", "Code", "Index", "Vendor", "Description", "Hours"}, 3);
    LaborSortBy->setToolTip(QStringLiteral("Change labor item order"));
    RatesPanel = makePanel(LaborRates, "Labor rates", {600, 8, 230, 150});
    // The rates panel is only 150 high, so the default height 150 - 160 = -10 is raised to the
    // floor of 50, giving a 214 by 50 grid.
    LaborRateGrid = makeGrid(RatesPanel, "LaborRateGrid",
                             {{"RATE", "Hourly rate", 64, Right}, {"DESC", "Description", 158}});
    LaborRateGrid->setToolTip(
        QStringLiteral("Select a hourly rate, change it and all corresponding labor items rate will change"));
    AssyPanel2 = makePanel(LaborRates, "Assemblies", {600, 160, 230, 340});
    AssyGrid2 = makeGrid(AssyPanel2, "AssyGrid2", {{"CODE", "Code", 90}, {"DESC", "Description", 200}});
    // Both assembly grids, on the parts and the labor tabs, share one design and one tooltip,
    // which is set once both exist.
    for (widgets::DBGrid* grid : {AssyGrid1, AssyGrid2})
        grid->setToolTip(
            QStringLiteral("Select an assembly and double-click it to put all items into the estimate"));
    widgets::keepSplashPainted();

    // The two Bid contents panels sit side by side, 490 wide from x 8 and 330 wide from x 503,
    // each 300 high.
    SelectOtherPanel = makePanel(BidContents, "Select other items to be included in bid", {8, 8, 490, 300});
    OtherGrid = makeGrid(SelectOtherPanel, "OtherGrid",
                         {{"cType", "Type", 45},
                          {"cTaxType", "Detail", 70},
                          {"QTY", "Qty", 47, Right},
                          {"PRICE", "Amount ea.", 75, Right},
                          {"DESC", "Description", 300}});
    // Three choices in three columns, so they lie in a single row.
    OtherSortBy =
        makeSortGroup(SelectOtherPanel, "OtherSortBy", "Sort by", {"Unsorted", "Type", "Description"}, 3);
    BidPanel = makePanel(BidContents, "Bids", {503, 8, 330, 300});
    BidGrid = makeGrid(BidPanel, "BidGrid",
                       {{"DESC", "Description", 200},
                        {"SDATE", "Date", 64},
                        {"BIDNO", "No.", 40, Right},
                        {"S3", "Approved", 55}});
    BidGrid->setToolTip(
        QStringLiteral("Select a bid and select Restrict to selected bid to show bid contents.\n\nYou "
                       "must create a bid to make a customer bid document."));
}

} // namespace costrel::core
