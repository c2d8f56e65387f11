#pragma once

// Printed figures read back as exact decimals, for checking that a printed line multiplies out
// and a printed total adds up, and seeded figures of a given number of decimals to print.
#include <QString>

#include <algorithm>
#include <random>
#include <string>

namespace costrel::reports::test {

// A printed figure as an exact decimal: digits and the decimals they have.
struct Decimal {
    __int128 units = 0;
    int decimals = 0;
};

inline Decimal decimalOf(QString text)
{
    text.remove('$').remove(',');
    const bool negative = text.startsWith('(') || text.startsWith('-');
    text.remove('(').remove(')').remove('-');
    const qsizetype point = text.indexOf('.');
    Decimal d;
    d.decimals = point < 0 ? 0 : int(text.size() - point - 1);
    for (QChar c : text)
        if (c.isDigit())
            d.units = d.units * 10 + c.digitValue();
    if (negative)
        d.units = -d.units;
    return d;
}

inline __int128 tenTo(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

inline Decimal times(Decimal a, Decimal b)
{
    return {a.units * b.units, a.decimals + b.decimals};
}

// In cents, rounded half away from zero (the figures here are positive).
inline long long cents(Decimal d)
{
    if (d.decimals <= 2)
        return static_cast<long long>(d.units * tenTo(2 - d.decimals));
    const __int128 unit = tenTo(d.decimals - 2);
    return static_cast<long long>((d.units + unit / 2) / unit);
}

inline Decimal plus(Decimal a, Decimal b)
{
    const int decimals = std::max(a.decimals, b.decimals);
    return {a.units * tenTo(decimals - a.decimals) + b.units * tenTo(decimals - b.decimals), decimals};
}

inline bool same(Decimal a, Decimal b)
{
    const int decimals = std::max(a.decimals, b.decimals);
    return a.units * tenTo(decimals - a.decimals) == b.units * tenTo(decimals - b.decimals);
}

inline std::string text(Decimal d)
{
    std::string digits;
    __int128 u = d.units < 0 ? -d.units : d.units;
    do {
        digits.insert(digits.begin(), char('0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    if (d.decimals > 0) {
        if (digits.size() <= size_t(d.decimals))
            digits.insert(0, size_t(d.decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(d.decimals), 1, '.');
    }
    return d.units < 0 ? "-" + digits : digits;
}

// A figure of up to the decimals, as a table would store it.
struct Figure {
    double value;
    Decimal exact;
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    Figure figure(long long most, int decimals)
    {
        const long long units = std::uniform_int_distribution<long long>(1, most)(random_);
        const Decimal d{units, decimals};
        return {std::stod(text(d)), d};
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
};

} // namespace costrel::reports::test
