#include "costing/rounding.h"

#include "platform/money/exact.h"

#include <cmath>
#include <cstdint>

namespace costrel::estimates {

double RoundToDecimals(int decimals, double value)
{
    if (!std::isfinite(value) || decimals < -9 || decimals > 18)
        return value;
    try {
        const money::Exact figure = money::Exact::OfFigure(value);
        if (decimals >= 0)
            return figure.ToFigure(decimals);
        // To tens, hundreds, ...: the figure in those units rounded, then scaled back.
        std::uint32_t unit = 1;
        for (int i = decimals; i < 0; ++i)
            unit *= 10;
        return money::Exact::OfUnits(figure.DividedBy(unit).RoundedUnits(0), 0).ToFigure(0) * unit;
    } catch (const money::OutOfRange&) {
        return value; // beyond what can be scaled
    }
}

} // namespace costrel::estimates
