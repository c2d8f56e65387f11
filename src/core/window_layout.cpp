// Sizes of the main window's panels and grids as functions of the window, and FormResize and
// FitGridColumns that apply them to the controls the window has.
#include "core/window_layout.h"

#include "bids/bid_contents_page.h"
#include "core/main_screen.h"
#include "platform/widgets/db_grid.h"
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
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace costrel::core {

QSize BoundedWindowSize(QSize size)
{
    return {std::max(size.width(), MinimumWindowWidth), std::max(size.height(), MinimumWindowHeight)};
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

int FillColumnWidth(int gridWidth, const std::vector<int>& otherColumnWidths, int margin)
{
    int others = std::accumulate(otherColumnWidths.begin(), otherColumnWidths.end(), 0,
                                 [](int sum, int width) { return sum + std::max(0, width); });
    return std::max(MinimumFillWidth, gridWidth - others - margin);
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
    if (field.contains(QStringLiteral("DATE"))) {
        QStringList dates; // as the lists write them: "Dec 28, 2026"
        for (int month = 1; month <= 12; ++month)
            dates << QLocale::c().toString(QDate(2026, month, 28), QStringLiteral("MMM dd, yyyy"));
        return widest(dates);
    }
    return rightAligned ? QStringLiteral("99999.99") : QString();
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

// Widens the columns of a grid whose title is cut in this font, and its code, index, date and number
// columns to their widest value. The estimate grid keeps the widths the user and the estimate fields
// gave it (the printed estimate and work order lay their columns out by them, with little room to
// spare); the screen only shows its type words whole.
void widenWholeColumns(QTableView* view, const QStringList& costBasisNames)
{
    auto* grid = qobject_cast<widgets::DBGrid*>(view);
    if (!grid)
        return;
    const bool estimateGrid = grid->objectName() == u"EstimateGrid";
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const widgets::GridColumn& column = columns[static_cast<size_t>(c)];
        if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0)
            continue;
        int needed = 0;
        if (!estimateGrid) {
            needed = grid->horizontalHeader()->sectionSizeHint(c);
            const QString widest =
                WidestWholeValue(column.field, (column.alignment & Qt::AlignRight) != 0, costBasisNames);
            if (!widest.isEmpty())
                needed = std::max(needed, grid->cellWidthFor(widest));
        } else if (column.field == u"cType") { // a part's cost basis, or "Labor"
            for (const QString& word : costBasisNames + QStringList{QStringLiteral("Labor")})
                needed = std::max(needed, grid->cellWidthFor(word));
        }
        if (estimateGrid) {
            if (needed > 0) // the printed estimate keeps the user's width
                grid->setMinimumShownWidth(c, needed);
        } else if (grid->columnWidth(c) < needed)
            grid->setColumnWidth(c, needed);
    }
}

void fit(QTableView* grid, const FillRule& rule)
{
    if (!grid || !grid->model() || rule.fill >= grid->model()->columnCount())
        return;
    std::vector<int> widths;
    for (int column : rule.others)
        widths.push_back(countedWidth(*grid, column));
    grid->setColumnWidth(rule.fill, FillColumnWidth(grid->width(), widths, rule.margin));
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
    const QSize bounded = BoundedWindowSize(size());
    if (bounded != size())
        resize(bounded);
    const int W = bounded.width();
    const int H = bounded.height();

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

    // Page control at left 12, W - 30 wide, ending 5 above the status bar. It starts at 11 when its
    // tab strip ends before the top buttons, otherwise under them so that no tab is covered.
    const int stripRight = 12 + TabControl->tabBar()->sizeHint().width();
    const int top = stripRight < AdjustColumns->x() ? 11 : AdjustColumns->geometry().bottom() + 4;
    const int statusHeight = statusBar()->sizeHint().height();
    TabControl->setGeometry(12, top, W - 30, std::max(100, H - top - 5 - statusHeight));
    // The sheet sizes below are counted as the design counts them: a tab strip 20 high with 4 of frame.
    const int TW = TabControl->width();
    const int TH = TabControl->height() - (TabControl->tabBar()->sizeHint().height() + 4 - 24);

    // Estimate tab.
    const int estimateHeight = EstimatePanelHeight(H, TH);
    place(EstimatePanel, 8, 0, TW - 40, estimateHeight);
    place(EstimateGrid, 8, 16, EstimatePanel->width() - 16, estimateHeight - 105);
    const int belowEstimateGrid = 16 + EstimateGrid->height() + 7;
    place(EstimateSortBy, 8, belowEstimateGrid, TW - 510, estimateHeight - belowEstimateGrid - 4);
    // The estimate list panel below the items panel takes the rest of the page; its customer and
    // estimate grids are 60 shorter than it.
    const int listTop = EstimatePanel->y() + estimateHeight + 10;
    const int listHeight = TH - estimateHeight - 50;
    const int listGridHeight = listHeight - 60;
    auto* projectPanel = Estimate->findChild<QWidget*>(QStringLiteral("ProjectPanel"));
    if (projectPanel)
        place(projectPanel, projectPanel->x(), listTop, projectPanel->width(), listHeight);
    for (const char* name : {"CompanyGrid", "ProjectGrid"})
        if (auto* grid = Estimate->findChild<QWidget*>(QString::fromLatin1(name)))
            place(grid, grid->x(), grid->y(), grid->width(), listGridHeight);
    // The button column beside the estimate list: "Print estimate", "Print W.O.", "Edit notes",
    // "Define fields", 20 to the right of the list panel, the first 23 below its top, each next one
    // 26 lower.
    const int columnLeft = projectPanel ? projectPanel->geometry().right() + 1 + 20 : TW - 160;
    const char* const column[] = {"PrintEstimate", "PrintWorkOrder", "EditNames", "DefineEstimateFields"};
    for (int i = 0; i < 4; ++i)
        if (auto* b = Estimate->findChild<QPushButton*>(QString::fromLatin1(column[i])))
            place(b, columnLeft, listTop + 23 + 26 * i, b->width(), b->height());

    // Parts and materials, and Labor with the same rules.
    const bool vendorUsed = State.VendorFieldName != QLatin1String("Do not use");
    const int catalogWidth = CatalogPanelWidth(TW);
    for (auto [panel, grid, sort] : {std::tuple{MaterialsPanel, PartsGrid, PartsSortBy},
                                     std::tuple{LaborPanel, LaborItemGrid, LaborSortBy}}) {
        place(panel, 8, 8, catalogWidth, TH - 36);
        const CatalogGridPlacement at = CatalogGridPlacementFor(panel->height(), vendorUsed);
        place(grid, 8, at.top, panel->width() - 16, at.height);
        // The navigator sits 7 below the grid; the sort choice 32 below the navigator's top.
        // The sort choice is 300 x 60, or as much more as its captions need in this font.
        place(sort, 8, at.top + at.height + 7 + 32, std::max(300, sort->sizeHint().width()),
              std::max(60, sort->sizeHint().height()));
    }
    const int sideLeft = 8 + catalogWidth + 10;
    const int sideWidth = TW - catalogWidth - 37;
    const CostBasisShape basis = costBasisShape(Materials, sideWidth);
    place(AssyPanel, sideLeft, 8 + basis.height + 7, sideWidth, TH - basis.height - 43);
    place(AssyGrid1, 8, 16, AssyPanel->width() - 16, AssyPanel->height() - 191);
    place(RatesPanel, sideLeft, 8, sideWidth, RatesPanel->height());
    place(LaborRateGrid, 8, 16, RatesPanel->width() - 16, RatesPanel->height() - 40);
    place(AssyPanel2, sideLeft, RatesPanel->y() + RatesPanel->height() + 2, sideWidth, TH - 188);
    place(AssyGrid2, 8, 16, AssyPanel2->width() - 16, AssyPanel2->height() - 191);
    // "Find" 10 after "Remove part", which is 50 below the navigator under the assemblies grid.
    for (auto [panel, grid, name] :
         {std::tuple{AssyPanel, AssyGrid1, "CallFind1"}, std::tuple{AssyPanel2, AssyGrid2, "CallFind2"}})
        if (auto* find = panel->findChild<QPushButton*>(QString::fromLatin1(name)))
            place(find, 8 + 75 + 10, grid->y() + grid->height() + 7 + 50, find->width(), find->height());

    // Bid contents.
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
    if (auto* panel = BidContents->findChild<QWidget*>(QStringLiteral("EstimatePanel2")))
        place(panel, panel->x(), SelectOtherPanel->geometry().bottom() + 1 + 8, panel->width(), listHeight);
    for (const char* name : {"CustomerGrid2", "ProjectGrid2"})
        if (auto* grid = BidContents->findChild<QWidget*>(QString::fromLatin1(name)))
            place(grid, grid->x(), grid->y(), grid->width(), listGridHeight + 25);
    if (BidsTab)
        BidsTab->placeControls();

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

    fitStatusPanels();
    FitGridColumns();
}

void TMainScreen::fitStatusPanels()
{
    // The status bar as the design has it, W - 120 wide, in two halves; a text too long for its half
    // takes what the other leaves, and one still cut shows whole in its hint.
    if (!statusPanels_[0] || !statusPanels_[1])
        return;
    const int W = BoundedWindowSize(size()).width();
    // What a text needs: the size hint of a label like the panel, whose own hint never falls below its
    // fixed width.
    auto needed = [](const QLabel* panel) {
        QLabel probe(panel->text());
        probe.setFont(panel->font());
        probe.setFrameStyle(panel->frameStyle());
        return probe.sizeHint().width();
    };
    const std::array<int, 2> widths =
        StatusPanelWidths(W - 120, needed(statusPanels_[0]), needed(statusPanels_[1]));
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        QLabel* panel = statusPanels_[i];
        const int width = widths[static_cast<size_t>(i)];
        changed = changed || panel->width() != width;
        panel->setFixedWidth(width);
        panel->setToolTip(needed(panel) > width ? panel->text() : QString());
    }
    // Progress texts are painted at once, so the panels take their new widths at once too.
    if (changed && statusBar()->layout())
        statusBar()->layout()->activate();
}

void TMainScreen::FitGridColumns()
{
    State.ColumnFitInProgress = true;
    auto* costBasis = Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    const QStringList costBasisNames = costBasis ? costBasis->items() : QStringList();
    for (widgets::DBGrid* grid : findChildren<widgets::DBGrid*>())
        widenWholeColumns(grid, costBasisNames);
    // The cost basis choice grows with its names (they are loaded after the window is laid out), and
    // the assemblies panel under it keeps its bottom edge.
    if (const int top = 8 + costBasisShape(Materials, AssyPanel->width()).height + 7; top != AssyPanel->y()) {
        const int bottom = AssyPanel->y() + AssyPanel->height();
        place(AssyPanel, AssyPanel->x(), top, AssyPanel->width(), bottom - top);
        place(AssyGrid1, 8, 16, AssyPanel->width() - 16, AssyPanel->height() - 191);
    }
    for (const FillRule& rule : FillRules())
        fit(findChild<QTableView*>(QString::fromLatin1(rule.grid)), rule);
    placeVendorBox(PartsGrid, findChild<QWidget*>(QStringLiteral("VendorText1")),
                   findChild<QWidget*>(QStringLiteral("VendorLabel1")));
    placeVendorBox(LaborItemGrid, findChild<QWidget*>(QStringLiteral("VendorText2")),
                   findChild<QWidget*>(QStringLiteral("VendorLabel2")));
    State.ColumnFitInProgress = false;
}

} // namespace costrel::core
