#include "platform/widgets/grid_indicator.h"

#include <QPainter>
#include <QPolygon>

namespace costrel::widgets {

GridIndicator::GridIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(Width);
}

void GridIndicator::setCurrentRow(int row)
{
    if (row == current_)
        return;
    current_ = row;
    viewport()->update();
}

QSize GridIndicator::sizeHint() const
{
    // A section's height, not the header's own measure: that lays out the text of a sample of the
    // rows' sections (shown by no one here), which for a large table took longer than its grid.
    return {Width, defaultSectionSize()};
}

void GridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (logicalIndex == current_) {
        const QPoint centre = rect.center();
        const QPolygon triangle{QPoint(centre.x() - 2, centre.y() - 4), QPoint(centre.x() + 2, centre.y()),
                                QPoint(centre.x() - 2, centre.y() + 4)};
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().text());
        painter->drawPolygon(triangle);
    }
    painter->restore();
}

} // namespace costrel::widgets
