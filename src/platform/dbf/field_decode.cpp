/*
 * Parses numeric field text that the inlined fast paths hand over. Plain digits get a quick exact
 * parse; otherwise the text is checked against the number grammar and read with from_chars, which
 * covers exponents and longer digit runs. The integer reading keeps every digit of large integers.
 */
#include "platform/dbf/field_decode.h"

#include <charconv>
#include <cmath>

namespace costrel::dbf {

namespace {

// Digits with an optional sign and point: exact when the digits fit a double's mantissa.
bool parseSimpleNumber(std::string_view s, double& out)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    std::uint64_t m = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            // Fifteen digits always stay below 2^53, so m and the power of ten are exact. A
            // sixteenth digit sends the text on to the general path.
            if (++digits > 15)
                return false;
            m = m * 10 + static_cast<unsigned>(c - '0');
            fraction += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A lone sign or point has no digits, so it is not a number.
    if (digits == 0)
        return false;
    const double v = fraction ? static_cast<double>(m) / powers[fraction] : static_cast<double>(m);
    out = negative ? -v : v;
    return true;
}

// The forms a number may take in a file: a sign, digits with a point, an exponent.
bool isNumberText(std::string_view s)
{
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

} // namespace

bool parseNumberText(std::string_view s, double& value)
{
    value = 0;
    if (parseSimpleNumber(s, value))
        return true;
    // This check comes first because from_chars also reads forms such as inf or nan, which a field
    // must not hold. Passing it also means s is not empty when front() is read.
    if (!isNumberText(s))
        return false;
    // from_chars accepts a leading minus but not a plus.
    if (s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // An exponent that is too large, as in 1e400, fails here, and the field reads as blank.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool decodeNumberSlow(const char* p, int width, double& value)
{
    return parseNumberText(trimmedField(p, width), value);
}

bool decodeIntegerSlow(const char* p, int width, std::int64_t& value)
{
    const std::string_view s = trimmedField(p, width);
    value = 0;
    double x = 0;
    if (!parseNumberText(s, x))
        return false;
    const std::string_view digits = !s.empty() && s.front() == '+' ? s.substr(1) : s;
    std::int64_t v = 0;
    // Tried first so that integers past 2^53, such as 9007199254740993, keep their last digit.
    // Text with a point or an exponent stops early and falls back to rounding the double: 12.5
    // gives 13 and -2.5 gives -3.
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size())
        value = v;
    else
        value = std::fabs(x) < 9.2e18 ? std::llround(x) : 0;
    return true;
}

} // namespace costrel::dbf
