#pragma once

#include "platform/dataset/data_source.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

// Binds one control to one field of a data source: calls `load` whenever the shown value may have changed
// and writes values back, putting the table into edit mode first.
class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(std::function<void()> load, QObject* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return source_; }
    void setDataField(const QString& field);
    QString dataField() const { return field_; }

    dataset::TableComponent* table() const;
    // Whether the field can be shown: the table is open, has the field and a current row.
    bool active() const;
    // The field's value in the current record. A value that cannot be read (a damaged memo file) is
    // empty, and readFailure() says why until a read succeeds: the control then takes no typing, so that
    // nothing is written over a text the user never saw.
    QVariant value() const;
    QString readFailure() const { return readFailure_; }
    // Edits the current record (opening edit mode) and sets the field; errors go to a message box.
    // A record another workstation is changing takes nothing: the box says so and the control shows
    // the stored value again. A field whose value could not be read takes nothing either.
    bool write(const QVariant& value);
    // Starts the edit of the current record before a key changes the control (see BeginRecordEdit),
    // without reloading this control. False when the key is not to be taken.
    bool beginEdit();
    bool loading() const { return loading_; }

private:
    void reload();

    std::function<void()> load_;
    QPointer<dataset::DataSource> source_;
    QString field_;
    QList<QMetaObject::Connection> connections_;
    // Shows a read failure in the box the program uses for a damaged table, once a run.
    void tellReadFailure();

    bool loading_ = false;
    bool writing_ = false;
    mutable QString readFailure_;
    mutable int readFailureCode_ = 0;
};

} // namespace costrel::widgets
