#include "core/grid_painting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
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

namespace {

// Draws the text of a cell that shows one line of text and nothing else, whole, as the style places it
// (its margins, the line aligned by the text's width and centred by its height), in one call: the style
// lays the text out again for each part of the cell it measures, which is most of a grid's paint. False,
// with nothing drawn, for any other cell (a text the cell cuts, wraps, or lays out right to left), which
// is left to the style.
bool DrawWholeLine(QPainter* painter, const QStyleOptionViewItem& cell, const QColor& color)
{
    constexpr auto others = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if ((cell.features & others) || cell.direction != Qt::LeftToRight ||
        cell.text.contains(QChar::LineSeparator))
        return false;
    if (cell.text.isEmpty())
        return true; // the background is all there is
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetricsF metrics(cell.font);
    const qreal width = metrics.horizontalAdvance(cell.text);
    if (width > area.width())
        return false;
    qreal x = area.left();
    if (cell.displayAlignment & Qt::AlignRight)
        x += area.width() - width;
    else if (cell.displayAlignment & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    const int height = QSizeF(width, metrics.ascent() + metrics.descent()).toSize().height();
    const QRect line = QStyle::alignedRect(cell.direction, cell.displayAlignment & Qt::AlignVertical_Mask,
                                           QSize(area.width(), height), area);
    painter->save();
    painter->setClipRect(cell.rect);
    painter->setFont(cell.font);
    painter->setPen(color);
    painter->drawText(QPointF(x, line.top() + metrics.ascent()), cell.text);
    painter->restore();
    return true;
}

} // namespace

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
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = selected ? QColor(Qt::darkBlue) : band;
    const QColor text = selected ? QColor(Qt::white) : QColor(Qt::black);
    painter->fillRect(option.rect, background);
    // The cell's text and the rest of its look are taken from the model.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (DrawWholeLine(painter, cell, text))
        return;
    cell = option;
    cell.backgroundBrush = background;
    cell.palette.setColor(QPalette::Text, text);
    cell.palette.setColor(QPalette::HighlightedText, Qt::white);
    cell.palette.setColor(QPalette::Highlight, Qt::darkBlue);
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
}

} // namespace costrel::core
