#pragma once

#include "platform/money/cents.h"
#include "platform/money/exact.h"

#include <span>
#include <vector>

namespace costrel::money {

// Shares a figure out over rows in proportion to their weights so that the shares add exactly to
// it (largest remainder): each share is rounded down to the cent, then the cents left over go one
// each to the rows whose dropped fractions were largest, ties to the earlier row. A markup spread
// over printed rows so ends on the figure the markup shows. Without weight to go by (no rows, or
// weights that add to 0) the whole figure goes to the first row.
std::vector<Cents> ShareOut(Cents total, std::span<const Cents> weights);

// Shares out a figure rounded once from the exact values of its rows (an assembly's labor over its
// labor members, a markup over the lines it raises): each row gets its exact value rounded down to
// the cent, then the cents the single rounding added go one each to the rows with the largest
// dropped fractions (ties to the earlier row), or the cents it removed come off the rows with the
// smallest. So a row whose exact value is whole cents keeps them, and the shares add to the figure.
std::vector<Cents> ShareOutByExact(Cents total, std::span<const Exact> values);

} // namespace costrel::money
