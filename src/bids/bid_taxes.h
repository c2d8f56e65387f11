#pragma once

// The tax rules of a bid: the limits on its tax and markup items, the tax modes by country and the
// tax engine that computes every tax of the bid's list for given amounts.
#include "bids/bid_sums.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace costrel::dbf {
class Table;
}

namespace costrel::bids {

// The caption of the boxes that report a failed check.
inline const QString OtherItemsCheckCaption = QStringLiteral("Change Other items");

// The messages of every limit the bid's live tax and markup items break, in check order; empty
// when they pass. country: 0 Canada, 1 United States, 2 other.
QStringList ValidateOtherItems(const std::vector<BidOtherItem>& items, int country);

// The mode text of a tax kind (ETAXI) under a country; empty for exempt, zero rated and unknown.
QString TaxModeFor(int country, int etaxi);
// TaxCode of a mode: 0 for an empty or unknown one.
int TaxCodeForMode(const QString& mode);

// One tax of the bid, in the order the bid summary lists its tax items.
struct TaxEntry {
    double rate = 0; // a fraction: 0.07 for 7 %, the item's PRICE as its exact decimal
    QString name;    // trimmed
    QString mode;
    bool pstOnGst = false;
};
// The bid's tax list from its other items, in their order.
std::vector<TaxEntry> BidTaxList(const std::vector<BidOtherItem>& items, int country);

// One computed tax: its slot (0 is the first tax of the list), taxable base, code and amount.
struct ComputedTax {
    int slot = 0;
    double base = 0; // in cents
    int code = 0;
    double tax = 0; // in cents
    double rate = 0;
    QString name;
};

// Amounts a tax computation works on. At bid level the markup amounts are given; at estimate
// level they are formed from the fractions. Money in double: a bid of several hundred thousand
// dollars keeps its cents.
struct TaxAmounts {
    double labor = 0;
    double material = 0;
    double laborMarkup = 0;
    double materialMarkup = 0;
};
// Every tax of the list (the first three) by its mode: the exact decimal product of its rate and
// its base in cents, rounded half away from zero. With PST on GST a PST adds to its base the GST on
// that same base (unrounded, so the rate applied is rate x (1 + GST rate)), so a PST on materials
// pays no GST share of labor it does not tax.
std::vector<ComputedTax> ComputeTaxByMode(const std::vector<TaxEntry>& taxes, const TaxAmounts& amounts);
// The estimate-level amounts: markups from the fractions, in cents.
TaxAmounts EstimateTaxAmounts(double labor, double material, const MarkupFractions& markup);

// The tax fields of a slot: 3 for slot 0, 2 for slot 1, 1 for slot 2; 0 outside.
int TaxFieldNumber(int slot);

// Writes the taxes into one link record: every slot reset, then each tax in its fields.
void WriteLinkTaxes(dbf::Table& links, int recno, const std::vector<ComputedTax>& taxes);

// Computes each live link's taxes from its stored costs and fractions and writes TAX1..3 and
// TAXCODE1..3 of the live link (every slot, so a slot without a tax reads 0). Soft-deleted links
// are passed over. Returns the number of links written.
int ComputeProjectTaxes(data::TEstimateData& data, RecordId bidId, const std::vector<TaxEntry>& taxes);

} // namespace costrel::bids
