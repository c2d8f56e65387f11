#include "support/temp_folder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment environmentFor(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("COSTREL_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Waits until the copy holds the installation's lock: the holder writes its process id into the lock
// file once it has the lock. Reading the file leaves the lock alone, so the copy's start is not
// disturbed. False when the copy ended or a minute passed first.
bool waitForLock(const QString& home, QProcess& copy)
{
    QFile lock(home + "/config/costrel.lock");
    const QByteArray pid = QByteArray::number(copy.processId()) + '\n';
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && copy.state() == QProcess::Running) {
        if (lock.open(QIODevice::ReadOnly)) {
            const bool held = lock.readAll() == pid;
            lock.close();
            if (held)
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(SingleCopy, SecondCopyClosesAtOnceWhileTheFirstRuns)
{
    costrel::test::TempFolder home;
    QProcess first;
    first.setProcessEnvironment(environmentFor(home.path()));
    first.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForLock(home.path(), first)) << "the first copy never took its lock";

    QProcess second;
    second.setProcessEnvironment(environmentFor(home.path()));
    second.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();

    // With the first copy gone (even killed), a new copy is not refused: it takes the lock itself.
    QProcess third;
    third.setProcessEnvironment(environmentFor(home.path()));
    third.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_TRUE(waitForLock(home.path(), third)) << "the third copy was refused";
    EXPECT_EQ(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished();
}
