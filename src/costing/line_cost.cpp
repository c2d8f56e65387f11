#include "costing/line_cost.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace costrel::estimates {

namespace {

using money::Cents;
using money::Exact;
using Wide = __int128;
using UWide = unsigned __int128;

// Hours are quantity x hours per unit: six decimals each give twelve, all kept.
constexpr int HoursDecimals = 12;

bool isImperialLength(int type)
{
    return type == PerFootType || type == PerFootPoundType;
}
bool isMetricLength(int type)
{
    return type == PerMeterType || type == PerMeterKiloType;
}

int effectiveType(int type)
{
    return type < PerFootType ? PerItemType : type;
}

// A length as an exact fraction: number / (10^decimals x divisor) of the field's units. Imperial
// lengths count inches (FEET x 12 + INCHES) over 63360, 36, 12 or 1 for miles, yards, feet and
// inches; metric lengths count METERS in thousandths, ones, hundredths or thousands. A unit code
// outside 0 to 3 has no length.
struct LengthUnit {
    bool known = false;
    bool imperial = false;
    int decimals = 0;          // added to the field's decimals (metric)
    std::uint32_t divisor = 1; // the inches in one unit (imperial)
};

LengthUnit lengthUnitOf(int type, int lenType)
{
    LengthUnit unit;
    if (lenType < 0 || lenType > 3)
        return unit;
    unit.known = true;
    if (isImperialLength(type)) {
        static constexpr std::uint32_t inchesPer[] = {63360, 36, 12, 1};
        unit.imperial = true;
        unit.divisor = inchesPer[lenType];
    } else {
        // kilometres, metres, centimetres, millimetres: METERS x 10^-3, 1, 10^2, 10^3.
        static constexpr int decimalsOf[] = {3, 0, -2, -3};
        unit.decimals = decimalsOf[lenType];
    }
    return unit;
}

// --- The general path: every figure as an exact decimal. ---

Exact exactLength(const LineInputs& line, const LengthUnit& unit)
{
    if (!unit.known)
        return {};
    if (unit.imperial) {
        const Exact inches =
            Exact::OfFigure(line.feet) * Exact::OfUnits(12, 0) + Exact::OfFigure(line.inches);
        return inches.DividedBy(unit.divisor);
    }
    const Exact meters = Exact::OfFigure(line.meters);
    return unit.decimals >= 0 ? meters * Exact::OfUnits(1, unit.decimals)
                              : meters * Exact::OfUnits(unit.decimals == -2 ? 100 : 1000, 0);
}

Exact exactLine(const LineInputs& line, LineCostState& state)
{
    const Exact qty = Exact::OfFigure(line.qty);
    if (!line.isPart) {
        const Exact hours = qty * Exact::OfFigure(line.hours);
        state.LastLineHours = hours.ToFigure(HoursDecimals);
        return hours * Exact::OfFigure(line.rate);
    }
    state.LastLineWeight = 0;
    const int type = effectiveType(line.type);
    const Exact price = Exact::OfFigure(line.price);
    if (isImperialLength(type) || isMetricLength(type)) {
        const Exact lengths = qty * exactLength(line, lengthUnitOf(type, line.lenType));
        const Exact weight = lengths * Exact::OfFigure(line.weightPer);
        state.LastLineWeight = weight.ToFigure();
        if (type == PerFootPoundType || type == PerMeterKiloType)
            return weight * price;
        return lengths * price;
    }
    const Exact weight = qty * Exact::OfFigure(line.weightPer);
    state.LastLineWeight = weight.ToFigure();
    if (type == PerItemType && line.tType == PricedByWeightTType)
        return price * weight;
    return qty * price;
}

// --- The fast path: figures of at most six decimals below 2^30, as they come from the tables, in
// 128-bit integers. Whatever does not fit goes the general way, with the same result. ---

// The figure in millionths when it is exactly that many (the nearest double to n / 10^6).
bool micro(double value, std::int64_t& out)
{
    if (!(std::fabs(value) < 1073741824.0))
        return false;
    const double scaled = std::nearbyint(value * 1e6);
    if (scaled / 1e6 != value)
        return false;
    out = static_cast<std::int64_t>(scaled);
    return true;
}

constexpr UWide powerOfTen(int n)
{
    UWide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// n / d rounded half away from zero; false when it does not fit in 64 bits.
bool roundedQuotient(Wide n, UWide d, std::int64_t& out)
{
    const bool negative = n < 0;
    const UWide m = negative ? UWide(0) - UWide(n) : UWide(n);
    UWide q = 0;
    if ((m >> 64) == 0 && (d >> 64) == 0) {
        // The common case, in one word.
        const std::uint64_t m64 = std::uint64_t(m), d64 = std::uint64_t(d);
        std::uint64_t q64 = m64 / d64;
        const std::uint64_t r64 = m64 - q64 * d64;
        if (r64 >= d64 - r64)
            ++q64;
        q = q64;
    } else {
        q = m / d;
        const UWide r = m - q * d;
        if (r >= d - r)
            ++q;
    }
    if (q > UWide(std::numeric_limits<std::int64_t>::max()))
        return false;
    out = negative ? -std::int64_t(q) : std::int64_t(q);
    return true;
}

bool product(Wide a, Wide b, Wide& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

// A figure of nine decimals as the double nearest to it.
double figureOfNanos(std::int64_t nanos)
{
    return static_cast<double>(nanos) / 1e9;
}

// numerator / 10^decimals exactly, as the double whose shortest text it is (up to 15 digits).
double figureOfUnits(Wide numerator, int decimals)
{
    const bool negative = numerator < 0;
    UWide n = negative ? UWide(-numerator) : UWide(numerator);
    char digits[48];
    int end = int(sizeof digits);
    do {
        digits[--end] = char('0' + int(n % 10));
        n /= 10;
    } while (n != 0 || sizeof digits - std::size_t(end) <= std::size_t(decimals));
    std::string text(digits + end, sizeof digits - std::size_t(end));
    text.insert(text.size() - std::size_t(decimals), 1, '.');
    const double value = std::strtod(text.c_str(), nullptr);
    return negative ? -value : value;
}

// numerator / (10^decimals x divisor) to nine decimals.
bool nanosOf(Wide numerator, int decimals, std::uint32_t divisor, double& out)
{
    std::int64_t nanos = 0;
    if (decimals >= 9) {
        if (!roundedQuotient(numerator, powerOfTen(decimals - 9) * divisor, nanos))
            return false;
    } else {
        Wide scaled = 0;
        if (!product(numerator, Wide(powerOfTen(9 - decimals)), scaled) ||
            !roundedQuotient(scaled, divisor, nanos))
            return false;
    }
    out = figureOfNanos(nanos);
    return true;
}

// numerator / (10^decimals x divisor) to cents.
bool centsOf(Wide numerator, int decimals, std::uint32_t divisor, Cents& out)
{
    if (decimals >= 2)
        return roundedQuotient(numerator, powerOfTen(decimals - 2) * divisor, out);
    Wide scaled = 0;
    return product(numerator, Wide(powerOfTen(2 - decimals)), scaled) &&
           roundedQuotient(scaled, divisor, out);
}

bool fastLine(const LineInputs& line, LineCostState& state, Cents& cents)
{
    std::int64_t qty = 0;
    if (!micro(line.qty, qty))
        return false;
    if (!line.isPart) {
        std::int64_t hours = 0, rate = 0;
        Wide h = 0, a = 0;
        if (!micro(line.hours, hours) || !micro(line.rate, rate) || !product(qty, hours, h) ||
            !product(h, rate, a) || !centsOf(a, 18, 1, cents))
            return false;
        state.LastLineHours = figureOfUnits(h, HoursDecimals); // exact: both figures are millionths
        return true;
    }
    std::int64_t price = 0, weightPer = 0;
    if (!micro(line.price, price) || !micro(line.weightPer, weightPer))
        return false;
    const int type = effectiveType(line.type);
    double weight = 0;
    if (isImperialLength(type) || isMetricLength(type)) {
        const LengthUnit unit = lengthUnitOf(type, line.lenType);
        if (!unit.known) {
            state.LastLineWeight = 0;
            cents = 0;
            return true;
        }
        std::int64_t length = 0;
        int decimals = 6;
        if (unit.imperial) {
            std::int64_t feet = 0, inches = 0;
            if (!micro(line.feet, feet) || !micro(line.inches, inches))
                return false;
            length = feet * 12 + inches;
        } else {
            if (!micro(line.meters, length))
                return false;
            decimals += unit.decimals;
        }
        // The quantity's six decimals as well.
        decimals += 6;
        Wide lengths = 0, w = 0, a = 0;
        if (!product(qty, length, lengths) || !product(lengths, weightPer, w))
            return false;
        if (weightPer != 0 && !nanosOf(w, decimals + 6, unit.divisor, weight))
            return false;
        const bool byWeight = type == PerFootPoundType || type == PerMeterKiloType;
        if (byWeight ? !product(w, price, a) || !centsOf(a, decimals + 12, unit.divisor, cents)
                     : !product(lengths, price, a) || !centsOf(a, decimals + 6, unit.divisor, cents))
            return false;
        state.LastLineWeight = weight;
        return true;
    }
    Wide w = 0, a = 0;
    if (!product(qty, weightPer, w) || (weightPer != 0 && !nanosOf(w, 12, 1, weight)))
        return false;
    if (type == PerItemType && line.tType == PricedByWeightTType) {
        if (!product(w, price, a) || !centsOf(a, 18, 1, cents))
            return false;
    } else if (!product(qty, price, a) || !centsOf(a, 12, 1, cents)) {
        return false;
    }
    state.LastLineWeight = weight;
    return true;
}

} // namespace

double LineLength(const LineInputs& line)
{
    return LineLengthExact(line).ToFigure();
}

Exact LineLengthExact(const LineInputs& line)
{
    if (!line.isPart)
        return {};
    const int type = effectiveType(line.type);
    if (!isImperialLength(type) && !isMetricLength(type))
        return {};
    return exactLength(line, lengthUnitOf(type, line.lenType));
}

Cents LineCents(const LineInputs& line, LineCostState& state)
{
    Cents cents = 0;
    LineCostState fast = state;
    if (fastLine(line, fast, cents)) {
        state = fast;
        return cents;
    }
    return exactLine(line, state).RoundedCents();
}

double ComputeLineTotal(const LineInputs& line, LineCostState& state)
{
    return money::FromCents(LineCents(line, state));
}

Exact LineExact(const LineInputs& line, LineCostState& state)
{
    return exactLine(line, state);
}

int LengthUnitFromField(double storedValue)
{
    for (int code = 0; code <= 3; ++code) {
        if (storedValue == code)
            return code;
    }
    return -1;
}

} // namespace costrel::estimates
