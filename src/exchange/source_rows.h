#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace costrel::exchange {

// The rows of a source file as read: the column names of its first line and, for every further line,
// one value per column. Held in memory for the time the wizard shows them.
struct SourceRows {
    QStringList ColumnNames;
    // Per column, the greatest length of its name and of its values.
    QList<int> ColumnWidths;
    // Every value of every row, row after row: row r, column c is entry r * columnCount() + c.
    QStringList SourceValues;

    int columnCount() const { return static_cast<int>(ColumnNames.size()); }
    int rowCount() const
    {
        return columnCount() == 0 ? 0 : static_cast<int>(SourceValues.size()) / columnCount();
    }
    const QString& value(int row, int column) const
    {
        return SourceValues.at(static_cast<qsizetype>(row) * columnCount() + column);
    }
    bool isEmpty() const { return SourceValues.isEmpty(); }
    void clear()
    {
        ColumnNames.clear();
        ColumnWidths.clear();
        SourceValues.clear();
    }
};

} // namespace costrel::exchange
