#include "platform/os/os_profile.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using costrel::os::OsProfile;

namespace {

TEST(OsProfile, AdministratorMeansMayWriteTheProgramFolder)
{
    costrel::test::TempFolder folder;
    EXPECT_TRUE(OsProfile::isAdministrator(folder.path()));
    // Not made yet: judged by the folder it would be made in.
    EXPECT_TRUE(OsProfile::isAdministrator(folder.path() + "/program/not/yet"));
    if (::geteuid() == 0) {
        EXPECT_TRUE(OsProfile::isAdministrator("/proc/1"));
        GTEST_SKIP() << "root may write everywhere";
    }
    const QString locked = folder.path() + "/locked";
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(OsProfile::isAdministrator(locked));
    EXPECT_FALSE(OsProfile::isAdministrator(locked + "/program"));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
