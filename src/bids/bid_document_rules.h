#pragma once

// The rules of the Bid document tab that need no window: the addendum's mode, the folding of the
// materials taxes that the document does not show, and the estimate summaries and totals that
// "Add estimate desc" writes into the project description.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace costrel::bids {

// The line-item mode of the addendum choice at index. The third item is a section summary unless
// its caption is the location field's name and not the section field's; every other index is its
// own mode.
int MapAddendumType(int index, const QStringList& items, const QString& sectionFieldName,
                    const QString& locationFieldName);

// The addendum choice's items: "None", "Estimate details", then the section and the location
// field's names, each only while the field is in use.
QStringList AddendumItems(const QString& sectionFieldName, const QString& locationFieldName);

// A tax code that marks a materials tax the document folds into the price instead of showing.
bool IsFoldedTaxCode(int code);

// Three tax slots as a bid or an estimate link stores them (TAX1..3, TAXCODE1..3).
struct TaxSlots {
    std::array<double, 3> tax{};
    std::array<int, 3> code{};
};

struct FoldedAmount {
    double price = 0; // the price with the first folded tax in it
    double tax = 0;   // the taxes still shown
};

// Folds the first slot (in slot order) whose code is folded into the price; the other slots are
// the shown tax.
FoldedAmount FoldTaxes(double price, const TaxSlots& taxes);

// Money as the project description shows it: whole currency units when the template rounds up.
QString DescriptionMoney(double value, bool roundUp);

// One estimate of the bid as its link gives it: the stored costs and markup fractions, each the
// field's exact decimal.
struct EstimateSummary {
    std::int64_t pid = 0;
    QString desc;
    // The estimate's total as the addendum's estimate details print it, when known: the line's
    // price then, with its share of a folded tax by its taxable material, so the lines read as the
    // addendum and add to the subtotal under them.
    std::optional<double> addendumTotal;
    double taxableMaterial = 0;
    double matCost = 0, laborCost = 0;
    double matMarkup = 0, laborMarkup = 0;
    TaxSlots taxes;
};

// Price of one estimate with its markups: each cost's cents marked up and rounded once.
double EstimateSummaryPrice(const EstimateSummary& estimate);

// The bid's figures for the totals block.
struct DescriptionTotals {
    double grandTotalBeforeTaxes = 0; // GTOTAL
    // The markup the bid prints on its estimates, shared out over the estimates' lines so that
    // they add to the bid's figure; without it each estimate is marked up by its own fractions.
    bool hasEstimateMarkup = false;
    double estimateMaterialMarkup = 0, estimateLaborMarkup = 0;
    TaxSlots taxes;
    QString subtotalCaption, taxesCaption, grandTotalCaption; // TEXT4..TEXT6
};

struct EstimateDescOptions {
    bool withPrices = false; // "Insert estimate summary in project description"
    bool withTotals = false; // "Insert totals in project description"
    bool roundUp = false;    // the template's ROUNDUP
};

// The project description after "Add estimate desc": one line per estimate in front of the old
// text, and the totals block at its end when asked for. Lines end with a line feed alone.
QString AddEstimateDescText(const QString& oldText, const std::vector<EstimateSummary>& estimates,
                            const DescriptionTotals& totals, const EstimateDescOptions& options);

} // namespace costrel::bids
