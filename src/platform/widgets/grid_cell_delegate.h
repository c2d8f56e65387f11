#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace costrel::widgets {

// The editors of a data grid's cells: a drop-down for a column with a pick list (typing a value that
// is not on the list is allowed), True/False for a logical field, a line edit for the rest. Painting
// is left to the grid's own delegate, so banded or coloured rows look the same while a grid edits.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text typed into one of these editors.
    static QString editorText(const QWidget* editor);
    // Whether the editor's text is other than the value it was given: something was typed or picked.
    static bool changedByUser(const QWidget* editor);
    // Called with the cell's column just before its editor is made, so that a pick list built only
    // when needed is there for the drop-down.
    void setBeforeEditor(std::function<void(int column)> before) { beforeEditor_ = std::move(before); }

private:
    QAbstractItemDelegate* rowDelegate(const QStyleOptionViewItem& option) const;

    std::function<void(int column)> beforeEditor_;
};

} // namespace costrel::widgets
