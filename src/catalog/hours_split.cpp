#include "catalog/hours_split.h"

#include "platform/money/exact.h"

#include <QLocale>

#include <cmath>

namespace costrel::catalog {

HoursAndMinutes SplitHours(double hours)
{
    // Nothing the field holds comes near the bound.
    if (!std::isfinite(hours) || std::fabs(hours) >= 1e18)
        return {};
    const double whole = std::trunc(hours);
    // The minutes past the whole hours, exactly: below 60 either way, so to 17 decimals they fit
    // whole units and hold every decimal a stored figure has.
    constexpr int Decimals = 17;
    constexpr money::Cents One = 100'000'000'000'000'000;
    const money::Exact rest =
        (money::Exact::OfFigure(hours) + money::Exact::OfFigure(-whole)) * money::Exact::OfUnits(60, 0);
    // Rounded half up: floor(rest + 1/2).
    const money::Cents raised = rest.RoundedUnits(Decimals) + One / 2;
    const money::Cents minutes = raised / One - (raised % One < 0 ? 1 : 0);
    return {static_cast<std::int64_t>(whole), static_cast<int>(minutes)};
}

double JoinHours(double hours, double minutes)
{
    const money::Exact sum = money::Exact::OfFigure(hours) + money::Exact::OfFigure(minutes).DividedBy(60);
    return money::Exact::OfUnits(sum.RoundedUnits(StoredHoursDecimals), StoredHoursDecimals).ToFigure();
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
