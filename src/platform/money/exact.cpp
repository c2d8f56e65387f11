/*
 * Exact figures are held as a sign, a 640-bit magnitude in ten 64-bit words (least significant
 * first), a decimal scale and a small whole divisor, with the value being ±magnitude / (10^scale x
 * divisor). The unnamed helpers do word-by-word multiply, add, subtract, compare and divide by one
 * word, on which the members build. OfFigure reads a double's shortest scientific text, + brings
 * both sides to one scale and divisor, and * adds scales and multiplies divisors. Every rounding,
 * half away from zero, goes through RoundedQuotient, and any overflow throws OutOfRange through
 * TooLarge instead of wrapping.
 */
#include "platform/money/exact.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace costrel::money {
namespace {

using Words = std::array<std::uint64_t, 10>;
using Wide = unsigned __int128;

// 10^19 is the largest power of ten a 64-bit word holds, so larger powers are worked as factors of
// it.
constexpr std::uint64_t TenTo19 = 10'000'000'000'000'000'000ULL;

[[noreturn]] void TooLarge()
{
    throw OutOfRange(
        std::string("The exact amount has more than 190 digits: too large to be worked in cents"));
}

// The decimals a figure is held to. No field writes more than a score of decimals; finer digits
// come only from a figure written in exponent notation by another program, and below a cent by
// far more than any quantity can lift (a stored 1E-200 is 0).
constexpr int FinestScale = 120;
// 10^194 is more than twice any magnitude the words hold.
constexpr int BeyondAnyMagnitude = 194;

// The 128-bit product of each word keeps its carry for the next word; a carry left after the tenth
// word means the result needs more than 640 bits.
void MultiplySmall(Words& a, std::uint64_t m)
{
    Wide carry = 0;
    for (std::uint64_t& word : a) {
        const Wide product = Wide(word) * m + carry;
        word = std::uint64_t(product);
        carry = product >> 64;
    }
    if (carry != 0)
        TooLarge();
}

// 10^n as word-sized factors, each handed to step.
template <typename Step> void PowerOfTenFactors(int n, Step step)
{
    // For n = 40 the factors are 10^19, 10^19, then 10^2; when n is a multiple of 19 (or 0) the
    // last factor is 1.
    for (; n >= 19; n -= 19)
        step(TenTo19);
    std::uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    step(p);
}

void MultiplyByPowerOfTen(Words& a, int n)
{
    PowerOfTenFactors(n, [&](std::uint64_t factor) { MultiplySmall(a, factor); });
}

void Add(Words& a, const Words& b)
{
    bool carry = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Wide sum = Wide(a[i]) + b[i] + (carry ? 1 : 0);
        a[i] = std::uint64_t(sum);
        carry = (sum >> 64) != 0;
    }
    if (carry)
        TooLarge();
}

// a -= b, a not below b.
void Subtract(Words& a, const Words& b)
{
    bool borrow = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t take = b[i] + (borrow ? 1 : 0);
        // When b[i] is the word's maximum and a borrow is owed, take wraps to 0, so the second
        // test keeps the borrow going; the last borrow is not checked, so callers compare first,
        // as operator+ does.
        borrow = a[i] < take || (borrow && b[i] == std::numeric_limits<std::uint64_t>::max());
        a[i] -= take;
    }
}

int Compare(const Words& a, const Words& b)
{
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// Long division from the top word down, each remainder becoming the high half of the next 128-bit
// dividend; the final remainder is returned.
std::uint64_t DivideSmall(Words& a, std::uint64_t d)
{
    Wide remainder = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const Wide current = (remainder << 64) | a[i];
        a[i] = std::uint64_t(current / d);
        remainder = current % d;
    }
    return std::uint64_t(remainder);
}

bool IsZeroWords(const Words& a)
{
    for (std::uint64_t word : a) {
        if (word != 0)
            return false;
    }
    return true;
}

Words Multiply(const Words& a, const Words& b)
{
    Words result{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0)
            continue;
        Wide carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // A partial product that falls past the tenth word throws only when it is nonzero, so
            // a large factor times a small one still fits.
            if (i + j >= result.size()) {
                if (b[j] != 0 || carry != 0)
                    TooLarge();
                continue;
            }
            const Wide product = Wide(a[i]) * b[j] + result[i + j] + carry;
            result[i + j] = std::uint64_t(product);
            carry = product >> 64;
        }
        if (carry != 0)
            TooLarge();
    }
    return result;
}

// A common multiple rather than the least: the larger when one divides the other (12 and 36 give
// 36), otherwise the product (12 and 8 give 96).
std::uint64_t Lcm(std::uint64_t a, std::uint64_t b)
{
    if (a % b == 0)
        return a;
    if (b % a == 0)
        return b;
    if (a > std::numeric_limits<std::uint64_t>::max() / b)
        TooLarge();
    return a * b;
}

std::string DecimalDigits(Words a)
{
    std::string text;
    do {
        std::uint64_t chunk = DivideSmall(a, TenTo19);
        const bool last = IsZeroWords(a);
        // Every chunk but the most significant is written as all 19 digits, keeping inner zeros;
        // the top chunk stops at its last nonzero digit, and i == 0 makes a zero print as "0".
        for (int i = 0; i < 19 && (!last || chunk != 0 || i == 0); ++i) {
            text.insert(text.begin(), char('0' + chunk % 10));
            chunk /= 10;
        }
    } while (!IsZeroWords(a));
    return text;
}

} // namespace

Exact Exact::OfUnits(std::int64_t units, int decimals)
{
    Exact e;
    e.negative_ = units < 0;
    // Negating in unsigned arithmetic gives the magnitude of the most negative int64 without
    // signed overflow.
    e.magnitude_[0] = units < 0 ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    e.scale_ = decimals;
    return e;
}

Exact Exact::OfFigure(double value)
{
    if (!std::isfinite(value))
        throw OutOfRange(value);
    Exact e;
    if (value == 0)
        return e;
    // The shortest scientific form has at most 17 significant digits, so the digits always fit one
    // word.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    if (error != std::errc())
        throw OutOfRange(value);
    // d.ddddde±xx
    const std::string text(buffer, end);
    const std::size_t ePos = text.find('e');
    std::uint64_t digits = 0;
    int count = 0;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] == '.')
            continue;
        digits = digits * 10 + std::uint64_t(text[i] - '0');
        ++count;
    }
    // The point is moved out of the digits. For example, 48.3 is written "4.83e+01", giving digits
    // 483, count 3 and exponent 1 - 2 = -1, so the value is held as 483 at scale 1. 1.5e20 gives
    // digits 15 times 10^19.
    const int exponent = std::stoi(text.substr(ePos + 1)) - (count - 1);
    e.magnitude_[0] = digits;
    // A zero returned earlier, so -0.0 never sets the sign.
    e.negative_ = std::signbit(value);
    if (exponent >= 0)
        MultiplyByPowerOfTen(e.magnitude_, exponent);
    else
        e.scale_ = -exponent;
    e.Cap();
    return e;
}

// This needs scale at least scale_ and divisor a multiple of divisor_, as operator+ ensures with
// max and Lcm. The numerator is scaled by the same factors, so the value is unchanged.
Exact Exact::Rescaled(int scale, std::uint64_t divisor) const
{
    Exact e = *this;
    MultiplyByPowerOfTen(e.magnitude_, scale - scale_);
    MultiplySmall(e.magnitude_, divisor / divisor_);
    e.scale_ = scale;
    e.divisor_ = divisor;
    return e;
}

Exact Exact::operator+(const Exact& other) const
{
    const int scale = std::max(scale_, other.scale_);
    const std::uint64_t divisor = Lcm(divisor_, other.divisor_);
    Exact a = Rescaled(scale, divisor);
    const Exact b = other.Rescaled(scale, divisor);
    // Unlike signs subtract the smaller magnitude from the larger and take the larger's sign; a
    // zero result is made non-negative so that Sign and Text never see a negative zero.
    if (a.negative_ == b.negative_) {
        Add(a.magnitude_, b.magnitude_);
    } else if (Compare(a.magnitude_, b.magnitude_) >= 0) {
        Subtract(a.magnitude_, b.magnitude_);
    } else {
        Words rest = b.magnitude_;
        Subtract(rest, a.magnitude_);
        a.magnitude_ = rest;
        a.negative_ = b.negative_;
    }
    if (IsZeroWords(a.magnitude_))
        a.negative_ = false;
    return a;
}

Exact Exact::operator*(const Exact& other) const
{
    Exact e;
    e.magnitude_ = Multiply(magnitude_, other.magnitude_);
    e.negative_ = negative_ != other.negative_ && !IsZeroWords(e.magnitude_);
    e.scale_ = scale_ + other.scale_;
    // The product of divisors is checked before it is formed.
    if (other.divisor_ != 1 && divisor_ > std::numeric_limits<std::uint64_t>::max() / other.divisor_)
        TooLarge();
    e.divisor_ = divisor_ * other.divisor_;
    e.Cap();
    return e;
}

Exact Exact::DividedBy(std::uint32_t divisor) const
{
    Exact e = *this;
    if (divisor == 0 || divisor_ > std::numeric_limits<std::uint64_t>::max() / divisor)
        TooLarge();
    // Only the denominator grows: 73 divided by 12 is held as 73 over 12, and Decimals then finds
    // it has no exact decimals.
    e.divisor_ *= divisor;
    return e;
}

bool Exact::IsZero() const
{
    return IsZeroWords(magnitude_);
}

Exact Exact::operator-() const
{
    Exact e = *this;
    e.negative_ = !negative_ && !IsZero();
    return e;
}

int Exact::Sign() const
{
    return IsZero() ? 0 : negative_ ? -1 : 1;
}

namespace {

// round(n / (10^tens x divisor)) half away from zero, on magnitudes: floor((2n + d) / 2d), the
// division made one word-sized factor at a time.
Words RoundedQuotient(Words n, int tens, std::uint64_t divisor)
{
    // The quotient is below half a unit, and forming d = 10^tens would throw.
    if (tens >= BeyondAnyMagnitude)
        return Words{}; // below half a unit
    Words d{};
    d[0] = divisor;
    MultiplyByPowerOfTen(d, tens);
    // Dividing by 2, then the divisor, then each factor in turn equals one floor division by 2d.
    // For n = 25, tens = 1: 2n + d = 60, 60 / 2 = 30, 30 / 10 = 3, so 2.5 rounds to 3; n = 24
    // gives 29 / 10 = 2.
    MultiplySmall(n, 2);
    Add(n, d);
    DivideSmall(n, 2);
    DivideSmall(n, divisor);
    PowerOfTenFactors(tens, [&](std::uint64_t factor) { DivideSmall(n, factor); });
    return n;
}

} // namespace

void Exact::Cap()
{
    if (scale_ <= FinestScale)
        return;
    // Rounding a scale above 120 can leave zero; the sign is then cleared. For example, 5e-324
    // from OfFigure becomes 0.
    magnitude_ = RoundedQuotient(magnitude_, scale_ - FinestScale, 1);
    scale_ = FinestScale;
    if (IsZeroWords(magnitude_))
        negative_ = false;
}

Cents Exact::RoundedUnits(int decimals) const
{
    Words n = magnitude_;
    int tens = scale_ - decimals;
    if (tens < 0) {
        MultiplyByPowerOfTen(n, -tens);
        tens = 0;
    }
    const Words q = RoundedQuotient(n, tens, divisor_);
    // The cents fit only when every word above the lowest is zero and the lowest is within the
    // int64 maximum.
    bool fits = q[0] <= std::uint64_t(std::numeric_limits<Cents>::max());
    for (std::size_t i = 1; i < q.size(); ++i)
        fits = fits && q[i] == 0;
    if (!fits) {
        // Named as it is, in plain figures: 99999999999980000000000001.00.
        std::string digits = DecimalDigits(q);
        if (decimals > 0) {
            // Zeros are padded in front so the point has a whole digit before it: 5 at two
            // decimals becomes "005", then "0.05".
            if (digits.size() <= std::size_t(decimals))
                digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - std::size_t(decimals), 1, '.');
        }
        throw OutOfRange("The figure " + std::string(negative_ ? "-" : "") + digits +
                         " is too large to be worked in cents");
    }
    return negative_ ? -Cents(q[0]) : Cents(q[0]);
}

Cents Exact::RoundedCents() const
{
    return RoundedUnits(2);
}

Cents Exact::FloorCents() const
{
    // The rounded cents are within half a cent: the floor is they or the cent below.
    const Cents rounded = RoundedCents();
    // 1.237 rounds to 124, and 1.237 < 1.24 gives 123. For -1.235 the rounding gives -124, which
    // is already the floor.
    return *this < OfUnits(rounded, 2) ? rounded - 1 : rounded;
}

std::string Exact::Text(int decimals) const
{
    const int Decimals = decimals < 0 ? 0 : decimals > 40 ? 40 : decimals;
    Words n = magnitude_;
    int tens = scale_ - Decimals;
    if (tens < 0) {
        MultiplyByPowerOfTen(n, -tens);
        tens = 0;
    }
    const Words rounded = RoundedQuotient(n, tens, divisor_);
    std::string digits = DecimalDigits(rounded);
    if (digits.size() <= std::size_t(Decimals))
        digits.insert(0, std::size_t(Decimals) + 1 - digits.size(), '0');
    if (Decimals > 0)
        digits.insert(digits.size() - std::size_t(Decimals), 1, '.');
    // A negative figure that rounds to zero prints without its sign: -0.004 to two decimals is
    // "0.00".
    return negative_ && !IsZeroWords(rounded) ? "-" + digits : digits;
}

int Exact::Decimals(int most) const
{
    for (int d = 0; d < most; ++d) {
        try {
            // Each d is tried from 0 up, keeping the first whose rounding leaves no difference.
            // OutOfRange at a small d means the whole units overflow.
            if ((OfUnits(RoundedUnits(d), d) - *this).IsZero())
                return d;
        } catch (const OutOfRange&) {
            return most; // too many digits for whole units: taken as the most
        }
    }
    return most;
}

Exact Exact::RoundedTo(int decimals) const
{
    decimals = std::clamp(decimals, 0, 40);
    std::string digits = Text(decimals);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.erase(0, 1);
    if (const std::size_t point = digits.find('.'); point != std::string::npos)
        digits.erase(point, 1);
    // The digits as a whole number, eighteen at a time, then the decimals put back.
    Exact result;
    // Eighteen digits always fit an int64, so the digits are folded in eighteen at a time:
    // "-12.345" to three decimals gives 12345, and the sign is handled separately.
    for (std::size_t at = 0; at < digits.size(); at += 18) {
        const std::string chunk = digits.substr(at, 18);
        std::int64_t units = 0;
        std::from_chars(chunk.data(), chunk.data() + chunk.size(), units);
        std::int64_t shift = 1;
        for (std::size_t i = 0; i < chunk.size(); ++i)
            shift *= 10;
        result = result * OfUnits(shift, 0) + OfUnits(units, 0);
    }
    // The decimals are restored by multiplying by 1 / 10^k in steps of at most 18.
    for (int left = decimals; left > 0; left -= 18)
        result = result * OfUnits(1, std::min(left, 18));
    return negative ? -result : result;
}

double Exact::ToFigure(int decimals) const
{
    const std::string digits = Text(decimals < 0 ? 0 : decimals > 18 ? 18 : decimals);
    double result = 0;
    // from_chars reads the rounded digits as the nearest double, skipping any "-", and the sign is
    // applied afterwards from negative_.
    std::from_chars(digits.data() + (digits[0] == '-' ? 1 : 0), digits.data() + digits.size(), result);
    return negative_ ? -result : result;
}

} // namespace costrel::money
