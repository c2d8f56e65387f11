#include "platform/os/app_paths.h"
#include "platform/os/single_instance.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using costrel::os::SingleInstance;

namespace {

constexpr const char* childVariable = "COSTREL_OS_LOCK_CHILD";
constexpr int probeFoundAnother = 3;

// This test program started again as a second copy: "probe:<file>" exits with probeFoundAnother when
// the lock is held elsewhere; "hold:<file>" takes the lock, says "locked" and waits to be killed.
// It runs before main(), so the copy starts no tests of its own.
const bool childDone = [] {
    const QByteArray request = qgetenv(childVariable);
    if (request.isEmpty())
        return false;
    SingleInstance lock(QString::fromLocal8Bit(request.mid(request.indexOf(':') + 1)));
    const bool another = lock.anotherCopyRunning();
    if (request.startsWith("probe:"))
        std::_Exit(another ? probeFoundAnother : 0);
    std::fputs(another ? "busy\n" : "locked\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}();

void startCopy(QProcess& process, const QString& request)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childVariable, request);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=-*"});
    ASSERT_TRUE(process.waitForStarted());
}

int probeExitCode(const QString& lockFile)
{
    QProcess probe;
    startCopy(probe, "probe:" + lockFile);
    EXPECT_TRUE(probe.waitForFinished(60000));
    return probe.exitCode();
}

TEST(SingleInstance, ASecondCopySeesTheFirst)
{
    costrel::test::ScopedHome home;
    SingleInstance first;
    EXPECT_EQ(first.lockFile(), costrel::os::AppPaths::lockFile());
    ASSERT_FALSE(first.anotherCopyRunning());
    EXPECT_TRUE(first.holdsLock());
    EXPECT_EQ(probeExitCode(first.lockFile()), probeFoundAnother);

    // Within one process too, a second lock on the file is refused while the first is held.
    SingleInstance second;
    EXPECT_TRUE(second.anotherCopyRunning());
    first.release();
    EXPECT_FALSE(second.anotherCopyRunning());
    second.release();
    EXPECT_EQ(probeExitCode(first.lockFile()), 0);
}

TEST(SingleInstance, AKilledCopyDoesNotBlockTheNext)
{
    costrel::test::TempFolder folder;
    const QString lockFile = folder.file("run/costrel.lock");
    QProcess holder;
    startCopy(holder, "hold:" + lockFile);
    ASSERT_TRUE(holder.waitForReadyRead(60000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    SingleInstance mine(lockFile);
    EXPECT_TRUE(mine.anotherCopyRunning());

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(60000));
    // The lock file is still there; the lock is not.
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_FALSE(mine.anotherCopyRunning());
    EXPECT_TRUE(mine.holdsLock());
}

// Whatever stands in the lock file's place (put there by another program or by hand), a second copy
// is refused while the first runs and starts once it has ended; nothing is waited on.
TEST(SingleInstance, ASecondCopyIsRefusedWhateverHoldsTheLockFilesPlace)
{
    const struct {
        const char* what;
        std::function<bool(const QString& place, const QString& folder)> make;
    } kinds[] = {
        {"a folder", [](const QString& place, const QString&) { return QDir().mkpath(place); }},
        {"a named pipe",
         [](const QString& place, const QString&) { return ::mkfifo(QFile::encodeName(place), 0600) == 0; }},
        {"a link to a file elsewhere",
         [](const QString& place, const QString& folder) {
             const QString target = folder + "/elsewhere";
             QFile file(target);
             return file.open(QIODevice::WriteOnly) && QFile::link(target, place);
         }},
        {"a link to nothing",
         [](const QString& place, const QString& folder) { return QFile::link(folder + "/gone", place); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        costrel::test::TempFolder folder;
        const QString lockFile = folder.file("settings/costrel.lock");
        ASSERT_TRUE(QDir().mkpath(folder.file("settings")));
        ASSERT_TRUE(kind.make(lockFile, folder.path()));
        SingleInstance first(lockFile);
        ASSERT_FALSE(first.anotherCopyRunning());
        EXPECT_TRUE(first.holdsLock());
        EXPECT_EQ(probeExitCode(lockFile), probeFoundAnother);
        first.release();
        EXPECT_EQ(probeExitCode(lockFile), 0);
    }
}

TEST(SingleInstance, AnUnwritableLockPlaceDoesNotStopTheProgram)
{
    costrel::test::TempFolder folder;
    // The lock file's folder would have to be made where a file stands.
    SingleInstance lock(folder.write("blocker", "x") + "/costrel.lock");
    EXPECT_FALSE(lock.anotherCopyRunning());
    EXPECT_FALSE(lock.holdsLock());
}

} // namespace
