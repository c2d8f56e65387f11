#include "data/update_stamp.h"

#include "support/test_clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using costrel::data::CurrentUpdateStamp;
using costrel::data::DaylightSavingDatesOf;
using costrel::data::UpdateStampAt;

namespace {

// Sets the process's local time zone for one test and restores the previous one.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadZone_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_;
    QByteArray saved_;
};

const QDateTime StampEpoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// The value a stamp must have for a UTC instant, with or without the hour taken off.
double expectedStamp(const QDateTime& utc, bool shifted)
{
    return static_cast<double>(StampEpoch.secsTo(utc) - (shifted ? 3600 : 0)) + utc.time().msec() * 0.001;
}

// Local time five hours behind UTC all year round, so that local and UTC hours and dates differ
// and every local hour exists on the switch days.
constexpr const char* FixedZone = "EST5";
constexpr int FixedZoneHoursBehindUtc = 5;

struct DaylightCase {
    QDate localDate;
    QTime localTime;
    bool shifted;
};

class UpdateStampDaylightSaving : public ::testing::TestWithParam<DaylightCase> {};

TEST_P(UpdateStampDaylightSaving, ShiftsByLocalDateAndHour)
{
    ScopedTimeZone zone(FixedZone);
    const DaylightCase& c = GetParam();
    const QDateTime utc =
        QDateTime(c.localDate, c.localTime, Qt::UTC).addSecs(FixedZoneHoursBehindUtc * 3600);
    ASSERT_EQ(utc.toLocalTime().date(), c.localDate);
    ASSERT_EQ(utc.toLocalTime().time(), c.localTime);

    EXPECT_DOUBLE_EQ(UpdateStampAt(utc, false), expectedStamp(utc, c.shifted));
    // The installation that keeps standard time all year never shifts.
    EXPECT_DOUBLE_EQ(UpdateStampAt(utc, true), expectedStamp(utc, false));
}

INSTANTIATE_TEST_SUITE_P(
    SwitchHours, UpdateStampDaylightSaving,
    ::testing::Values(
        // 2007: March 11 to November 4.
        DaylightCase{{2007, 3, 11}, {1, 59, 59, 999}, false}, DaylightCase{{2007, 3, 11}, {2, 0}, true},
        DaylightCase{{2007, 11, 4}, {1, 59, 59, 999}, true}, DaylightCase{{2007, 11, 4}, {2, 0}, false},
        DaylightCase{{2007, 3, 10}, {23, 0}, false}, DaylightCase{{2007, 11, 5}, {0, 0}, false},
        // 2015: March 8 to November 1; the local hour counts, not the UTC one.
        DaylightCase{{2015, 3, 7}, {21, 30}, false}, DaylightCase{{2015, 3, 8}, {1, 59}, false},
        DaylightCase{{2015, 3, 8}, {2, 0}, true}, DaylightCase{{2015, 7, 15}, {12, 0, 0, 250}, true},
        DaylightCase{{2015, 11, 1}, {0, 0}, true}, DaylightCase{{2015, 11, 1}, {1, 59}, true},
        DaylightCase{{2015, 11, 1}, {2, 0}, false}, DaylightCase{{2015, 11, 1}, {21, 0}, false},
        // 2020: March 8 to November 1.
        DaylightCase{{2020, 3, 8}, {1, 59, 59, 999}, false}, DaylightCase{{2020, 3, 8}, {2, 0}, true},
        DaylightCase{{2020, 11, 1}, {1, 59, 59, 999}, true}, DaylightCase{{2020, 11, 1}, {2, 0}, false},
        // Years outside 2007 to 2020 are never shifted, not even in mid-summer.
        DaylightCase{{2006, 4, 2}, {3, 0}, false}, DaylightCase{{2006, 7, 1}, {12, 0}, false},
        DaylightCase{{2006, 12, 31}, {23, 59}, false}, DaylightCase{{2021, 1, 1}, {0, 0}, false},
        DaylightCase{{2021, 3, 14}, {2, 0}, false}, DaylightCase{{2021, 7, 1}, {12, 0}, false}));

TEST(UpdateStamp, CountsUtcSecondsSince2001)
{
    ScopedTimeZone zone(FixedZone);
    const QDateTime july(QDate(2015, 7, 15), QTime(12, 0, 0, 250), Qt::UTC);
    EXPECT_DOUBLE_EQ(UpdateStampAt(july, true), 458654400.25);
    EXPECT_DOUBLE_EQ(UpdateStampAt(july, false), 458654400.25 - 3600);
    EXPECT_DOUBLE_EQ(UpdateStampAt(StampEpoch, false), 0.0);
}

TEST(UpdateStamp, FractionIsTheMillisecondsOfTheSameReading)
{
    ScopedTimeZone zone(FixedZone);
    const QDateTime second(QDate(2019, 1, 10), QTime(15, 4, 5), Qt::UTC);
    const double whole = UpdateStampAt(second, false);
    EXPECT_DOUBLE_EQ(whole, static_cast<double>(StampEpoch.secsTo(second)));
    EXPECT_DOUBLE_EQ(UpdateStampAt(second.addMSecs(123), false), whole + 0.123);
    EXPECT_NEAR(UpdateStampAt(second.addMSecs(1), false) - whole, 0.001, 1e-6);
    EXPECT_NEAR(UpdateStampAt(second.addMSecs(987), false) - UpdateStampAt(second.addMSecs(123), false),
                0.864, 1e-6);
    EXPECT_NEAR(UpdateStampAt(second.addMSecs(999), false) - whole, 0.999, 1e-6);
}

TEST(UpdateStamp, ReadsTheProgramClock)
{
    ScopedTimeZone zone(FixedZone);
    // 01:59:59.999 local time on the day daylight-saving time starts.
    costrel::test::TestClock clock(QDateTime(QDate(2015, 3, 8), QTime(6, 59, 59, 999), Qt::UTC));
    const double before = CurrentUpdateStamp(false);
    EXPECT_DOUBLE_EQ(before, expectedStamp(clock.now(), false));
    clock.advanceMs(1);
    // At 02:00 the stamp falls back by an hour less the millisecond that passed.
    EXPECT_NEAR(CurrentUpdateStamp(false) - before, 0.001 - 3600, 1e-6);
    EXPECT_NEAR(CurrentUpdateStamp(true) - before, 0.001, 1e-6);
}

TEST(UpdateStamp, InAZoneThatSwitchesItsClocks)
{
    ScopedTimeZone zone("America/New_York");
    // Spring: 01:59:59.999 EST is followed by 03:00 EDT; the stamp falls back by an hour.
    const QDateTime lastStandard(QDate(2015, 3, 8), QTime(6, 59, 59, 999), Qt::UTC);
    ASSERT_EQ(lastStandard.toLocalTime().time().hour(), 1);
    EXPECT_NEAR(UpdateStampAt(lastStandard.addMSecs(1), false) - UpdateStampAt(lastStandard, false),
                0.001 - 3600, 1e-6);
    // Autumn: the repeated hour 01:00-01:59 is shifted both times; at 02:00 EST the hour comes back.
    const QDateTime firstRepeated(QDate(2015, 11, 1), QTime(6, 0), Qt::UTC);
    ASSERT_EQ(firstRepeated.toLocalTime().time().hour(), 1);
    EXPECT_DOUBLE_EQ(UpdateStampAt(firstRepeated, false), expectedStamp(firstRepeated, true));
    const QDateTime twoStandard(QDate(2015, 11, 1), QTime(7, 0), Qt::UTC);
    ASSERT_EQ(twoStandard.toLocalTime().time().hour(), 2);
    EXPECT_DOUBLE_EQ(UpdateStampAt(twoStandard, false), expectedStamp(twoStandard, false));
}

TEST(DaylightSavingDates, SecondSundayOfMarchToFirstSundayOfNovember)
{
    const struct {
        int year;
        int marchDay;
        int novemberDay;
    } table[] = {{2007, 11, 4}, {2008, 9, 2},  {2009, 8, 1},  {2010, 14, 7}, {2011, 13, 6},
                 {2012, 11, 4}, {2013, 10, 3}, {2014, 9, 2},  {2015, 8, 1},  {2016, 13, 6},
                 {2017, 12, 5}, {2018, 11, 4}, {2019, 10, 3}, {2020, 8, 1}};
    for (const auto& row : table) {
        const auto dates = DaylightSavingDatesOf(row.year);
        ASSERT_TRUE(dates.has_value()) << row.year;
        EXPECT_EQ(dates->starts, QDate(row.year, 3, row.marchDay)) << row.year;
        EXPECT_EQ(dates->ends, QDate(row.year, 11, row.novemberDay)) << row.year;
    }
    EXPECT_FALSE(DaylightSavingDatesOf(2006).has_value());
    EXPECT_FALSE(DaylightSavingDatesOf(2021).has_value());
}

} // namespace
