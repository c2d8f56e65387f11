/*
 * Builds each cell's editor from what the model reports for that cell (a pick list, whether the
 * field is logical, the field's width): a combo box for a pick list or a logical field, otherwise
 * a line edit. The view calls createEditor, then setEditorData, then setModelData once editing
 * ends. setEditorData records the text it loaded in a property on the editor, which changedByUser
 * later compares against. Painting and sizing go to the view's own item delegate when that is a
 * different object, so only editing differs from the grid's normal rows.
 */
#include "platform/widgets/grid_cell_delegate.h"

#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/failure_guard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace costrel::widgets {

namespace {

// The program's pick lists drop down eleven rows before they scroll.
constexpr int PickListRows = 11;
// Room beside the longest value for the item's margins and the scroll bar.
constexpr int PickListPadding = 40;
// The editor's text as the cell gave it, before anything was typed.
constexpr const char* LoadedTextProperty = "costrelLoadedText";

} // namespace

GridCellDelegate::GridCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QAbstractItemDelegate* GridCellDelegate::rowDelegate(const QStyleOptionViewItem& option) const
{
    // When this delegate is itself the view's item delegate, it returns null so that paint and
    // sizeHint fall back to the base class instead of calling themselves again; it is also null
    // when the option's widget is not an item view.
    auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    QAbstractItemDelegate* delegate = view ? view->itemDelegate() : nullptr;
    return delegate == this ? nullptr : delegate;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (QAbstractItemDelegate* row = rowDelegate(option))
        row->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (QAbstractItemDelegate* row = rowDelegate(option))
        return row->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    // The hook runs before the pick list is read below, so a list it fills in on demand is already
    // there for this editor.
    if (beforeEditor_)
        runShowingFailure([&] { beforeEditor_(index.column()); });
    const QStringList pickList = index.data(DataGridModel::PickListRole).toStringList();
    const bool logical = index.data(DataGridModel::LogicalRole).toBool();
    // A character column's editor takes no more than the field holds, typed or picked.
    const int width = index.data(DataGridModel::FieldWidthRole).toInt();
    // A logical field always gets the True/False list, whatever pick list it also reports.
    if (!pickList.isEmpty() || logical) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(!logical);
        // Only the editable combo has a line edit to limit; a logical combo is not editable and
        // has none.
        if (!logical && width > 0)
            combo->lineEdit()->setMaxLength(width);
        // A typed value that is not on the list is kept as the edit text only and is never added
        // to the combo's items.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(logical ? QStringList{QStringLiteral("True"), QStringLiteral("False")} : pickList);
        combo->setFrame(false);
        combo->setMaxVisibleItems(PickListRows);
        // The list drops down wide enough for its longest value, whatever the column's width.
        int widest = 0;
        // Each item is measured in the combo's font: a longest item 120 pixels wide gives the
        // drop-down a minimum width of 160.
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        combo->view()->setMinimumWidth(widest + PickListPadding);
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (width > 0)
        edit->setMaxLength(width);
    return edit;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Leading and trailing spaces are dropped so that the exact match in findText can find the
    // value among the list's items.
    const QString text = index.data(Qt::DisplayRole).toString().trimmed();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // found is -1 when the value is not in the list; a non-editable combo then falls back to
        // its first item, so a blank logical cell opens showing True.
        const int found = combo->findText(text);
        if (combo->isEditable()) {
            // As in a plain cell, what is typed first replaces the value.
            combo->setEditText(text);
            combo->lineEdit()->selectAll();
        } else
            combo->setCurrentIndex(std::max(found, 0));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        edit->selectAll();
    }
    // The text recorded is what the editor shows after loading (trimmed, or the fallback item), so
    // merely opening and closing an editor counts as no change.
    editor->setProperty(LoadedTextProperty, editorText(editor));
}

bool GridCellDelegate::changedByUser(const QWidget* editor)
{
    const QVariant loaded = editor->property(LoadedTextProperty);
    // An editor that was never loaded through setEditorData has no recorded text and always counts
    // as changed.
    return !loaded.isValid() || editorText(editor) != loaded.toString();
}

QString GridCellDelegate::editorText(const QWidget* editor)
{
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(editor))
        return edit->text();
    // Editors other than a combo box or line edit give an empty text.
    return {};
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    // Any other kind of editor writes nothing back to the model.
    if (qobject_cast<QComboBox*>(editor) || qobject_cast<QLineEdit*>(editor))
        model->setData(index, editorText(editor), Qt::EditRole);
}

} // namespace costrel::widgets
