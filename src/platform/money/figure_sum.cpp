#include "platform/money/figure_sum.h"

#include <cmath>

namespace costrel::money {

void FigureSum::add(double figure)
{
    // A figure below a million with at most nine decimals is exactly its billionths (15 digits
    // tell doubles apart); the sum is moved to the exact part long before it could overflow.
    if (std::fabs(figure) < 1e6) {
        const double scaled = std::nearbyint(figure * 1e9);
        if (scaled / 1e9 == figure) {
            billionths_ += static_cast<std::int64_t>(scaled);
            if (billionths_ > (std::int64_t(1) << 62) || billionths_ < -(std::int64_t(1) << 62)) {
                rest_ += Exact::OfUnits(billionths_, 9);
                billionths_ = 0;
            }
            return;
        }
    }
    rest_ += Exact::OfFigure(figure);
}

double FigureSum::figure(int decimals) const
{
    return (rest_ + Exact::OfUnits(billionths_, 9)).ToFigure(decimals);
}

} // namespace costrel::money
