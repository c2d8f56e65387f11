// Work run aside that nothing waits for: two lanes beside each other, each in the order given, every
// task waited for by the program's end.
#include "platform/os/background_tasks.h"

#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

// A read given while a long write is under way is done before the write ends, and each lane keeps the
// order its tasks were given in; the wait for the tasks waits for both lanes.
TEST(BackgroundTasks, AReadIsNotHeldBehindALongWrite)
{
    std::promise<void> readDone;
    std::future<void> readSeen = readDone.get_future();
    std::atomic<bool> writeSawTheRead{false};
    std::mutex lock;
    std::vector<int> writes, reads;
    const auto note = [&lock](std::vector<int>& into, int what) {
        const std::lock_guard hold(lock);
        into.push_back(what);
    };
    runInBackground([&] {
        // A removal that waits for the disk until the read has been done (the minute is only a net:
        // a read queued behind this never comes, and the test then fails rather than hangs).
        writeSawTheRead = readSeen.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        note(writes, 1);
    });
    runInBackground([&] { note(writes, 2); });
    runInBackground([&] { note(reads, 1); }, BackgroundLane::Reads);
    runInBackground(
        [&] {
            note(reads, 2);
            readDone.set_value();
        },
        BackgroundLane::Reads);
    waitForBackgroundTasks();
    EXPECT_TRUE(writeSawTheRead);
    EXPECT_EQ(writes, (std::vector<int>{1, 2}));
    EXPECT_EQ(reads, (std::vector<int>{1, 2}));
}

// The program's end waits for the tasks of both lanes still to do: a program that gives them and
// returns from main at once still finds their files made.
TEST(BackgroundTasks, TheProgramsEndWaitsForEveryTask)
{
    costrel::test::TempFolder folder;
    QProcess child;
    child.start(QStringLiteral(BACKGROUND_CHILD), {folder.file("written"), folder.file("read")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(folder.file("written")));
    EXPECT_TRUE(QFile::exists(folder.file("read")));
}

} // namespace
