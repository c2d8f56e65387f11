/*
 * Checks where AppPaths places its files and folders. With COSTREL_HOME set, config files go under
 * its config folder and data folders under its data folder. With it cleared, the XDG config and
 * data homes are used, each with a costrel-works folder. Asking for a path creates nothing, and
 * the secret key never lies inside a data folder. The help folder comes from COSTREL_HELP_DIR, or
 * else from the source tree when nothing sits beside the program.
 */
#include "platform/os/app_paths.h"
#include "scoped_env.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using costrel::os::AppPaths;
using costrel::test::ScopedEnv;

namespace {

// The order here is the order the expected list in the next test follows.
QStringList allPaths()
{
    return {AppPaths::settingsFile(), AppPaths::aliasFile(),     AppPaths::secretKeyFile(),
            AppPaths::lockFile(),     AppPaths::programFolder(), AppPaths::defaultDatabaseFolder(),
            AppPaths::backupFolder(), AppPaths::restoreFolder()};
}

TEST(AppPaths, EverythingLivesUnderCostrelHomeWhenItIsSet)
{
    costrel::test::ScopedHome home;
    const QString root = home.path();
    EXPECT_EQ(allPaths(),
              (QStringList{root + "/config/settings.ini", root + "/config/aliases.ini",
                           root + "/config/secret.key", root + "/config/costrel.lock", root + "/data/program",
                           root + "/data/database", root + "/data/backups", root + "/data/restore"}));
    // Asking creates nothing.
    EXPECT_TRUE(QDir(root).isEmpty());
}

TEST(AppPaths, WithoutCostrelHomeTheXdgFoldersAreUsed)
{
    costrel::test::TempFolder folder;
    // With COSTREL_HOME cleared, settings and key files go under XDG_CONFIG_HOME and data folders
    // under XDG_DATA_HOME.
    ScopedEnv noHome("COSTREL_HOME", QByteArray());
    ScopedEnv config("XDG_CONFIG_HOME", (folder.path() + "/cfg").toLocal8Bit());
    ScopedEnv data("XDG_DATA_HOME", (folder.path() + "/share").toLocal8Bit());
    EXPECT_EQ(AppPaths::settingsFile(), folder.path() + "/cfg/costrel-works/settings.ini");
    EXPECT_EQ(AppPaths::secretKeyFile(), folder.path() + "/cfg/costrel-works/secret.key");
    EXPECT_EQ(AppPaths::programFolder(), folder.path() + "/share/costrel-works/program");
    EXPECT_EQ(AppPaths::restoreFolder(), folder.path() + "/share/costrel-works/restore");
}

TEST(AppPaths, TheKeyIsNeverInADatabaseFolder)
{
    costrel::test::ScopedHome home;
    // The trailing "/" makes a sibling whose name merely starts with the folder's name not count
    // as inside it.
    for (const QString& folder : {AppPaths::programFolder(), AppPaths::defaultDatabaseFolder(),
                                  AppPaths::backupFolder(), AppPaths::restoreFolder()})
        EXPECT_FALSE(AppPaths::secretKeyFile().startsWith(folder + "/")) << folder.toStdString();
}

TEST(AppPaths, HelpFolderLookup)
{
    costrel::test::TempFolder folder;
    {
        ScopedEnv help("COSTREL_HELP_DIR", folder.path().toLocal8Bit());
        EXPECT_EQ(AppPaths::helpFolder(), folder.path());
    }
    ScopedEnv noHelp("COSTREL_HELP_DIR", QByteArray());
    // The test program has no help folder beside it, so the source tree's is used.
    ASSERT_FALSE(QDir(QCoreApplication::applicationDirPath() + "/help").exists());
    const QString source = qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR");
    // COSTREL_TEST_SOURCE_DIR may be unset, and then only the "/help" ending below is checked.
    if (!source.isEmpty()) {
        EXPECT_EQ(AppPaths::helpFolder(), source + "/help");
    }
    EXPECT_TRUE(AppPaths::helpFolder().endsWith("/help"));
}

} // namespace
