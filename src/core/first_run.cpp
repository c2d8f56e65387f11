#include "core/first_run.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "core/window_settings.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/program_options.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/os/alias_store.h"
#include "platform/os/app_paths.h"
#include "platform/os/settings_store.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/long_work.h"

#include <QDir>

namespace costrel::core {

namespace {

const QString completedName = QStringLiteral("Completed");
const QString aliasNameValue = QStringLiteral("Db alias name");

} // namespace

bool PrepareFreshInstallation(os::SettingsStore& settings)
{
    if (settings.keyExists(ProductKey))
        return false;
    os::SettingsStore::Batch batch(settings);
    settings.writeString(InstallKey, completedName, QStringLiteral("No"));
    settings.writeString(InstallKey, QStringLiteral("Database_path"), os::AppPaths::defaultDatabaseFolder());
    settings.writeString(InstallKey, QStringLiteral("Program_files_path"), os::AppPaths::programFolder());
    settings.writeString(InstallKey, QStringLiteral("Restore_path"), os::AppPaths::restoreFolder());
    settings.writeString(InstallKey, QStringLiteral("Backups"), os::AppPaths::backupFolder());
    settings.writeString(SettingsKey, aliasNameValue, DefaultDataAlias);
    batch.commit();
    QDir().mkpath(os::AppPaths::dataFolder());
    return true;
}

namespace {

// Each table created is written and synced, a wait for the disk: the creation runs aside while the
// window paints between its tables (when a long step runs; otherwise on the caller's thread). It
// touches only the new files, which nothing has open yet.
QStringList createAside(const std::function<QStringList(const data::CreationProgress&)>& create)
{
    const widgets::WorkProgress progress = widgets::LongWork::currentProgress();
    QStringList created;
    os::runAside(
        [&](const os::AsideProgress& tell) {
            created = create([&tell](std::int64_t done, std::int64_t total) {
                tell(done, total);
                return true;
            });
        },
        progress
            ? os::AsideProgress([progress](std::int64_t done, std::int64_t total) { progress(done, total); })
            : os::AsideProgress());
    return created;
}

} // namespace

QStringList CreateInstalledDatabases(const InstallationValues& values)
{
    if (!values.programFilesPath.isEmpty()) {
        const QStringList created = createAside([&](const data::CreationProgress& progress) {
            return data::createParametersDatabase(values.programFilesPath, progress);
        });
        if (created.contains(QStringLiteral("params.dbf"), Qt::CaseInsensitive)) {
            // The options as shipped open the program on the "Estimate" tab.
            dataset::Database parameters;
            parameters.setFolder(values.programFilesPath);
            dataset::TableComponent params;
            params.setDatabase(&parameters);
            params.setTableName(QStringLiteral("params.dbf"));
            params.open();
            data::ProgramOptions options;
            options.PAGE = 1;
            options.write(params, {QStringLiteral("PAGE")});
            params.close();
        }
    }
    if (values.databasePath.isEmpty())
        return {};
    return createAside([&](const data::CreationProgress& progress) {
        return data::createDataDatabase(values.databasePath, progress);
    });
}

namespace {

InstallationValues readInstallationAndAliases(data::MainState& state, os::SettingsStore& settings,
                                              os::AliasStore& aliases, bool& written)
{
    InstallationValues values;
    state.FirstRun = false;
    if (settings.keyExists(ProductKey) && settings.keyExists(InstallKey) &&
        settings.readString(InstallKey, completedName) == QLatin1String("No")) {
        state.FirstRun = true;
        values.databasePath = settings.readString(InstallKey, QStringLiteral("Database_path"));
        values.programFilesPath = settings.readString(InstallKey, QStringLiteral("Program_files_path"));
        values.restorePath = settings.readString(InstallKey, QStringLiteral("Restore_path"));
        values.backups = settings.readString(InstallKey, QStringLiteral("Backups"));
        // Carried into BUDIR by the first run's writes, whatever becomes of the aliases below.
        state.InstalledBackupFolder = values.backups;
    }

    if (!settings.keyExists(SettingsKey)) {
        state.DataAliasName = DefaultDataAlias;
        return values;
    }
    state.DataAliasName = settings.readString(SettingsKey, aliasNameValue);
    if (!state.FirstRun)
        return values;

    // An installation that left no alias name would give the aliases an empty name; take the default
    // and write it, so that every later start agrees.
    if (state.DataAliasName.trimmed().isEmpty()) {
        state.DataAliasName = DefaultDataAlias;
        settings.writeString(SettingsKey, aliasNameValue, state.DataAliasName);
        written = true;
    }
    aliases.addOrReplace(ParametersAlias, values.programFilesPath);
    aliases.addOrReplace(RestoreAlias, values.restorePath);
    state.RestoreFolder = aliases.path(RestoreAlias);
    if (!state.RestoreFolder.isEmpty() && !QDir(state.RestoreFolder).exists())
        QDir().mkdir(state.RestoreFolder);
    // A first run that failed runs again at the next start. By then the user may have switched to
    // another database: only the alias the installation's data was given is pointed at its folder,
    // never one the user chose.
    QString ownAlias = settings.readString(InstallKey, InstalledAliasValue);
    if (ownAlias.isEmpty()) {
        ownAlias = state.DataAliasName;
        settings.writeString(InstallKey, InstalledAliasValue, ownAlias);
        written = true;
    }
    aliases.addOrReplace(ownAlias, values.databasePath);
    return values;
}

} // namespace

InstallationValues ReadInstallationAndAliases(data::MainState& state, os::SettingsStore& settings,
                                              os::AliasStore& aliases)
{
    // Every value from one reading of the file; what a first run writes is saved once, at the end.
    os::SettingsStore::Batch oneRead(settings);
    bool written = false;
    InstallationValues values = readInstallationAndAliases(state, settings, aliases, written);
    if (written)
        oneRead.commit();
    return values;
}

void WriteFirstRunOptions(TMainScreen& screen, StartupServices& services)
{
    data::MainState& state = screen.State;
    data::TEstimateData& data = *screen.Data;

    state.Country = 1;
    dataset::TableComponent& qbsetup = data.QBSetupTable;
    qbsetup.first();
    qbsetup.edit();
    qbsetup.setNumber(QStringLiteral("USCAN"), 1);
    qbsetup.post();
    qbsetup.refresh();

    state.BackupFolder = state.InstalledBackupFolder;
    data::ProgramOptions options;
    options.BUDIR = state.BackupFolder;
    options.RSDIR = state.RestoreFolder;
    options.SF6 = true;
    options.ORGID = static_cast<double>(state.OrganizationId);
    options.write(data.ParamsTable, {QStringLiteral("BUDIR"), QStringLiteral("RSDIR"), QStringLiteral("SF6"),
                                     QStringLiteral("ORGID")});
    data.ParamsTable.refresh();

    services.SetDefaultNamesClick(screen);
    // Every record so far is a default of a new installation: one that joins an organisation takes
    // the organisation's records over these.
    services.StampAllTables(screen, true);
    services.UpdateAllEstimates(screen);
}

void MarkInstallationCompleted(os::SettingsStore& settings)
{
    if (settings.keyExists(InstallKey))
        settings.writeString(InstallKey, completedName, QStringLiteral("Yes"));
}

} // namespace costrel::core
