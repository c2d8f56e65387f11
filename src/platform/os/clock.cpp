#include "platform/os/clock.h"

namespace costrel::os {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock* installedClock = nullptr;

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

} // namespace costrel::os
