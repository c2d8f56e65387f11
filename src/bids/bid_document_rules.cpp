/*
 * Works out the Bid document tab's rules that need no widgets: the addendum choice's items and the
 * line-item mode each index stands for, the folding of one materials tax into a price, and the
 * text "Add estimate desc" writes. AddEstimateDescText leads: EstimatePrices prices each estimate
 * one of three ways, FoldTaxes folds the estimate's own tax unless its price already holds a
 * share, and the totals block folds the bid's taxes. Money is added and marked up in cents and
 * turned back into a double only for printing.
 */
#include "bids/bid_document_rules.h"

#include "bids/bid_taxes.h"
#include "platform/money/cents.h"
#include "platform/money/share_out.h"
#include "platform/report/number_text.h"

#include <algorithm>

namespace costrel::bids {

namespace {

const QString DoNotUse = QStringLiteral("Do not use");
const QChar LineFeed = QLatin1Char('\n');

} // namespace

// Only index 2 looks at captions; every other index passes through unchanged. E.g. items None,
// Estimate details, Area (section field "Do not use", location field Area): index 2's caption is
// the location's name, so it maps to 3.
int MapAddendumType(int index, const QStringList& items, const QString& sectionFieldName,
                    const QString& locationFieldName)
{
    if (index != 2)
        return index;
    const QString caption = index < items.size() ? items.at(index) : QString();
    // Tested first, so a location field named like the section field still gives the section
    // summary.
    if (caption == sectionFieldName)
        return 2;
    return caption == locationFieldName ? 3 : 2;
}

QStringList AddendumItems(const QString& sectionFieldName, const QString& locationFieldName)
{
    QStringList items{QStringLiteral("None"), QStringLiteral("Estimate details")};
    // Names are trimmed before the test against "Do not use"; with the section field off the
    // location name moves up to index 2.
    for (const QString& name : {sectionFieldName.trimmed(), locationFieldName.trimmed()})
        if (name != DoNotUse)
            items.append(name);
    return items;
}

bool IsFoldedTaxCode(int code)
{
    return code == 3 || code == 50;
}

FoldedAmount FoldTaxes(double price, const TaxSlots& taxes)
{
    money::Cents folded = money::ToCents(price), shown = 0;
    bool done = false;
    for (size_t slot = 0; slot < 3; ++slot) {
        if (!done && IsFoldedTaxCode(taxes.code[slot])) {
            money::AddTo(folded, money::ToCents(taxes.tax[slot]));
            done = true;
        } else {
            money::AddTo(shown, money::ToCents(taxes.tax[slot]));
        }
    }
    return {money::FromCents(folded), money::FromCents(shown)};
}

QString DescriptionMoney(double value, bool roundUp)
{
    return report::moneyText(value, roundUp ? 0 : 2);
}

double EstimateSummaryPrice(const EstimateSummary& e)
{
    // Each markup is taken on the cost already in cents and added to it, and material and labor
    // are added in cents before the single conversion back.
    const money::Cents material =
        money::AddCents(money::ToCents(e.matCost), money::RateOf(e.matMarkup, money::ToCents(e.matCost)));
    const money::Cents labor = money::AddCents(money::ToCents(e.laborCost),
                                               money::RateOf(e.laborMarkup, money::ToCents(e.laborCost)));
    return money::FromCents(money::AddCents(material, labor));
}

namespace {

bool FromAddendum(const std::vector<EstimateSummary>& estimates)
{
    // An empty list, or one estimate without an addendum total, sends every estimate down the
    // other pricing paths.
    return !estimates.empty() &&
           std::all_of(estimates.begin(), estimates.end(),
                       [](const EstimateSummary& e) { return e.addendumTotal.has_value(); });
}

// Each estimate's price: its costs plus its share of the bid's markup on the estimates.
std::vector<double> EstimatePrices(const std::vector<EstimateSummary>& estimates,
                                   const DescriptionTotals& totals)
{
    std::vector<double> prices;
    if (FromAddendum(estimates)) {
        // The bid's folded tax shared out over the estimates by their taxable material, so the
        // lines add to the subtotal under them; an estimate without taxable rows gets none.
        money::Cents folded = 0;
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (IsFoldedTaxCode(totals.taxes.code[slot])) {
                folded = money::ToCents(totals.taxes.tax[slot]);
                break;
            }
        std::vector<money::Cents> taxable;
        for (const EstimateSummary& e : estimates)
            taxable.push_back(money::ToCents(e.taxableMaterial));
        const std::vector<money::Cents> shares = money::ShareOut(folded, taxable);
        for (std::size_t e = 0; e < estimates.size(); ++e)
            prices.push_back(
                money::FromCents(money::AddCents(money::ToCents(*estimates[e].addendumTotal), shares[e])));
        return prices;
    }
    // Each price is then EstimateSummaryPrice, so markup is rounded per estimate and the lines
    // need not add to any bid figure.
    if (!totals.hasEstimateMarkup) {
        for (const EstimateSummary& e : estimates)
            prices.push_back(EstimateSummaryPrice(e));
        return prices;
    }
    // The estimates' own fractions are ignored here: the bid's material and labor markups are
    // shared out over the estimates by their costs, each kind apart.
    std::vector<money::Cents> material, labor;
    for (const EstimateSummary& e : estimates) {
        material.push_back(money::ToCents(e.matCost));
        labor.push_back(money::ToCents(e.laborCost));
    }
    const std::vector<money::Cents> materialShares =
        money::ShareOut(money::ToCents(totals.estimateMaterialMarkup), material);
    const std::vector<money::Cents> laborShares =
        money::ShareOut(money::ToCents(totals.estimateLaborMarkup), labor);
    for (std::size_t e = 0; e < estimates.size(); ++e)
        prices.push_back(money::FromCents(money::AddCents(money::AddCents(material[e], materialShares[e]),
                                                          money::AddCents(labor[e], laborShares[e]))));
    return prices;
}

} // namespace

QString AddEstimateDescText(const QString& oldText, const std::vector<EstimateSummary>& estimates,
                            const DescriptionTotals& totals, const EstimateDescOptions& options)
{
    const std::vector<double> prices = EstimatePrices(estimates, totals);
    // Per-line FoldTaxes is skipped on that path, since the line's price already holds its folded
    // tax and its own slots would add it again.
    const bool folded = FromAddendum(estimates); // the prices hold their share of a folded tax
    QString summary;
    for (std::size_t e = 0; e < estimates.size(); ++e) {
        const EstimateSummary& estimate = estimates[e];
        QString line = estimate.desc.trimmed();
        if (options.withPrices) {
            const FoldedAmount price =
                folded ? FoldedAmount{prices[e], 0} : FoldTaxes(prices[e], estimate.taxes);
            line += QStringLiteral(": ") + DescriptionMoney(price.price, options.roundUp);
        }
        if (!summary.isEmpty())
            summary += LineFeed;
        summary += line;
    }
    // E.g. lines "A" and "B" with old text "x" give "A\nB\n\nx"; with no old text the summary just
    // gets one line feed.
    QString text = oldText.isEmpty() ? summary + LineFeed : summary + LineFeed + LineFeed + oldText;
    if (options.withTotals) {
        // The bid's taxes fold into GTOTAL as an estimate's do: the first folded slot goes into
        // the subtotal and the rest is the taxes line.
        const FoldedAmount folded = FoldTaxes(totals.grandTotalBeforeTaxes, totals.taxes);
        // The grand total is the sum of the two figures printed above it.
        const int decimals = options.roundUp ? 0 : 2;
        const double grand =
            money::RoundDecimals(folded.price, decimals) + money::RoundDecimals(folded.tax, decimals);
        const QString gap(4, QLatin1Char(' '));
        text += QString(2, LineFeed) + totals.subtotalCaption.trimmed() + gap +
                DescriptionMoney(folded.price, options.roundUp);
        text +=
            LineFeed + totals.taxesCaption.trimmed() + gap + DescriptionMoney(folded.tax, options.roundUp);
        text +=
            LineFeed + totals.grandTotalCaption.trimmed() + gap + DescriptionMoney(grand, options.roundUp);
    }
    return text;
}

} // namespace costrel::bids
