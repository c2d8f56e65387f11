#include "catalog/column_flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace costrel::catalog {

ColumnFlowLayout::ColumnFlowLayout(QWidget* parent) : QLayout(parent) {}

ColumnFlowLayout::~ColumnFlowLayout()
{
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
    return {0, 0};
}

void ColumnFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (items_.isEmpty())
        return;
    const QRect area = contentsRect();
    int itemHeight = 1;
    for (QLayoutItem* item : items_)
        itemHeight = std::max(itemHeight, item->sizeHint().height());
    const int rows = std::max(1, area.height() / itemHeight);
    const int columns = (static_cast<int>(items_.size()) + rows - 1) / rows;
    const int columnWidth = area.width() / std::max(1, columns);
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(QRect(area.left() + (i / rows) * columnWidth,
                                     area.top() + (i % rows) * itemHeight, columnWidth, itemHeight));
}

} // namespace costrel::catalog
