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

namespace {

// A cell or name as the grid shows it: a value of megabytes would be laid out at every paint, and
// no column or tip shows more than this.
QString shown(const QString& value)
{
    constexpr qsizetype MostShown = 1000;
    return value.size() <= MostShown ? value : value.left(MostShown) + QStringLiteral("...");
}

} // namespace

QVariant SourceGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return shown(rows_.value(index.row(), index.column()));
}

QVariant SourceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < rows_.columnCount() ? QVariant(shown(rows_.ColumnNames.at(section))) : QVariant();
    return section + 1;
}

} // namespace costrel::exchange
