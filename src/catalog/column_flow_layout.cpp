/*
 * A QLayout that places its items in columns filled top to bottom, every cell as tall as the
 * tallest item's hint and as wide as the contents width divided by the column count. It owns its
 * items and deletes them on destruction. sizeHint asks for a single column while minimumSize asks
 * for nothing, so the box may shrink and setGeometry then spreads the items over as many columns
 * as fit.
 */
#include "catalog/column_flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace costrel::catalog {

ColumnFlowLayout::ColumnFlowLayout(QWidget* parent) : QLayout(parent) {}

ColumnFlowLayout::~ColumnFlowLayout()
{
    // The items are wrapper objects; deleting them leaves the widgets they hold to their parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ColumnFlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* ColumnFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* ColumnFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// One column: the widest hint, the heights summed, plus the margins.
QSize ColumnFlowLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (QLayoutItem* item : items_) {
        width = std::max(width, item->sizeHint().width());
        height += item->sizeHint().height();
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize ColumnFlowLayout::minimumSize() const
{
    // Any size is accepted; setGeometry still keeps at least one row and one column.
    return {0, 0};
}

void ColumnFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (items_.isEmpty())
        return;
    const QRect area = contentsRect();
    // Starting both sizes at 1 keeps the divisions below from dividing by zero when every hint is
    // empty.
    int itemHeight = 1;
    for (QLayoutItem* item : items_)
        itemHeight = std::max(itemHeight, item->sizeHint().height());
    int itemWidth = 1;
    for (QLayoutItem* item : items_)
        itemWidth = std::max(itemWidth, item->sizeHint().width());
    // As many rows as the height holds, but never more columns than fit whole side by side.
    const int count = static_cast<int>(items_.size());
    const int fitting = std::max(1, area.width() / itemWidth);
    int rows = std::max(1, area.height() / itemHeight);
    // Example: 10 items of 80x20 in 300x100 gives fitting 3, rows 5, columns 2, rows again 5 and
    // columns 150 wide; at 150 wide fitting is 1, so one column of 10 rows runs below the area.
    // Rows are recomputed so the columns fill evenly.
    int columns = std::min((count + rows - 1) / rows, fitting);
    rows = (count + columns - 1) / columns;
    const int columnWidth = area.width() / std::max(1, columns);
    // Item i goes to column i / rows and row i % rows.
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(QRect(area.left() + (i / rows) * columnWidth,
                                     area.top() + (i % rows) * itemHeight, columnWidth, itemHeight));
}

} // namespace costrel::catalog
