#include "platform/os/work_aside.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

// The work runs on a thread of its own while the caller is called between; it has ended when the call
// returns, and what it throws is thrown to the caller. Without a caller to call it runs in place.
TEST(WorkAside, TheCallerGoesOnWhileTheWorkWaits)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> betweens{0};
    std::thread::id ranOn;
    bool sawCallerGoOn = false;
    runAside(
        [&] {
            ranOn = std::this_thread::get_id();
            // A disk that takes its time: the caller is called meanwhile, again and again. (The minute
            // is only a net: a caller that waits for the work never comes, and the test then fails.)
            for (int i = 0; i < 60000 && betweens < 3; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCallerGoOn = betweens >= 3;
        },
        [&] { ++betweens; });
    EXPECT_NE(ranOn, caller);
    EXPECT_TRUE(sawCallerGoOn);

    // Work that fails before the caller first looks still gives the caller its turn once.
    int turns = 0;
    EXPECT_THROW(runAside([] { throw std::runtime_error("disk full"); }, [&] { ++turns; }),
                 std::runtime_error);
    EXPECT_GE(turns, 1);

    // A failure of the caller's own is thrown once the work has ended.
    std::atomic<bool> workEnded{false};
    try {
        runAside(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                workEnded = true;
            },
            [] { throw std::logic_error("window closed"); });
        ADD_FAILURE() << "no failure";
    } catch (const std::logic_error&) {
        EXPECT_TRUE(workEnded);
    }

    runAside([&] { ranOn = std::this_thread::get_id(); }, {});
    EXPECT_EQ(ranOn, caller);
}

// What the work tells of its progress the caller hears on its own thread, in order: the first and the
// last told always, and never a count beside another count's total.
TEST(WorkAside, TheCallerHearsTheProgressTheWorkTells)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<std::int64_t, std::int64_t>> heard;
    bool heardOnCaller = true;
    std::atomic<bool> heardFirstPass{false};
    runAside(
        [&](const AsideProgress& tell) {
            for (std::int64_t done = 1; done <= 100000; ++done)
                tell(done, done * 2);
            for (int i = 0; i < 60000 && !heardFirstPass; ++i) // a net: the caller hears the pass first
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tell(7, 8); // a second pass
        },
        [&](std::int64_t done, std::int64_t total) {
            heardOnCaller = heardOnCaller && std::this_thread::get_id() == caller;
            heard.emplace_back(done, total);
            heardFirstPass = heardFirstPass || done == 100000;
        });
    EXPECT_TRUE(heardOnCaller);
    ASSERT_FALSE(heard.empty());
    bool paired = true;
    std::int64_t last = 0;
    bool inOrder = true;
    for (const auto& [done, total] : heard) {
        if (total == 8)
            break;
        paired = paired && (done == 0 ? total == 0 : total == done * 2);
        inOrder = inOrder && done >= last;
        last = done;
    }
    EXPECT_TRUE(paired);
    EXPECT_TRUE(inOrder);
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<std::int64_t, std::int64_t>(1, 2)),
              heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<std::int64_t, std::int64_t>(100000, 200000)),
              heard.end());
    EXPECT_EQ(heard.back(), (std::pair<std::int64_t, std::int64_t>(7, 8)));

    // Nobody to hear: the work runs in place and its telling goes nowhere.
    std::thread::id ranOn;
    runAside(
        [&](const AsideProgress& tell) {
            tell(1, 1);
            ranOn = std::this_thread::get_id();
        },
        AsideProgress());
    EXPECT_EQ(ranOn, caller);
}

} // namespace

namespace {

// Work started early runs while the owner goes on with other things; await() hands back what it left,
// hears its last progress on the owner's thread, and throws what it threw once.
TEST(AsideTask, WorkStartedNowIsAwaitedLater)
{
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<bool> ownerWentOn{false};
    std::thread::id ranOn;
    int result = 0;
    AsideTask task;
    EXPECT_FALSE(task.pending());
    task.start([&](const AsideProgress& tell) {
        ranOn = std::this_thread::get_id();
        for (int i = 0; i < 5000 && !ownerWentOn; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tell(3, 4);
        result = ownerWentOn ? 42 : -1;
    });
    EXPECT_TRUE(task.pending());
    ownerWentOn = true; // the start has returned before the work ended
    std::vector<std::pair<std::int64_t, std::int64_t>> heard;
    bool heardOnOwner = true;
    task.await([&](std::int64_t done, std::int64_t total) {
        heardOnOwner = heardOnOwner && std::this_thread::get_id() == owner;
        heard.emplace_back(done, total);
    });
    EXPECT_NE(ranOn, owner);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(heardOnOwner);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (std::pair<std::int64_t, std::int64_t>(3, 4)));
    EXPECT_FALSE(task.pending());
    EXPECT_TRUE(task.ended());

    // Awaited with nobody to call, the owner just waits; a failure is thrown once.
    task.start([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        throw std::runtime_error("disk full");
    });
    EXPECT_THROW(task.await(), std::runtime_error);
    EXPECT_NO_THROW(task.await());
    int calls = 0;
    task.await([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

// A task knows when its work has ended without waiting for it; a second start awaits the first work
// before the second begins; a task dropped unawaited waits for its work and drops its failure.
TEST(AsideTask, EndsInOrderAndNeverLeavesWorkBehind)
{
    AsideTask task;
    std::atomic<bool> release{false};
    task.start([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_FALSE(task.ended());
    release = true;
    for (int i = 0; i < 5000 && !task.ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(task.ended());
    EXPECT_TRUE(task.pending()); // ended, but what it left is not taken yet

    std::vector<int> order;
    task.start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        order.push_back(1);
    });
    task.start([&] { order.push_back(2); });
    task.await();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // The earlier work's failure stops the later work from starting.
    bool laterRan = false;
    task.start([] { throw std::runtime_error("cut short"); });
    EXPECT_THROW(task.start([&] { laterRan = true; }), std::runtime_error);
    task.await();
    EXPECT_FALSE(laterRan);

    std::atomic<bool> ended{false};
    {
        AsideTask dropped;
        dropped.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = true;
            throw std::runtime_error("nobody asked");
        });
    }
    EXPECT_TRUE(ended);
}

} // namespace

// Tasks given while others wait or run go after them, in order, on a thread other than the giver's;
// a task may give another; waitUntilDone returns once all have ended, and a queue that ran dry runs
// the next task given.
TEST(AsideQueue, RunsTasksOneAfterAnotherInTheOrderGiven)
{
    AsideQueue queue;
    std::mutex lock;
    std::vector<int> order;
    const auto note = [&](int n) {
        const std::lock_guard hold(lock);
        order.push_back(n);
    };
    std::atomic<bool> release = false, ranAside = false;
    const std::thread::id giver = std::this_thread::get_id();
    queue.add([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ranAside = std::this_thread::get_id() != giver;
        note(1);
    });
    queue.add([&] {
        note(2);
        queue.add([&] { note(4); }); // given by a task: after those given before it
    });
    queue.add([&] { note(3); });
    {
        const std::lock_guard hold(lock);
        EXPECT_TRUE(order.empty()); // the first task holds the others back
    }
    release = true;
    queue.waitUntilDone();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(ranAside);

    queue.add([&] { note(5); });
    queue.waitUntilDone();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}
