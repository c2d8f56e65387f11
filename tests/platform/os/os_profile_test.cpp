#include "platform/os/os_profile.h"
#include "support/ordinary_file_rights.h"
#include "support/temp_folder.h"

#include <QDir>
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

    // A folder anyone may write and one no one may; the test's folder open to all, so that an ordinary
    // user reaches both.
    const auto readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    const auto writable = readable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const QString shared = folder.file("shared"), locked = folder.file("locked");
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(locked));
    QFile::setPermissions(folder.path(), readable | QFile::WriteOwner);
    QFile::setPermissions(shared, writable);
    QFile::setPermissions(locked, readable);
    // Root may write the locked folder too, and any other.
    EXPECT_EQ(OsProfile::isAdministrator(locked), ::geteuid() == 0);
    if (::geteuid() == 0) {
        EXPECT_TRUE(OsProfile::isAdministrator("/proc/1"));
    }
    {
        const costrel::test::OrdinaryFileRights ordinary;
        ASSERT_TRUE(costrel::test::OrdinaryFileRights::held())
            << "the file rights of an ordinary user could not be taken";
        const struct {
            QString programFolder;
            bool administrator;
        } cases[] = {
            {shared, true},
            {shared + "/program/not/yet", true},
            {locked, false},
            {locked + "/program", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(OsProfile::isAdministrator(c.programFolder), c.administrator)
                << c.programFolder.toStdString();
    }
    QFile::setPermissions(locked, readable | QFile::WriteOwner);
}

} // namespace
