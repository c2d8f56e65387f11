/*
 * Derives each of the program's files and folders from two roots, the config folder and the data
 * folder. Each root comes from the home variable when it is set, and otherwise from the standard
 * config or data location with the program's folder name added. Every file and folder function
 * builds on one of the two roots, so moving a root moves everything beneath it. The help folder is
 * worked out on its own, from its own variable, then folders near the executable, then the source
 * tree.
 */
#include "platform/os/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace costrel::os {

namespace {

const QString folderName = QStringLiteral("costrel-works");

QString home()
{
    // Unset and set-but-empty are treated alike; a relative value is made absolute against the
    // current directory and cleaned.
    const QString value = qEnvironmentVariable(AppPaths::HomeVariable);
    return value.isEmpty() ? QString() : QDir::cleanPath(QDir(value).absolutePath());
}

QString executableFolder()
{
    // Without an application object, the folder is read from the link to the running executable
    // under /proc.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QString AppPaths::configFolder()
{
    const QString root = home();
    if (!root.isEmpty())
        return root + QStringLiteral("/config");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + folderName;
}

QString AppPaths::dataFolder()
{
    const QString root = home();
    if (!root.isEmpty())
        return root + QStringLiteral("/data");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + folderName;
}

QString AppPaths::settingsFile()
{
    return configFolder() + QStringLiteral("/settings.ini");
}

QString AppPaths::aliasFile()
{
    return configFolder() + QStringLiteral("/aliases.ini");
}

QString AppPaths::secretKeyFile()
{
    return configFolder() + QStringLiteral("/secret.key");
}

QString AppPaths::lockFile()
{
    return configFolder() + QStringLiteral("/costrel.lock");
}

QString AppPaths::programFolder()
{
    return dataFolder() + QStringLiteral("/program");
}

QString AppPaths::defaultDatabaseFolder()
{
    return dataFolder() + QStringLiteral("/database");
}

QString AppPaths::backupFolder()
{
    return dataFolder() + QStringLiteral("/backups");
}

QString AppPaths::restoreFolder()
{
    return dataFolder() + QStringLiteral("/restore");
}

QString AppPaths::helpFolder()
{
    const QString given = qEnvironmentVariable(HelpVariable);
    if (!given.isEmpty())
        return QDir::cleanPath(QDir(given).absolutePath());
    const QString exe = executableFolder();
    // The first candidate that exists as a folder wins; cleanPath folds "bin/../share" into
    // "share".
    for (const QString& candidate :
         {exe + QStringLiteral("/help"), exe + QStringLiteral("/../share/costrel-works/help")}) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    // Returned without checking that it exists.
    return QStringLiteral(COSTREL_SOURCE_DIR "/help");
}

} // namespace costrel::os
