// A file put in place of another is written whole or not at all: a write the system refuses part way
// leaves the old file as it was, no stray file beside it, and gives the system's own reason.
#include "platform/os/alias_store.h"
#include "platform/os/file_replace.h"
#include "platform/os/ini_file.h"
#include "platform/os/os_error.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace costrel;
using os::ReplaceFileContents;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(FileReplace, AWriteCutShortLeavesTheOldFileWhole)
{
    const QByteArray old(52, 'o');
    const QByteArray fresh = QByteArray(20000, 'n') + "end";
    // Caps below the new content: nothing of it fits, a part of it, all but its last byte.
    for (const qint64 cap : {qint64(0), qint64(10), qint64(4096), qint64(fresh.size() - 1)}) {
        test::TempFolder folder;
        const QString path = folder.write("aliases.ini", old);
        QString reason;
        bool replaced = true;
        {
            test::FileSizeLimit limit(cap);
            replaced = ReplaceFileContents(path, fresh, &reason);
        }
        EXPECT_FALSE(replaced) << cap;
        EXPECT_EQ(reason, QStringLiteral("File too large")) << cap;
        EXPECT_EQ(bytesOf(path), old) << cap;
        EXPECT_EQ(filesIn(folder.path()), QStringList{"aliases.ini"}) << cap;
    }
}

TEST(FileReplace, AFullFileSystemLeavesTheOldFileWholeAndSaysSo)
{
    test::SmallFileSystem disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk.reason().toStdString();
    const QString path = disk.path() + QStringLiteral("/settings.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Main]\nName=old\n");
    }
    disk.fill();
    QString reason;
    EXPECT_FALSE(ReplaceFileContents(path, QByteArray(10000, 'n'), &reason));
    EXPECT_EQ(reason, QStringLiteral("No space left on device"));
    EXPECT_EQ(bytesOf(path), QByteArray("[Main]\nName=old\n"));
    EXPECT_EQ(filesIn(disk.path()), QStringList({"filler", "settings.ini"}));
}

TEST(FileReplace, TheNewContentTakesThePlaceWithTheOldPermissionsAndThroughALink)
{
    test::TempFolder folder;
    const QString path = folder.write("secret.ini", "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(ReplaceFileContents(path, "new"));
    EXPECT_EQ(bytesOf(path), "new");
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(path) & (others | QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);

    const QString link = folder.file("link.ini");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(ReplaceFileContents(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(path), "through the link");
    // A chain of links, one of them relative: followed to the file at its end.
    const QString chain = folder.file("chain.ini");
    ASSERT_EQ(::symlink("link.ini", QFile::encodeName(chain).constData()), 0);
    ASSERT_TRUE(ReplaceFileContents(chain, "through two links"));
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(path), "through two links");
    ASSERT_TRUE(QFile::remove(chain));

    // A folder that cannot take a new file: the reason, and the old file untouched.
    QString reason;
    EXPECT_FALSE(ReplaceFileContents(folder.file("missing/x.ini"), "x", &reason));
    EXPECT_EQ(reason, QStringLiteral("No such file or directory"));
    EXPECT_EQ(filesIn(folder.path()), QStringList({"link.ini", "secret.ini"}));
}

// New files of writers that were killed before their rename are removed by the next write of the same
// file: only files of that pattern whose process is gone.
TEST(FileReplace, NewFilesOfKilledWritersAreRemoved)
{
    test::TempFolder folder;
    const QString path = folder.write("settings.ini", "old");
    QProcess gone; // a process that has ended: its number is no one's now
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_GT(pid, 0);
    const QString dead = QString::number(pid);
    const QString own = QString::number(::getpid());
    const QString killed = folder.write("settings.ini.new-" + dead + "-3", "half");
    const QStringList kept = {folder.write("settings.ini.new-" + own + "-99", "this process's own"),
                              folder.write("settings.ini.new-notes", "someone's notes"),
                              folder.write("aliases.ini.new-" + dead + "-1", "another file's")};
    ASSERT_TRUE(ReplaceFileContents(path, "new"));
    EXPECT_FALSE(QFile::exists(killed));
    for (const QString& file : kept)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(bytesOf(path), "new");
}

// The INI files (settings and aliases) are written this way: a refused write is an error naming the
// file once, and the file keeps its entries.
TEST(FileReplace, AnIniFileKeepsItsEntriesWhenItsSaveIsRefused)
{
    test::TempFolder folder;
    const QString path = folder.file("aliases.ini");
    os::AliasStore aliases(path);
    aliases.addOrReplace(QStringLiteral("CWXData"), QStringLiteral("/data/cw"));
    const QByteArray before = bytesOf(path);
    ASSERT_FALSE(before.isEmpty());
    try {
        test::FileSizeLimit limit(before.size() / 2);
        aliases.addOrReplace(QStringLiteral("Second"), QStringLiteral("/data/second"));
        ADD_FAILURE() << "the save reported no error";
    } catch (const os::OsError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Cannot write %1: File too large").arg(path));
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(os::AliasStore(path).path(QStringLiteral("CWXData")), QStringLiteral("/data/cw"));
    EXPECT_EQ(filesIn(folder.path()), QStringList{"aliases.ini"});
}
