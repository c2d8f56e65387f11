/*
 * Tests TimeOfDayMs and RecordIds against a test clock. Time of day counts milliseconds from local
 * midnight. Each id candidate is that reading plus a counter, which is raised before it is added.
 * NewUniqueId passes candidates to a look-up supplied by the caller until one is free. It tries at
 * most the record count plus one candidates, then throws RecordIdError with NoFreeId.
 */
#include "data/record_ids.h"

#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using costrel::data::RecordId;
using costrel::data::RecordIdError;
using costrel::data::RecordIdErrorCode;
using costrel::data::RecordIds;
using costrel::data::TimeOfDayMs;

namespace {

QDateTime localTime(int h, int m, int s, int ms)
{
    // The date is fixed, so only the time parts change the reading.
    return QDateTime(QDate(2016, 5, 20), QTime(h, m, s, ms));
}

} // namespace

TEST(TimeOfDayMs, CountsFromLocalMidnight)
{
    costrel::test::TestClock clock(localTime(0, 0, 0, 0));
    EXPECT_EQ(TimeOfDayMs(), 0);
    clock.set(localTime(0, 0, 1, 0));
    EXPECT_EQ(TimeOfDayMs(), 1000);
    clock.set(localTime(23, 59, 59, 999));
    EXPECT_EQ(TimeOfDayMs(), 86399999);
    // A reading given in UTC still counts from local midnight.
    const QDateTime utc = localTime(13, 14, 15, 16).toUTC();
    clock.set(utc);
    // 13:14:15.016 gives ((794 × 60) + 15) × 1000 + 16 = 47655016 ms, the same as the local
    // reading before the UTC conversion.
    EXPECT_EQ(TimeOfDayMs(), ((13 * 60 + 14) * 60 + 15) * 1000 + 16);
}

TEST(RecordIds, CandidateIsTimeOfDayPlusTheCounterRaisedFirst)
{
    costrel::test::TestClock clock(localTime(0, 0, 1, 0));
    RecordIds ids;
    EXPECT_EQ(ids.IdCounter(), 0);
    EXPECT_EQ(ids.NextIdCandidate(), 1001);
    EXPECT_EQ(ids.NextIdCandidate(), 1002); // same millisecond: differs by one
    EXPECT_EQ(ids.IdCounter(), 2);
    clock.advanceMs(500);
    // After 500 ms the clock reads 1500 and the counter is raised to 3, so the candidate is 1503.
    EXPECT_EQ(ids.NextIdCandidate(), 1503);
}

TEST(RecordIds, EmptyTableTakesTheFirstCandidateWithoutLookingItUp)
{
    costrel::test::TestClock clock(localTime(8, 0, 0, 0));
    RecordIds ids;
    int lookUps = 0;
    const RecordId id = ids.NewUniqueId(0, [&](RecordId) {
        ++lookUps;
        return true;
    });
    // 8 h is 28800000 ms, and the first raised counter adds 1. A record count of 0 lets
    // NewUniqueId skip the look-up.
    EXPECT_EQ(id, 8 * 3600 * 1000 + 1);
    EXPECT_EQ(lookUps, 0);
}

TEST(RecordIds, SkipsIdsHeldAnywhereInTheFile)
{
    costrel::test::TestClock clock(localTime(0, 0, 1, 0));
    RecordIds ids;
    // The whole file: a filtered view might show only 5000, but 1001 to 1003 are taken too.
    const std::set<RecordId> file{1001, 1002, 1003, 5000};
    std::vector<RecordId> asked;
    const RecordId id = ids.NewUniqueId(static_cast<std::int64_t>(file.size()), [&](RecordId candidate) {
        asked.push_back(candidate);
        return file.count(candidate) > 0;
    });
    EXPECT_EQ(id, 1004);
    // Candidates are asked in rising order, and the first one the look-up reports as free is
    // returned. Four draws leave the counter at 4.
    EXPECT_EQ(asked, (std::vector<RecordId>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(ids.IdCounter(), 4);
}

TEST(RecordIds, RefusesRatherThanHandOutATakenId)
{
    // A table that grew under us (another workstation) so that every candidate is taken.
    costrel::test::TestClock clock(localTime(10, 0, 0, 0));
    RecordIds ids;
    int lookUps = 0;
    try {
        ids.NewUniqueId(3, [&](RecordId) {
            ++lookUps;
            return true;
        });
        FAIL() << "a taken id was returned";
    } catch (const RecordIdError& error) {
        EXPECT_EQ(error.code(), RecordIdErrorCode::NoFreeId);
        EXPECT_FALSE(error.text().isEmpty());
    }
    // With 3 records, four candidates are tried; each one is reported taken, and then it throws.
    EXPECT_EQ(lookUps, 4); // record count + 1 candidates
}
