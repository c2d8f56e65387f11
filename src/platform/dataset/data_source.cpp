/*
 * Passes one TableComponent's signals on to controls. setDataSet drops every connection to the
 * previous table, connects the new one, and always announces stateChanged, rowsReset and scrolled,
 * even when the table is null. Signals that change what controls show are held back while the
 * table's controls are disabled.
 */
#include "platform/dataset/data_source.h"

#include "platform/dataset/table_component.h"

namespace costrel::dataset {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(TableComponent* table, QObject* parent) : QObject(parent)
{
    setDataSet(table);
}

TableComponent* DataSource::dataSet() const
{
    return table_;
}

void DataSource::setDataSet(TableComponent* table)
{
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    table_ = table;
    if (table) {
        // Wraps a signal of this class in a slot that emits it only while table_ (a QPointer, null
        // once the table is deleted) is set and its controls are enabled.
        auto gated = [this](auto signal) {
            return [this, signal] {
                if (table_ && !table_->controlsDisabled())
                    emit(this->*signal)();
            };
        };
        // Connected directly, so it passes even while controls are disabled.
        connections_ << connect(table, &TableComponent::rowsAboutToChange, this,
                                &DataSource::rowsAboutToChange);
        connections_ << connect(table, &TableComponent::aboutToCancel, this, &DataSource::aboutToCancel);
        connections_ << connect(table, &TableComponent::scrolled, this, gated(&DataSource::scrolled));
        connections_ << connect(table, &TableComponent::rowsReset, this, gated(&DataSource::rowsReset));
        connections_ << connect(table, &TableComponent::stateChanged, this, gated(&DataSource::stateChanged));
        connections_ << connect(table, &TableComponent::recordEdited, this, [this](int field) {
            if (table_ && !table_->controlsDisabled())
                emit recordEdited(field);
        });
        // Everything held back while the controls were disabled is announced at once.
        connections_ << connect(table, &TableComponent::controlsEnabled, this, [this] {
            emit stateChanged();
            emit rowsReset();
            emit scrolled();
        });
    }
    emit stateChanged();
    emit rowsReset();
    emit scrolled();
}

} // namespace costrel::dataset
