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
};

// The rows of a table component as a Qt model: one row per visible record (and the new row while one is
// open). Values are fetched row by row as the view asks, with the table's calculated fields computed for
// each row; the cursor does not move for it.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return source_; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of the table's cursor; -1 without one.
    int currentRow() const;

    static QString defaultText(const QVariant& value);

signals:
    // The table's cursor is on another row.
    void currentRowChanged(int row);

private:
    dataset::TableComponent* table() const;
    const std::vector<QVariant>* rowValues(int row) const;
    void reset();
    void clearCache() const;

    QPointer<dataset::DataSource> source_;
    std::vector<GridColumn> columns_;
    mutable std::vector<int> columnFields_;
    mutable QHash<int, std::vector<QVariant>> cache_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace costrel::widgets
