/*
 * Connects one control's refresh callback to one field of a data source and carries the control's
 * values back into the table. setDataSource subscribes to the source's scroll, reset, state and
 * edit signals, whose handlers call reload, and reload runs the control's load callback, which
 * reads through active() and value(). While a write or an edit start is under way, writing_ is set
 * so the signals it raises do not reload the control in mid-typing; loading_ keeps a load from
 * starting another. A failed read is kept in readFailure_, blocks write and beginEdit, and is told
 * to the user after each reload.
 */
#include "platform/widgets/data_link.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/damaged_table_text.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/record_edit.h"
#include "platform/widgets/told_once.h"

#include <QScopedValueRollback>

namespace costrel::widgets {

namespace {

// A link option, set as a property of the link: the table holds one record that the user's first
// typing creates, so the control takes typing while the table is still empty.
constexpr char BeginsRecord[] = "beginsRecord";

} // namespace

DataLink::DataLink(std::function<void()> load, QObject* parent) : QObject(parent), load_(std::move(load)) {}

void DataLink::setDataSource(dataset::DataSource* source)
{
    // Connections to the previous source are dropped first, so the control never reloads for a
    // source it no longer shows.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ << connect(source, &dataset::DataSource::scrolled, this, &DataLink::reload);
        connections_ << connect(source, &dataset::DataSource::rowsReset, this, &DataLink::reload);
        connections_ << connect(source, &dataset::DataSource::stateChanged, this, &DataLink::reload);
        connections_ << connect(source, &dataset::DataSource::recordEdited, this,
                                widgets::guarded([this](int field) {
                                    dataset::TableComponent* t = table();
                                    // A negative field index reloads whatever this link's field
                                    // is; any other index reloads only when it is this link's
                                    // field, and no edit signal reloads while this link is
                                    // writing.
                                    if (!writing_ && t && (field < 0 || field == t->fieldIndex(field_)))
                                        reload();
                                }));
    }
    // Loads at once, so the control matches the new source, or shows empty for none, without
    // waiting for a signal.
    reload();
}

void DataLink::setDataField(const QString& field)
{
    field_ = field;
    reload();
}

dataset::TableComponent* DataLink::table() const
{
    return source_ ? source_->dataSet() : nullptr;
}

bool DataLink::active() const
{
    dataset::TableComponent* t = table();
    return t && t->isOpen() && t->fieldIndex(field_) >= 0 &&
           (t->isEditing() || t->physicalRecord() != 0 || property(BeginsRecord).toBool());
}

QVariant DataLink::value() const
{
    // Each read clears the last failure first, so a read that succeeds ends the refusal of typing.
    readFailure_.clear();
    dataset::TableComponent* t = table();
    // With beginsRecord set, a table on record 0 is active but has no value to read yet, so the
    // control shows empty.
    if (!active() || (!t->isEditing() && t->physicalRecord() == 0))
        return {};
    try {
        return table()->value(field_);
    } catch (const dbf::DbfError& error) {
        readFailure_ = os::exceptionText(error);
        // A dbf error keeps its code for the box's title; any other exception leaves the code 0,
        // and the title is plain "Error".
        readFailureCode_ = static_cast<int>(error.code());
    } catch (const std::exception& error) {
        readFailure_ = os::exceptionText(error);
        readFailureCode_ = 0;
    }
    return {};
}

void DataLink::tellReadFailure()
{
    dataset::TableComponent* t = table();
    if (readFailure_.isEmpty() || !t)
        return;
    const QString text = DamagedTableText(t->tableName(), readFailure_);
    // The header says a given failure is shown once a run, so repeated reloads of the same damaged
    // field do not raise the box again.
    if (FirstTelling(text))
        showError(text, readFailureCode_ ? QStringLiteral("Error code %1").arg(readFailureCode_)
                                         : QStringLiteral("Error"));
}

bool DataLink::write(const QVariant& value)
{
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen() || t->fieldIndex(field_) < 0)
        return false;
    if (!readFailure_.isEmpty()) {
        // The reload reads the field again and shows the control's state; nothing is written over
        // a value that could not be read.
        reload();
        return false;
    }
    if (!t->isEditing()) {
        const bool begun = [&] {
            // The rollback restores writing_ when BeginRecordEdit returns or throws, so only its
            // own signals are kept from reloading this control.
            const QScopedValueRollback writing(writing_, true);
            return BeginRecordEdit(*t);
        }();
        if (!begun) {
            // A refused start puts the stored value back in the control.
            reload();
            return false;
        }
    }
    try {
        const QScopedValueRollback writing(writing_, true);
        if (!t->isEditing())
            t->edit();
        t->setValue(field_, value);
    } catch (const std::exception& error) {
        // A failed write shows its message, then reloads so the control shows what the record
        // holds.
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
        reload();
        return false;
    }
    return true;
}

bool DataLink::beginEdit()
{
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen() || t->fieldIndex(field_) < 0 || !readFailure_.isEmpty())
        return false;
    // The control itself decides whether to show the value as stored, keeping what it holds when the
    // record is as it was shown.
    const QScopedValueRollback writing(writing_, true);
    return BeginRecordEdit(*t);
}

void DataLink::reload()
{
    // A reload asked for during a load, or while this link writes, is dropped.
    if (loading_ || writing_)
        return;
    {
        // loading_ covers only the load itself; controls test loading() to ignore change signals
        // raised while they are loaded, as the date picker does.
        const QScopedValueRollback loading(loading_, true);
        runShowingFailure(load_);
    }
    // After the control shows it cannot be typed into, so that the box has the last word.
    tellReadFailure();
}

} // namespace costrel::widgets
