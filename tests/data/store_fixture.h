#pragma once

// A fresh data database with the data module pointed at it, for the tests of the module's handlers.
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

namespace costrel::data::test {

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        state.DatabaseOpen = true;
        state.StartupDone = true;
    }

    // Appends one record through a component and posts it; fill sets the fields.
    static void add(dataset::TableComponent& table, const std::function<void(dataset::TableComponent&)>& fill)
    {
        table.append();
        fill(table);
        table.post();
    }

    costrel::test::TempFolder folder;
    TEstimateData data;
    MainState state;
};

} // namespace costrel::data::test
