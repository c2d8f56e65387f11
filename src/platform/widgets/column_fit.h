#pragma once

#include <vector>

class QLineEdit;
class QString;
class QTableView;

namespace costrel::widgets {

// The column that fills a grid (its description) keeps at least the width of this many characters of
// the grid's font and its title whole; when the other columns leave it less, the grid scrolls
// sideways instead.
inline constexpr int FillColumnCharacters = 20;
int MinimumFillColumnWidth(const QTableView& grid, int column);

// The widths columns show with when together they may take no more than `room`: each wants its
// `wanted` width and gives up none below its `floor` (its layout width, its title whole). Where the
// wanted widths do not fit, the widest give way first, down to a common width, so that a long value
// never pushes the columns after it out of the grid. Where even the floors do not fit, the grid
// scrolls sideways anyway and each column keeps its wanted width.
std::vector<int> SharedWidths(const std::vector<int>& wanted, const std::vector<int>& floors, int room);

// The width a cell of a logical column needs for its editor, a drop-down of "True" and "False".
int LogicalEditorWidth(const QTableView& grid);

// The width a line edit like `edit` needs to show the text whole, with its frame and margins.
int LineEditWidthFor(const QLineEdit& edit, const QString& text);

} // namespace costrel::widgets
