// A file put in place of another is written whole or not at all: a write the system refuses part way,
// or a writer killed at any step, leaves the old file as it was (or the new one whole), no stray file
// beside it, and a refusal gives the system's own reason.
#include "platform/os/alias_store.h"
#include "platform/os/file_replace.h"
#include "platform/os/file_writes.h"
#include "platform/os/ini_file.h"
#include "platform/os/os_error.h"
#include "platform/os/published_file.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace costrel;
using os::PublishedFile;
using os::ReplaceFileContents;
using Step = PublishedFile::Step;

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
// file: only those of that file that no one holds locked, wherever their writer runs.
TEST(FileReplace, NewFilesOfKilledWritersAreRemoved)
{
    test::TempFolder folder;
    const QString path = folder.write("settings.ini", "old");
    const QString killed = folder.write("settings.ini.Ab12Cd.writing", "half");
    PublishedFile writing(path);
    ASSERT_TRUE(writing.create());
    const QStringList kept = {writing.temporaryPath(),
                              folder.write("settings.ini.notes.writing", "someone's notes"),
                              folder.write("aliases.ini.Ab12Cd.writing", "another file's")};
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

namespace {

// Writes `bytes` in two halves and publishes them, in a child process killed when it reaches the
// `stopAt`-th step named `step`. Returns whether it was killed there.
bool killedWriter(const QString& target, const QByteArray& bytes, PublishedFile::Mode mode, Step step,
                  int stopAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int reached = 0;
        PublishedFile::setStepHookForTests([&](Step now) {
            if (now == step && ++reached == stopAt)
                ::kill(::getpid(), SIGKILL);
        });
        PublishedFile file(target);
        const qsizetype half = bytes.size() / 2;
        const bool done = file.create() && file.write(bytes.constData(), std::size_t(half)) &&
                          file.write(bytes.constData() + half, std::size_t(bytes.size() - half)) &&
                          file.publish(mode);
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// A writer killed at any step leaves the old file or the new one whole, and its new file is removed by
// the next writer of the same file.
TEST(PublishedFile, AWriterKilledAtAnyStepLeavesTheOldFileOrTheNewOneWhole)
{
    const QByteArray old = QByteArray(3000, 'o') + "old end";
    const QByteArray fresh = QByteArray(70000, 'n') + "new end";
    struct Case {
        Step step;
        int stopAt; // the how-manieth time the step is reached
        bool published;
    };
    const Case cases[] = {{Step::Create, 1, false}, {Step::Lock, 1, false},     {Step::Write, 1, false},
                          {Step::Write, 2, false},  {Step::Sync, 1, false},     {Step::Rename, 1, false},
                          {Step::Close, 1, true},   {Step::SyncFolder, 1, true}};
    for (const PublishedFile::Mode mode : {PublishedFile::Mode::Replace, PublishedFile::Mode::KeepExisting})
        for (const Case& c : cases) {
            const std::string where = "step " + std::to_string(int(c.step)) + "/" + std::to_string(c.stopAt) +
                                      (mode == PublishedFile::Mode::Replace ? " replacing" : " keeping");
            test::TempFolder folder;
            // Replacing, the old file is there; keeping an existing one, the new file is the first.
            const bool replacing = mode == PublishedFile::Mode::Replace;
            const QString target =
                replacing ? folder.write("settings.ini", old) : folder.file("settings.ini");
            ASSERT_TRUE(killedWriter(target, fresh, mode, c.step, c.stopAt)) << where;
            if (c.published)
                EXPECT_EQ(bytesOf(target), fresh) << where;
            else if (replacing)
                EXPECT_EQ(bytesOf(target), old) << where;
            else
                EXPECT_FALSE(QFile::exists(target)) << where;
            // The killed writer's lock went with it: its new file is a leftover the next writer removes.
            PublishedFile::RemoveAbandoned(target);
            EXPECT_EQ(filesIn(folder.path()),
                      c.published || replacing ? QStringList{"settings.ini"} : QStringList{})
                << where;
        }
}

// A new file that its writer holds is kept, even by a clean-up of the same process (as another
// workstation's writer, seen only through its lock); one that no one holds, and only names of this
// target's pattern, are removed.
TEST(PublishedFile, OnlyNewFilesNoOneHoldsAreRemoved)
{
    test::TempFolder folder;
    const QString target = folder.write("bid.pdf", "old");
    const QString abandoned = folder.write("bid.pdf.Ab12Cd.writing", "half");
    const QString held = folder.write("bid.pdf.Zz99zz.writing", "being written elsewhere");
    const QStringList others = {folder.write("bid.pdf.notes.writing", "another pattern"),
                                folder.write("bid.pdf.Ab12Cd7.writing", "another pattern"),
                                folder.write("bid.pdf.Ab12Cd", "another pattern"),
                                folder.write("other.pdf.Ab12Cd.writing", "another file's")};
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);

    PublishedFile writing(target);
    ASSERT_TRUE(writing.create());
    ASSERT_TRUE(PublishedFile::IsTemporaryOf(QFileInfo(writing.temporaryPath()).fileName(), "bid.pdf"));
    PublishedFile::RemoveAbandoned(target);
    EXPECT_FALSE(QFile::exists(abandoned));
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(writing.temporaryPath()));
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
    ASSERT_TRUE(writing.write("new", 3));
    ASSERT_TRUE(writing.publish());
    EXPECT_EQ(bytesOf(target), "new");

    ::close(holder); // its writer ended: now it is a leftover
    PublishedFile::RemoveAbandoned(target);
    EXPECT_FALSE(QFile::exists(held));
}

// Where an existing file must win (a key two processes make at once), the second publish leaves the
// first one's content and says so; its new file is gone.
TEST(PublishedFile, KeepingAnExistingFileLeavesTheFirstOne)
{
    test::TempFolder folder;
    const QString target = folder.file("secret.key");
    PublishedFile first(target), second(target);
    ASSERT_TRUE(first.create() && second.create());
    ASSERT_TRUE(first.write("first", 5) && second.write("second", 6));
    ASSERT_TRUE(first.publish(PublishedFile::Mode::KeepExisting));
    EXPECT_FALSE(second.publish(PublishedFile::Mode::KeepExisting));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(bytesOf(target), "first");
    EXPECT_EQ(filesIn(folder.path()), QStringList{"secret.key"});
}

// A large new file goes to the disk a piece at a time with the caller called between the pieces (where
// a window paints), and a failure there is the system's reason; the file published after is whole.
TEST(PublishedFile, ALargeFileIsSyncedInPiecesWithTheCallerCalledBetween)
{
    test::TempFolder folder;
    const QString target = folder.write("items.dbf", "old");
    QByteArray bytes(20 << 20, 'i');
    bytes.append("end");
    PublishedFile file(target);
    ASSERT_TRUE(file.create() && file.write(bytes.constData(), std::size_t(bytes.size())));
    // A slow disk: each piece waits until the caller has been called once more; the pieces are
    // waited for on a thread other than the caller's.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> calls{0}, pieces{0};
    std::atomic<bool> waitedOnCaller{false};
    PublishedFile::setStepHookForTests([&](Step step) {
        if (step != Step::Sync)
            return;
        waitedOnCaller = waitedOnCaller || std::this_thread::get_id() == caller;
        const int before = calls;
        for (int i = 0; i < 60000 && calls == before; ++i) // a minute: only a net
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++pieces;
    });
    ASSERT_TRUE(file.syncInPieces([&calls] { ++calls; }));
    PublishedFile::setStepHookForTests(nullptr);
    EXPECT_EQ(pieces, 3);
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(waitedOnCaller);
    PublishedFile::setFailureHookForTests([](Step step) { return step == Step::Sync; });
    EXPECT_FALSE(file.syncInPieces({}));
    EXPECT_EQ(errno, EIO);
    PublishedFile::setFailureHookForTests(nullptr);
    ASSERT_TRUE(file.publish());
    EXPECT_EQ(bytesOf(target), bytes);
}

// Without its folder's entry on the disk a published file may be gone after a power cut: a folder
// that cannot be forced out (or opened to be) fails the publishing, with the system's reason.
TEST(PublishedFile, AFolderThatCannotBeForcedToDiskFailsThePublishing)
{
    test::TempFolder folder;
    EXPECT_TRUE(os::SyncFolder(folder.path()));
    EXPECT_FALSE(os::SyncFolder(folder.file("missing")));
    EXPECT_EQ(errno, ENOENT);

    const QString path = folder.write("aliases.ini", "old");
    PublishedFile::setFailureHookForTests([](Step step) { return step == Step::SyncFolder; });
    QString reason;
    EXPECT_FALSE(ReplaceFileContents(path, "new", &reason));
    PublishedFile::setFailureHookForTests(nullptr);
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(filesIn(folder.path()), QStringList{"aliases.ini"});
}

// What a message names for a file being written: the file it replaces.
TEST(PublishedFile, TheFileANewFileReplacesIsWhatAMessageNames)
{
    const struct {
        const char* path;
        const char* named;
    } cases[] = {
        {"/data/parts.DBF.9DQKm4.writing", "/data/parts.DBF"},
        {"/data/parts.dbf.commit.Ab12Cd.writing", "/data/parts.dbf.commit"},
        {"/backups/.CWXData_12_13_2026.zip.x1Y2z3.writing", "/backups/CWXData_12_13_2026.zip"},
        {"parts.dbt.Ab12Cd.writing", "parts.dbt"},
        {"/data/parts.DBF", "/data/parts.DBF"},
        {"/data/notes.writing", "/data/notes.writing"},                       // not one of this program's
        {"/data/parts.dbf.Ab-2Cd.writing", "/data/parts.dbf.Ab-2Cd.writing"}, // nor this
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublishedFile::TargetOf(c.path), c.named) << c.path;
}
