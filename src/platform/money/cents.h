#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace costrel::money {

// Money shown, stored or compared in cents is rounded by these functions and by no other rule.
//
// A figure is rounded as it reads: its shortest decimal text that reads back to the same value
// (std::to_chars), rounded half away from zero. So 2.675 gives 2.68 and 1.005 gives 1.01 although
// both are held just below, -1.005 gives -1.01, 0.1 + 0.2 (0.30000000000000004) gives 0.30, and a
// computed 1.005 x 3 (3.0149999999999997) gives 3.01. A value that is not finite is returned
// unchanged.
double RoundCents(double value);

// The same rule to any number of decimals from 0 to 9 (rates shown with four decimals, money
// shown without cents).
double RoundDecimals(double value, int decimals);

// Money as a whole number of cents. Every sum of shown figures is added in it, so a total always
// equals the figures printed above it, however many and however large.
using Cents = std::int64_t;

// A figure that cannot be held in cents: not a number, infinite, or beyond about 92 million billion
// dollars. Thrown by the conversions and sums below rather than a wrapped or meaningless number of
// cents; what() names the figure in plain notation (184467440737120000.00, never 1.8e+17).
class OutOfRange : public std::range_error {
public:
    explicit OutOfRange(long double figure);
    explicit OutOfRange(const std::string& text);
    // The same refusal with where it happened in front: "Estimate \"Roof\", line 4: The sum ...".
    OutOfRange In(const std::string& where) const;
};

// The cents a figure shows, by RoundCents: 1.005 gives 101. OutOfRange when they do not fit.
Cents ToCents(double value);
// The double nearest to a number of cents; its shortest text is the exact figure.
double FromCents(Cents cents);
// A running total held as a figure, grown by a line as the cents the line shows.
double AddShown(double total, double line);
// a + b: every sum of cents is made by it, so none wraps. OutOfRange naming the sum when it passes
// what cents hold.
Cents AddCents(Cents a, Cents b);
// a += b by AddCents.
inline Cents& AddTo(Cents& a, Cents b)
{
    return a = AddCents(a, b);
}

// Figures read from a table are taken as their exact decimal values: a double's shortest text is
// the decimal the field holds (0.15, not the double just below it). These work on those decimals.

// A rate applied to an amount: the exact product of the rate and the amount in cents, rounded half
// away from zero. 15 % of $503.50 is $75.53; 8.5 % of $2,430.64 is $206.60. OutOfRange when the
// rate is not a number or the result does not fit.
Cents RateOf(double rate, Cents amount);
// The exact product of two figures (a price and a quantity) rounded half away from zero to cents;
// OutOfRange as above.
Cents ProductCents(double a, double b);
// The exact sum and product of two decimals, as the double nearest to the result (several markup
// rates added: 0.1 + 0.05 is 0.15, not 0.15000000000000002).
double DecimalSum(double a, double b);
double DecimalProduct(double a, double b);
// The price an amount implies: amount / quantity rounded half away from zero to the decimals
// (0 to 9): $452.82 over 9.375 is 48.3008 to four. The quantity is taken as its exact decimal;
// a quantity of 0 gives 0.
double PriceOf(Cents amount, double quantity, int decimals);
// part x whole / of in cents, rounded half away from zero: the share of a shown figure that falls
// on part of its base. Never larger than whole when part is within of; 0 when of is 0.
Cents ShareOf(Cents whole, Cents part, Cents of);

} // namespace costrel::money
