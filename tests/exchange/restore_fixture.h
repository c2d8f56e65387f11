#pragma once

// A parameters database and a live data database as an installation makes them, the data module
// pointed at both, a restore folder and a backup folder, message boxes recorded and the clock
// standing still.
#include "data/database_creation.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "data/update_stamp.h"
#include "exchange/backup_archive.h"
#include "exchange/restore_extraction.h"
#include "platform/dbf/table.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <QDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace costrel::test {

using Record = std::vector<std::pair<const char*, QVariant>>;

class RestoreFixture : public ::testing::Test {
protected:
    RestoreFixture()
    {
        parameters = folder.file("program");
        dataFolder = folder.file("data");
        restoreFolder = folder.file("restore");
        backupFolder = folder.file("backups");
        QDir().mkpath(backupFolder);
        data::createParametersDatabase(parameters);
        data::createDataDatabase(dataFolder);
        state.ParametersFolder = parameters;
        state.DataFolder = dataFolder;
        state.RestoreFolder = restoreFolder;
        state.OrganizationId = 4242;
        state.CloseMainWindow = [this] { steps << "CloseMainWindow"; };
        state.ShowStatusText = [this](int panel, const QString& text) { statusLog.push_back({panel, text}); };
        data::PointDatabases(state, store);
    }
    // A restore's extraction is removed on another thread once let go of: it goes before the folder
    // does, or the two removals race and each leaves the other's part behind.
    ~RestoreFixture() override { exchange::WaitForExtractionRemovals(); }

    // Replaces a table of a folder (the data folder unless given) by one of the given structure (the
    // current one unless given) holding the records.
    void writeTable(const QString& name, const std::vector<Record>& records, QString in = {},
                    const dbf::TableDef* definition = nullptr)
    {
        if (in.isEmpty())
            in = dataFolder;
        const QString stored = QFileInfo(dbf::resolveTablePath(in, name)).fileName();
        dbf::deleteTable(in, stored);
        dbf::createTable(in, stored, definition ? *definition : data::schemaFor(name).definition);
        dbf::Table file;
        file.open(in, stored);
        for (const Record& record : records) {
            file.clearBuffer();
            for (const auto& [field, value] : record)
                file.setValue(field, value);
            file.append();
        }
    }

    // The live records of a table (not deleted in the file), each as field name -> value.
    std::vector<QVariantMap> readTable(const QString& name, QString in = {}) const
    {
        dbf::Table file;
        file.open(in.isEmpty() ? dataFolder : in, name);
        std::vector<QVariantMap> rows;
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (file.isDeleted())
                continue;
            QVariantMap row;
            for (int f = 0; f < file.fieldCount(); ++f)
                row.insert(QString::fromStdString(file.fields()[size_t(f)].name), file.value(f));
            rows.push_back(row);
        }
        return rows;
    }

    static const QVariantMap* withKey(const std::vector<QVariantMap>& rows, const QString& key, qint64 id)
    {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const QVariantMap& r) { return r.value(key).toLongLong() == id; });
        return it == rows.end() ? nullptr : &*it;
    }

    // Archives the data folder as it stands, as "Backup to file" does, leaving out the named tables.
    QString backUp(const QStringList& leftOut = {})
    {
        QStringList names = exchange::FilesToBackUp(dataFolder, "CWXData");
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& n) {
                                       return leftOut.contains(QFileInfo(n).completeBaseName(),
                                                               Qt::CaseInsensitive);
                                   }),
                    names.end());
        const QString archive = backupFolder + "/CWXData_backup.zip";
        exchange::WriteBackupArchive(archive, dataFolder, names, {});
        return archive;
    }

    double now() const { return data::CurrentUpdateStamp(false); }

    TempFolder folder;
    QString parameters, dataFolder, restoreFolder, backupFolder;
    TestClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 40, 500))};
    data::MainState state;
    data::TEstimateData store;
    MessageRecorder boxes;
    QStringList steps;
    std::vector<std::pair<int, QString>> statusLog;
};

} // namespace costrel::test
