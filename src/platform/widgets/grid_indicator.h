#pragma once

#include <QHeaderView>

namespace costrel::widgets {

// The narrow column left of a grid's rows: it marks the current record with a triangle and shows
// nothing else (no row numbers).
class GridIndicator : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int Width = 11;

    explicit GridIndicator(QWidget* parent = nullptr);

    // The row marked; -1 for none.
    void setCurrentRow(int row);
    int currentRow() const { return current_; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int current_ = -1;
};

} // namespace costrel::widgets
