#include "platform/os/work_aside.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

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

} // namespace
