#include "reports/printed_row.h"

#include "costing/line_cost.h"
#include "platform/money/cents.h"
#include "platform/money/exact.h"
#include "platform/report/number_text.h"

#include <algorithm>
#include <optional>

namespace costrel::reports {
namespace {

using money::Cents;
using money::Exact;

// A figure of more decimals than this is taken as repeating.
constexpr int WholeDecimals = 12;
// Decimals a repeating figure may take to multiply out.
constexpr int MostDecimals = 15;

// A figure rounded to the decimals, as printed, exactly.
std::optional<Exact> roundedTo(const Exact& figure, int decimals)
{
    try {
        return figure.RoundedTo(decimals);
    } catch (const money::OutOfRange&) {
        return std::nullopt;
    }
}

bool roundsTo(const Exact& product, Cents amount)
{
    try {
        return product.RoundedCents() == amount;
    } catch (const money::OutOfRange&) {
        return false;
    }
}

// The decimals a figure prints with: all it has (at least least); a repeating one `repeating`, or
// more where the other printed factors x it would not round to the amount.
int decimalsOf(const Exact& figure, int least, int repeating, const std::optional<Exact>& others,
               Cents amount)
{
    const int whole = figure.Decimals(WholeDecimals + 1);
    if (whole <= WholeDecimals)
        return std::max(least, whole);
    const int from = std::max(least, repeating);
    if (!others)
        return from;
    for (int d = from; d < MostDecimals; ++d) {
        const std::optional<Exact> printed = roundedTo(figure, d);
        if (printed && roundsTo(*others * *printed, amount))
            return d;
    }
    return from; // an amount on the half cent that the repeating figure never reaches
}

// The figure as printed: its text and its value to the decimals.
struct Printed {
    QString text;
    Exact value;
};
Printed printed(const Exact& figure, int decimals)
{
    return {report::exactText(figure, decimals), roundedTo(figure, decimals).value_or(figure)};
}

} // namespace

PrintedRow printedRowOf(const CopyRow& row, const RowFigures& figures, int weightDecimals)
{
    PrintedRow out;
    const Exact qty = Exact::OfFigure(row.qty);
    out.qty = report::exactText(qty, decimalsOf(qty, 3, 3, std::nullopt, 0));
    if (!row.isPart) {
        out.price = report::figureText(row.rate, 4);
        const Printed hours =
            printed(figures.exactHours, decimalsOf(figures.exactHours, 2, 12, std::nullopt, 0));
        out.hours = hours.text;
        out.hoursValue = hours.value;
        return out;
    }
    const Cents amount = money::ToCents(figures.amount);
    const bool byWeight =
        figures.type == estimates::PerFootPoundType || figures.type == estimates::PerMeterKiloType;
    const Exact lengths = figures.hasLength ? qty * figures.exactLength : qty;
    const Exact& weight = figures.exactWeight;

    // The price first: as stored, or per foot of a length kept in miles or yards.
    const std::optional<Exact> priceOf =
        byWeight ? std::optional<Exact>(weight) : std::optional<Exact>(lengths);
    const Printed price =
        printed(figures.exactPricePer, decimalsOf(figures.exactPricePer, 4, 4, priceOf, amount));
    out.price = price.text;
    if (figures.hasLength) {
        const std::optional<Exact> lengthOf =
            byWeight ? std::nullopt : std::optional<Exact>(qty * price.value);
        out.length =
            printed(figures.exactLength, decimalsOf(figures.exactLength, 2, 6, lengthOf, amount)).text;
    }
    const std::optional<Exact> weightOf = byWeight ? std::optional<Exact>(price.value) : std::nullopt;
    const Printed printedWeight = printed(weight, decimalsOf(weight, weightDecimals, 6, weightOf, amount));
    out.weight = printedWeight.text;
    out.weightValue = printedWeight.value;
    return out;
}

} // namespace costrel::reports
