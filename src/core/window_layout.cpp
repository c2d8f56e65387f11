// Sizes of the main window's panels and grids as functions of the window, and FormResize and
// FitGridColumns that apply them to the controls the window has.
#include "core/window_layout.h"

#include "core/main_screen.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <numeric>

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
    return std::min(pageWidth - 287, 600);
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

namespace {

// The widths of the columns other than fill, hidden columns counting 0.
std::vector<int> otherWidths(const QTableView& grid, int fill)
{
    std::vector<int> widths;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (c != fill)
            widths.push_back(grid.isColumnHidden(c) ? 0 : grid.columnWidth(c));
    return widths;
}

void fit(QTableView* grid, int fill, int margin)
{
    if (!grid || !grid->model() || fill >= grid->model()->columnCount())
        return;
    grid->setColumnWidth(fill, FillColumnWidth(grid->width(), otherWidths(*grid, fill), margin));
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    if (widget)
        widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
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

    if (AdjustColumns) {
        // Lefts counted from the left edge of the previous button, the last from its right edge.
        AdjustColumns->move(W - 250, AdjustColumns->y());
        Tutorial->move(AdjustColumns->x() + 35, Tutorial->y());
        Help->move(Tutorial->x() + 80, Help->y());
        AllHelp->move(Help->x() + Help->width() + 5, AllHelp->y());
    }

    // The page control fills the window through the main window's layout; the sheets are its size.
    const QSize page =
        Estimate->size().isValid() && Estimate->width() > 0 ? Estimate->size() : QSize(W - 30, H - 80 - 24);
    const int TW = page.width();
    const int TH = page.height();

    const int estimateHeight = EstimatePanelHeight(H, TH);
    place(EstimatePanel, EstimatePanel->x(), EstimatePanel->y(), TW - 2 * EstimatePanel->x(), estimateHeight);
    place(EstimateGrid, 8, 16, EstimatePanel->width() - 16, estimateHeight - 105);
    EstimateSortBy->setGeometry(8, EstimateGrid->geometry().bottom() + 8, std::max(120, TW - 510), 80);

    const bool vendorUsed = State.VendorFieldName != QLatin1String("Do not use");
    const int catalogWidth = CatalogPanelWidth(TW);
    for (auto [panel, grid, sort] : {std::tuple{MaterialsPanel, PartsGrid, PartsSortBy},
                                     std::tuple{LaborPanel, LaborItemGrid, LaborSortBy}}) {
        place(panel, 8, 8, catalogWidth, TH - 36);
        CatalogGridPlacement at = CatalogGridPlacementFor(panel->height(), vendorUsed);
        place(grid, 8, at.top, panel->width() - 16, at.height);
        sort->setGeometry(8, grid->geometry().bottom() + 40, 300, 60);
    }
    const int sideLeft = 8 + catalogWidth + 10;
    const int sideWidth = TW - catalogWidth - 37;
    const CostBasisShape basis = CostBasisShapeFor(sideWidth);
    const int assyTop = 8 + basis.height + 7;
    place(AssyPanel, sideLeft, assyTop, sideWidth, TH - basis.height - 43);
    place(AssyGrid1, 8, 16, AssyPanel->width() - 16, AssyPanel->height() - 191);
    place(RatesPanel, sideLeft, 8, sideWidth, RatesPanel->height());
    place(LaborRateGrid, 8, 16, RatesPanel->width() - 16, RatesPanel->height() - 40);
    place(AssyPanel2, sideLeft, RatesPanel->geometry().bottom() + 7, sideWidth, TH - 188);
    place(AssyGrid2, 8, 16, AssyPanel2->width() - 16, AssyPanel2->height() - 191);

    const int otherWidth = OtherItemsPanelWidth(TW);
    place(SelectOtherPanel, 8, 8, otherWidth, estimateHeight);
    place(OtherGrid, 8, 16, otherWidth - 16, estimateHeight - 140);
    OtherSortBy->setGeometry(8, OtherGrid->geometry().bottom() + 30, std::max(100, otherWidth - 225), 80);
    place(BidPanel, 8 + otherWidth + 5, 8, TW - otherWidth - 30, estimateHeight);
    place(BidGrid, 8, 16, BidPanel->width() - 16, estimateHeight - 180);

    for (QStatusBar* bar : {statusBar()}) {
        const int panelWidth = StatusPanelWidth(bar->width());
        for (QLabel* panel : statusPanels_)
            if (panel)
                panel->setFixedWidth(std::max(0, panelWidth));
    }
    FitGridColumns();
}

void TMainScreen::FitGridColumns()
{
    State.ColumnFitInProgress = true;
    fit(EstimateGrid, 7, 48);
    fit(findChild<QTableView*>(QStringLiteral("ProjectGrid")), 0, 36);
    fit(PartsGrid, 4, 41);
    fit(AssyGrid1, 1, 35);
    fit(AssyGrid2, 1, 35);
    fit(LaborItemGrid, 3, 38);
    fit(OtherGrid, 4, 38);
    fit(LaborRateGrid, 1, 35);
    fit(findChild<QTableView*>(QStringLiteral("ProjectGrid2")), 0, 35);
    fit(BidGrid, 0, 36);
    State.ColumnFitInProgress = false;
}

} // namespace costrel::core
