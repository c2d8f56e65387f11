#pragma once

class QLineEdit;
class QString;
class QTableView;

namespace costrel::widgets {

// The column that fills a grid (its description) keeps at least the width of this many characters of
// the grid's font and its title whole; when the other columns leave it less, the grid scrolls
// sideways instead.
inline constexpr int FillColumnCharacters = 20;
int MinimumFillColumnWidth(const QTableView& grid, int column);

// The width a cell of a logical column needs for its editor, a drop-down of "True" and "False".
int LogicalEditorWidth(const QTableView& grid);

// The width a line edit like `edit` needs to show the text whole, with its frame and margins.
int LineEditWidthFor(const QLineEdit& edit, const QString& text);

} // namespace costrel::widgets
