#pragma once

#include "platform/report/report.h"
#include "reports/estimate_columns.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::reports {

struct CopyRow;

// The item columns that the estimate report and the work order share: headings in the page
// header, cells in the item band, placed from the estimate grid before every pass.
enum class ItemColumnStyle {
    WithCode,  // estimate report: a code column first; hidden left columns keep their 5-unit gap
    WorkOrder, // no code column; a hidden column takes no gap
};

// A caption of a wrapping cell, measured word by word, so that the lines it takes at any width
// are counted without measuring it again.
struct MeasuredText {
    std::vector<double> words;  // the width of each word
    std::vector<double> blanks; // the width of the blanks after each word
    double whole = 0;           // the caption on one line
    double longestWord = 0;     // its widest word of at most LongestWholeWord characters
    double widestWord = 0;      // its widest word of any length
    double widestPiece = 0;     // its widest part of a word broken after its hyphens ("LAB-", "RECOVERY")
};

// A description wraps only at its blanks: a word of up to this many characters is never broken.
constexpr int LongestWholeWord = 20;

// What the rows print in each cell of the item band, by cell name: the widest caption, and every
// distinct caption of a wrapping cell, the longest first.
struct CellTexts {
    std::map<QString, double> widest;
    std::map<QString, std::vector<MeasuredText>> wrapped;
};

struct ItemColumnChoices {
    bool pricePerShown = true; // the price per column, when the grid column is titled
    bool totalShown = true;    // the total column
    double headingTop = 36;    // one-line headings and the lower line of two-line headings
    double upperHeadingTop = 20;
    // The texts of the rows: a column starts at the width the grid gives it and grows to its longest
    // value with the room left, so no figure is cut and, where the page has room, no code or word
    // is broken inside.
    const CellTexts* texts = nullptr;
};

// Fills the item band for every row (fill returns false for a row it does not print) and measures
// what each cell prints.
CellTexts measureCells(report::Band& cells, report::RowSource& rows, const std::function<bool()>& fill);

// Gives each word-wrapped cell the height of its lines (a long description wraps at word
// boundaries and prints whole) and linePad, at least leastCellHeight, and the band the height of
// its tallest cell and `below`, at least minHeight.
void fitWrappedCells(report::Band& cells, double minHeight, double leastCellHeight = 35, double linePad = 2,
                     double below = 8);

void addItemColumns(report::Band& header, ItemColumnStyle style);
void addItemCells(report::Band& band, ItemColumnStyle style);

// Places headings and cells. False when the grid's widths leave 40 units or less for the
// description, or when the figures whole do not fit between the margins. Codes, names and
// descriptions print at their longest words where the page has room, at a smaller size down to 8
// points if need be; then with codes broken only after their hyphens; beyond that they keep the
// grid's widths and a long word breaks inside its column.
bool layOutItemColumns(report::Report& report, report::Band& cells, const EstimateGridColumns& columns,
                       ItemColumnStyle style, const ItemColumnChoices& choices);

// The left edge of the total heading: the anchor of the right-hand columns.
double totalAnchor(const report::PageSetup& setup);

// Places the totals band's "GrandTotal": right-aligned in its box from `left` (216 wide, kept inside
// the band), the box widened leftwards as far as a long total needs; where it would then run into
// another total on its line it takes a line of its own under them, and the band grows to hold it.
void placeGrandTotal(report::Band& band, double left, double bandWidth, double designTop,
                     double designHeight);

// Fills the assembly, vendor, section, location, taxable and description cells of a row.
void fillLeftCells(report::Band& band, const EstimateGridColumns& columns, const CopyRow& row);

// The page footer of both reports: a line, the company, estimator and date, "Page n" and "of  N".
// A company line too long for the room beside the page numbers takes a second line and the footer
// grows from its design height.
void addPageFooter(report::Band& footer, double width);
void setFooterTexts(report::Report& report, const QString& ownCompany, const QString& estimatorName,
                    const QString& date, int pageCount, double designHeight);

// A centred title as wide as the band: it wraps at its blanks instead of running past both
// margins. Returns how much taller than one line it has become.
double wrapTitle(report::Label& title, double width);
void placePageNumber(report::Band& footer, int pageCounter);

// The rows of a table component for a band: first and next on the component itself; a closed
// component has none.
std::unique_ptr<report::RowSource> tableRows(dataset::TableComponent& table);

} // namespace costrel::reports
