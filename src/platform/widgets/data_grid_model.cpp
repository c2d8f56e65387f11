#include "platform/widgets/data_grid_model.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/filter.h"
#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/file_reads_aside.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/typed_number.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace costrel::widgets {

namespace {
// Enough rows for a screenful or two; painting asks for every cell of a row in turn.
constexpr int cachedRows = 256;

std::optional<double> typedNumber(const QString& text)
{
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> typedLogical(const QString& text)
{
    const QString t = text.toUpper();
    for (const char* yes : {"TRUE", "T", "Y", "YES", "1"})
        if (t == QLatin1String(yes))
            return true;
    for (const char* no : {"FALSE", "F", "N", "NO", "0"})
        if (t == QLatin1String(no))
            return false;
    return std::nullopt;
}

// The value a typed text stands for in a field of this kind; nullopt when it stands for none.
std::optional<QVariant> typedValue(const dataset::FieldInfo& field, const QString& typed)
{
    const QString text = typed.trimmed();
    switch (field.kind) {
    case dataset::FieldKind::Text:
    case dataset::FieldKind::Memo:
        return QVariant(typed);
    case dataset::FieldKind::Binary:
        return std::nullopt;
    default:
        break;
    }
    if (text.isEmpty())
        return field.kind == dataset::FieldKind::Logical ? QVariant(false) : QVariant();
    switch (field.kind) {
    case dataset::FieldKind::Integer: {
        const std::optional<double> number = typedNumber(text);
        if (!number || *number != std::floor(*number))
            return std::nullopt;
        return QVariant::fromValue<qint64>(static_cast<qint64>(*number));
    }
    case dataset::FieldKind::Float:
        if (const std::optional<double> number = typedNumber(text))
            return QVariant(*number);
        return std::nullopt;
    case dataset::FieldKind::Logical:
        if (const std::optional<bool> logical = typedLogical(text))
            return QVariant(*logical);
        return std::nullopt;
    case dataset::FieldKind::Date: {
        const QDate date = dataset::parseShortDate(text);
        return date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The refusal as the column's caption names it, and what to do.
QString columnRefusal(const QString& refusal)
{
    return refusal + QStringLiteral("\n\nCorrect it, or press Esc to drop the edit.");
}

} // namespace

DataGridModel::DataGridModel(QObject* parent)
    : QAbstractTableModel(parent), diskReads_(new FileReadsAside(this))
{
    connect(diskReads_, &FileReadsAside::read, this, &DataGridModel::awaitedRowsRead);
}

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
        connections_ << connect(source, &dataset::DataSource::rowsReset, this, &DataGridModel::rowsChanged);
        connections_ << connect(source, &dataset::DataSource::stateChanged, this,
                                &DataGridModel::rowsChanged);
        connections_ << connect(source, &dataset::DataSource::scrolled, this, widgets::guarded([this] {
                                    if (outOfSight()) {
                                        rowsStale_ = true;
                                        return;
                                    }
                                    clearCache();
                                    const int row = currentRow();
                                    // Read in place from now on: a row that waited for its record
                                    // paints its values before anything opens on it.
                                    if (awaitedRows_.remove(row) && row < shownRows_ && !columns_.empty())
                                        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                                    emit currentRowChanged(row);
                                }));
        connections_ << connect(source, &dataset::DataSource::recordEdited, this,
                                widgets::guarded([this](int) {
                                    if (outOfSight()) {
                                        rowsStale_ = true;
                                        return;
                                    }
                                    clearCache();
                                    int row = currentRow();
                                    if (row >= 0 && row < shownRows_ && !columns_.empty())
                                        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                                }));
    }
    beginResetModel();
    columnFields_.clear();
    clearCache();
    awaitedRows_.clear();
    shownRows_ = sightedRows();
    endResetModel();
    emit currentRowChanged(currentRow());
}

void DataGridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    columnFields_.clear();
    clearCache();
    awaitedRows_.clear();
    shownRows_ = sightedRows();
    endResetModel();
}

int DataGridModel::sightedRows()
{
    // Out of sight the rows shown stay as they were until the view is shown.
    if (outOfSight()) {
        rowsStale_ = true;
        return shownRows_;
    }
    return tableRows();
}

int DataGridModel::tableRows() const
{
    dataset::TableComponent* t = table();
    return t && t->isOpen() ? t->rowCount() : 0;
}

void DataGridModel::holdRows(bool hold)
{
    held_ = hold;
    if (!held_ && rowsStale_)
        refreshRows();
}

void DataGridModel::catchUp()
{
    if (rowsStale_)
        refreshRows();
}

void DataGridModel::rowsChanged()
{
    // Forgotten even while the rows shown are held: the rows read from the table meanwhile are its
    // rows as they are now.
    awaitedRows_.clear();
    refreshRows();
}

void DataGridModel::refreshRows()
{
    if (held_ || outOfSight()) {
        rowsStale_ = true;
        return;
    }
    rowsStale_ = false;
    columnFields_.clear();
    clearCache();
    const int rows = tableRows();
    if (rows != shownRows_) {
        beginResetModel();
        shownRows_ = rows;
        endResetModel();
    } else if (rows > 0 && !columns_.empty()) {
        // The row headers are the row numbers, the same for the same number of rows: no signal for
        // them, whose handling walks every row of the header.
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    }
    emit currentRowChanged(currentRow());
}

void DataGridModel::clearCache() const
{
    cache_.clear();
    ++valuesFetched_;
}

void DataGridModel::setPickList(int column, const QStringList& values)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[static_cast<size_t>(column)].pickList = values;
}

void DataGridModel::setColumnReadOnly(int column, bool readOnly)
{
    if (column >= 0 && column < columnCount())
        columns_[static_cast<size_t>(column)].readOnly = readOnly;
}

int DataGridModel::editableField(int column) const
{
    dataset::TableComponent* t = table();
    if (!editable_ || !t || !t->isOpen() || column < 0 || column >= columnCount())
        return -1;
    const GridColumn& c = columns_[static_cast<size_t>(column)];
    const int field = t->fieldIndex(c.field);
    // Calculated fields follow the table's own fields and are never typed into.
    if (c.readOnly || field < 0 || field >= t->engineStructure().fieldCount())
        return -1;
    return field;
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && editableField(index.column()) >= 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return setCellText(index.row(), index.column(), value.toString());
}

DataGridModel::CellStore DataGridModel::storeCellText(int row, int column, const QString& text)
{
    const int field = editableField(column);
    dataset::TableComponent* t = table();
    if (field < 0 || !t || row < 0 || row >= t->rowCount() || row >= shownRows_)
        return CellStore::Failed;
    const dataset::FieldInfo& info = t->fields().at(field);
    const std::optional<QVariant> value = typedValue(info, text);
    const QString& caption = columns_[static_cast<size_t>(column)].title;
    if (!value) {
        showRefusal(columnRefusal(NotAValueRefusal(caption, text, info)));
        return CellStore::ValueRefused;
    }
    // A number the field cannot hold whole is refused here, named as the user knows it, rather than
    // cut or rounded, or refused by the table when the row is stored.
    if (!value->isNull()) {
        if (const QString refusal = NumberFitRefusal(caption, text, info, TypedIn::Column);
            !refusal.isEmpty()) {
            showRefusal(columnRefusal(refusal));
            return CellStore::ValueRefused;
        }
    }
    try {
        if (t->currentRow() != row)
            t->moveToRow(row);
        // Typing the value a field already holds changes nothing and notes nothing.
        if (t->value(field) == *value || (t->value(field).isNull() && value->isNull()))
            return CellStore::Stored;
        if (!t->isEditing())
            t->edit();
        // A handler of the edit may have stored the record at once (a code put in upper case).
        if (!t->isEditing())
            t->edit();
        t->setValue(field, *value);
    } catch (const std::exception& error) {
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
        return CellStore::Failed;
    }
    emit cellEdited(row, info.name);
    return CellStore::Stored;
}

void DataGridModel::showRefusal(const QString& text) const
{
    showMessage(refusalNote_.isEmpty() ? text : text + QStringLiteral("\n\n") + refusalNote_,
                QStringLiteral("Error"), MessageIcon::Error);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int DataGridModel::currentRow() const
{
    // Out of sight the rows are not read for it: the view learns the row once shown.
    if (outOfSight())
        return -1;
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
    if (awaitsDisk(row))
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

QVariant DataGridModel::fieldValue(int row, int field) const
{
    const std::vector<QVariant>* values = row >= 0 && row < rowCount() ? rowValues(row) : nullptr;
    return values && field >= 0 && static_cast<size_t>(field) < values->size()
               ? (*values)[static_cast<size_t>(field)]
               : QVariant();
}

bool DataGridModel::awaitsDisk(int row) const
{
    dataset::TableComponent* t = table();
    // The current row is read in place, whether or not its record was asked for: it may hold what
    // the user is typing, and an edit starts from it.
    if (row == t->currentRow())
        return false;
    if (awaitedRows_.contains(row))
        return true;
    const std::optional<dataset::TableComponent::RowOnDisk> onDisk = t->rowOnDisk(row);
    if (!onDisk)
        return false;
    awaitedRows_.insert(row, diskReads_->ask(onDisk->path, onDisk->offset, onDisk->length));
    return true;
}

void DataGridModel::awaitedRowsRead(quint64 upTo)
{
    std::vector<int> rows;
    for (auto it = awaitedRows_.begin(); it != awaitedRows_.end();) {
        if (it.value() <= upTo) {
            rows.push_back(it.key());
            it = awaitedRows_.erase(it);
        } else {
            ++it;
        }
    }
    // Nothing here when the reads were asked for rows the table has since changed.
    if (rows.empty() || columns_.empty())
        return;
    ++valuesFetched_; // rows painted empty show their values now
    std::sort(rows.begin(), rows.end());
    // Told a run of rows next to each other at a time: no row between two runs, still waiting, is
    // told changed.
    for (size_t first = 0, last = 0; first < rows.size(); first = last + 1) {
        for (last = first; last + 1 < rows.size() && rows[last + 1] == rows[last] + 1;)
            ++last;
        const int to = std::min(rows[last], shownRows_ - 1);
        if (rows[first] <= to)
            emit dataChanged(index(rows[first], 0), index(to, columnCount() - 1), {Qt::DisplayRole});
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
    if (role == PickListRole)
        return column.pickList;
    dataset::TableComponent* t = table();
    if (!t)
        return {};
    if (role == LogicalRole || role == FieldWidthRole) {
        const int f = t->fieldIndex(column.field);
        if (f < 0)
            return {};
        const dataset::FieldInfo& info = t->fields().at(f);
        return role == LogicalRole ? QVariant(info.kind == dataset::FieldKind::Logical)
                                   : QVariant(info.kind == dataset::FieldKind::Text ? info.width : 0);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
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
