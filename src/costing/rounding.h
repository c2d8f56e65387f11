#pragma once

namespace costrel::estimates {

// Rounds to the given number of decimals as the figure reads (its shortest text), half away from
// zero: 1.23455 gives 1.2346 to four although the double is just below it; -1.25 to one decimal
// gives -1.3. A value that cannot be rounded (not finite, decimals outside -9 to 18, a figure
// beyond any table's) is returned unchanged.
double RoundToDecimals(int decimals, double value);

} // namespace costrel::estimates
