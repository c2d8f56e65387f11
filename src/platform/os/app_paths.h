#pragma once

#include <QString>

namespace costrel::os {

// Where the program keeps its files: one root, so that tests and side-by-side installations can move
// everything with one environment variable.
//
// With COSTREL_HOME set:            otherwise (XDG):
//   $COSTREL_HOME/config/             $XDG_CONFIG_HOME/costrel-works/   (~/.config/costrel-works)
//     settings.ini   registry keys and values
//     aliases.ini    database aliases (name, PATH=)
//     secret.key     key of the protected passwords, mode 0600
//     costrel.lock   single-instance lock
//   $COSTREL_HOME/data/               $XDG_DATA_HOME/costrel-works/     (~/.local/share/costrel-works)
//     program/       the parameters database (program folder)
//     database/      the default data database
//     backups/       backup archives
//     restore/       the restore folder
//
// Help pages: $COSTREL_HELP_DIR when set; else a "help" folder beside the executable; else
// ../share/costrel-works/help relative to the executable (an installed tree); else the source tree's
// help folder.
//
// Every function reads the environment at the time of the call and creates nothing.
class AppPaths {
public:
    static constexpr const char* HomeVariable = "COSTREL_HOME";
    static constexpr const char* HelpVariable = "COSTREL_HELP_DIR";

    static QString configFolder();
    static QString dataFolder();

    static QString settingsFile();
    static QString aliasFile();
    static QString secretKeyFile();
    static QString lockFile();

    static QString programFolder();
    static QString defaultDatabaseFolder();
    static QString backupFolder();
    static QString restoreFolder();

    static QString helpFolder();
};

} // namespace costrel::os
