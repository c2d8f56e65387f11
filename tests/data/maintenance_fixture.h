#pragma once

#include "data/database_creation.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "platform/dbf/table.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace costrel::test {

using Record = std::vector<std::pair<const char*, QVariant>>;

// A parameters database and a data database as an installation makes them, the data module pointed
// at both, message boxes recorded and the clock standing still.
class MaintenanceFixture : public ::testing::Test {
protected:
    MaintenanceFixture()
    {
        parameters = folder.file("program");
        dataFolder = folder.file("data");
        data::createParametersDatabase(parameters);
        data::createDataDatabase(dataFolder);
        state.ParametersFolder = parameters;
        state.DataFolder = dataFolder;
        state.CloseMainWindow = [this] { ++closeRequests; };
        state.ShowStatusText = [this](int panel, const QString& text) { statusLog.push_back({panel, text}); };
        data::PointDatabases(state, store);
    }

    // Replaces a table (of the data folder unless another is given) by one of the given structure
    // holding the records.
    void writeTable(const QString& name, const dbf::TableDef& definition, const std::vector<Record>& records,
                    QString in = {})
    {
        if (in.isEmpty())
            in = dataFolder;
        dbf::deleteTable(in, name);
        dbf::createTable(in, name, definition);
        append(name, records, in);
    }

    void append(const QString& name, const std::vector<Record>& records, QString in = {})
    {
        dbf::Table file;
        file.open(in.isEmpty() ? dataFolder : in, name);
        for (const Record& record : records) {
            file.clearBuffer();
            for (const auto& [field, value] : record)
                file.setValue(field, value);
            file.append();
        }
    }

    // The current structure of a table with some fields and the last tags left out.
    static dbf::TableDef currentWithout(const QString& table, const std::vector<std::string>& fields,
                                        int tagsLeftOut = 0)
    {
        dbf::TableDef def = data::schemaFor(table).definition;
        std::erase_if(def.fields, [&](const dbf::FieldDef& f) {
            return std::find(fields.begin(), fields.end(), f.name) != fields.end();
        });
        def.tags.resize(def.tags.size() - static_cast<size_t>(tagsLeftOut));
        return def;
    }

    TempFolder folder;
    QString parameters;
    QString dataFolder;
    TestClock clock{QDateTime(QDate(2016, 5, 20), QTime(10, 30, 15, 250))};
    data::MainState state;
    data::TEstimateData store;
    MessageRecorder boxes;
    int closeRequests = 0;
    std::vector<std::pair<int, QString>> statusLog;
};

} // namespace costrel::test
