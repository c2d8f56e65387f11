#pragma once

#include "platform/dbf/side_file.h"

#include <chrono>
#include <thread>

namespace costrel::test {

// Side files are kept only of a table left alone for a while since its last change, its change time
// included, which a test cannot set back. While one of these lives, a table counts as settled a short
// moment after its last change, and settle() waits that moment.
class QuickSettling {
public:
    static constexpr std::chrono::milliseconds time{300};
    QuickSettling() { dbf::SideFileWriter::setSettleTime(std::chrono::nanoseconds(time).count()); }
    ~QuickSettling() { dbf::SideFileWriter::setSettleTime(0); }
    QuickSettling(const QuickSettling&) = delete;
    QuickSettling& operator=(const QuickSettling&) = delete;
    static void settle() { std::this_thread::sleep_for(time + std::chrono::milliseconds(60)); }
};

// While one lives, within a QuickSettling, every table counts as written just now, however long the
// test takes: for tests of a read moments after a write, which a loaded machine could otherwise stretch
// past any short moment (the two seconds themselves are tested on `settled`).
class UnsettledTables {
public:
    UnsettledTables()
    {
        dbf::SideFileWriter::setSettleTime(std::chrono::nanoseconds(std::chrono::hours(24)).count());
    }
    ~UnsettledTables()
    {
        dbf::SideFileWriter::setSettleTime(std::chrono::nanoseconds(QuickSettling::time).count());
    }
    UnsettledTables(const UnsettledTables&) = delete;
    UnsettledTables& operator=(const UnsettledTables&) = delete;
};

} // namespace costrel::test
