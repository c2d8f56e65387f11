#pragma once

// Values as they lie in a record's bytes; shared by the one-field accessors and readValues(). The
// common forms are parsed inline here, the rest out of line.

#include <QDate>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace costrel::dbf {

// Eight bytes at a time in a 64-bit word, the first byte lowest.
static_assert(std::endian::native == std::endian::little, "the field parsers read bytes little-endian");

namespace swar {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t high = 0x80 * ones;
constexpr std::uint64_t low7 = 0x7F * ones;

inline std::uint64_t load8(const char* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x; // little-endian: p[0] in the lowest byte
}

// The 8 bytes of a field from position i on, as far as they lie in the field (zero bytes after its
// end). Needs width >= 8, so that nothing outside the field is read.
inline std::uint64_t loadFrom(const char* p, int width, int i)
{
    const int at = i < width - 8 ? i : width - 8;
    return load8(p + at) >> (8 * (i - at));
}

// Number of leading ASCII digits among the 8 bytes.
inline int leadingDigits(std::uint64_t x)
{
    const std::uint64_t highNibble = (x & (0xF0 * ones)) ^ (0x30 * ones);
    const std::uint64_t above9 = ((x + 0x06 * ones) & (0xF0 * ones)) ^ (0x30 * ones);
    const std::uint64_t other = highNibble | above9;
    return other ? std::countr_zero(other) / 8 : 8;
}

// Value of the first n (1..8) digits of x.
inline std::uint64_t digitsValue(std::uint64_t x, int n)
{
    std::uint64_t v = (x - 0x30 * ones) << (8 * (8 - n)); // leading zero digits in front
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return v;
}

// 0x80 in each byte that is zero, nothing elsewhere.
inline std::uint64_t zeroBytes(std::uint64_t y)
{
    return ~(((y & low7) + low7) | y | low7);
}

// 0x80 in each byte that is an ASCII digit, nothing elsewhere.
inline std::uint64_t digitBytes(std::uint64_t x)
{
    const std::uint64_t t = x ^ (0x30 * ones);
    return ~(((t & low7) + 0x76 * ones) | t) & high;
}

// Bit i set for each byte i flagged with 0x80.
inline std::uint64_t byteBits(std::uint64_t flags)
{
    return ((flags >> 7) * 0x0102040810204080ull) >> 56;
}

// Bytes [at, at + n) of a field (1 <= n <= 8) in the low bytes, zero above; needs width >= 8.
inline std::uint64_t loadRegion(const char* p, int width, int at, int n)
{
    const int from = at < width - 8 ? at : width - 8;
    const std::uint64_t x = load8(p + from) >> (8 * (at - from));
    return n == 8 ? x : x & ((std::uint64_t(1) << (8 * n)) - 1);
}

// Value of n (1..8) digit values (0..9, one a byte, the first lowest).
inline std::uint64_t valueOf(std::uint64_t t, int n)
{
    std::uint64_t v = t << (8 * (8 - n)); // leading zero digits in front
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

} // namespace swar

// Blanks and NULs removed on both sides, or on the right only.
inline std::string_view trimmedFieldRight(const char* p, int width)
{
    int e = width;
    // Eight bytes at a time: a byte & 0xDF is zero only for a blank or a NUL.
    while (e >= 8) {
        const std::uint64_t y = swar::load8(p + e - 8) & (0xDF * swar::ones);
        if (y != 0) {
            e -= std::countl_zero(y) / 8;
            return {p, static_cast<size_t>(e)};
        }
        e -= 8;
    }
    while (e > 0 && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    return {p, static_cast<size_t>(e)};
}

inline std::string_view trimmedField(const char* p, int width)
{
    const std::string_view right = trimmedFieldRight(p, width);
    size_t b = 0;
    while (b < right.size() && (right[b] == ' ' || right[b] == '\0'))
        ++b;
    return right.substr(b);
}

// Any text a numeric field may hold: sign, exponent, stray blanks. Blank and unreadable read as 0.
double parseNumberText(std::string_view trimmed);
bool decodeNumberSlow(const char* p, int width, double& value);
bool decodeIntegerSlow(const char* p, int width, std::int64_t& value);

enum class NumberForm { Blank, Plain, Other };

constexpr bool kFixed = false;
constexpr std::uint64_t powersOf10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The exact form our writer and dBASE leave in an N(width, decimals) field of at least 8 bytes:
// blanks, an optional minus, digits, and with decimals a point and that many digits. Checked and
// converted eight bytes at a time without a branch per character; anything else is Other.
[[gnu::always_inline]] inline NumberForm scanFixedNumber(const char* p, int width, int decimals,
                                                         std::uint64_t& digits, bool& negative)
{
    using namespace swar;
    const int intLength = decimals > 0 ? width - decimals - 1 : width;
    std::uint64_t spaces = 0, minus = 0, digitMask = 0, m = 0;
    for (int at = 0; at < intLength; at += 8) {
        const int n = intLength - at < 8 ? intLength - at : 8;
        const std::uint64_t x = loadRegion(p, width, at, n);
        const std::uint64_t valid = n == 8 ? high : high & ((std::uint64_t(1) << (8 * n)) - 1);
        const std::uint64_t d = digitBytes(x) & valid;
        spaces |= byteBits(zeroBytes(x ^ (0x20 * ones)) & valid) << at;
        minus |= byteBits(zeroBytes(x ^ (0x2D * ones)) & valid) << at;
        digitMask |= byteBits(d) << at;
        m = m * powersOf10[n] + valueOf((x ^ (0x30 * ones)) & ((d >> 7) * 0xFF), n);
    }
    const std::uint64_t all = (std::uint64_t(1) << intLength) - 1;
    if ((spaces | minus | digitMask) != all || (spaces & (spaces + 1)) != 0 || (minus && minus != spaces + 1))
        return NumberForm::Other;
    int count = std::popcount(digitMask);
    if (decimals > 0) {
        const char point = p[intLength];
        if (point != '.') {
            if (spaces == all && point == ' ' && trimmedFieldRight(p, width).empty())
                return NumberForm::Blank;
            return NumberForm::Other;
        }
        for (int at = intLength + 1; at < width; at += 8) {
            const int n = width - at < 8 ? width - at : 8;
            const std::uint64_t x = loadRegion(p, width, at, n);
            const std::uint64_t valid = n == 8 ? high : high & ((std::uint64_t(1) << (8 * n)) - 1);
            if ((digitBytes(x) & valid) != valid)
                return NumberForm::Other;
            m = m * powersOf10[n] + valueOf(x ^ (0x30 * ones), n);
        }
        count += decimals;
    } else if (spaces == all) {
        return NumberForm::Blank;
    }
    if (count == 0 || count > 19)
        return NumberForm::Other;
    digits = m;
    negative = minus != 0;
    return NumberForm::Plain;
}

// Plain is the form every writer uses: right-aligned digits with an optional minus and point; digits
// gets them all (point left out), fraction the count after the point. Other needs the full parser.
// Inlined into the scan loops: a call per field costs as much as the parse.
[[gnu::always_inline]] inline NumberForm scanPlainNumber(const char* p, int width, std::uint64_t& digits,
                                                         int& fraction, bool& negative)
{
    static constexpr std::uint64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    int i = 0;
    std::uint64_t m = 0;
    int count = 0, after = 0;
    if (width >= 8) {
        // Eight bytes at a time, reading nothing outside the field.
        for (;;) {
            if (i >= width)
                return NumberForm::Blank;
            const std::uint64_t x = swar::loadFrom(p, width, i) ^ (0x20 * swar::ones);
            if (x != 0) {
                i += std::countr_zero(x) / 8;
                break;
            }
            i += 8;
        }
        if (i >= width)
            return NumberForm::Blank;
        negative = p[i] == '-';
        i += negative;
        for (bool point = false;;) {
            while (i < width) {
                const std::uint64_t x = swar::loadFrom(p, width, i);
                const int n = swar::leadingDigits(x);
                if (n == 0)
                    break;
                m = m * powers[n] + swar::digitsValue(x, n);
                count += n;
                after += point ? n : 0;
                i += n;
                if (n < 8 || count > 19)
                    break;
            }
            if (point || i >= width || p[i] != '.')
                break;
            point = true;
            ++i;
        }
    } else {
        while (i < width && p[i] == ' ')
            ++i;
        if (i == width)
            return NumberForm::Blank;
        negative = p[i] == '-';
        i += negative;
        for (; i < width; ++i) {
            const unsigned d = static_cast<unsigned char>(p[i]) - unsigned('0');
            if (d > 9)
                break;
            m = m * 10 + d;
            ++count;
        }
        if (i < width && p[i] == '.') {
            for (++i; i < width; ++i) {
                const unsigned d = static_cast<unsigned char>(p[i]) - unsigned('0');
                if (d > 9)
                    break;
                m = m * 10 + d;
                ++after;
            }
        }
        count += after;
    }
    if (i != width || count == 0 || count > 19)
        return NumberForm::Other;
    digits = m;
    fraction = after;
    return NumberForm::Plain;
}

// Rounds half away from zero, as llround does; exact for |x| < 2^53.
inline std::int64_t roundedSmall(double x)
{
    const auto t = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(t);
    return t + (rest >= 0.5) - (rest <= -0.5);
}

// Numeric field as a double and rounded to an integer, parsed once: false when blank (both 0). The
// double is exact when the digits fit its mantissa, since one division of two exact values is
// correctly rounded.
inline bool decodeNumeric(const char* p, int width, int decimals, double& number, std::int64_t& integer)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    std::uint64_t m = 0;
    int fraction = 0;
    bool negative = false;
    NumberForm form = NumberForm::Other;
    if (kFixed && width >= 8 && width <= 32) {
        form = scanFixedNumber(p, width, decimals, m, negative);
        fraction = decimals;
    }
    if (form == NumberForm::Other)
        form = scanPlainNumber(p, width, m, fraction, negative);
    if (form == NumberForm::Blank) {
        number = 0;
        integer = 0;
        return false;
    }
    if (form == NumberForm::Plain && m <= (std::uint64_t(1) << 53)) {
        const double v = fraction ? static_cast<double>(m) / powers[fraction] : static_cast<double>(m);
        number = negative ? -v : v;
        integer = fraction ? roundedSmall(number)
                           : (negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m));
        return true;
    }
    decodeNumberSlow(p, width, number);
    return decodeIntegerSlow(p, width, integer);
}

inline bool decodeNumber(const char* p, int width, int decimals, double& value)
{
    std::int64_t unused;
    return decodeNumeric(p, width, decimals, value, unused);
}

inline bool decodeInteger(const char* p, int width, int decimals, std::int64_t& value)
{
    double unused;
    return decodeNumeric(p, width, decimals, unused, value);
}

inline bool logicalIsBlank(char c)
{
    return c == ' ' || c == '\0' || c == '?';
}

inline bool logicalIsTrue(char c)
{
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Date field (yyyymmdd); invalid when not eight digits.
inline QDate decodeDate(const char* p)
{
    int v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = static_cast<unsigned char>(p[i]) - '0';
        if (v[i] < 0 || v[i] > 9)
            return {};
    }
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

} // namespace costrel::dbf
