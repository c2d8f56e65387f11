/*
 * Backs both clocks with replaceable hooks: a pointer to a wall-clock object and a pointer to a
 * steady-millisecond function. Each falls back to the system's own.
 */
#include "platform/os/clock.h"

#include <chrono>

namespace costrel::os {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
// Not owned; the installer keeps it alive while installed.
const Clock* installedClock = nullptr;

qint64 systemSteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A plain function pointer that tests replace.
SteadyClock steadyClock = systemSteadyMilliseconds;

} // namespace

const Clock& Clock::current()
{
    return installedClock ? *installedClock : systemClock;
}

void Clock::install(const Clock* clock)
{
    installedClock = clock;
}

QDateTime currentDateTime()
{
    return Clock::current().now();
}

qint64 steadyMilliseconds()
{
    return steadyClock();
}

void installSteadyClockForTests(SteadyClock clock)
{
    // Null restores the system function.
    steadyClock = clock ? clock : systemSteadyMilliseconds;
}

} // namespace costrel::os
