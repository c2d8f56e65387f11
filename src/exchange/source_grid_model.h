#pragma once

#include "exchange/source_rows.h"

#include <QAbstractTableModel>

namespace costrel::exchange {

// The wizard's grid over the source rows held in memory: one column per column name, one row per
// source row, read-only.
class SourceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows other rows (an empty set shows nothing).
    void setRows(SourceRows rows);
    const SourceRows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SourceRows rows_;
};

} // namespace costrel::exchange
