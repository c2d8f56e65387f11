#include "costing/rounding.h"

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
