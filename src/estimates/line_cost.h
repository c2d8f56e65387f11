#pragma once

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

// The values of one estimate row that its cost depends on. Money, weights, lengths and quantities
// are single precision: callers narrow the stored numbers to float before costing, as every
// costing in the program does.
struct LineInputs {
    bool isPart = false; // `ISPART`; false selects the labor rule whatever `TYPE` holds
    int type = 0;        // `TYPE`
    float hours = 0;     // `HOURS`, per unit (labor rows)
    float rate = 0;      // `RATE`, per hour (labor rows)
    float qty = 0;       // `QTY`
    float price = 0;     // `PRICE`, per unit of the cost basis (part rows)
    float weightPer = 0; // `WEIGHTPER`, per length unit or per item (part rows)
    int lenType = 0;     // `LENTYPE`: unit of the length-based bases
    int tType = 0;       // `TTYPE`
    float inches = 0;    // `INCHES` (imperial rows)
    float feet = 0;      // `FEET` (imperial rows)
    float meters = 0;    // `METERS` (metric rows)
};

// The side results of the line-cost rule. The caller keeps one of these across calls: a part row
// resets and sets LastLineWeight, a labor row sets only LastLineHours, so after a labor row the
// weight is still the one of the part row costed before it.
struct LineCostState {
    float LastLineWeight = 0;
    float LastLineHours = 0;
};

// Amount of one estimate row. Each named intermediate (length, weight, hours, amount) is formed in
// extended precision from single-precision operands and then rounded to single precision once, so
// that the results agree to the bit with the amounts users already hold in their estimates.
// Never fails: empty fields read as 0 and an empty row costs 0.
float ComputeLineTotal(const LineInputs& line, LineCostState& state);

// Length of a length-based part row in the unit `LENTYPE` names: imperial from FEET and INCHES for
// TYPE 2 and 3, metric from METERS for TYPE 5 and 6. A unit code outside 0 to 3 has no length and
// gives 0, so such a row costs nothing rather than some arbitrary amount. Other rows (labor rows,
// per-item and named bases) have no length either.
float LineLength(const LineInputs& line);

// `LENTYPE` is kept as a number; anything but the whole numbers 0 to 3 (a fraction, a stray huge
// value, not-a-number) becomes a code with no length instead of an out-of-range conversion.
int LengthUnitFromField(double storedValue);

} // namespace costrel::estimates
