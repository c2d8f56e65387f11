/*
 * Works out the cents each estimate line carries so that the lines add up to the bid's totals. The
 * bid first goes through the bid totals collector, which gives the summary's rounded markups. Each
 * nonzero section material and labor amount and each type 0 or 1 other item is then given its
 * cents, and those lines are gathered in one Raised per markup kind. Finally each kind's rounded
 * markup total is shared out over its lines by their exact marked-up values and added onto them in
 * place.
 */
#include "quickbooks/line_amounts.h"

#include "bids/bid_totals.h"
#include "platform/money/exact.h"
#include "platform/money/share_out.h"

namespace costrel::quickbooks {

namespace {

constexpr int CommissionType = 4;
// Other items of CommissionType get an amount only for the first KeptCommissions of them; later
// ones keep 0.
constexpr int KeptCommissions = 3;

// Lines that one markup fraction raises, and where each share goes.
struct Raised {
    // values[i] is the exact marked-up weight of *targets[i]; the two vectors grow together and
    // are always read as pairs.
    std::vector<money::Exact> values;
    // The pointers lead into LineAmounts' vectors, so those vectors must not be resized between
    // add and shareOut.
    std::vector<money::Cents*> targets;

    void add(money::Cents& line, double fraction)
    {
        values.push_back(money::Exact::OfUnits(line, 2) * money::Exact::OfFigure(fraction));
        targets.push_back(&line);
    }
    void shareOut(money::Cents markup)
    {
        const std::vector<money::Cents> shares = money::ShareOutByExact(markup, values);
        // Shares are added rather than assigned, so each line ends as its own amount plus its
        // share of the markup.
        for (std::size_t i = 0; i < shares.size(); ++i)
            money::AddTo(*targets[i], shares[i]);
    }
};

} // namespace

LineAmounts EstimateLineAmounts(const BidFigures& bid, int country)
{
    const bids::MarkupFractions fractions = bids::ComputeMarkupRates(bid.others);
    bids::BidTotalsCollector collector;
    // The collector is fed in this sequence: begin, the section rows, the exemptions, the other
    // items, then summary.
    collector.begin(fractions, country);
    for (const SectionSum& s : bid.sections)
        collector.addSectionRow(s.labor, s.material, s.materialTaxable, s.laborTaxable);
    collector.noteExemptions(bid.others);
    for (const bids::BidOtherItem& item : bid.others)
        collector.addOtherItem(item);
    const bids::BidTotals totals = collector.summary();

    LineAmounts out;
    // Every entry starts at 0, so a section or other item that sends no line keeps 0.
    out.sectionMaterial.assign(bid.sections.size(), 0);
    out.sectionLabor.assign(bid.sections.size(), 0);
    out.others.assign(bid.others.size(), 0);
    Raised material, labor;
    for (std::size_t i = 0; i < bid.sections.size(); ++i) {
        const SectionSum& s = bid.sections[i];
        // A zero section amount gets no cents and no share; a negative (credit) amount is kept and
        // weighs negatively in the sharing.
        if (s.material != 0) {
            out.sectionMaterial[i] = money::ToCents(s.material);
            material.add(out.sectionMaterial[i], fractions.MaterialMarkupRate);
        }
        if (s.labor != 0) {
            out.sectionLabor[i] = money::ToCents(s.labor);
            labor.add(out.sectionLabor[i], fractions.LaborMarkupRate);
        }
    }
    // The commission base adds the material, labor and markup totals, each rounded to cents before
    // adding.
    const money::Cents commissionBase = money::AddCents(
        money::AddCents(money::ToCents(totals.materialTotal), money::ToCents(totals.laborTotal)),
        money::ToCents(totals.markupTotal));
    int commissions = 0;
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        // Types 0 and 1 take price x quantity; unless the collector marks general items exempt, a
        // labor item also weighs on the labor markup and any other item on the material markup.
        if (item.type == 0 || item.type == 1) {
            out.others[i] = money::ProductCents(item.price, item.quantity);
            if (!collector.exemptGeneral()) {
                if (item.labor)
                    labor.add(out.others[i], fractions.LaborMarkupRate);
                else
                    material.add(out.others[i], fractions.MaterialMarkupRate);
            }
        } else if (item.type == CommissionType && commissions++ < KeptCommissions) {
            // otaxi 0 takes price x quantity and otaxi 1 a rate of the commission base; any other
            // value leaves the amount at 0.
            if (item.otaxi == 0)
                out.others[i] = money::ProductCents(item.price, item.quantity);
            else if (item.otaxi == 1)
                out.others[i] = money::RateOf(item.price, commissionBase);
        }
    }
    // Sharing waits until every line has been added, so each markup total is spread over all of
    // its lines at once.
    material.shareOut(money::ToCents(totals.materialMarkupTotal));
    labor.shareOut(money::ToCents(totals.laborMarkupTotal));
    // The two totals come straight from the summary, not from summing the lines.
    out.beforeTaxes = money::ToCents(totals.totalBeforeTaxes);
    out.taxes = money::ToCents(totals.taxTotal);
    return out;
}

} // namespace costrel::quickbooks
