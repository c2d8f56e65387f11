#include "core/first_run.h"
#include "core/window_settings.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/os/alias_store.h"
#include "platform/os/app_paths.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/long_work.h"
#include "program_fixture.h"
#include "support/held_disk_step.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// An installation's registry values in a settings file of the test's own.
struct Installation {
    test::TempFolder folder;
    os::SettingsStore settings{folder.file("settings.ini")};
    os::AliasStore aliases{folder.file("aliases.ini")};

    void write(const QString& completed, bool settingsKey, const QString& aliasName = "Jobs")
    {
        settings.writeString(core::InstallKey, "Completed", completed);
        settings.writeString(core::InstallKey, "Database_path", folder.file("db"));
        settings.writeString(core::InstallKey, "Program_files_path", folder.file("program"));
        settings.writeString(core::InstallKey, "Restore_path", folder.file("restore"));
        settings.writeString(core::InstallKey, "Backups", folder.file("backups"));
        if (settingsKey)
            settings.writeString(core::SettingsKey, "Db alias name", aliasName);
    }
};

// A table of a database folder, opened on its own.
struct OpenTable {
    dataset::Database database;
    dataset::TableComponent table;
    OpenTable(const QString& folder, const QString& name)
    {
        database.setFolder(folder);
        table.setDatabase(&database);
        table.setTableName(name);
        table.open();
        table.first();
    }
};

} // namespace

TEST(FirstRun, OnlyCompletedNoExactlyIsAFirstRunAndOnlyThenAreAliasesSet)
{
    struct Case {
        const char* completed;
        bool settingsKey;
        bool firstRun;
        const char* alias;
        bool aliasesSet;
    };
    for (const Case c :
         {Case{"No", true, true, "Jobs", true}, Case{"no", true, false, "Jobs", false},
          Case{"Yes", true, false, "Jobs", false}, Case{"No", false, true, "CWXData", false}}) {
        Installation install;
        install.write(c.completed, c.settingsKey);
        data::MainState state;
        core::ReadInstallationAndAliases(state, install.settings, install.aliases);
        EXPECT_EQ(state.FirstRun, c.firstRun) << c.completed;
        EXPECT_EQ(state.DataAliasName, c.alias) << c.completed;
        EXPECT_EQ(install.aliases.names().size(), c.aliasesSet ? 3 : 0) << c.completed;
        if (c.aliasesSet) {
            EXPECT_EQ(install.aliases.path("Jobs"), install.folder.file("db"));
            EXPECT_EQ(install.aliases.path(core::ParametersAlias), install.folder.file("program"));
            EXPECT_EQ(install.aliases.path(core::RestoreAlias), install.folder.file("restore"));
            EXPECT_EQ(state.RestoreFolder, install.folder.file("restore"));
            EXPECT_TRUE(QDir(state.RestoreFolder).exists());
        }
        // Marking the installation completed is left to the end of a successful start-up.
        EXPECT_EQ(install.settings.readString(core::InstallKey, "Completed"), c.completed);
    }
}

TEST(FirstRun, AnExistingAliasIsPointedAtTheInstallationsFolder)
{
    Installation install;
    install.write("No", true);
    install.aliases.addOrReplace("cwuxdata", install.folder.file("elsewhere"));
    data::MainState state;
    core::ReadInstallationAndAliases(state, install.settings, install.aliases);
    EXPECT_EQ(install.aliases.names().filter("CWUXData", Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(install.aliases.path(core::ParametersAlias), install.folder.file("program"));
}

TEST(FirstRun, AMissingAliasNameTakesTheDefaultAndKeepsIt)
{
    Installation install;
    install.write("No", true, "");
    data::MainState state;
    core::ReadInstallationAndAliases(state, install.settings, install.aliases);
    EXPECT_EQ(state.DataAliasName, core::DefaultDataAlias);
    EXPECT_EQ(install.aliases.path(core::DefaultDataAlias), install.folder.file("db"));
    EXPECT_EQ(install.settings.readString(core::SettingsKey, "Db alias name"), core::DefaultDataAlias);
}

TEST(FirstRun, AStoredOrganisationIdStaysOrIsDrawnAndStampsEveryRecord)
{
    for (const double stored : {5.0, 1.0}) {
        test::ScopedHome home;
        {
            os::SettingsStore settings;
            core::PrepareFreshInstallation(settings);
        }
        core::CreateInstalledDatabases({os::AppPaths::defaultDatabaseFolder(), os::AppPaths::programFolder(),
                                        os::AppPaths::restoreFolder(), os::AppPaths::backupFolder()});
        {
            OpenTable params(os::AppPaths::programFolder(), "params.dbf");
            data::ProgramOptions options;
            options.ORGID = stored;
            options.write(params.table, {"ORGID"});
            OpenTable company(os::AppPaths::defaultDatabaseFolder(), "company.dbf");
            company.table.append();
            company.table.setInteger("CID", 77);
            company.table.setInteger("ORGID", 0);
            company.table.post();
        }
        ProgramRun run;
        run.start();
        ASSERT_TRUE(run.screen.State.FirstRun);
        const std::int64_t id = run.screen.State.OrganizationId;
        if (stored >= 2) {
            EXPECT_EQ(id, stored);
        } else {
            EXPECT_GE(id, 0);
            EXPECT_LT(id, 86400000);
        }
        EXPECT_EQ(run.options().ORGID, id);
        EXPECT_EQ(run.options().SF6, true);
        EXPECT_EQ(run.data.QBSetupTable.integer("USCAN"), 1);
        EXPECT_EQ(run.screen.State.Country, 1);
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", std::int64_t{77}));
        EXPECT_EQ(run.data.CompanyTable.integer("ORGID"), id) << "stored " << stored;
    }
}

// The default bid template that a first run lays out is named by every bid made with it, so it
// carries the start's time and travels with the first sync; the other defaults keep UPDATE 0, so that
// an installation joining an organisation takes the organisation's records over them.
TEST(FirstRun, TheDefaultBidTemplateCarriesTheStartsTime)
{
    test::ScopedHome home;
    {
        os::SettingsStore settings;
        core::PrepareFreshInstallation(settings);
    }
    core::CreateInstalledDatabases({os::AppPaths::defaultDatabaseFolder(), os::AppPaths::programFolder(),
                                    os::AppPaths::restoreFolder(), os::AppPaths::backupFolder()});
    const double before = data::CurrentUpdateStamp(false) - 3600 - 1;
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.FirstRun);
    OpenTable templates(os::AppPaths::defaultDatabaseFolder(), "bidfrmt.dbf");
    ASSERT_EQ(templates.table.recordCount(), 1);
    templates.table.first();
    EXPECT_GT(templates.table.number("UPDATE"), before);
    EXPECT_EQ(templates.table.number("CREATION"), 0);
    OpenTable fields(os::AppPaths::defaultDatabaseFolder(), "fields.dbf");
    ASSERT_GE(fields.table.recordCount(), 1);
    fields.table.first();
    EXPECT_EQ(fields.table.number("UPDATE"), 0);
}

// Creating the installation's databases writes and syncs every table, a wait for the disk: in a long
// step (as at start-up) each table is written on a thread of its own while the window's thread goes
// on turning its event loop, even while the disk holds a table's commit up; every table is there
// afterwards, and the next creation finds nothing to make.
TEST(FirstRun, TheDatabasesAreCreatedAsideWhileTheWindowTurns)
{
    test::ScopedHome home;
    {
        os::SettingsStore settings;
        core::PrepareFreshInstallation(settings);
    }
    const core::InstallationValues values{os::AppPaths::defaultDatabaseFolder(),
                                          os::AppPaths::programFolder(), os::AppPaths::restoreFolder(),
                                          os::AppPaths::backupFolder()};
    QStringList created;
    test::HeldDiskStep disk("committed");
    {
        widgets::LongWork work;
        created = core::CreateInstalledDatabases(values);
    }
    EXPECT_GT(disk.reached(), 25);
    EXPECT_EQ(disk.reachedOnCaller(), 0);
    EXPECT_TRUE(disk.heldWhileTurning());
    EXPECT_EQ(created.size(), 25);
    EXPECT_TRUE(QFileInfo::exists(QDir(values.databasePath).filePath(QStringLiteral("estimate.dbf"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(values.programFilesPath).filePath(QStringLiteral("params.dbf"))));
    EXPECT_TRUE(core::CreateInstalledDatabases(values).isEmpty());
}

// A first run over a data folder that already holds records (a reinstall, a second workstation on a
// shared folder): every record it found carries the start's time, so that the next sync sends it and
// no server copy silently wins over it, also when another workstation's clock ran ahead of this one's
// when it stamped the record; only what the first run wrote itself keeps UPDATE 0.
TEST(FirstRun, TheRecordsTheFolderHeldCarryTheStartsTime)
{
    test::ScopedHome home;
    {
        os::SettingsStore settings;
        core::PrepareFreshInstallation(settings);
    }
    const QString folder = os::AppPaths::defaultDatabaseFolder();
    core::CreateInstalledDatabases(
        {folder, os::AppPaths::programFolder(), os::AppPaths::restoreFolder(), os::AppPaths::backupFolder()});
    const struct {
        const char* table;
        const char* key;
    } held[] = {{"parts.DBF", "PARTID"}, {"labor.dbf", "LABORID"}, {"company.dbf", "CID"}};
    // Long ago, and ten minutes and a day ahead of this machine's clock.
    const double now = data::CurrentUpdateStamp(false);
    const double stamps[] = {800000001.5, now + 3600 + 600, now + 3600 + 86400};
    for (const auto& h : held) {
        OpenTable t(folder, h.table);
        for (int id = 1; id <= 3; ++id) {
            t.table.append();
            t.table.setInteger(h.key, id);
            t.table.setNumber("UPDATE", stamps[id - 1]);
            t.table.setNumber("CREATION", stamps[id - 1]);
            t.table.setInteger("ORGID", 3);
            t.table.setBoolean("DELETEDX", false);
            t.table.post();
        }
    }
    const double before = data::CurrentUpdateStamp(false) - 3600 - 1;
    std::int64_t organisation = 0;
    {
        ProgramRun run;
        run.start();
        ASSERT_TRUE(run.screen.State.FirstRun);
        organisation = run.screen.State.OrganizationId;
        run.shutDown();
    }
    const double after = data::CurrentUpdateStamp(false) + 3600 + 1;
    for (const auto& h : held) {
        OpenTable t(folder, h.table);
        ASSERT_EQ(t.table.recordCount(), 3) << h.table;
        for (t.table.first(); !t.table.eof(); t.table.next()) {
            EXPECT_GT(t.table.number("UPDATE"), before) << h.table;
            EXPECT_LT(t.table.number("UPDATE"), after) << h.table;
            EXPECT_EQ(t.table.number("CREATION"), 0) << h.table;
            EXPECT_EQ(t.table.integer("ORGID"), organisation) << h.table;
        }
    }
    OpenTable fields(folder, "fields.dbf");
    ASSERT_GE(fields.table.recordCount(), 1);
    EXPECT_EQ(fields.table.number("UPDATE"), 0);
    EXPECT_EQ(fields.table.integer("ORGID"), organisation);
}

// A first run that failed runs again; meanwhile the user switched to a database of their own.
TEST(FirstRun, ARepeatedFirstRunLeavesTheAliasTheUserChoseAlone)
{
    Installation install;
    install.write("No", true, "Jobs");
    data::MainState first;
    core::ReadInstallationAndAliases(first, install.settings, install.aliases);
    ASSERT_EQ(install.aliases.path("Jobs"), install.folder.file("db"));

    // The user makes "Mine" and switches to it; the installation is still not completed.
    install.aliases.addOrReplace("Mine", install.folder.file("mine"));
    install.settings.writeString(core::SettingsKey, "Db alias name", "Mine");
    install.aliases.addOrReplace("Jobs", install.folder.file("moved"));

    data::MainState again;
    core::ReadInstallationAndAliases(again, install.settings, install.aliases);
    EXPECT_TRUE(again.FirstRun);
    EXPECT_EQ(again.DataAliasName, "Mine");
    EXPECT_EQ(install.aliases.path("Mine"), install.folder.file("mine"));
    // The installation's own alias is set up again.
    EXPECT_EQ(install.aliases.path("Jobs"), install.folder.file("db"));
}

TEST(FirstRun, TheBackupFolderIsReadWheneverTheFirstRunRuns)
{
    for (bool settingsKey : {true, false}) {
        Installation install;
        install.write("No", settingsKey);
        data::MainState state;
        core::ReadInstallationAndAliases(state, install.settings, install.aliases);
        EXPECT_TRUE(state.FirstRun) << settingsKey;
        EXPECT_EQ(state.InstalledBackupFolder, install.folder.file("backups")) << settingsKey;
    }
}
