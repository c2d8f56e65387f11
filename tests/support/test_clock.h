#pragma once

#include "platform/os/clock.h"

namespace costrel::test {

// A clock that stands still until the test moves it; installed for its lifetime.
class TestClock : public os::Clock {
public:
    explicit TestClock(const QDateTime& start);
    ~TestClock() override;

    QDateTime now() const override { return now_; }
    void set(const QDateTime& at) { now_ = at; }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};

} // namespace costrel::test
