#include "platform/money/cents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace costrel::money {
namespace {

// Rounds the decimal text of a non-negative number (digits and at most one point) half away from
// zero to the given decimals, carrying into a new leading digit when needed.
std::string RoundedText(const std::string& text, int decimals)
{
    const std::size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const bool up = fraction.size() > std::size_t(decimals) && fraction[std::size_t(decimals)] >= '5';
    fraction.resize(std::size_t(decimals), '0');
    std::string digits = whole + fraction;
    if (up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const std::size_t wholeLength = digits.size() - std::size_t(decimals);
    return decimals == 0 ? digits : digits.substr(0, wholeLength) + '.' + digits.substr(wholeLength);
}

template <typename Number> double Rounded(Number value, int decimals)
{
    if (!std::isfinite(value))
        return double(value);
    decimals = std::clamp(decimals, 0, 9);
    // Fixed notation without a precision is the shortest text that reads back to the value; a
    // double needs at most 309 whole digits and 1074 decimals.
    char buffer[1500];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (error != std::errc())
        return double(value);
    const std::string rounded = RoundedText(std::string(buffer, end), decimals);
    double result = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    return std::signbit(value) && result != 0 ? -result : result;
}

// A decimal as an integer and a count of decimals: 0.15 is 15 with 2 decimals.
struct Decimal {
    __int128 digits = 0;
    int scale = 0;
};

constexpr int MaxDigits = 36; // what a product of two stays within in 128 bits
constexpr int MaxScale = 30;

__int128 PowerOfTen(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

int DigitCount(__int128 n)
{
    int count = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++count;
    return count;
}

// The decimal a double's shortest text writes; false when it is not finite or too long to be
// worked on exactly (beyond any money or rate).
bool DecimalOf(double value, Decimal& out)
{
    if (!std::isfinite(value))
        return false;
    char buffer[1500];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (error != std::errc())
        return false;
    std::string text(buffer, end);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.size() - point - 1 > std::size_t(MaxScale))
        text = RoundedText(text, MaxScale);
    Decimal d;
    int digits = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (d.digits != 0 || c != '0')
            ++digits;
        if (digits > MaxDigits)
            return false;
        d.digits = d.digits * 10 + (c - '0');
        if (afterPoint)
            ++d.scale;
    }
    if (std::signbit(value))
        d.digits = -d.digits;
    out = d;
    return true;
}

// n / d rounded half away from zero (d > 0).
__int128 DivideRounded(__int128 n, __int128 d)
{
    const bool negative = n < 0;
    const __int128 a = negative ? -n : n;
    __int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

Cents Fitted(__int128 cents, long double figure)
{
    if (cents > std::numeric_limits<Cents>::max() || cents < std::numeric_limits<Cents>::min())
        throw OutOfRange(figure);
    return Cents(cents);
}

// digits / 10^decimals rounded half away from zero to cents; `figure` names them when they do not
// fit.
Cents ToCentsRounded(__int128 digits, int decimals, long double figure)
{
    if (decimals <= 2) {
        if (DigitCount(digits) + 2 - decimals > 20)
            throw OutOfRange(figure);
        return Fitted(digits * PowerOfTen(2 - decimals), figure);
    }
    if (decimals - 2 > 38)
        return 0;
    return Fitted(DivideRounded(digits, PowerOfTen(decimals - 2)), figure);
}

double DoubleOf(const Decimal& d)
{
    const bool negative = d.digits < 0;
    __int128 a = negative ? -d.digits : d.digits;
    std::string text;
    do {
        text.insert(text.begin(), char('0' + int(a % 10)));
        a /= 10;
    } while (a != 0);
    if (d.scale > 0) {
        if (int(text.size()) <= d.scale)
            text.insert(0, std::size_t(d.scale - int(text.size()) + 1), '0');
        text.insert(text.size() - std::size_t(d.scale), 1, '.');
    }
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return negative ? -result : result;
}

// The rounding of what cannot be worked on as decimals: in extended precision, where it fits.
Cents FallbackCents(long double value)
{
    const long double cents = std::roundl(value * 100.0L);
    // 2^63 is exact in long double; every value below it in magnitude converts.
    if (!std::isfinite(cents) || cents >= 0x1p63L || cents < -0x1p63L)
        throw OutOfRange(value);
    return Cents(cents);
}

} // namespace

namespace {

// A figure in plain notation with its cents: 184467440737120000.00.
std::string PlainText(long double figure)
{
    char text[5000];
    std::snprintf(text, sizeof text, "%.2Lf", figure);
    return text;
}

std::string OutOfRangeText(long double figure)
{
    return std::isfinite(figure) ? "The figure " + PlainText(figure) + " is too large to be worked in cents"
                                 : "The figure is not a number that can be worked in cents";
}

// Cents as their figure, exactly: -1234 is -12.34.
std::string CentsText(__int128 cents)
{
    const bool negative = cents < 0;
    unsigned __int128 a = negative ? 0 - static_cast<unsigned __int128>(cents) : cents;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(a % 10)));
        a /= 10;
    } while (a != 0);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, '.');
    return (negative ? "-" : "") + digits;
}

} // namespace

OutOfRange::OutOfRange(long double figure) : std::range_error(OutOfRangeText(figure)) {}

OutOfRange::OutOfRange(const std::string& text) : std::range_error(text) {}

OutOfRange OutOfRange::In(const std::string& where) const
{
    return OutOfRange(where + ": " + what());
}

Cents AddCents(Cents a, Cents b)
{
    Cents sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw OutOfRange("The sum " + CentsText(__int128(a) + b) + " is too large to be worked in cents");
    return sum;
}

double RoundCents(double value)
{
    return Rounded(value, 2);
}

double RoundDecimals(double value, int decimals)
{
    return Rounded(value, decimals);
}

Cents ToCents(double value)
{
    Decimal d;
    if (!DecimalOf(RoundCents(value), d))
        return FallbackCents(value);
    return ToCentsRounded(d.digits, d.scale, value);
}

double FromCents(Cents cents)
{
    // Both operands are exact, so the quotient is the double nearest to the figure.
    return double(cents) / 100.0;
}

double AddShown(double total, double line)
{
    return FromCents(AddCents(ToCents(total), ToCents(line)));
}

Cents RateOf(double rate, Cents amount)
{
    Decimal d;
    if (!DecimalOf(rate, d) || DigitCount(d.digits) + DigitCount(amount) > 37)
        return FallbackCents(static_cast<long double>(rate) * amount / 100.0L);
    // The product is in cents with the rate's decimals.
    return ToCentsRounded(d.digits * amount, d.scale + 2, static_cast<long double>(rate) * amount / 100.0L);
}

Cents ProductCents(double a, double b)
{
    Decimal x, y;
    if (!DecimalOf(a, x) || !DecimalOf(b, y) || DigitCount(x.digits) + DigitCount(y.digits) > 37)
        return FallbackCents(static_cast<long double>(a) * b);
    return ToCentsRounded(x.digits * y.digits, x.scale + y.scale, static_cast<long double>(a) * b);
}

double DecimalSum(double a, double b)
{
    Decimal x, y;
    if (!DecimalOf(a, x) || !DecimalOf(b, y))
        return a + b;
    const int scale = std::max(x.scale, y.scale);
    if (std::max(DigitCount(x.digits) + scale - x.scale, DigitCount(y.digits) + scale - y.scale) > 37)
        return a + b;
    return DoubleOf({x.digits * PowerOfTen(scale - x.scale) + y.digits * PowerOfTen(scale - y.scale), scale});
}

double DecimalProduct(double a, double b)
{
    Decimal x, y;
    if (!DecimalOf(a, x) || !DecimalOf(b, y) || DigitCount(x.digits) + DigitCount(y.digits) > 37)
        return a * b;
    return DoubleOf({x.digits * y.digits, x.scale + y.scale});
}

Cents ShareOf(Cents whole, Cents part, Cents of)
{
    if (of == 0)
        return 0;
    const __int128 n = __int128(whole) * part;
    return Cents(of < 0 ? DivideRounded(-n, -__int128(of)) : DivideRounded(n, of));
}

double PriceOf(Cents amount, double quantity, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    Decimal q;
    if (!DecimalOf(quantity, q) || q.digits == 0)
        return 0;
    // amount / 100 / (digits / 10^scale) in units of 10^-decimals.
    const int tens = decimals - 2 + q.scale;
    __int128 n = amount;
    __int128 d = q.digits;
    if (DigitCount(n) + std::max(tens, 0) > 37)
        return double(static_cast<long double>(amount) / 100.0L / quantity);
    if (tens >= 0)
        n *= PowerOfTen(tens);
    else
        d *= PowerOfTen(-tens);
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return DoubleOf({DivideRounded(n, d), decimals});
}

} // namespace costrel::money
