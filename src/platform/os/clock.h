#pragma once

#include <QDateTime>

namespace costrel::os {

// The one source of "now" for stamps, ids and dates, so tests can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The clock in use: the system clock unless a test installed another.
    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(const Clock* clock);
};

// Local date and time of the clock in use.
QDateTime currentDateTime();

// Milliseconds on a clock that never goes back, for waits and paces. A test installs its own to step
// it (nullptr restores the system's steady clock).
using SteadyClock = qint64 (*)();
qint64 steadyMilliseconds();
void installSteadyClockForTests(SteadyClock clock);

} // namespace costrel::os
