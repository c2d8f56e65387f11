/*
 * Creates a temporary data database and a temporary parameters database, points the estimate data
 * module at them, and marks the main state as open and started. It then opens every table
 * component that is neither a reference nor a transfer table and that lives in the data database
 * or is the params table. Tests add rows through add(), which appends a record, lets the caller
 * fill it, then posts it.
 */
#pragma once

// A fresh data database with the data module pointed at it and every synchronised table open.

#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QLocale>

#include <functional>

namespace costrel::sync::test {

class SyncStore {
public:
    SyncStore()
    {
        // Fixing the default locale keeps any text formatted through QLocale the same on every
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        data::createDataDatabase(folder.path());
        data::createParametersDatabase(parameters.path());
        data.CostrelDatabase.setFolder(folder.path());
        data.ParametersDatabase.setFolder(parameters.path());
        state.DatabaseOpen = true;
        state.StartupDone = true;
        state.OrganizationId = 77;
        state.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo",
                                "Per yard", "Basis 6",     "Basis 7",  "Basis 8",   "Basis 9",
                                "Basis 10", "Basis 11",    "Basis 12", "Basis 13",  "Basis 14"};
        // This runs after setFolder, so each component opens its file in the temporary folders.
        // The params table is the one component opened from the parameters database.
        for (const auto& entry : data.tables())
            if (entry.role != data::ComponentRole::Reference && entry.role != data::ComponentRole::Transfer &&
                (entry.database == &data.CostrelDatabase || entry.component == &data.ParamsTable))
                entry.component->open();
    }

    // Appends one record and posts it; fill sets the fields.
    static void add(dataset::TableComponent& table, const std::function<void(dataset::TableComponent&)>& fill)
    {
        table.append();
        fill(table);
        table.post();
    }

    // Members are built in declaration order, so both folders exist before data and state and are
    // destroyed after them.
    costrel::test::TempFolder folder;
    costrel::test::TempFolder parameters;
    data::TEstimateData data;
    data::MainState state;
};

} // namespace costrel::sync::test
