#include "platform/os/work_aside.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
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
            // A disk that takes its time: the caller is called meanwhile.
            for (int i = 0; i < 2000 && betweens < 5; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCallerGoOn = betweens >= 5;
        },
        [&] { ++betweens; });
    EXPECT_NE(ranOn, caller);
    EXPECT_TRUE(sawCallerGoOn);

    EXPECT_THROW(runAside([] { throw std::runtime_error("disk full"); }, [] {}), std::runtime_error);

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
            for (int i = 0; i < 5000 && !heardFirstPass; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tell(7, 8); // a second pass
        },
        [&](std::int64_t done, std::int64_t total) {
            heardOnCaller = heardOnCaller && std::this_thread::get_id() == caller;
            heard.emplace_back(done, total);
            heardFirstPass = heardFirstPass || done == 100000;
        });
    EXPECT_TRUE(heardOnCaller);
    ASSERT_GE(heard.size(), 3u);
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
