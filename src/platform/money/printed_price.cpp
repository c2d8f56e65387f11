#include "platform/money/printed_price.h"

#include "platform/money/exact.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace costrel::money {
namespace {

constexpr int MostDecimals = 9;

// Whether figures x price rounds to the amount, all taken exactly.
bool MultipliesOut(Cents amount, const Exact& figures, const Exact& price)
{
    try {
        return (figures * price).RoundedCents() == amount;
    } catch (const OutOfRange&) {
        return false;
    }
}

bool MultipliesOut(Cents amount, const Exact& figures, double price)
{
    return MultipliesOut(amount, figures, Exact::OfFigure(price));
}

// The natural price to nine decimals, and whether that is the price itself.
std::pair<Exact, bool> NineDecimalsOf(const Exact& natural)
{
    try {
        const Exact rounded = Exact::OfUnits(natural.RoundedUnits(MostDecimals), MostDecimals);
        return {rounded, (rounded - natural).IsZero()};
    } catch (const OutOfRange&) {
        return {natural, false};
    }
}

} // namespace

int DecimalsOf(double figure, int most)
{
    if (!std::isfinite(figure))
        return 0;
    char buffer[1500];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(figure), std::chars_format::fixed);
    if (error != std::errc())
        return 0;
    const std::string_view text(buffer, std::size_t(end - buffer));
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
        return 0;
    return int(std::min<std::size_t>(text.size() - point - 1, std::size_t(std::max(most, 0))));
}

PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const double> figures, double natural,
                                    int minDecimals)
{
    if (!std::isfinite(natural))
        return {natural, std::clamp(minDecimals, 0, MostDecimals), {}};
    return PriceThatMultipliesOut(amount, figures, Exact::OfFigure(natural), minDecimals);
}

namespace {

// The price for figures whose exact product is `product`; basis is that product near enough to
// find the price it implies (the neighbours of that price are tried too).
PrintedPrice PriceOfProduct(Cents amount, const Exact& product, double basis, const Exact& natural,
                            int minDecimals)
{
    minDecimals = std::clamp(minDecimals, 0, MostDecimals);
    const auto [nine, whole] = NineDecimalsOf(natural);
    const double shown = nine.ToFigure(MostDecimals);
    // A natural price of more decimals than a price prints (a repeating length's, or a marked-up
    // assembly's of ten) is no candidate.
    if (product.IsZero() || (whole && MultipliesOut(amount, product, nine)))
        return {shown, std::max(minDecimals, nine.Decimals(MostDecimals)), nine};
    for (int decimals = minDecimals; decimals <= MostDecimals; ++decimals) {
        // The price the amount implies, and its neighbours should the figure of the product not
        // be its exact decimal.
        const double implied = PriceOf(amount, basis, decimals);
        const double unit = std::pow(10.0, -decimals);
        for (double candidate : {implied, implied - unit, implied + unit}) {
            const double price = RoundDecimals(candidate, decimals);
            if (MultipliesOut(amount, product, price))
                return {price, decimals, Exact::OfFigure(price)};
        }
    }
    const double nearest = PriceOf(amount, basis, MostDecimals);
    return {nearest, MostDecimals, Exact::OfFigure(nearest)};
}

} // namespace

PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const double> figures, const Exact& natural,
                                    int minDecimals)
{
    Exact product = Exact::OfUnits(1, 0);
    double basis = 1; // the same product as a figure, to find the price it implies
    for (double figure : figures) {
        if (!std::isfinite(figure)) {
            const auto nine = NineDecimalsOf(natural).first;
            return {nine.ToFigure(MostDecimals), std::clamp(minDecimals, 0, MostDecimals), nine};
        }
        product = product * Exact::OfFigure(figure);
        basis = DecimalProduct(basis, figure);
    }
    return PriceOfProduct(amount, product, basis, natural, minDecimals);
}

PrintedPrice PriceThatMultipliesOut(Cents amount, std::span<const Exact> figures, const Exact& natural,
                                    int minDecimals)
{
    Exact product = Exact::OfUnits(1, 0);
    for (const Exact& figure : figures)
        product = product * figure;
    // Through its text: a product of ten whole digits has too many units of nine decimals for a
    // rounding in 64 bits.
    const double basis = std::strtod(product.Text(12).c_str(), nullptr);
    return PriceOfProduct(amount, product, basis, natural, minDecimals);
}

} // namespace costrel::money
