#include "estimates/rounding.h"

#include <cmath>

namespace costrel::estimates {

double RoundToDecimals(int decimals, double value)
{
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
    const long double scaled = static_cast<long double>(value) * scale;
    if (!std::isfinite(scaled) || scale == 0 || !std::isfinite(scale))
        return value;
    return static_cast<double>(std::floor(scaled + 0.5L) / scale);
}

} // namespace costrel::estimates

namespace costrel::estimates {

double RoundToCents(double value)
{
    if (!std::isfinite(value))
        return value;
    // The product in extended precision is exact for any double with a cent part, so the halfway
    // test sees the stored value rather than a rounded product.
    return static_cast<double>(std::round(static_cast<long double>(value) * 100.0L) / 100.0L);
}

} // namespace costrel::estimates
