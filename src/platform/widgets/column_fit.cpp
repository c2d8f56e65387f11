#include "platform/widgets/column_fit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace costrel::widgets {

namespace {

// A cell's text margins, its grid line and the frame of the editor that opens in it.
constexpr int CellPadding = 18;

} // namespace

int MinimumFillColumnWidth(const QTableView& grid, int column)
{
    const int characters = FillColumnCharacters * grid.fontMetrics().averageCharWidth() + CellPadding;
    const bool titled = grid.model() && column >= 0 && column < grid.model()->columnCount();
    return std::max(characters, titled ? grid.horizontalHeader()->sectionSizeHint(column) : 0);
}

int LogicalEditorWidth(const QTableView& grid)
{
    // Measured on a drop-down like the one the cell opens, so that its arrow leaves the word whole.
    QComboBox probe;
    probe.setFont(grid.font());
    probe.setFrame(false);
    probe.addItems({QStringLiteral("True"), QStringLiteral("False")});
    return probe.sizeHint().width() + (grid.showGrid() ? 1 : 0);
}

} // namespace costrel::widgets
