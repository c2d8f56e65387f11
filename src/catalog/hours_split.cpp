#include "catalog/hours_split.h"

#include <QLocale>

#include <cmath>

namespace costrel::catalog {

HoursAndMinutes SplitHours(float hours)
{
    const float minutesTotal = hours * 60.0f;
    const float wholeHours = std::trunc(minutesTotal * (1.0f / 60.0f));
    const float rest = minutesTotal - wholeHours * 60.0f;
    const double rounded = std::floor(static_cast<double>(rest) + 0.5);
    return {static_cast<int>(wholeHours), static_cast<int>(std::trunc(rounded))};
}

float JoinHours(double hours, double minutes)
{
    // Worked out in extended precision and stored as a single, as HOURS is: 0 h 90 gives 1.5 exactly,
    // where a single-precision 1/60 would leave 1.5000001.
    return static_cast<float>(minutes * (1.0 / 60.0) + hours);
}

std::optional<double> ParseHoursText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace costrel::catalog
