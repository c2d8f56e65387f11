#pragma once

#include "platform/dataset/data_source.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <vector>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

class FileReadsAside;

// One column of a data-aware grid: a field or calculated field of the table, its title and width.
struct GridColumn {
    GridColumn(QString fieldName, QString columnTitle, int columnWidth = 10,
               Qt::Alignment columnAlignment = Qt::AlignLeft | Qt::AlignVCenter,
               std::function<QString(const QVariant&)> formatter = {})
        : field(std::move(fieldName)), title(std::move(columnTitle)), width(columnWidth),
          alignment(columnAlignment), format(std::move(formatter))
    {
    }
    QString field;
    QString title;
    int width = 10; // in characters
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Display text of a value; the default writes numbers plainly and dates in the short form.
    std::function<QString(const QVariant&)> format;
    // An editing grid leaves this column alone (calculated fields are never edited).
    bool readOnly = false;
    // Values offered in a drop-down while the cell is edited; typing another value is allowed.
    QStringList pickList;
};

// The rows of a table component as a Qt model: one row per visible record (and the new row while one is
// open). Values are fetched row by row as the view asks, with the table's calculated fields computed for
// each row; the cursor does not move for it. A row whose record is not in memory (a busy disk dropped it)
// is not read on the window's thread: its record is read on another thread and the row paints empty
// until it is in, then again. The current row is always read in place, so an edit starts from the
// stored record; a row never shows another record's values, nor those of the rows' order before.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return source_; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }

    // Roles the cell editors ask for.
    enum Role { PickListRole = Qt::UserRole + 1, LogicalRole, FieldWidthRole };

    // Whether the user may type into the cells of the table's own fields. A typed value is set on the
    // record (edit mode); moving to another row posts it, as every move of the table does.
    void setEditable(bool editable) { editable_ = editable; }
    bool editable() const { return editable_; }
    void setPickList(int column, const QStringList& values);
    void setColumnReadOnly(int column, bool readOnly);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sets a field of a row from typed text, converting it by the field's type. Bad text is refused with
    // a message box naming the value; nothing is written then.
    bool setCellText(int row, int column, const QString& text)
    {
        return storeCellText(row, column, text) == CellStore::Stored;
    }
    enum class CellStore {
        Stored,       // set on the record (or already its value)
        ValueRefused, // the text does not read as the field's kind; told
        Failed,       // the table failed (its file cut short, the record held by another); told
    };
    CellStore storeCellText(int row, int column, const QString& text);
    // A paragraph added to the message of a refused value while it is set: why the window stays as it
    // is (a close refused so that nothing typed is lost).
    void setRefusalNote(const QString& note) { refusalNote_ = note; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of the table's cursor; -1 without one, or while the view is out of sight.
    int currentRow() const;

    // While a cell editor is open the rows the view shows stay as they are: a change of the table's
    // rows is applied when the hold ends, so the editor is never pulled from under the user.
    void holdRows(bool hold);
    // While `inSight` says the view shows nothing (it is hidden in a shown window), a change of the
    // table's rows or cursor waits and the table's rows are not asked for: catchUp() applies it once
    // the view is shown. Without it the model always follows the table.
    void setInSight(std::function<bool()> inSight) { inSight_ = std::move(inSight); }
    void catchUp();

    static QString defaultText(const QVariant& value);
    // The value of the table's field number `field` in a row, as the row's cells have it (the row is
    // read once for all of them); an invalid value while the row's record is read aside, or when the
    // row cannot be read.
    QVariant fieldValue(int row, int field) const;
    // Moves whenever the values the model shows may have changed (the rows, their records, the
    // columns): values read before and after it may differ.
    std::uint64_t valuesFetched() const { return valuesFetched_; }

signals:
    // The table's cursor is on another row.
    void currentRowChanged(int row);
    // The user typed a value into a field of the current record (not yet posted).
    void cellEdited(int row, const QString& field);

private:
    dataset::TableComponent* table() const;
    // The field of a column when it is one the user may edit; -1 otherwise.
    int editableField(int column) const;
    const std::vector<QVariant>* rowValues(int row) const;
    // Whether the row's record must first be read aside; asks for that read once. Never the current
    // row: it is read in place, so that what it shows, and what an edit of it starts from, is the
    // record as stored.
    bool awaitsDisk(int row) const;
    // The records whose reads were numbered up to `upTo` are in memory: their rows paint again. Rows
    // whose reads are still waiting wait on.
    void awaitedRowsRead(quint64 upTo);
    // The table's rows are others now (another order, filter, find, master record, state): reads asked
    // for the rows before are dropped when they come, and rows still on the disk are asked again.
    void rowsChanged();
    // Brings the view up to date with the table's rows: a reset only when their number changed, so
    // the view keeps its current cell and selection otherwise.
    void refreshRows();
    int tableRows() const;
    // The table's rows for a reset, or the rows shown before while the view is out of sight.
    int sightedRows();
    void clearCache() const;

    // Tells a typed value refused, with the refusal note.
    void showRefusal(const QString& text) const;

    QPointer<dataset::DataSource> source_;
    QString refusalNote_;
    std::vector<GridColumn> columns_;
    mutable std::vector<int> columnFields_;
    mutable QHash<int, std::vector<QVariant>> cache_;
    mutable std::uint64_t valuesFetched_ = 0;
    FileReadsAside* diskReads_ = nullptr;
    // Rows whose records are being read aside, with the number of their read.
    mutable QHash<int, quint64> awaitedRows_;
    QList<QMetaObject::Connection> connections_;
    bool editable_ = false;
    int shownRows_ = 0;
    bool held_ = false;
    bool rowsStale_ = false;
    std::function<bool()> inSight_;
    bool outOfSight() const { return inSight_ && !inSight_(); }
};

} // namespace costrel::widgets
