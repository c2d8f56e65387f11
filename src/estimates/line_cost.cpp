/*
 * Costs one estimate row and gives the length of length-based part rows. Labor rows cost quantity
 * times hours times rate. Part rows are costed by their type code: per length, weight by length,
 * priced by weight, or quantity times price. Every product is widened to long double, multiplied
 * there, and narrowed to float once per named intermediate. The helpers turn feet and inches, or
 * metres, into the unit that LENTYPE names.
 */
#include "estimates/line_cost.h"

namespace costrel::estimates {

namespace {

// x86-64 `long double`: the 64-bit-mantissa format the amounts were always computed in.
using Extended = long double;

constexpr Extended OneTwelfth = 1.0L / 12.0L;
constexpr Extended OneThird = 1.0L / 3.0L;
constexpr Extended OneOver5280 = 1.0L / 5280.0L;
constexpr Extended OneThousandth = 0.001L;

Extended ext(float value)
{
    return static_cast<Extended>(value);
}
float single(Extended value)
{
    return static_cast<float>(value);
}

bool isImperialLength(int type)
{
    return type == PerFootType || type == PerFootPoundType;
}
bool isMetricLength(int type)
{
    return type == PerMeterType || type == PerMeterKiloType;
}

float imperialLength(int lenType, float feet, float inches)
{
    switch (lenType) {
    case 0: // miles
        // Feet 10 and inches 6 give 10 + 6/12 = 10.5 feet; times 1/5280 that is about 0.001989
        // miles.
        return single((ext(feet) + ext(inches) * OneTwelfth) * OneOver5280);
    case 1: // yards
        return single((ext(feet) + ext(inches) * OneTwelfth) * OneThird);
    case 2: // feet
        return single(ext(feet) + ext(inches) * OneTwelfth);
    case 3: // inches
        return single(ext(feet) * 12 + ext(inches));
    default:
        return 0;
    }
}

float metricLength(int lenType, float meters)
{
    switch (lenType) {
    case 0: // kilometres
        return single(ext(meters) * OneThousandth);
    case 1: // metres
        return meters;
    case 2: // centimetres
        return single(ext(meters) * 100);
    case 3: // millimetres
        return single(ext(meters) * 1000);
    default:
        return 0;
    }
}

int effectiveType(int type)
{
    // On a part row, codes below PerFootType (the labor code 1, or 0 from an empty field) are
    // costed as per item.
    return type < PerFootType ? PerItemType : type;
}

} // namespace

float LineLength(const LineInputs& line)
{
    if (!line.isPart)
        return 0;
    const int type = effectiveType(line.type);
    if (isImperialLength(type))
        return imperialLength(line.lenType, line.feet, line.inches);
    if (isMetricLength(type))
        return metricLength(line.lenType, line.meters);
    return 0;
}

float ComputeLineTotal(const LineInputs& line, LineCostState& state)
{
    if (!line.isPart) {
        const float hours = single(ext(line.qty) * ext(line.hours));
        state.LastLineHours = hours;
        return single(ext(hours) * ext(line.rate));
    }

    state.LastLineWeight = 0;
    const int type = effectiveType(line.type);
    if (isImperialLength(type) || isMetricLength(type)) {
        const float length = LineLength(line);
        // With qty 2, length 10.5 and weightPer 3, the weight is 63. A PerFootPoundType row priced
        // at 0.5 then costs 31.5, while a PerFootType row costs 2 × 10.5 × 0.5 = 10.5.
        const float weight = single(ext(line.qty) * ext(length) * ext(line.weightPer));
        state.LastLineWeight = weight;
        if (type == PerFootPoundType || type == PerMeterKiloType)
            return single(ext(weight) * ext(line.price));
        // Per-length bases price the length again rather than the rounded weight.
        return single(ext(line.qty) * ext(length) * ext(line.price));
    }

    const float weight = single(ext(line.qty) * ext(line.weightPer));
    state.LastLineWeight = weight;
    // Named-slot types (7 and above), and per-item rows without TTYPE 5, cost quantity times
    // price.
    if (type == PerItemType && line.tType == PricedByWeightTType)
        return single(ext(line.price) * ext(weight));
    return single(ext(line.qty) * ext(line.price));
}

int LengthUnitFromField(double storedValue)
{
    // Exact comparison sends fractions such as 1.5, and NaN (which equals nothing), to -1.
    for (int code = 0; code <= 3; ++code) {
        if (storedValue == code)
            return code;
    }
    return -1;
}

} // namespace costrel::estimates
