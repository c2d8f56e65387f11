#pragma once

#include "platform/os/settings_store.h"

#include <QString>
#include <QStringList>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data
namespace costrel::os {
class AliasStore;
class SettingsStore;
} // namespace costrel::os

namespace costrel::core {

class TMainScreen;
class StartupServices;

inline const QString& ProductKey = os::ProgramSettingsKey;
inline const QString InstallKey = os::ProgramSettingsKey + QStringLiteral("\\Install");
inline const QString DefaultDataAlias = QStringLiteral("CWXData");
inline const QString ParametersAlias = QStringLiteral("CWUXData");
inline const QString RestoreAlias = QStringLiteral("CWDbRs");
// Under the "Install" key: the alias the first run gave the installation's data database.
inline const QString InstalledAliasValue = QStringLiteral("Installed data alias");

// The folders an installation chose ("Install" key).
struct InstallationValues {
    QString databasePath;     // "Database_path"
    QString programFilesPath; // "Program_files_path": the parameters database
    QString restorePath;      // "Restore_path"
    QString backups;          // "Backups"
};

// On a machine the program has never run on (no product key), writes what an installation leaves:
// the "Install" values with "Completed" "No" and the folders under the program's root, and the data
// alias name. Returns whether it did; an existing installation is left alone.
bool PrepareFreshInstallation(os::SettingsStore& settings);

// Makes the parameters database and an empty data database in the installation's folders, as an
// installation did; tables that exist are kept. A params.dbf made here opens the program on the
// "Estimate" tab. Returns the data tables it created. Throws dbf::DbfError.
QStringList CreateInstalledDatabases(const InstallationValues& values);

// Start-up's reading of the installation values: sets FirstRun and DataAliasName and, on a first
// run, points the three aliases at the installation's folders and sets RestoreFolder (creating
// that folder). Returns the installation values (empty unless this is a first run).
InstallationValues ReadInstallationAndAliases(data::MainState& state, os::SettingsStore& settings,
                                              os::AliasStore& aliases);

// The first run's writes once the database is open: country, backup and restore folders and
// organisation id in the options, the default estimate fields, stamps on every record and every
// estimate refreshed.
void WriteFirstRunOptions(TMainScreen& screen, StartupServices& services);

// "Completed" "Yes": only once a first run has gone through, so that a failed one runs again.
void MarkInstallationCompleted(os::SettingsStore& settings);

} // namespace costrel::core
