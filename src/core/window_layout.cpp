// Sizes of the main window's panels and grids as functions of the window, and FormResize and
// FitGridColumns that apply them to the controls the window has.
#include "core/window_layout.h"

#include "bids/bid_contents_page.h"
#include "core/main_screen.h"
#include "data/calculated_fields.h"
#include "estimates/estimate_page.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace costrel::core {

QSize BoundedWindowSize(QSize size, QSize smallest)
{
    return size.expandedTo(smallest);
}

int EstimatePanelHeight(int windowHeight, int pageHeight)
{
    return windowHeight >= 900 ? 626 : pageHeight - 194;
}

int CatalogPanelWidth(int pageWidth)
{
    return std::min(pageWidth - CatalogSideReserve, 600);
}

int OtherItemsPanelWidth(int pageWidth)
{
    return std::min(pageWidth - 331, 490);
}

CatalogGridPlacement CatalogGridPlacementFor(int panelHeight, bool vendorFieldUsed)
{
    return vendorFieldUsed ? CatalogGridPlacement{48, panelHeight - 220}
                           : CatalogGridPlacement{16, panelHeight - 188};
}

CostBasisShape CostBasisShapeFor(int width)
{
    if (width > 390)
        return {5, 100};
    if (width > 320)
        return {4, 120};
    return {3, 145};
}

CostBasisShape FitCostBasisShape(int width, int itemCount, QSize item)
{
    CostBasisShape shape = CostBasisShapeFor(width);
    if (itemCount <= 0 || item.width() <= 0 || item.height() <= 0)
        return shape;
    const int fitting = std::max(1, (width - 2 * CostBasisSideMargin) / item.width());
    shape.columns = std::min(shape.columns, fitting);
    const int rows = (itemCount + shape.columns - 1) / shape.columns;
    shape.height =
        std::max(shape.height, CostBasisTitleMargin + rows * item.height() + CostBasisButtonMargin);
    return shape;
}

int FillColumnWidth(int gridWidth, const std::vector<int>& otherColumnWidths, int margin, int minimum)
{
    int others = std::accumulate(otherColumnWidths.begin(), otherColumnWidths.end(), 0,
                                 [](int sum, int width) { return sum + std::max(0, width); });
    return std::max(minimum, gridWidth - others - margin);
}

int StretchedWidth(int designWidth, int pageWidth)
{
    return std::max(designWidth, designWidth + pageWidth - DesignSheetWidth);
}

int CustomerListGrowth(int gained, int designWidth, int needed)
{
    return std::clamp(needed - designWidth, 0, std::max(0, gained) / 2);
}

int StatusPanelWidth(int statusBarWidth)
{
    return statusBarWidth / 2 - 5;
}

std::array<int, 2> StatusPanelWidths(int statusBarWidth, int need0, int need1)
{
    const int half = std::max(0, StatusPanelWidth(statusBarWidth));
    const int both = 2 * half;
    if (need0 > half && need1 <= half)
        return {std::min(need0, both - need1), both - std::min(need0, both - need1)};
    if (need1 > half && need0 <= half)
        return {both - std::min(need1, both - need0), std::min(need1, both - need0)};
    return {half, half};
}

VendorBoxBounds VendorBoxFor(int gridLeft, int gridWidth, int column0Width, int column1Width)
{
    return {gridLeft + 14 + column0Width + column1Width, gridWidth - column0Width - column1Width - 18};
}

QString WidestWholeValue(const QString& field, bool rightAligned, const QStringList& costBasisNames)
{
    const QFontMetrics metrics(QApplication::font());
    auto widest = [&metrics](const QStringList& texts) {
        QString result;
        for (const QString& text : texts)
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(result))
                result = text;
        return result;
    };
    if (field == u"CODE")
        return QStringLiteral("CONDUIT-34"); // codes of ten characters
    if (field == u"ORDER")
        return QStringLiteral("9999");
    if (field == u"cBasis")
        return widest(costBasisNames);
    // The estimate's prices, weights and totals as the lines write them: a price of five places and
    // four decimals, a total of seven places.
    if (field == u"cPrice")
        return data::FormatMoney(99999.9999, 4);
    if (field == u"cWeight")
        return data::FormatMoney(99999.99, 2);
    if (field == u"cAmount")
        return data::FormatMoney(9999999.99, 2);
    if (field == u"cHours")
        return QStringLiteral("9999.9999");
    if (field.contains(QStringLiteral("DATE"))) {
        QStringList dates; // as the lists write them: "Dec 28, 2026"
        for (int month = 1; month <= 12; ++month)
            dates << QLocale::c().toString(QDate(2026, month, 28), QStringLiteral("MMM dd, yyyy"));
        return widest(dates);
    }
    return rightAligned ? QStringLiteral("99999.99") : QString();
}

bool ShowsWholeNames(const QTableView& grid)
{
    // The lists of customers beside the estimate lists: nothing follows their name. In the other
    // lists a long name would push the columns after it (a bid's date) out of sight.
    static const QStringList lists{QStringLiteral("CompanyGrid"), QStringLiteral("CustomerGrid2")};
    return lists.contains(grid.objectName());
}

namespace {

// Codes, indexes, dates and figures show whole; an estimate's assembly, vendor, section and room up
// to forty characters.
const QStringList& namedFields()
{
    static const QStringList named{QStringLiteral("CODE"),     QStringLiteral("ORDER"),
                                   QStringLiteral("ASSY"),     QStringLiteral("VENDOR"),
                                   QStringLiteral("SUBC"),     QStringLiteral("SECTION"),
                                   QStringLiteral("LOCATION"), QStringLiteral("ESTNAME")};
    return named;
}

} // namespace

bool NameGivesWay(const QString& field)
{
    return namedFields().contains(field) && field != u"ORDER";
}

int ValueFitLimit(const widgets::DBGrid& grid, const QString& field, bool rightAligned)
{
    const bool text = NameGivesWay(field);
    if (!rightAligned && !namedFields().contains(field) && !field.contains(QStringLiteral("DATE")))
        return 0;
    const int characters = text ? ValueFitCharacters : 2 * ValueFitCharacters;
    return grid.cellWidthFor(QString(characters, QLatin1Char('0')));
}

const std::vector<FillRule>& FillRules()
{
    static const std::vector<FillRule> rules{
        {"EstimateGrid", 7, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 48},
        {"ProjectGrid", 0, {1, 2}, 36},
        {"PartsGrid", 4, {0, 1, 2, 3, 5, 6, 7}, 41},
        {"AssyGrid1", 1, {0}, 35},
        {"AssyGrid2", 1, {0}, 35},
        {"LaborItemGrid", 3, {0, 1, 2, 4, 5}, 38},
        {"OtherGrid", 4, {0, 1, 2, 3}, 38},
        {"LaborRateGrid", 1, {0}, 35},
        {"ProjectGrid2", 0, {1}, 35},
        {"BidGrid", 0, {1, 2, 3}, 36},
        // The customer lists beside the estimate lists: the name fills the list, twenty characters at
        // least, as a description does.
        {"CompanyGrid", 0, {}, 35},
        {"CustomerGrid2", 0, {}, 35},
    };
    return rules;
}

namespace {

// A column's width as the fitting counts it: hidden or missing columns count 0.
int countedWidth(const QTableView& grid, int column)
{
    if (column >= grid.model()->columnCount() || grid.isColumnHidden(column))
        return 0;
    return grid.columnWidth(column);
}

// Whether a column shows a logical field of the grid's table.
bool logicalColumn(const widgets::DBGrid& grid, const QString& field)
{
    const dataset::DataSource* source = grid.dataSource();
    const dataset::TableComponent* table = source ? source->dataSet() : nullptr;
    if (!table || !table->isOpen())
        return false;
    const int index = table->fieldIndex(field);
    return index >= 0 && table->fields().at(index).kind == dataset::FieldKind::Logical;
}

const FillRule* fillRuleOf(const QTableView& grid)
{
    for (const FillRule& rule : FillRules())
        if (grid.objectName() == QLatin1String(rule.grid))
            return &rule;
    return nullptr;
}

// Widens the columns of a grid whose title is cut in this font, its code, index, date and number
// columns to their widest value, and its logical columns to their drop-down editor. The estimate grid
// keeps the widths the user and the estimate fields gave it (the printed estimate and work order lay
// their columns out by them, with little room to spare): the screen alone shows its columns wider,
// and its codes as wide as the estimate's own (see EstimateGrid::AdjustLengthColumns).
void widenWholeColumns(QTableView* view, const QStringList& costBasisNames)
{
    auto* grid = qobject_cast<widgets::DBGrid*>(view);
    if (!grid)
        return;
    const bool estimateGrid = grid->objectName() == u"EstimateGrid";
    const FillRule* rule = fillRuleOf(*grid);
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const widgets::GridColumn& column = columns[static_cast<size_t>(c)];
        if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0)
            continue;
        if (estimateGrid && column.field == u"CODE") { // as wide as the estimate's codes, where there is room
            grid->setGivesWay(c, true);
            continue;
        }
        if (rule && rule->fill == c) {
            // A list of names scrolls sideways to show its longest name whole.
            grid->setValueFit(c, ShowsWholeNames(*grid) ? grid->cellWidthFor(QString(120, QLatin1Char('W')))
                                                        : 0);
            continue;
        }
        int needed = grid->horizontalHeader()->sectionSizeHint(c);
        if (estimateGrid && column.field == u"cType") { // a part's cost basis, or "Labor"
            for (const QString& word : costBasisNames + QStringList{QStringLiteral("Labor")})
                needed = std::max(needed, grid->cellWidthFor(word));
        } else if (!estimateGrid || column.field.startsWith(u'c')) {
            // The estimate's quantities and lengths are short numbers under their titles; its prices,
            // hours, weights and totals are calculated and may be long.
            const QString widest =
                WidestWholeValue(column.field, (column.alignment & Qt::AlignRight) != 0, costBasisNames);
            if (!widest.isEmpty())
                needed = std::max(needed, grid->cellWidthFor(widest));
        }
        if (grid->editable() && logicalColumn(*grid, column.field))
            needed = std::max(needed, widgets::LogicalEditorWidth(*grid));
        // An estimate's sections, rooms and vendors, as their pick lists hold them, up to as long as a
        // description shows.
        if (estimateGrid)
            for (const QString& value : column.pickList)
                needed =
                    std::max(needed, std::min(grid->cellWidthFor(value),
                                              widgets::MinimumFillColumnWidth(*grid, rule ? rule->fill : 0)));
        if (estimateGrid) // the printed estimate keeps the user's width
            grid->setMinimumShownWidth(c, needed);
        else if (grid->columnWidth(c) < needed)
            grid->setColumnWidth(c, needed);
        // Other columns are left as they are (the dialogs' lists set their own).
        if (const int limit = ValueFitLimit(*grid, column.field, (column.alignment & Qt::AlignRight) != 0);
            limit > 0)
            grid->setValueFit(c, limit, NameGivesWay(column.field));
    }
    grid->fitColumnsToValues();
}

void fit(QTableView* grid, const FillRule& rule)
{
    if (!grid || !grid->model() || rule.fill >= grid->model()->columnCount())
        return;
    // A long name or code keeps the columns after it within the grid, the description at its least
    // width. (The estimate's columns keep the widths its printed pages lay out by: only what the screen
    // shows gives way.)
    if (auto* dbGrid = qobject_cast<widgets::DBGrid*>(grid); dbGrid && !ShowsWholeNames(*grid))
        dbGrid->setFillColumn(rule.fill, rule.margin);
    std::vector<int> widths;
    for (int column : rule.others)
        widths.push_back(countedWidth(*grid, column));
    // Twenty characters at least; but where the other columns, their codes and names given way
    // already, leave it less but its title, it takes what they leave rather than push them (a bid's
    // date) out of sight. Where they leave it less than its title the grid scrolls sideways anyway.
    const int left = FillColumnWidth(grid->width(), widths, rule.margin, 0);
    const int twenty = widgets::MinimumFillColumnWidth(*grid, rule.fill);
    const int least =
        left >= grid->horizontalHeader()->sectionSizeHint(rule.fill) ? std::min(twenty, left) : twenty;
    grid->setColumnWidth(rule.fill, FillColumnWidth(grid->width(), widths, rule.margin, least));
}

// The vendor box and its label over a catalog grid.
void placeVendorBox(QTableView* grid, QWidget* box, QWidget* label)
{
    if (!grid || !grid->model() || !box)
        return;
    const VendorBoxBounds bounds =
        VendorBoxFor(grid->x(), grid->width(), countedWidth(*grid, 0), countedWidth(*grid, 1));
    box->setGeometry(bounds.left, box->y(), std::max(0, bounds.width), box->height());
    if (label)
        label->move(bounds.left - 4 - label->width(), label->y());
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    if (widget)
        widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// The sheet sizes are counted as the design counts them: a tab strip 20 high with 4 of frame.
QSize sheetSize(const QTabWidget& pages)
{
    return {pages.width(), pages.height() - (pages.tabBar()->sizeHint().height() + 4 - 24)};
}

// A catalog sort choice is 300 x 60, or as much more as its captions need in this font.
QSize sortChoiceSize(const QWidget& sort)
{
    return {std::max(300, sort.sizeHint().width()), std::max(60, sort.sizeHint().height())};
}

// The cost basis choice on the parts sheet, fitted to its captions.
CostBasisShape costBasisShape(const QWidget* sheet, int width)
{
    auto* choice = sheet->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    if (!choice)
        return CostBasisShapeFor(width);
    QSize item;
    for (const QRadioButton* button : choice->findChildren<QRadioButton*>())
        item = item.expandedTo(button->sizeHint());
    return FitCostBasisShape(width, static_cast<int>(choice->items().size()), item);
}

} // namespace

void TMainScreen::FormResize()
{
    if (State.ColumnFitInProgress)
        return;
    const QSize bounded = BoundedWindowSize(size(), minimumSize());
    if (bounded != size())
        resize(bounded);
    const int W = bounded.width();
    const int H = bounded.height();

    placeTopButtons(W);
    placePageControl(W, H);
    // The sheet sizes below are counted as the design counts them: a tab strip 20 high with 4 of frame.
    const int TW = sheetSize(*TabControl).width();
    const int TH = sheetSize(*TabControl).height();
    const int estimateHeight = EstimatePanelHeight(H, TH);
    const int listHeight = TH - estimateHeight - 50;
    placeEstimatePage(TW, estimateHeight, listHeight);
    placeCatalogPages(TW, TH);
    placeBidContentsPage(TW, estimateHeight, listHeight);
    placeSizedPanels(TW, TH);

    fitStatusPanels();
    FitGridColumns();
}

void TMainScreen::placeTopButtons(int W)
{
    // Top buttons from W - 250, each left counted from the previous one's left; a caption wider
    // than the design's button pushes the next one on, and the row stays inside the window.
    struct TopButton {
        QPushButton* button;
        int designWidth, offset; // offset: from the previous button's left (0: after its right edge)
    };
    const TopButton row[] = {{AdjustColumns, 33, 0}, {Tutorial, 75, 35}, {Help, 60, 80}, {AllHelp, 45, 0}};
    int previousLeft = 0;
    int previousRight = 0; // one past the previous button's right edge
    std::vector<QRect> bounds;
    for (const TopButton& b : row) {
        const QSize hint = b.button->sizeHint();
        const int width = std::max(b.designWidth, hint.width());
        const int left = bounds.empty() ? W - 250
                         : b.offset > 0 ? std::max(previousLeft + b.offset, previousRight + 3)
                                        : previousRight + 5;
        bounds.emplace_back(left, 2, width, std::max(20, hint.height()));
        previousLeft = left;
        previousRight = left + width;
    }
    const int overflow = std::max(0, bounds.back().right() + 6 - W);
    for (size_t i = 0; i < bounds.size(); ++i)
        row[i].button->setGeometry(bounds[i].translated(-overflow, 0));
}

void TMainScreen::placePageControl(int W, int H)
{
    // Page control at left 12, W - 30 wide, ending 5 above the status bar. It starts at 11 when its
    // tab strip ends before the top buttons, otherwise under them so that no tab is covered.
    const int stripRight = 12 + TabControl->tabBar()->sizeHint().width();
    const int top = stripRight < AdjustColumns->x() ? 11 : AdjustColumns->geometry().bottom() + 4;
    const int statusHeight = statusBar()->sizeHint().height();
    TabControl->setGeometry(12, top, W - 30, std::max(100, H - top - 5 - statusHeight));
}

void TMainScreen::placeEstimatePage(int TW, int estimateHeight, int listHeight)
{
    // The Amt box of the quick totals takes a quarter of the width the page gains.
    if (EstimateTab)
        EstimateTab->widenQuickTotal((TW - DesignSheetWidth) / 4);
    place(EstimatePanel, 8, 0, TW - 40, estimateHeight);
    place(EstimateGrid, 8, 16, EstimatePanel->width() - 16, estimateHeight - 105);
    const int belowEstimateGrid = 16 + EstimateGrid->height() + 7;
    // The sort choice ends short of the quick totals beside it.
    auto* quickTotals = EstimatePanel->findChild<QWidget*>(QStringLiteral("QuickTotalPanel"));
    const int sortWidth = std::min(TW - 510, quickTotals ? quickTotals->x() - 6 - 8 : TW - 510);
    place(EstimateSortBy, 8, belowEstimateGrid, sortWidth, estimateHeight - belowEstimateGrid - 4);
    // The estimate list panel below the items panel takes the rest of the page; its customer and
    // estimate grids are 60 shorter than it.
    const int listTop = EstimatePanel->y() + estimateHeight + 10;
    auto* projectPanel = Estimate->findChild<QWidget*>(QStringLiteral("ProjectPanel"));
    if (projectPanel)
        place(projectPanel, projectPanel->x(), listTop, StretchedWidth(726, TW), listHeight);
    // The button column beside the estimate list: "Print estimate", "Print W.O.", "Edit notes",
    // "Define fields", 20 to the right of the list panel, the first 23 below its top, each next one
    // 26 lower.
    const int columnLeft = projectPanel ? projectPanel->geometry().right() + 1 + 20 : TW - 160;
    const char* const column[] = {"PrintEstimate", "PrintWorkOrder", "EditNames", "DefineEstimateFields"};
    for (int i = 0; i < 4; ++i)
        if (auto* b = Estimate->findChild<QPushButton*>(QString::fromLatin1(column[i])))
            place(b, columnLeft, listTop + 23 + 26 * i, b->width(), b->height());
}

void TMainScreen::placeCatalogPages(int TW, int TH)
{
    // Parts and materials, and Labor with the same rules.
    placeCatalogItemPanels();
    const int catalogWidth = CatalogPanelWidth(TW);
    const int sideLeft = 8 + catalogWidth + 10;
    const int sideWidth = TW - catalogWidth - 37;
    const CostBasisShape basis = costBasisShape(Materials, sideWidth);
    place(AssyPanel, sideLeft, 8 + basis.height + 7, sideWidth, TH - basis.height - 43);
    place(AssyGrid1, 8, 16, AssyPanel->width() - 16, AssyPanel->height() - 191);
    place(RatesPanel, sideLeft, 8, sideWidth, RatesPanel->height());
    place(LaborRateGrid, 8, 16, RatesPanel->width() - 16, RatesPanel->height() - 40);
    place(AssyPanel2, sideLeft, RatesPanel->y() + RatesPanel->height() + 2, sideWidth, TH - 188);
    place(AssyGrid2, 8, 16, AssyPanel2->width() - 16, AssyPanel2->height() - 191);
}

void TMainScreen::placeBidContentsPage(int TW, int estimateHeight, int listHeight)
{
    const int otherWidth = OtherItemsPanelWidth(TW);
    place(SelectOtherPanel, 8, 8, otherWidth, estimateHeight);
    place(OtherGrid, 8, 16, otherWidth - 16, estimateHeight - 140);
    // The navigator 5 below the grid, the sort choice 25 below the navigator's top.
    const int otherSortTop = 16 + OtherGrid->height() + 5 + 25;
    place(OtherSortBy, 8, otherSortTop, otherWidth - 225, std::min(60, estimateHeight - otherSortTop - 4));
    place(BidPanel, 8 + otherWidth + 5, 8, TW - otherWidth - 30, estimateHeight);
    place(BidGrid, 8, 16, BidPanel->width() - 16, estimateHeight - 180);
    // The estimates panel under them, as high as the Estimate tab's list panel; its grids 25 higher
    // than the customer grid there.
    // It ends under the bids panel, its display choice right-aligned with the bids grid.
    if (auto* panel = BidContents->findChild<QWidget*>(QStringLiteral("EstimatePanel2")))
        place(panel, panel->x(), SelectOtherPanel->geometry().bottom() + 1 + 8,
              BidPanel->geometry().right() + 1 - panel->x(), listHeight);
    placeEstimateLists();
    if (BidsTab)
        BidsTab->placeControls();
}

void TMainScreen::placeSizedPanels(int TW, int TH)
{
    // Bid document, Utilities and My company: the panels that the page sizes.
    if (auto* text = BidDocument->findChild<QWidget*>(QStringLiteral("BidBodyText")))
        place(text, text->x(), text->y(), TW - 22, TH - 80);
    if (auto* media = Utilities->findChild<QWidget*>(QStringLiteral("MediaPanel")))
        place(media, media->x(), media->y(), TW - 38, TH - 150);
    auto* companyBox = MySelf->findChild<QWidget*>(QStringLiteral("MyCompanyBox"));
    if (auto* estimators = MySelf->findChild<QWidget*>(QStringLiteral("EstimatorPanel"))) {
        const int height = TH - (companyBox ? companyBox->height() : 0) - 70;
        place(estimators, estimators->x(), estimators->y(), estimators->width(), height);
        if (auto* grid = estimators->findChild<QWidget*>(QStringLiteral("DBGrid3")))
            place(grid, grid->x(), grid->y(), grid->width(), height - 80);
    }
}

void TMainScreen::placeEstimateLists()
{
    // The customer list and the estimate list side by side, then the buttons and choices at the
    // panel's right: CompanyGrid 8-148, ProjectGrid 154-484 and the column from 490 in a panel 726
    // wide; CustomerGrid2 8-258 and ProjectGrid2 266-596 with the choices 20 to their right, 218
    // from the panel's right edge.
    struct Lists {
        QWidget* sheet;
        const char *panel, *customers, *estimates;
        int customerWidth, estimatesLeft, estimatesRight, gridHeight, designPanel;
    };
    const int TH = sheetSize(*TabControl).height();
    const int listGridHeight =
        TH - EstimatePanelHeight(BoundedWindowSize(size(), minimumSize()).height(), TH) - 50 - 60;
    const Lists all[] = {
        {Estimate, "ProjectPanel", "CompanyGrid", "ProjectGrid", 140, 154, 484, listGridHeight, 726},
        {BidContents, "EstimatePanel2", "CustomerGrid2", "ProjectGrid2", 250, 266, 596, listGridHeight + 25,
         596 + 20 + 218},
    };
    for (const Lists& l : all) {
        auto* panel = l.sheet->findChild<QWidget*>(QString::fromLatin1(l.panel));
        auto* customers = l.sheet->findChild<widgets::DBGrid*>(QString::fromLatin1(l.customers));
        auto* estimates = l.sheet->findChild<QWidget*>(QString::fromLatin1(l.estimates));
        if (!panel || !customers || !estimates)
            continue;
        const int gained = panel->width() - l.designPanel;
        // What the longest name shown needs, with the list's frame, row marker and scroll bar.
        const FillRule* rule = fillRuleOf(*customers);
        const int needed =
            customers->widestValueWidth(0, customers->cellWidthFor(QString(120, QLatin1Char('W')))) +
            (rule ? rule->margin : 35) + 8;
        const int growth = CustomerListGrowth(gained, l.customerWidth, needed);
        place(customers, 8, customers->y(), l.customerWidth + growth, l.gridHeight);
        place(estimates, l.estimatesLeft + growth, estimates->y(),
              l.estimatesRight - l.estimatesLeft + std::max(0, gained) - growth, l.gridHeight);
        for (auto* grid : {static_cast<QTableView*>(customers), qobject_cast<QTableView*>(estimates)})
            if (const FillRule* fillRule = grid ? fillRuleOf(*grid) : nullptr)
                fit(grid, *fillRule);
    }
    // The buttons and the sort choice of the Estimate tab's list keep to the panel's right edge.
    if (auto* panel = Estimate->findChild<QWidget*>(QStringLiteral("ProjectPanel"))) {
        const int shift = std::max(0, panel->width() - 726);
        for (auto [name, left] : {std::pair{"CloneAProject", 490},
                                  {"AddProject", 490},
                                  {"RemoveProject", 490},
                                  {"ProjectSortBy", 606}})
            if (auto* w = panel->findChild<QWidget*>(QString::fromLatin1(name)))
                w->move(left + shift, w->y());
    }
}

void TMainScreen::placeCatalogItemPanels()
{
    const int TW = sheetSize(*TabControl).width();
    const int TH = sheetSize(*TabControl).height();
    const bool vendorUsed = State.VendorFieldName != QLatin1String("Do not use");
    for (auto [panel, grid, sort] : {std::tuple{MaterialsPanel, PartsGrid, PartsSortBy},
                                     std::tuple{LaborPanel, LaborItemGrid, LaborSortBy}}) {
        place(panel, 8, 8, CatalogPanelWidth(TW), TH - 36);
        const CatalogGridPlacement at = CatalogGridPlacementFor(panel->height(), vendorUsed);
        place(grid, 8, at.top, panel->width() - 16, at.height);
        // The navigator sits 7 below the grid; the sort choice 32 below the navigator's top.
        const QSize sortSize = sortChoiceSize(*sort);
        place(sort, 8, at.top + at.height + 7 + 32, sortSize.width(), sortSize.height());
    }
}

void TMainScreen::fitStatusPanels()
{
    // The status bar as the design has it, W - 120 wide, in two halves; a text too long for its half
    // takes what the other leaves, and one still cut shows whole in its hint.
    if (!statusPanels_[0] || !statusPanels_[1])
        return;
    const int W = BoundedWindowSize(size(), minimumSize()).width();
    // What a text needs: the size hint of a label like the panel, whose own hint never falls below its
    // fixed width; measured again only for a new text or font.
    std::array<int, 2> needs{};
    for (int i = 0; i < 2; ++i) {
        const QLabel* panel = statusPanels_[i];
        StatusNeed& need = statusNeeds_[static_cast<size_t>(i)];
        if (need.width < 0 || need.text != panel->text() || need.font != panel->font()) {
            QLabel probe(panel->text());
            probe.setFont(panel->font());
            probe.setFrameStyle(panel->frameStyle());
            need = {panel->text(), panel->font(), probe.sizeHint().width()};
        }
        needs[static_cast<size_t>(i)] = need.width;
    }
    const std::array<int, 2> widths = StatusPanelWidths(W - 120, needs[0], needs[1]);
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        QLabel* panel = statusPanels_[i];
        const int width = widths[static_cast<size_t>(i)];
        changed = changed || panel->width() != width;
        panel->setFixedWidth(width);
        panel->setToolTip(needs[static_cast<size_t>(i)] > width ? panel->text() : QString());
    }
    // Progress texts are painted at once, so the panels take their new widths at once too.
    if (changed && statusBar()->layout())
        statusBar()->layout()->activate();
}

void TMainScreen::FitGridColumns()
{
    const QScopedValueRollback fitting(State.ColumnFitInProgress, true);
    auto* costBasis = Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    const QStringList costBasisNames = costBasis ? costBasis->items() : QStringList();
    for (widgets::DBGrid* grid : findChildren<widgets::DBGrid*>()) {
        widenWholeColumns(grid, costBasisNames);
        // The column that fills the grid takes what the others leave as their values widen them.
        if (!grid->property("costrelFillFollowsValues").toBool()) {
            grid->setProperty("costrelFillFollowsValues", true);
            connect(grid, &widgets::DBGrid::valueWidthsChanged, this, widgets::guarded([this, grid] {
                        if (const FillRule* rule = fillRuleOf(*grid); rule && !State.ColumnFitInProgress)
                            fit(grid, *rule);
                        // A longer customer name widens its list where the panel has room.
                        if (grid->objectName() == u"CompanyGrid" || grid->objectName() == u"CustomerGrid2")
                            placeEstimateLists();
                    }));
        }
    }
    // The cost basis choice grows with its names (they are loaded after the window is laid out), and
    // the assemblies panel under it keeps its bottom edge.
    if (const int top = 8 + costBasisShape(Materials, AssyPanel->width()).height + 7; top != AssyPanel->y()) {
        const int bottom = AssyPanel->y() + AssyPanel->height();
        place(AssyPanel, AssyPanel->x(), top, AssyPanel->width(), bottom - top);
        place(AssyGrid1, 8, 16, AssyPanel->width() - 16, AssyPanel->height() - 191);
    }
    // The estimate fields may have changed: the vendor box above the catalog grids, the sort choices'
    // items (a vendor, a weight). New items show with the next turn of the event loop (a layout shows
    // the widgets it is given then), and only then count in their choice's size: placed again there.
    placeCatalogItemPanels();
    QTimer::singleShot(0, this, [this] { placeCatalogItemPanels(); });
    for (const FillRule& rule : FillRules())
        fit(findChild<QTableView*>(QString::fromLatin1(rule.grid)), rule);
    placeVendorBox(PartsGrid, findChild<QWidget*>(QStringLiteral("VendorText1")),
                   findChild<QWidget*>(QStringLiteral("VendorLabel1")));
    placeVendorBox(LaborItemGrid, findChild<QWidget*>(QStringLiteral("VendorText2")),
                   findChild<QWidget*>(QStringLiteral("VendorLabel2")));
}

} // namespace costrel::core
