#include "platform/widgets/data_grid_model.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/filter.h"
#include "platform/dataset/table_component.h"

namespace costrel::widgets {

namespace {
// Enough rows for a screenful or two; painting asks for every cell of a row in turn.
constexpr int cachedRows = 256;
} // namespace

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

dataset::TableComponent* DataGridModel::table() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void DataGridModel::setDataSource(dataset::DataSource* source)
{
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ << connect(source, &dataset::DataSource::rowsReset, this, &DataGridModel::reset);
        connections_ << connect(source, &dataset::DataSource::stateChanged, this, &DataGridModel::reset);
        connections_ << connect(source, &dataset::DataSource::scrolled, this, [this] {
            clearCache();
            emit currentRowChanged(currentRow());
        });
        connections_ << connect(source, &dataset::DataSource::recordEdited, this, [this](int) {
            clearCache();
            int row = currentRow();
            if (row >= 0 && !columns_.empty())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    reset();
}

void DataGridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    columnFields_.clear();
    clearCache();
    endResetModel();
}

void DataGridModel::reset()
{
    beginResetModel();
    columnFields_.clear();
    clearCache();
    endResetModel();
    emit currentRowChanged(currentRow());
}

void DataGridModel::clearCache() const
{
    cache_.clear();
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    dataset::TableComponent* t = table();
    return parent.isValid() || !t || !t->isOpen() ? 0 : t->rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int DataGridModel::currentRow() const
{
    dataset::TableComponent* t = table();
    return t && t->isOpen() ? t->currentRow() : -1;
}

const std::vector<QVariant>* DataGridModel::rowValues(int row) const
{
    auto it = cache_.constFind(row);
    if (it != cache_.constEnd())
        return &it.value();
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen())
        return nullptr;
    if (cache_.size() >= cachedRows)
        cache_.clear();
    try {
        return &cache_.insert(row, t->rowValues(row)).value();
    } catch (const std::exception&) {
        // A row that cannot be read paints empty rather than stopping the paint.
        return &cache_.insert(row, {}).value();
    }
}

QString DataGridModel::defaultText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dataset::shortDateText(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QStringLiteral("(Blob)");
    default:
        return value.toString();
    }
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return {};
    const GridColumn& column = columns_[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    dataset::TableComponent* t = table();
    if (!t)
        return {};
    if (columnFields_.size() != columns_.size()) {
        columnFields_.clear();
        for (const GridColumn& c : columns_)
            columnFields_.push_back(t->fieldIndex(c.field));
    }
    int field = columnFields_[static_cast<size_t>(index.column())];
    const std::vector<QVariant>* values = rowValues(index.row());
    if (field < 0 || !values || static_cast<size_t>(field) >= values->size())
        return {};
    const QVariant& value = (*values)[static_cast<size_t>(field)];
    if (role == Qt::EditRole)
        return value;
    return column.format ? column.format(value) : defaultText(value);
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment);
    return {};
}

} // namespace costrel::widgets
