#pragma once

// Values as they lie in a record's bytes; shared by the one-field accessors and readValues(). The
// common forms are parsed inline here, the rest out of line.

#include <QDate>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    return x;
}

// The 8 bytes of a field from position i on, zero bytes past its end. Needs width >= 8, so that
// nothing outside the field is read.
inline std::uint64_t loadFrom(const char* p, int width, int i)
{
    const int at = i < width - 8 ? i : width - 8;
    return load8(p + at) >> (8 * (i - at));
}

// The 8 bytes of a field that end at position end, zero bytes before its start. Needs width >= 8.
inline std::uint64_t wordEndingAt(const char* p, int end)
{
    if (end >= 8)
        return load8(p + end - 8);
    return end > 0 ? load8(p) << (8 * (8 - end)) : 0;
}

// 0x80 in each byte that is an ASCII digit, nothing elsewhere (no carries between bytes).
inline std::uint64_t digitBytes(std::uint64_t x)
{
    const std::uint64_t t = x ^ (0x30 * ones);
    return ~(((t & low7) + 0x76 * ones) | t) & high;
}

// Number of digits at the start (lowest bytes) and at the end (highest bytes) of the 8 bytes.
inline int leadingDigits(std::uint64_t x)
{
    const std::uint64_t other = ~digitBytes(x) & high;
    return other ? std::countr_zero(other) / 8 : 8;
}

inline int trailingDigits(std::uint64_t x)
{
    const std::uint64_t other = ~digitBytes(x) & high;
    return other ? std::countl_zero(other) / 8 : 8;
}

// Value of the first n (1..8) digits of t, which holds digit values (0..9) a byte, the first lowest;
// bytes past the n-th are ignored.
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
    // Sixteen or eight bytes at a time: a byte & 0xDF is zero only for a blank or a NUL.
#ifdef __SSE2__
    while (e >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + e - 16));
        const __m128i y = _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xDF)));
        const auto other =
            static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(y, _mm_setzero_si128())) & 0xFFFF);
        if (other != 0) {
            e -= std::countl_zero(other) - 16;
            return {p, static_cast<size_t>(e)};
        }
        e -= 16;
    }
#endif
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

// A number's text without blanks around it: sign, digits, point, exponent. Any other text (a field
// filled with '*' when a value overflowed, a sign apart from its digits, trailing junk) is
// unreadable, and reads as blank: false and 0.
bool parseNumberText(std::string_view trimmed, double& value);
// A numeric field's bytes as a double or rounded to an integer; false (and 0) when blank or
// unreadable, so that every accessor agrees on what is blank.
bool decodeNumberSlow(const char* p, int width, double& value);
bool decodeIntegerSlow(const char* p, int width, std::int64_t& value);

enum class NumberForm { Blank, Plain, Other };

constexpr std::uint64_t powersOf10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The form our writer and dBASE leave in an N(width, decimals) field of 8 bytes or more: blanks, an
// optional minus, digits, and with decimals a point and exactly that many digits. The integer digits
// are read backwards from the point and the fraction from the end, so the loads do not wait on
// finding the first digit, whose position only checks the form. rounded is the value rounded half away
// from zero, from the digits. Other for any other form.
[[gnu::always_inline]] inline NumberForm scanRightAligned(const char* p, int width, int decimals,
                                                          std::uint64_t& digits, std::int64_t& rounded,
                                                          bool& negative)
{
    using namespace swar;
    const int end = decimals > 0 ? width - decimals - 1 : width; // of the integer digits
    if (end < 0)
        return NumberForm::Other;
    // Blanks up to the first digit, or to a minus just before it (checked at the end).
    int lead = 0;
    for (;;) {
        if (lead >= width)
            return NumberForm::Blank;
        const std::uint64_t x = loadFrom(p, width, lead) ^ (0x20 * ones);
        if (x != 0) {
            lead += std::countr_zero(x) / 8;
            break;
        }
        lead += 8;
    }
    if (lead >= width)
        return NumberForm::Blank;
    const std::uint64_t low = wordEndingAt(p, end);
    const int lowDigits = trailingDigits(low);
    std::uint64_t whole = lowDigits ? valueOf((low ^ (0x30 * ones)) >> (8 * (8 - lowDigits)), lowDigits) : 0;
    int count = lowDigits;
    if (lowDigits == 8) {
        const std::uint64_t highWord = wordEndingAt(p, end - 8);
        const int highDigits = trailingDigits(highWord);
        if (highDigits == 8)
            return NumberForm::Other;
        if (highDigits)
            whole += 100000000 * valueOf((highWord ^ (0x30 * ones)) >> (8 * (8 - highDigits)), highDigits);
        count += highDigits;
    }
    std::uint64_t fraction = 0;
    int roundUp = 0;
    if (decimals > 0) {
        const std::uint64_t t = load8(p + width - 8) >> (8 * (8 - decimals));
        const std::uint64_t wanted = high >> (8 * (8 - decimals));
        if (p[end] != '.' || (digitBytes(t) & wanted) != wanted)
            return NumberForm::Other;
        fraction = valueOf(t ^ (0x30 * ones), decimals);
        roundUp = (t & 0xFF) >= '5';
        count += decimals;
    }
    const int first = end - (count - decimals);
    negative = lead == first - 1 && p[lead] == '-';
    if ((lead != first && !negative) || count == 0 || count > 19)
        return NumberForm::Other;
    digits = whole * powersOf10[decimals] + fraction;
    const auto r = static_cast<std::int64_t>(whole) + roundUp;
    rounded = negative ? -r : r;
    return NumberForm::Plain;
}

// Plain is the form every writer uses, with any number of decimals: right-aligned digits with an
// optional minus and point; digits gets them all (point left out), fraction the count after the
// point. Other needs the full parser. Inlined into the scan loops: a call per field costs as much as
// the parse.
[[gnu::always_inline]] inline NumberForm scanPlainNumber(const char* p, int width, std::uint64_t& digits,
                                                         int& fraction, bool& negative)
{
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
                m = m * powersOf10[n] + swar::valueOf(x ^ (0x30 * swar::ones), n);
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
[[gnu::always_inline]] inline bool decodeNumeric(const char* p, int width, int decimals, double& number,
                                                 std::int64_t& integer)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    std::uint64_t m = 0;
    int fraction = 0;
    bool negative = false;
    if (width >= 8 && decimals <= 8) {
        std::int64_t rounded = 0;
        const NumberForm form = scanRightAligned(p, width, decimals, m, rounded, negative);
        if (form == NumberForm::Blank) {
            number = 0;
            integer = 0;
            return false;
        }
        if (form == NumberForm::Plain && m <= (std::uint64_t(1) << 53)) {
            const double v = decimals ? static_cast<double>(m) / powers[decimals] : static_cast<double>(m);
            number = negative ? -v : v;
            integer = rounded;
            return true;
        }
    }
    const NumberForm form = scanPlainNumber(p, width, m, fraction, negative);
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

// decodeNumeric for a field at `offset` in a record. A field narrower than 8 bytes is read with the
// record bytes before it, replaced by blanks, so that it takes the eight-byte path too.
[[gnu::always_inline]] inline bool decodeNumericIn(const char* record, int offset, int width, int decimals,
                                                   double& number, std::int64_t& integer)
{
    if (width < 8 && offset + width >= 8) {
        std::uint64_t x = swar::load8(record + offset + width - 8);
        const std::uint64_t before = (std::uint64_t(1) << (8 * (8 - width))) - 1;
        x = (x & ~before) | (0x20 * swar::ones & before);
        char field[8];
        std::memcpy(field, &x, 8);
        return decodeNumeric(field, 8, decimals, number, integer);
    }
    return decodeNumeric(record + offset, width, decimals, number, integer);
}

// How a numeric field at a fixed place in every record is decoded, worked out once (at open) so that
// a scan repeats no set-up per record: the common widths and decimals get parsers specialised for
// them. decode() gives what decodeNumericIn() gives.
struct NumericPlan {
    enum Kind : std::uint8_t { Word, WordInteger, Wide, WideInteger, WideFour, General };
    int at = 0;    // Word kinds: start of the eight bytes that end with the field
    int width = 0; // Word kinds: 8, the bytes before the field read as blanks
    int decimals = 0;
    std::uint64_t before = 0; // Word kinds: mask of the bytes before the field
    Kind kind = General;

    static NumericPlan make(int offset, int width, int decimals)
    {
        // As decodeNumericIn() reads them: a narrow field in the word that ends with it, a wide one in
        // place.
        if (width <= 8 && offset + width >= 8) {
            const std::uint64_t before = width == 8 ? 0 : (std::uint64_t(1) << (8 * (8 - width))) - 1;
            return {offset + width - 8, 8, decimals, before, decimals == 0 ? WordInteger : Word};
        }
        if (width > 8 && decimals <= 8)
            return {offset, width, decimals, 0,
                    decimals == 0   ? WideInteger
                    : decimals == 4 ? WideFour
                                    : Wide};
        return {offset, width, decimals, 0, General};
    }

    [[gnu::always_inline]] bool decode(const char* record, double& number, std::int64_t& integer) const
    {
        constexpr std::uint64_t blanks = 0x20 * swar::ones;
        switch (kind) {
        case Word:
        case WordInteger: {
            const std::uint64_t x = (swar::load8(record + at) & ~before) | (blanks & before);
            if (x == blanks) {
                number = 0;
                integer = 0;
                return false;
            }
            char word[8];
            std::memcpy(word, &x, 8);
            return kind == WordInteger ? decodeNumeric(word, 8, 0, number, integer)
                                       : decodeNumeric(word, 8, decimals, number, integer);
        }
        case WideInteger:
        case WideFour:
        case Wide:
            // Blank fields are common (numbers never set): told by their first and last eight bytes
            // when there are no more.
            if (width <= 16 && swar::load8(record + at) == blanks &&
                swar::load8(record + at + width - 8) == blanks) {
                number = 0;
                integer = 0;
                return false;
            }
            if (kind == WideInteger)
                return decodeNumeric(record + at, width, 0, number, integer);
            if (kind == WideFour)
                return decodeNumeric(record + at, width, 4, number, integer);
            return decodeNumeric(record + at, width, decimals, number, integer);
        case General:
            break;
        }
        return decodeNumericIn(record, at, width, decimals, number, integer);
    }
};

inline bool logicalIsBlank(char c)
{
    return c == ' ' || c == '\0' || c == '?';
}

inline bool logicalIsTrue(char c)
{
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// A date field of blanks, NULs or zeros ("00000000", as some writers leave an empty date) is blank.
inline bool dateIsBlank(const char* p)
{
    for (int i = 0; i < 8; ++i)
        if (p[i] != ' ' && p[i] != '0' && p[i] != '\0')
            return false;
    return true;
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
