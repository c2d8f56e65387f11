#pragma once

#include <QSize>
#include <QStringList>

#include <array>
#include <vector>

class QTableView;

namespace costrel::widgets {
class DBGrid;
} // namespace costrel::widgets

namespace costrel::core {

// The main window's smallest size; a smaller window springs back to it. On a screen too small for
// it the window's smallest size is the screen's (less the frame), so that the window is whole there.
inline constexpr int MinimumWindowWidth = 890;
inline constexpr int MinimumWindowHeight = 600;
QSize BoundedWindowSize(QSize size, QSize smallest = {MinimumWindowWidth, MinimumWindowHeight});

// Estimate items panel height: fixed 626 from a window 900 high, else the page height less 194.
int EstimatePanelHeight(int windowHeight, int pageHeight);
// Parts and labor panels grow with the page up to 600 wide, leaving the column at their right (cost
// basis, rates and assemblies) 300 pixels of the page: the 287 of the smaller design font would cut
// the captions, counts and buttons of that column. The other items panel grows up to 490.
inline constexpr int CatalogSideReserve = 300;
int CatalogPanelWidth(int pageWidth);
int OtherItemsPanelWidth(int pageWidth);

// Top and height of the parts or labor grid in its panel: room for the vendor box unless the vendor
// field is switched off ("Do not use").
struct CatalogGridPlacement {
    int top = 0;
    int height = 0;
};
CatalogGridPlacement CatalogGridPlacementFor(int panelHeight, bool vendorFieldUsed);

// Columns and height of the cost basis choice by its width.
struct CostBasisShape {
    int columns = 3;
    int height = 145;
};
CostBasisShape CostBasisShapeFor(int width);
// The same, made fit for captions of the given size: fewer columns where a caption would be cut, and
// as much more height as the rows then need above the "Change" and "Custom" row.
inline constexpr int CostBasisSideMargin = 6;    // left and right of the radio buttons
inline constexpr int CostBasisTitleMargin = 24;  // above them: the title and a gap
inline constexpr int CostBasisButtonMargin = 32; // below them: the buttons sit 30 above the bottom
CostBasisShape FitCostBasisShape(int width, int itemCount, QSize item);

// Width of the column that fills a grid: the grid's width less the other columns (hidden ones count
// 0) and the margin. It keeps at least `minimum` (on the window, twenty characters and its title:
// widgets::MinimumFillColumnWidth); a grid whose columns then do not fit scrolls sideways.
inline constexpr int MinimumFillWidth = 30;
int FillColumnWidth(int gridWidth, const std::vector<int>& otherColumnWidths, int margin,
                    int minimum = MinimumFillWidth);

// The lists of estimates stretch with their page: each panel keeps its design distance to the page's
// right edge (the Bid contents one ends under the bids panel). Of the width the panel gains, the
// customer list takes what its longest name needs beyond its design width, at most half; the estimate
// list beside it takes the rest.
inline constexpr int DesignSheetWidth = 860;
int StretchedWidth(int designWidth, int pageWidth);
int CustomerListGrowth(int gained, int designWidth, int needed);

// Each of the two status bar panels: half the bar less 5.
int StatusPanelWidth(int statusBarWidth);
// The two panels' widths for texts that need the given widths: each its half while both texts fit
// so; otherwise the text too long for its half gets the room the other text leaves in the two halves.
std::array<int, 2> StatusPanelWidths(int statusBarWidth, int need0, int need1);

// The vendor box over a catalog grid follows the grid's third column: it starts 14 after the grid's
// left edge plus the first two columns and ends 4 short of the grid's right edge.
struct VendorBoxBounds {
    int left = 0;
    int width = 0;
};
VendorBoxBounds VendorBoxFor(int gridLeft, int gridWidth, int column0Width, int column1Width);

// What a code, index, date or number column of a grid must show whole: its widest value as the grid
// writes it ("" for a column whose text may be cut). `costBasisNames` are the cost basis names in use.
// How wide a column of the field is allowed to grow to show its longest value (0: it does not follow
// its values): codes and figures whole, names such as a vendor, a section or a room up to
// ValueFitCharacters characters.
inline constexpr int ValueFitCharacters = 40;
// The lists of customers beside the estimate lists: the column of names that fills the list grows to
// the longest name among its rows, and the list scrolls sideways.
bool ShowsWholeNames(const QTableView& grid);
int ValueFitLimit(const widgets::DBGrid& grid, const QString& field, bool rightAligned);
// Whether a column of the field shows a code or a name (a vendor, a section, a room) that is cut,
// rather than pushing the columns after it past the grid's edge, where the grid has no more room.
bool NameGivesWay(const QString& field);
QString WidestWholeValue(const QString& field, bool rightAligned, const QStringList& costBasisNames);

// The column that fills each main grid, the columns whose widths it leaves, and the margin.
struct FillRule {
    const char* grid;
    int fill;
    std::vector<int> others;
    int margin;
};
const std::vector<FillRule>& FillRules();

} // namespace costrel::core
