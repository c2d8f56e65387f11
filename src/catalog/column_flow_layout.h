#pragma once

#include <QLayout>
#include <QList>

namespace costrel::catalog {

// Lays its items out in columns, top to bottom, as many rows as the height holds: a long radio list
// in a short, wide group box.
class ColumnFlowLayout : public QLayout {
public:
    explicit ColumnFlowLayout(QWidget* parent = nullptr);
    ~ColumnFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
};

} // namespace costrel::catalog
