#pragma once

#include "platform/report/report.h"
#include "reports/estimate_columns.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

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

// The width of the widest caption of each cell of the item band over the rows printed, by cell name.
using CellWidths = std::map<QString, double>;

struct ItemColumnChoices {
    bool pricePerShown = true; // the price per column, when the grid column is titled
    bool totalShown = true;    // the total column
    double headingTop = 36;    // one-line headings and the lower line of two-line headings
    double upperHeadingTop = 20;
    // The widest texts of the rows: each column is then at least as wide as its longest value and
    // its heading, so no code, name or figure is cut or wrapped; the description takes the rest.
    const CellWidths* widest = nullptr;
};

// Fills the item band for every row (fill returns false for a row it does not print) and notes the
// widest caption of each cell.
CellWidths widestCells(report::Band& cells, report::RowSource& rows, const std::function<bool()>& fill);

// Gives each word-wrapped cell the height of its lines (a long description wraps at word
// boundaries and prints whole) and the band the height of its tallest cell, at least minHeight.
void fitWrappedCells(report::Band& cells, double minHeight);

void addItemColumns(report::Band& header, ItemColumnStyle style);
void addItemCells(report::Band& band, ItemColumnStyle style);

// Places headings and cells; false when 40 units or less are left for the description.
bool layOutItemColumns(report::Report& report, report::Band& cells, const EstimateGridColumns& columns,
                       ItemColumnStyle style, const ItemColumnChoices& choices);

// The left edge of the total heading: the anchor of the right-hand columns.
double totalAnchor(const report::PageSetup& setup);

// Fills the assembly, vendor, section, location, taxable and description cells of a row.
void fillLeftCells(report::Band& band, const EstimateGridColumns& columns, const CopyRow& row);

// The page footer of both reports: a line, the company, estimator and date, "Page n" and "of  N".
void addPageFooter(report::Band& footer, double width);
void setFooterTexts(report::Report& report, const QString& ownCompany, const QString& estimatorName,
                    const QString& date, int pageCount);
void placePageNumber(report::Band& footer, int pageCounter);

// The rows of a table component for a band: first and next on the component itself; a closed
// component has none.
std::unique_ptr<report::RowSource> tableRows(dataset::TableComponent& table);

} // namespace costrel::reports
