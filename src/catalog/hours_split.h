#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace costrel::catalog {

// A labor item's HOURS as the hours dialog shows them.
struct HoursAndMinutes {
    std::int64_t hours = 0;
    int minutes = 0;
};

// The decimals HOURS holds in the labor table.
inline constexpr int StoredHoursDecimals = 6;

// The hours as stored (the decimal the field holds), split into whole hours cut toward zero and
// the rest in minutes rounded half up: 1.5 is 1 h 30, 1.999 is 1 h 60 (the minutes round after the
// hours were cut), -1.5 is -1 h -30, 0.0125 is 0 h 1. Worked out exactly.
HoursAndMinutes SplitHours(double hours);

// hours + minutes / 60, worked out exactly and rounded half away from zero to the decimals HOURS
// holds: 0 h 90 is 1.5, 0 h 1 is 0.016667. Minutes are not limited to 0-59 and may be fractional.
// money::OutOfRange when the figure is too large to be held.
double JoinHours(double hours, double minutes);

// A number typed into the dialog: the locale's decimal separator, fractions and signs accepted, an
// empty text is 0; nullopt for anything else.
std::optional<double> ParseHoursText(const QString& text);

} // namespace costrel::catalog
