/*
 * Installs itself as the process clock on construction and clears that on destruction.
 */
#include "support/test_clock.h"

namespace costrel::test {

TestClock::TestClock(const QDateTime& start) : now_(start)
{
    os::Clock::install(this);
}

TestClock::~TestClock()
{
    os::Clock::install(nullptr);
}

} // namespace costrel::test
