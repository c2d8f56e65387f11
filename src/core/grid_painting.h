#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

namespace costrel::core {

// The band colour of a cell: its visual row counted from the title row (top / row pitch + 1, as
// the title row is row 0); odd rows take the first colour, even rows the second. The pitch is the
// row's height with its grid line, so that the count holds however far down the grid the row is.
QColor BandColor(int cellTop, int rowPitch, const QColor& first, const QColor& second);

// Whether an estimate grid cell of a length column stays blank for an item of this TYPE: Meters
// (column 10) shows only for the metric bases 5 and 6, Feet and Inches (11, 12) only for 2 and 3.
bool LengthCellBlank(int column, int itemType);

// Paints a grid's cells in banded rows: the selected cell navy with white text, the others black on
// their band colour. With a type reader (the estimate grid) the length cells that do not apply to a
// row are painted empty in the band colour, even when selected.
class BandedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    BandedRowDelegate(const QColor* first, const QColor* second, QObject* parent = nullptr);

    // TYPE of the item in a model row; set for the estimate grid only.
    void setItemTypeReader(std::function<int(int row)> reader) { itemType_ = std::move(reader); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QColor* first_;
    const QColor* second_;
    std::function<int(int)> itemType_;
};

} // namespace costrel::core
