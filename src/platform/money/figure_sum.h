#pragma once

#include "platform/money/exact.h"

#include <cstdint>

namespace costrel::money {

// A running total of figures (weights, hours) added exactly, so that a total ending on a half at
// some decimal rounds as it should where it is stored or printed: 0.1 + 0.2 is 0.3, not the double
// above it. Figures of up to nine decimals below a million are added as whole billionths; any
// other goes the general, exact way.
class FigureSum {
public:
    void add(double figure);
    FigureSum& operator+=(double figure)
    {
        add(figure);
        return *this;
    }
    // The total, rounded half away from zero to nine decimals (or the decimals given).
    double figure(int decimals = 9) const;

private:
    std::int64_t billionths_ = 0;
    Exact rest_;
};

} // namespace costrel::money
