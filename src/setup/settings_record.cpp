/*
 * Opens the single record of a settings table for writing: EditSettingsRecord edits the first
 * record, or on an empty table calls AppendSettingsRecord, which takes a new unique key before
 * appending and fills the key, ORGID, CREATION and DELETEDX.
 */
#include "setup/settings_record.h"

#include "data/main_state.h"
#include "data/record_stamping.h"
#include "platform/dataset/table_component.h"

namespace costrel::setup {

void AppendSettingsRecord(data::MainState& state, dataset::TableComponent& table, const QString& keyField)
{
    const data::RecordId id = data::NewUniqueId(state, table, keyField);
    table.append();
    table.setInteger(keyField, id);
    table.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    table.setNumber(QStringLiteral("CREATION"), 0);
    table.setBoolean(QStringLiteral("DELETEDX"), false);
    // WINDOWS is set only on tables that have the field, so both settings tables can share this
    // routine.
    if (table.hasField(QStringLiteral("WINDOWS")))
        table.setBoolean(QStringLiteral("WINDOWS"), true);
}

void EditSettingsRecord(data::MainState& state, dataset::TableComponent& table, const QString& keyField)
{
    if (table.isEmpty()) {
        AppendSettingsRecord(state, table, keyField);
    } else {
        table.first();
        table.edit();
    }
    // A first run writes the settings as shipped: defaults, which any record of the organisation
    // takes the place of.
    if (state.FirstRun)
        state.FirstRunMade.noteWritten(table.tableName(), table.integer(keyField));
}

} // namespace costrel::setup
