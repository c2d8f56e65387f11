#pragma once

// The bid totals: what the bid summary's bands add up (section rows, general and freight items,
// the markup, commission and tax items) and what its summary turns them into (markups,
// commissions, taxes, the total before taxes), stored in the bid and its links. The report only
// prints what this class gives, so a preparation without output stores the same totals.
#include "bids/bid_sums.h"
#include "bids/bid_taxes.h"
#include "platform/money/cents.h"

#include <QString>

#include <vector>

namespace costrel::bids {

// "%15.2m" trimmed: the money text of the totals block.
QString MoneyText(double amount);
// A markup's or commission's percent: rate x 100 with three decimals ("10.000").
QString PercentText(double rate);

// A tax's line text as printed and stored in DTAXn: name, " @ ", the rate in percent, " %:  ".
QString TaxLineText(const ComputedTax& tax);

// One printed line of the totals block. column: 3 right, 2 middle, 1 left.
struct TotalsLine {
    int column = 3;
    QString text;      // the line text and its amount
    double amount = 0; // in cents
    double shown = 0;  // markups: the markupable amount shown; taxes: the taxable base
};

struct BidTotals {
    double materialTotal = 0, laborTotal = 0;
    double materialMarkupable = 0, laborMarkupable = 0;
    double materialTaxable = 0, laborTaxable = 0;
    // The taxable share of the markups: of each markup shown, the part that falls on taxable
    // amounts, rounded once; never more than the markup shown.
    double materialTaxableMarkup = 0, laborTaxableMarkup = 0;
    double materialMarkupTotal = 0, laborMarkupTotal = 0, markupTotal = 0;
    // The same markups taken on the estimates alone (what the addendum spreads over its rows): the
    // bid's whole markup when no general or freight item bears markup.
    double estimateMaterialMarkup = 0, estimateLaborMarkup = 0;
    double commissionTotal = 0;
    std::vector<TotalsLine> markups, commissions, taxes;
    std::vector<ComputedTax> computedTaxes;
    double taxTotal = 0;
    double totalBeforeTaxes = 0; // GTOTAL
    double grandTotal = 0;
};

// The "Markupable amount:" / "Commission:" / "Taxable amount:" captions, plural from two lines on.
QString MarkupCaption(const BidTotals& totals);
QString CommissionCaption(const BidTotals& totals);
QString TaxableCaption(const BidTotals& totals);

// The type text of a general or freight item on the bid summary ("Materials", "Freight as labor,
// No markup"...).
QString OtherItemTypeText(const BidOtherItem& item, bool exemptGeneral);

class BidTotalsCollector {
public:
    // Starts a run: every total, collected item and the tax list emptied.
    void begin(const MarkupFractions& markup, int country);
    // Any markup item with "Exempt general and freight items" set exempts them from markups.
    void noteExemptions(const std::vector<BidOtherItem>& items);
    // One section row: every estimate cost enters the bid totals here.
    void addSectionRow(double labor, double material, double taxableMaterial, double taxableLabor);
    // One other item of the bid, in the order listed: a tax joins the tax list, the first three
    // markups and commissions are kept, a general or freight item adds its price x quantity.
    void addOtherItem(const BidOtherItem& item);
    // The summary: markups, commissions, the bid-level taxes and the totals.
    BidTotals summary() const;

    const std::vector<TaxEntry>& taxList() const { return taxes_; }
    bool exemptGeneral() const { return exemptGeneral_; }

private:
    struct Kept {
        int kind = 0;
        double value = 0; // rate, or a fixed commission's amount
        QString name;
    };
    // What the bands add up, in whole cents.
    struct Sums {
        money::Cents material = 0, labor = 0;
        money::Cents estimateMaterial = 0, estimateLabor = 0; // of the section rows alone
        money::Cents materialMarkupable = 0, laborMarkupable = 0;
        money::Cents materialTaxable = 0, laborTaxable = 0;
        // The taxable amounts that bear markup: the taxable share of each markup is taken on them.
        money::Cents materialTaxableMarkupable = 0, laborTaxableMarkupable = 0;
    };
    void addAmount(money::Cents amount, bool labor, bool markupable, bool taxable);

    MarkupFractions markup_;
    int country_ = 0;
    bool exemptGeneral_ = false;
    Sums sums_;
    std::vector<Kept> markupItems_, commissionItems_;
    std::vector<TaxEntry> taxes_;
};

// Writes the summary into the bid: GTOTAL and the three tax slots (slot 0 in the fields numbered
// 3), every slot without a tax at 0 and empty; the bid's live links get their taxes reset to 0
// (ComputeProjectTaxes fills them). A bid that is not found keeps what it had. Record stamps are
// not changed. Returns whether the bid was found.
bool StoreBidTotals(data::TEstimateData& data, RecordId bidId, const BidTotals& totals);

} // namespace costrel::bids
