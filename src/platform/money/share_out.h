#pragma once

#include "platform/money/cents.h"

#include <span>
#include <vector>

namespace costrel::money {

// Shares a figure out over rows in proportion to their weights so that the shares add exactly to
// it (largest remainder): each share is rounded down to the cent, then the cents left over go one
// each to the rows whose dropped fractions were largest, ties to the earlier row. A markup spread
// over printed rows so ends on the figure the markup shows. Without weight to go by (no rows, or
// weights that add to 0) the whole figure goes to the first row.
std::vector<Cents> ShareOut(Cents total, std::span<const Cents> weights);

} // namespace costrel::money
