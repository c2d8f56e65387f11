#include "platform/widgets/column_fit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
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

int LineEditWidthFor(const QLineEdit& edit, const QString& text)
{
    // As the line edit counts its own size: the text, the margins it keeps inside its frame (2 on
    // each side, and the cursor's pixel), then the style's frame around that.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    const int inside =
        edit.fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right();
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inside, edit.fontMetrics().height()), &edit)
        .width();
}

} // namespace costrel::widgets
