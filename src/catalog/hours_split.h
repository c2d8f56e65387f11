#pragma once

#include <QString>

#include <optional>

namespace costrel::catalog {

// A labor item's HOURS as the hours dialog shows them.
struct HoursAndMinutes {
    int hours = 0;
    int minutes = 0;
};

// Whole hours cut toward zero, then the rest in minutes rounded half up: 1.5 is 1 h 30, 1.999 is
// 1 h 60 (the minutes round after the hours were cut), -1.5 is -1 h -30. Single precision throughout.
HoursAndMinutes SplitHours(float hours);

// minutes / 60 + hours, stored as a single; minutes are not limited to 0-59 and may be fractional.
float JoinHours(double hours, double minutes);

// A number typed into the dialog: the locale's decimal separator, fractions and signs accepted, an
// empty text is 0; nullopt for anything else.
std::optional<double> ParseHoursText(const QString& text);

} // namespace costrel::catalog
