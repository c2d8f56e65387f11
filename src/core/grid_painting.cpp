#include "core/grid_painting.h"

#include <QPainter>
#include <QTableView>

namespace costrel::core {

QColor BandColor(int cellTop, int rowPitch, const QColor& first, const QColor& second)
{
    int height = std::max(1, rowPitch);
    int row = cellTop / height + 1;
    return row % 2 == 1 ? first : second;
}

bool LengthCellBlank(int column, int itemType)
{
    switch (column) {
    case 10:
        return itemType != 5 && itemType != 6;
    case 11:
    case 12:
        return itemType != 2 && itemType != 3;
    default:
        return false;
    }
}

BandedRowDelegate::BandedRowDelegate(const QColor* first, const QColor* second, QObject* parent)
    : QStyledItemDelegate(parent), first_(first), second_(second)
{
}

void BandedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // A table view gives the cell its row height less the grid line; the band counts whole rows.
    int pitch = option.rect.height();
    if (auto* view = qobject_cast<const QTableView*>(option.widget))
        pitch = view->rowHeight(index.row());
    const QColor band = BandColor(option.rect.top(), pitch, *first_, *second_);
    if (itemType_ && LengthCellBlank(index.column(), itemType_(index.row()))) {
        painter->fillRect(option.rect, band);
        return;
    }
    // The cell's text and the rest of its look are taken from the model by the paint below.
    QStyleOptionViewItem cell(option);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = selected ? QColor(Qt::darkBlue) : band;
    painter->fillRect(option.rect, background);
    cell.backgroundBrush = background;
    cell.palette.setColor(QPalette::Text, selected ? Qt::white : Qt::black);
    cell.palette.setColor(QPalette::HighlightedText, Qt::white);
    cell.palette.setColor(QPalette::Highlight, Qt::darkBlue);
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
}

} // namespace costrel::core
