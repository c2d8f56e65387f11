#include "platform/money/cents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

} // namespace

double RoundCents(double value)
{
    return Rounded(value, 2);
}

double RoundCents(float value)
{
    return Rounded(value, 2);
}

double RoundDecimals(double value, int decimals)
{
    return Rounded(value, decimals);
}

double RoundDecimals(float value, int decimals)
{
    return Rounded(value, decimals);
}

double DecimalValue(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double result = double(value);
    if (error == std::errc())
        std::from_chars(buffer, end, result);
    return result;
}

} // namespace costrel::money
