/*
 * Turns a clock reading into an UPDATE stamp: UTC seconds since the 2001 epoch, with the
 * milliseconds as the fraction. One hour more is taken off when the reading's local date and hour
 * fall in the daylight-saving window. nthSunday gives that window for 2007 to 2020 only.
 */
#include "data/update_stamp.h"

#include "platform/os/clock.h"

namespace costrel::data {

namespace {

// The n-th (1-based) Sunday of a month.
QDate nthSunday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    // Example: a month that starts on a Wednesday (3) needs 4 days to reach its first Sunday, and
    // one that starts on a Sunday (7) needs 0.
    const int toSunday = (7 - first.dayOfWeek()) % 7; // dayOfWeek: Monday 1 .. Sunday 7
    return first.addDays(toSunday + 7 * (n - 1));
}

constexpr int FirstShiftedYear = 2007;
constexpr int LastShiftedYear = 2020;
constexpr int SwitchHour = 2;

} // namespace

std::optional<DaylightSavingDates> DaylightSavingDatesOf(int year)
{
    if (year < FirstShiftedYear || year > LastShiftedYear)
        return std::nullopt;
    return DaylightSavingDates{nthSunday(year, 3, 2), nthSunday(year, 11, 1)};
}

bool IsDaylightSaving(const QDate& localDate, int localHour, bool noDaylightSaving)
{
    if (noDaylightSaving || !localDate.isValid())
        return false;
    const auto dates = DaylightSavingDatesOf(localDate.year());
    if (!dates)
        return false;
    if (localDate < dates->starts || localDate > dates->ends)
        return false;
    // On the start day only the hours from 02:00 on are shifted; on the end day only the hours
    // before 02:00 are shifted.
    if (localDate == dates->starts)
        return localHour >= SwitchHour;
    if (localDate == dates->ends)
        return localHour < SwitchHour;
    return true;
}

UpdateStamp UpdateStampAt(const QDateTime& reading, bool noDaylightSaving)
{
    const qint64 msecs = reading.toMSecsSinceEpoch();
    // Floor division, so a reading before 1970 still has milliseconds 0..999.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    // Example: -1500 ms gives seconds -2 and milliseconds 500, so the fraction is never negative.
    const qint64 milliseconds = msecs - seconds * 1000;

    const QDateTime local = reading.toLocalTime();
    qint64 offset = UpdateStampEpoch;
    if (IsDaylightSaving(local.date(), local.time().hour(), noDaylightSaving))
        offset += 3600;
    // Example: a UTC reading of 2001-01-01 00:00:01.250 outside daylight saving gives 1.25.
    return static_cast<double>(seconds - offset) + static_cast<double>(milliseconds) * 0.001;
}

UpdateStamp CurrentUpdateStamp(bool noDaylightSaving)
{
    return UpdateStampAt(os::currentDateTime(), noDaylightSaving);
}

} // namespace costrel::data
