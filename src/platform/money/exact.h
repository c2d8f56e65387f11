#pragma once

#include "platform/money/cents.h"

#include <array>
#include <cstdint>
#include <string>

namespace costrel::money {

// A figure held exactly, however large or fine: an integer numerator over 10^scale x a small whole
// divisor (the 12, 36 and 63360 that turn inches into feet, yards and miles). Products and sums of
// stored figures are formed in it without loss, so an amount is rounded once, at the end.
// A figure too large for its 640-bit numerator throws OutOfRange; nothing a table holds comes near.
// Digits finer than 120 decimals are rounded off, half away from zero: only a figure written in
// exponent notation has them, and they lie far below a cent.
class Exact {
public:
    Exact() = default;
    // The decimal a double's shortest text writes (a field's value: 48.3 is 48.3, not the double
    // just below it). OutOfRange when it is not finite.
    static Exact OfFigure(double value);
    // units / 10^decimals.
    static Exact OfUnits(std::int64_t units, int decimals);

    Exact operator*(const Exact& other) const;
    Exact operator+(const Exact& other) const;
    Exact& operator+=(const Exact& other) { return *this = *this + other; }
    Exact operator-() const;
    Exact operator-(const Exact& other) const { return *this + -other; }
    // -1, 0 or 1 by the figure's sign.
    int Sign() const;
    bool operator<(const Exact& other) const { return (*this - other).Sign() < 0; }
    // Divided by a small whole number (12, 3, 5280), exactly.
    Exact DividedBy(std::uint32_t divisor) const;

    bool IsZero() const;
    // Rounded once, half away from zero, to cents; OutOfRange when the cents do not fit.
    Cents RoundedCents() const;
    // Rounded down (towards minus infinity) to cents; OutOfRange as above.
    Cents FloorCents() const;
    // Rounded half away from zero to the decimals (0 to 18), as a number of those units.
    Cents RoundedUnits(int decimals) const;
    // The double nearest to the figure rounded half away from zero to the decimals (0 to 18, nine
    // unless given): its shortest text reads as the figure does (a weight of 35.05495 is 35.05495).
    // A figure to be stored is rounded to its field's decimals by it, once.
    double ToFigure(int decimals = 9) const;
    // The figure rounded half away from zero to the decimals (0 to 40) in plain digits, "-" before
    // a negative one: 117119951.86984875 to eight decimals is "117119951.86984875", to two
    // "117119951.87". No double comes between, so every digit is the figure's.
    std::string Text(int decimals) const;
    // The figure rounded half away from zero to the decimals (0 to 40), held exactly: unlike
    // RoundedUnits, a figure of ten whole digits and twelve decimals keeps them.
    Exact RoundedTo(int decimals) const;
    // The fewest decimals that hold the figure exactly, or most when it needs more (73/12 ft).
    int Decimals(int most) const;

private:
    using Words = std::array<std::uint64_t, 10>;
    Words magnitude_{};
    bool negative_ = false;
    int scale_ = 0;             // decimals of the denominator
    std::uint64_t divisor_ = 1; // whole part of the denominator

    Exact Rescaled(int scale, std::uint64_t divisor) const;
    // Rounds half away from zero to the finest decimals held.
    void Cap();
};

} // namespace costrel::money
