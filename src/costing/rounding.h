#pragma once

namespace costrel::estimates {

// Rounds half up (towards plus infinity) to the given number of decimals:
// floor(value x 10^decimals + 0.5) / 10^decimals, so -1.25 to one decimal gives -1.2.
// The scaling is done in extended precision, as stored weights were always rounded.
// A value that cannot be scaled (not finite, or a scale beyond range) is returned unchanged.
double RoundToDecimals(int decimals, double value);

} // namespace costrel::estimates
