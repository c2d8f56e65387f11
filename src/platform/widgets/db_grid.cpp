#include "platform/widgets/db_grid.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/grid_cell_delegate.h"
#include "platform/widgets/grid_indicator.h"
#include "platform/widgets/message_box.h"

#include <QHeaderView>

namespace costrel::widgets {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setModel(&model_);
    // One cell is selected, not the row; the indicator column marks the current record.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* indicator = new GridIndicator(this);
    setVerticalHeader(indicator);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(&model_, &DataGridModel::currentRowChanged, indicator, &GridIndicator::setCurrentRow);
    connect(&model_, &QAbstractItemModel::modelReset, indicator,
            [this, indicator] { indicator->setCurrentRow(model_.currentRow()); });
    // A hidden column (width 0) stays hidden: its divider cannot drag it open.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        horizontalHeader()->setSectionResizeMode(column,
                                                 width == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
    });
    connect(&model_, &DataGridModel::currentRowChanged, this, &DBGrid::followCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { rowChosen(current); });
}

void DBGrid::setEditable(bool editable)
{
    model_.setEditable(editable);
    if (editable && !cellDelegate_) {
        cellDelegate_ = new GridCellDelegate(this);
        for (int c = 0; c < model_.columnCount(); ++c)
            setItemDelegateForColumn(c, cellDelegate_);
    }
    setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
}

void DBGrid::setPickList(int column, const QStringList& values)
{
    model_.setPickList(column, values);
}

void DBGrid::setDataSource(dataset::DataSource* source)
{
    model_.setDataSource(source);
}

void DBGrid::setColumns(std::vector<GridColumn> columns)
{
    model_.setColumns(std::move(columns));
    if (cellDelegate_)
        for (int c = 0; c < model_.columnCount(); ++c)
            setItemDelegateForColumn(c, cellDelegate_);
    int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < model_.columnCount(); ++c)
        setColumnWidth(c, model_.columns()[static_cast<size_t>(c)].width * charWidth + 8);
    followCursor(model_.currentRow());
}

void DBGrid::setColumnTitles(const std::vector<std::pair<int, QString>>& titles)
{
    std::vector<GridColumn> columns = model_.columns();
    bool retitled = false;
    for (const auto& [column, title] : titles)
        if (column >= 0 && column < static_cast<int>(columns.size()) &&
            columns[static_cast<size_t>(column)].title != title) {
            columns[static_cast<size_t>(column)].title = title;
            retitled = true;
        }
    if (!retitled)
        return;
    // The new column list resets the header, which forgets hidden columns as well as widths.
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        hidden.push_back(isColumnHidden(c));
        widths.push_back(columnWidth(c));
    }
    setColumns(std::move(columns));
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        if (hidden[static_cast<size_t>(c)])
            setColumnHidden(c, true);
        else
            setColumnWidth(c, widths[static_cast<size_t>(c)]);
    }
}

void DBGrid::setColumnShownWidth(int column, int width)
{
    if (width <= 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, width);
}

void DBGrid::followCursor(int row)
{
    if (following_)
        return;
    following_ = true;
    if (row >= 0 && row < model_.rowCount()) {
        QModelIndex target = model_.index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    } else {
        selectionModel()->clearSelection();
    }
    following_ = false;
}

void DBGrid::rowChosen(const QModelIndex& current)
{
    if (following_ || !current.isValid())
        return;
    dataset::TableComponent* table = model_.dataSource() ? model_.dataSource()->dataSet() : nullptr;
    if (!table || !table->isOpen() || table->currentRow() == current.row())
        return;
    try {
        table->moveToRow(current.row());
    } catch (const std::exception& error) {
        showMessage(QString::fromUtf8(error.what()), QStringLiteral("Error"), MessageIcon::Error);
    }
    followCursor(table->currentRow());
}

} // namespace costrel::widgets
