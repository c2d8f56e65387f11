#pragma once

namespace costrel::money {

// Money shown, stored or compared in cents is rounded by these functions and by no other rule.
//
// A figure is rounded as it reads: its shortest decimal text that reads back to the same value
// (std::to_chars), rounded half away from zero. So 2.675 gives 2.68 and 1.005 gives 1.01 although
// both are held just below, -1.005 gives -1.01, 0.1 + 0.2 (0.30000000000000004) gives 0.30, and a
// computed 1.005 x 3 (3.0149999999999997) gives 3.01. A single-precision figure is read by its own
// shortest text, so 1.005f gives 1.01 as well. A value that is not finite is returned unchanged.
double RoundCents(double value);
double RoundCents(float value);

// The same rule to any number of decimals from 0 to 9 (rates shown with four decimals, money
// shown without cents).
double RoundDecimals(double value, int decimals);
double RoundDecimals(float value, int decimals);

// A single-precision figure as the double its shortest text reads as (195.62f gives 195.62, not
// 195.6199951171875): where a float amount or price enters a double computation, it enters as the
// figure it shows.
double DecimalValue(float value);

} // namespace costrel::money
