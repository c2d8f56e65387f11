#pragma once

#include "platform/dbf/table.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace costrel::test {

// A disk that holds up a step of the engine (a block rewritten, a table's commit): while one lives,
// the first time the step is reached on another thread it waits until the event loop of the thread
// that made this turned a few times, and every time it notes whether that thread reached it itself.
// Shows that work the window waits for runs aside while the window's thread turns. (The wait gives up
// after a minute, a net for a window's thread that waits for the work: the test then fails.)
class HeldDiskStep {
public:
    explicit HeldDiskStep(std::string step) : step_(std::move(step)), caller_(std::this_thread::get_id())
    {
        QObject::connect(&ticking_, &QTimer::timeout, [this] { ++turns_; });
        ticking_.start(1);
        dbf::setMaintenanceStepHook([this](std::string_view step) {
            if (step != step_)
                return;
            const bool onCaller = std::this_thread::get_id() == caller_;
            onCaller_ += onCaller ? 1 : 0;
            // On the caller's own thread its event loop cannot turn meanwhile.
            if (++reached_ != 1 || onCaller)
                return;
            const int seen = turns_;
            for (int i = 0; i < 60000 && turns_ < seen + 3; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            heldWhileTurning_ = turns_ >= seen + 3;
        });
    }
    ~HeldDiskStep() { dbf::setMaintenanceStepHook(nullptr); }
    HeldDiskStep(const HeldDiskStep&) = delete;
    HeldDiskStep& operator=(const HeldDiskStep&) = delete;

    int reached() const { return reached_; }
    int reachedOnCaller() const { return onCaller_; }
    // Whether the caller's event loop turned while the first step was held.
    bool heldWhileTurning() const { return heldWhileTurning_; }

private:
    std::string step_;
    std::thread::id caller_;
    QTimer ticking_;
    std::atomic<int> turns_{0}, reached_{0}, onCaller_{0};
    std::atomic<bool> heldWhileTurning_{false};
};

} // namespace costrel::test
