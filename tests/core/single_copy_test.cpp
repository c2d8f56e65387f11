#include "support/temp_folder.h"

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

} // namespace

TEST(SingleCopy, SecondCopyClosesAtOnceWhileTheFirstRuns)
{
    costrel::test::TempFolder home;
    QProcess first;
    first.setProcessEnvironment(environmentFor(home.path()));
    first.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted());
    // Give the first copy time to take its lock.
    QThread::msleep(1500);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environmentFor(home.path()));
    second.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();

    // With the first copy gone (even killed), a new copy is not refused.
    QProcess third;
    third.setProcessEnvironment(environmentFor(home.path()));
    third.start(COSTREL_EXECUTABLE, {});
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_FALSE(third.waitForFinished(1500));
    third.kill();
    third.waitForFinished();
}
