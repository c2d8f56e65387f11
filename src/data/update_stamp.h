#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace costrel::data {

// Seconds since 2001-01-01 00:00:00 UTC with the milliseconds as the fraction, written into UPDATE
// on every insert and edit (CREATION holds the stamp of the last sync, 0 for local changes).
using UpdateStamp = double;

// 1970-01-01 to 2001-01-01 in seconds.
inline constexpr qint64 UpdateStampEpoch = 978307200;

// The United States daylight-saving dates of one year: second Sunday of March to first Sunday of
// November, both switching at 02:00 local time.
struct DaylightSavingDates {
    QDate starts;
    QDate ends;
};

// The dates for the years 2007 to 2020; stamps of every other year are never shifted.
std::optional<DaylightSavingDates> DaylightSavingDatesOf(int year);

// Whether a stamp taken at this local date and hour (0-23) is to be shifted back by an hour.
// noDaylightSaving is the installation's option for places that keep standard time all year
// (options field SINGULAR); when set, nothing is ever shifted.
bool IsDaylightSaving(const QDate& localDate, int localHour, bool noDaylightSaving);

// The stamp of one clock reading: its UTC seconds and milliseconds give the value, its local date
// and hour decide the daylight-saving shift. Both come from the same reading, so a stamp taken at
// the switch hour cannot mix the two sides of it.
UpdateStamp UpdateStampAt(const QDateTime& reading, bool noDaylightSaving);

// The stamp of now, read from the program's clock (os::currentDateTime()).
UpdateStamp CurrentUpdateStamp(bool noDaylightSaving);

} // namespace costrel::data
