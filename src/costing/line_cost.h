#pragma once

#include "platform/money/cents.h"
#include "platform/money/exact.h"

namespace costrel::estimates {

// Item type codes of an estimate row (`TYPE`). A part row carries its part's cost-basis slot plus 2.
enum EstimateItemType : int {
    LaborItemType = 1,
    PerFootType = 2,        // slot 0: per length, imperial
    PerFootPoundType = 3,   // slot 1: weight by length, imperial
    PerItemType = 4,        // slot 2, and every assembly header row
    PerMeterType = 5,       // slot 3: per length, metric
    PerMeterKiloType = 6,   // slot 4: weight by length, metric
    FirstNamedSlotType = 7, // slots 5 to 14, named in setup: quantity times price
};

// The per-item row that the catalog marks as priced by its weight (`TTYPE`).
inline constexpr int PricedByWeightTType = 5;

// The values of one estimate row that its cost depends on, as the table holds them: each number is
// the decimal its field stores (a double whose shortest text is that decimal).
struct LineInputs {
    bool isPart = false;  // `ISPART`; false selects the labor rule whatever `TYPE` holds
    int type = 0;         // `TYPE`
    double hours = 0;     // `HOURS`, per unit (labor rows)
    double rate = 0;      // `RATE`, per hour (labor rows)
    double qty = 0;       // `QTY`
    double price = 0;     // `PRICE`, per unit of the cost basis (part rows)
    double weightPer = 0; // `WEIGHTPER`, per length unit or per item (part rows)
    int lenType = 0;      // `LENTYPE`: unit of the length-based bases
    int tType = 0;        // `TTYPE`
    double inches = 0;    // `INCHES` (imperial rows)
    double feet = 0;      // `FEET` (imperial rows)
    double meters = 0;    // `METERS` (metric rows)
};

// The side results of the line-cost rule. The caller keeps one of these across calls: a part row
// resets and sets LastLineWeight, a labor row sets only LastLineHours, so after a labor row the
// weight is still the one of the part row costed before it.
struct LineCostState {
    double LastLineWeight = 0;
    double LastLineHours = 0;
};

// Amount of one estimate row in cents: the exact product of its stored numbers (quantity, length,
// weight per unit, price; quantity, hours, rate), the lengths from feet and inches by exactly 1/12,
// 1/3 and 1/5280, rounded once, half away from zero. The weight of the side results is the exact
// figure rounded to nine decimals, the hours to twelve (11.0625 x 0.433333 is 4.7937463125, whole). Empty
// fields read as 0 and an empty row costs 0; a product beyond any amount cents can hold throws
// money::OutOfRange.
money::Cents LineCents(const LineInputs& line, LineCostState& state);
// The same amount as a figure (the double whose shortest text is the cents).
double ComputeLineTotal(const LineInputs& line, LineCostState& state);
// The amount before it is rounded: an assembly's header sums its members' exact amounts and rounds
// once. Side results as LineCents.
money::Exact LineExact(const LineInputs& line, LineCostState& state);

// Length of a length-based part row in the unit `LENTYPE` names: imperial from FEET and INCHES for
// TYPE 2 and 3, metric from METERS for TYPE 5 and 6. A unit code outside 0 to 3 has no length and
// gives 0, so such a row costs nothing rather than some arbitrary amount. Other rows (labor rows,
// per-item and named bases) have no length either.
// The exact length rounded to nine decimals.
double LineLength(const LineInputs& line);
// The same length exactly (6 ft 1 in in feet is 73/12, never 6.083333333).
money::Exact LineLengthExact(const LineInputs& line);

// `LENTYPE` is kept as a number; anything but the whole numbers 0 to 3 (a fraction, a stray huge
// value, not-a-number) becomes a code with no length instead of an out-of-range conversion.
int LengthUnitFromField(double storedValue);

} // namespace costrel::estimates
