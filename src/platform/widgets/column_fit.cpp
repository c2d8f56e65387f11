#include "platform/widgets/column_fit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

#include <algorithm>
#include <numeric>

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

std::vector<int> SharedWidths(const std::vector<int>& wanted, const std::vector<int>& floors, int room)
{
    // The widths with every column cut down to `level`, but not below its floor.
    auto atLevel = [&](int level) {
        std::vector<int> widths;
        for (size_t c = 0; c < wanted.size(); ++c) {
            const int floor = c < floors.size() ? floors[c] : 0;
            widths.push_back(std::min(wanted[c], std::max(floor, level)));
        }
        return widths;
    };
    auto total = [](const std::vector<int>& widths) {
        return std::accumulate(widths.begin(), widths.end(), 0);
    };
    if (total(wanted) <= room)
        return wanted;
    // Where even the floors leave no room the grid scrolls sideways anyway: nothing is cut for it.
    if (total(atLevel(0)) > room)
        return wanted;
    // The highest level at which the columns fit; level 0 leaves each at its floor.
    int low = 0;
    int high = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (total(atLevel(middle)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return atLevel(low);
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
