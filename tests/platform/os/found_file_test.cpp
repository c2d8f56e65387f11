// Files the program finds in folders it does not fully own: a named pipe, a device, a socket or a
// folder under such a name is refused with a reason that names it, and never waited on.
#include "platform/os/alias_store.h"
#include "platform/os/app_paths.h"
#include "platform/os/found_file.h"
#include "platform/os/os_error.h"
#include "platform/os/secret_box.h"
#include "platform/os/settings_store.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <unistd.h>

using namespace costrel::os;

namespace {

TEST(FoundFile, OnlyARegularFileIsOpenedAndAnythingElseIsNamed)
{
    costrel::test::TempFolder folder;
    const QString file = folder.write("plain.txt", "text");
    costrel::test::PipeInPlace pipe(folder.file("pipe"));
    ASSERT_TRUE(pipe.made());
    QDir(folder.path()).mkdir("folder");

    QByteArray bytes;
    QString reason;
    EXPECT_TRUE(ReadFoundFile(file, bytes, &reason)) << reason.toStdString();
    EXPECT_EQ(bytes, "text");

    struct Case {
        QString path;
        int flags;
        QString reason;
    };
    const Case cases[] = {
        {folder.file("pipe"), O_RDONLY, folder.file("pipe") + ": a named pipe, not a file"},
        {folder.file("pipe"), O_WRONLY, folder.file("pipe") + ": a named pipe, not a file"},
        {folder.file("pipe"), O_RDWR, folder.file("pipe") + ": a named pipe, not a file"},
        {folder.file("folder"), O_RDONLY, folder.file("folder") + ": a folder, not a file"},
        {folder.file("folder"), O_RDWR, folder.file("folder") + ": a folder, not a file"},
        {"/dev/null", O_RDONLY, "/dev/null: a device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.flags));
        QString why;
        const int fd = OpenFoundFile(c.path, c.flags, &why);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(why, c.reason);
    }
    EXPECT_FALSE(ReadFoundFile(folder.file("pipe"), bytes, &reason));
    EXPECT_EQ(reason, folder.file("pipe") + ": a named pipe, not a file");
    EXPECT_FALSE(pipe.waitedOn());
}

// The settings, the aliases and the key of the stored passwords, each with a pipe in its place: the
// read ends at once with the reason, and the pipe stays as it was (nothing is written over it).
TEST(FoundFile, SettingsAliasesAndTheKeyFileRefuseAPipeInTheirPlace)
{
    struct Case {
        const char* what;
        QString (*path)();
        std::function<void()> read;
    };
    const Case cases[] = {
        {"settings", &AppPaths::settingsFile,
         [] { SettingsStore().readString("Software\\Marrowfen Software\\CostrelX\\6.0", "Db alias name"); }},
        {"aliases", &AppPaths::aliasFile, [] { AliasStore().names(); }},
        {"key file", &AppPaths::secretKeyFile, [] { SecretBox().protect("secret", 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costrel::test::ScopedHome home;
        const QString path = c.path();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        costrel::test::PipeInPlace pipe(path);
        ASSERT_TRUE(pipe.made());
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const OsError& error) {
            EXPECT_EQ(error.code(), OsError::Code::ReadFailed);
            EXPECT_TRUE(error.text().contains(path + ": a named pipe, not a file"))
                << error.text().toStdString();
        }
        EXPECT_FALSE(pipe.waitedOn());
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

} // namespace
