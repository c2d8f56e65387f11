#pragma once

#include "platform/money/cents.h"
#include "platform/money/exact.h"

#include <initializer_list>
#include <span>

namespace costrel::money {

// A price as a line prints it: the figure and the decimals it prints with.
struct PrintedPrice {
    double value = 0;
    int decimals = 0;
    Exact exact; // the price printed, every digit of it: a price above $100 million has more
                 // digits than value holds
};

// The decimals a figure's shortest text has: 0.125 has 3, 12 has 0; at most `most` (a figure with
// more is printed rounded to that).
int DecimalsOf(double figure, int most = 9);

// The price a line prints so that it multiplies out: the printed figures it is per (the quantity,
// or the quantity and the length, or the weight) x the price, rounded half away from zero, gives
// the printed amount to the cent. The natural price (the stored price marked up, exact) when it
// does, printed with its own decimals but at least minDecimals; otherwise the price with the
// fewest decimals, at least minDecimals, that does, nearest the amount over the figures. Figures
// with nothing to price (their product 0) print the natural price (to nine decimals); a natural
// price of more than nine decimals is not printed as such (held exactly, it is known to have them); when no
// price of up to nine decimals works (figures in the tens of millions), the one nearest the amount to nine
// decimals. Every figure is taken as its exact decimal.
PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const double> figures, const Exact& natural,
                                    int minDecimals);
PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const double> figures, double natural,
                                    int minDecimals);
// The same of figures held exactly (a weight or hours of more digits than a double holds).
PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const Exact> figures, const Exact& natural,
                                    int minDecimals);
inline PrintedPrice PriceThatMultipliesOut(Cents amount, std::initializer_list<double> figures,
                                           double natural, int minDecimals)
{
    return PriceThatMultipliesOut(amount, std::span<const double>(figures.begin(), figures.size()), natural,
                                  minDecimals);
}
inline PrintedPrice PriceThatMultipliesOut(Cents amount, std::initializer_list<double> figures,
                                           const Exact& natural, int minDecimals)
{
    return PriceThatMultipliesOut(amount, std::span<const double>(figures.begin(), figures.size()), natural,
                                  minDecimals);
}

} // namespace costrel::money
