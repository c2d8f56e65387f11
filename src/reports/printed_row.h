#pragma once

#include "reports/copy_row.h"

#include <QString>

namespace costrel::reports {

// The figures of a line of the estimate report or the work order as printed, each with every
// decimal it has, so that the line multiplies out from what it prints: hours x rate, quantity x
// price, quantity x length x price, weight x price. A repeating length (42 ft 7 in) or weight
// prints six decimals, more only where six would not give the amount; a repeating price per foot
// (a price per yard) four, more where needed. No price is fitted: each prints as stored.
struct PrintedRow {
    QString qty, price, length, weight, hours;
    // The weight and the hours as printed, for totals that add what is printed.
    money::Exact weightValue, hoursValue;
};

// figures as computeRowFigures gives them for the row. weightDecimals: the fewest decimals the
// report prints a weight with.
PrintedRow printedRowOf(const CopyRow& row, const RowFigures& figures, int weightDecimals);

} // namespace costrel::reports
