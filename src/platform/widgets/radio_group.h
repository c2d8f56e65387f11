#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

#include <functional>

namespace costrel::widgets {

// A titled group of radio buttons with one chosen item. The click handler runs when the user picks
// another item and also when code sets another item, which is how the views chain their updates.
// Setting the item it already has runs nothing.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& title = {}, QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    // -1 clears the choice. The handler runs when the item changes.
    void setItemIndex(int index);
    void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    // Lays the items out in columns, top to bottom, tightly, so that a short wide group fits.
    void arrangeInColumns(int columns);

signals:
    void clicked();

private:
    void choose(int index);

    QStringList items_;
    QButtonGroup group_;
    int itemIndex_ = -1;
    std::function<void()> onClick_;
};

} // namespace costrel::widgets
