#include "exchange/source_grid_model.h"

namespace costrel::exchange {

void SourceGridModel::setRows(SourceRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int SourceGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.rowCount();
}

int SourceGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.columnCount();
}

QVariant SourceGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return rows_.value(index.row(), index.column());
}

QVariant SourceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < rows_.columnCount() ? QVariant(rows_.ColumnNames.at(section)) : QVariant();
    return section + 1;
}

} // namespace costrel::exchange
