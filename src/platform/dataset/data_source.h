#pragma once

#include <QObject>
#include <QPointer>

namespace costrel::dataset {

class TableComponent;

// Shows one table component to controls and detail tables. While the table's controls are disabled
// nothing is passed on; enabling them again announces a full change.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(TableComponent* table, QObject* parent = nullptr);

    void setDataSet(TableComponent* table);
    TableComponent* dataSet() const;

signals:
    // The table is about to move, change or re-read its rows (passed on even while its controls are
    // disabled: a value typed for the current record is stored before).
    void rowsAboutToChange();
    // The record being edited or the new row is about to be dropped (passed on as rowsAboutToChange).
    void aboutToCancel();
    // The current record is another one (a move, a new row, a delete, an open).
    void scrolled();
    // The rows or their order changed (filter, index, refresh, post, open, close).
    void rowsReset();
    // A field of the current record changed while it is edited; -1 for all fields.
    void recordEdited(int field);
    // Browse, edit, insert or closed.
    void stateChanged();

private:
    QPointer<TableComponent> table_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace costrel::dataset
