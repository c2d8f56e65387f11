/*
 * Adds a bid's section rows and other items into cent sums, then builds the bid summary from them:
 * markup, commission and tax lines with their columns and totals. A BidTotalsCollector is used in
 * a fixed order: begin resets it, noteExemptions reads the markup items' exemption flag,
 * addSectionRow and addOtherItem feed amounts, and summary computes from the sums without changing
 * them. Each amount is bucketed by labor or material and by markupable and taxable, so markups and
 * taxes each get their own base. StoreBidTotals writes the taxes and total into the bid record and
 * resets the taxes of the bid's links.
 */
#include "bids/bid_totals.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"
#include "platform/money/cents.h"
#include "platform/report/number_text.h"

namespace costrel::bids {

namespace {

constexpr int TaxType = 2;
constexpr int MarkupType = 3;
constexpr int CommissionType = 4;
constexpr int MaxKept = 3;
constexpr int TaxTextWidth = 80;

// Columns count down like the tax fields: index 0 gives 3, index 1 gives 2 and index 2 gives 1.
int ColumnOf(std::size_t index)
{
    return MaxKept - int(index);
}

struct MarkupShares {
    money::Cents material = 0, labor = 0;
};

// One markup item on markupable amounts. Kind 0 shows one figure for both, so it is rounded once;
// labor takes what the material share leaves, and the two shares still add up to the shown markup.
// Kind 1 marks up labor only, kind 2 material only.
MarkupShares MarkupOn(int kind, double rate, money::Cents material, money::Cents labor)
{
    using money::RateOf;
    if (kind == 0) {
        // Example at rate 0.15 with material 103 and labor 103 cents: the material share is 15.45,
        // rounded to 15. The markup on 206 is 30.9, rounded to 31, so labor takes 16. Rounding
        // each share alone would give 30, one cent off the shown figure.
        const money::Cents materialShare = RateOf(rate, material);
        return {materialShare,
                money::AddCents(RateOf(rate, money::AddCents(material, labor)), -materialShare)};
    }
    if (kind == 1)
        return {0, RateOf(rate, labor)};
    // Any kind other than 0 or 1 ends up here; summary drops kinds outside 0..2 before calling.
    return {RateOf(rate, material), 0};
}

} // namespace

QString MoneyText(double amount)
{
    return report::moneyText(amount);
}

QString PercentText(double rate)
{
    return report::fixedText(rate * 100.0, 3);
}

QString TaxLineText(const ComputedTax& tax)
{
    return tax.name + QStringLiteral(" @ ") + PercentText(tax.rate) + QStringLiteral(" %:  ");
}

QString MarkupCaption(const BidTotals& totals)
{
    if (totals.markups.empty())
        return {};
    return totals.markups.size() == 1 ? QStringLiteral("Markupable amount:")
                                      : QStringLiteral("Markupable amounts:");
}

QString CommissionCaption(const BidTotals& totals)
{
    if (totals.commissions.empty())
        return {};
    return totals.commissions.size() == 1 ? QStringLiteral("Commission:") : QStringLiteral("Commissions:");
}

QString TaxableCaption(const BidTotals& totals)
{
    if (totals.taxes.empty())
        return {};
    return totals.taxes.size() == 1 ? QStringLiteral("Taxable amount:") : QStringLiteral("Taxable amounts:");
}

QString OtherItemTypeText(const BidOtherItem& item, bool exemptGeneral)
{
    QString text;
    if (item.untax)
        text = QStringLiteral("Untaxed");
    else if (item.type == 1)
        text = item.labor ? QStringLiteral("Freight as labor") : QStringLiteral("Freight as material");
    else
        text = item.labor ? QStringLiteral("Labor") : QStringLiteral("Materials");
    return exemptGeneral ? text + QStringLiteral(", No markup") : text;
}

void BidTotalsCollector::begin(const MarkupFractions& markup, int country)
{
    *this = BidTotalsCollector();
    markup_ = markup;
    country_ = country;
}

void BidTotalsCollector::noteExemptions(const std::vector<BidOtherItem>& items)
{
    // One markup item with opiggy set exempts every later general and freight item from markups.
    // This must therefore run before addOtherItem.
    exemptGeneral_ = false;
    for (const BidOtherItem& item : items)
        if (item.type == MarkupType && item.opiggy)
            exemptGeneral_ = true;
}

void BidTotalsCollector::addAmount(money::Cents amount, bool labor, bool markupable, bool taxable)
{
    using money::AddTo;
    AddTo(labor ? sums_.labor : sums_.material, amount);
    if (markupable)
        AddTo(labor ? sums_.laborMarkupable : sums_.materialMarkupable, amount);
    if (taxable)
        AddTo(labor ? sums_.laborTaxable : sums_.materialTaxable, amount);
    // The taxable-and-markupable bucket is the overlap that summary's ShareOf uses to find the
    // taxable part of each markup.
    if (markupable && taxable)
        AddTo(labor ? sums_.laborTaxableMarkupable : sums_.materialTaxableMarkupable, amount);
}

void BidTotalsCollector::addSectionRow(double labor, double material, double taxableMaterial,
                                       double taxableLabor)
{
    using money::ToCents;
    // Taxable parts are split off and the rest is added as untaxed; every section amount is
    // markupable. Example: labor 500.00 with 300.00 taxable adds 30000 cents taxed and 20000 cents
    // untaxed.
    const money::Cents taxedLabor = ToCents(taxableLabor), taxedMaterial = ToCents(taxableMaterial);
    using money::AddCents;
    addAmount(taxedLabor, true, true, true);
    addAmount(AddCents(ToCents(labor), -taxedLabor), true, true, false);
    addAmount(taxedMaterial, false, true, true);
    addAmount(AddCents(ToCents(material), -taxedMaterial), false, true, false);
    // Only section rows feed the estimate sums, which summary marks up separately for the
    // estimate-level markups.
    money::AddTo(sums_.estimateLabor, ToCents(labor));
    money::AddTo(sums_.estimateMaterial, ToCents(material));
}

void BidTotalsCollector::addOtherItem(const BidOtherItem& item)
{
    switch (item.type) {
    case TaxType:
        // Tax items add no amount; they only join the list that summary taxes, in item order.
        taxes_.push_back({item.price, item.desc, TaxModeFor(country_, item.etaxi), item.epiggy});
        return;
    case MarkupType:
        // Only the first three markup and commission items are kept, one for each display column;
        // later ones are dropped silently.
        if (markupItems_.size() < MaxKept)
            markupItems_.push_back({item.otaxi, item.price, item.desc});
        return;
    case CommissionType:
        if (commissionItems_.size() < MaxKept) {
            // Kind 0 is a fixed amount, price × quantity in cents. Any other kind keeps the price
            // as a rate.
            const double value = item.otaxi == 0
                                     ? money::FromCents(money::ProductCents(item.price, item.quantity))
                                     : item.price;
            commissionItems_.push_back({item.otaxi, value, item.desc});
        }
        return;
    default:
        break;
    }
    if (item.type > CommissionType)
        return;
    // General and freight items cost price × quantity. They are markupable unless a markup exempts
    // them, and taxable unless flagged untax.
    addAmount(money::ProductCents(item.price, item.quantity), item.labor, !exemptGeneral_, !item.untax);
}

BidTotals BidTotalsCollector::summary() const
{
    using money::AddCents;
    using money::AddTo;
    using money::Cents;
    using money::FromCents;
    using money::RateOf;
    using money::ShareOf;
    const Sums& s = sums_;
    BidTotals t;
    t.materialTotal = FromCents(s.material);
    t.laborTotal = FromCents(s.labor);
    t.materialMarkupable = FromCents(s.materialMarkupable);
    t.laborMarkupable = FromCents(s.laborMarkupable);
    t.materialTaxable = FromCents(s.materialTaxable);
    t.laborTaxable = FromCents(s.laborTaxable);

    Cents materialMarkups = 0, laborMarkups = 0, materialTaxableMarkup = 0, laborTaxableMarkup = 0;
    Cents estimateMaterialMarkup = 0, estimateLaborMarkup = 0;
    for (std::size_t i = 0; i < markupItems_.size(); ++i) {
        const Kept& m = markupItems_[i];
        // Later items keep their own index for columns, so a skipped kind leaves its column empty.
        if (m.kind < 0 || m.kind > 2)
            continue; // a kind without a rule adds nothing and shows nothing
        const MarkupShares shares = MarkupOn(m.kind, m.value, s.materialMarkupable, s.laborMarkupable);
        const Cents material = shares.material, labor = shares.labor;
        QString text = m.name + QStringLiteral(" @ ") + PercentText(m.value);
        text += m.kind == 0 ? QStringLiteral(" %: ") : QStringLiteral(" %:  ");
        // shown is the markupable base that the line's rate applies to: kind 1 labor only, kind 2
        // material only, kind 0 both.
        const Cents shown =
            AddCents(m.kind != 1 ? s.materialMarkupable : 0, m.kind != 2 ? s.laborMarkupable : 0);
        AddTo(materialMarkups, material);
        AddTo(laborMarkups, labor);
        const MarkupShares onEstimates = MarkupOn(m.kind, m.value, s.estimateMaterial, s.estimateLabor);
        AddTo(estimateMaterialMarkup, onEstimates.material);
        AddTo(estimateLaborMarkup, onEstimates.labor);
        // The taxable share is taken from the markup as shown, so it never exceeds it, and a bid
        // taxed throughout is taxed on exactly its total before taxes.
        AddTo(materialTaxableMarkup, ShareOf(material, s.materialTaxableMarkupable, s.materialMarkupable));
        AddTo(laborTaxableMarkup, ShareOf(labor, s.laborTaxableMarkupable, s.laborMarkupable));
        const Cents both = AddCents(material, labor);
        t.markups.push_back(
            {ColumnOf(i), text + MoneyText(FromCents(both)), FromCents(both), FromCents(shown)});
    }
    t.estimateMaterialMarkup = FromCents(estimateMaterialMarkup);
    t.estimateLaborMarkup = FromCents(estimateLaborMarkup);
    t.materialMarkupTotal = FromCents(materialMarkups);
    t.laborMarkupTotal = FromCents(laborMarkups);
    const Cents markups = AddCents(materialMarkups, laborMarkups);
    t.markupTotal = FromCents(markups);
    t.materialTaxableMarkup = FromCents(materialTaxableMarkup);
    t.laborTaxableMarkup = FromCents(laborTaxableMarkup);

    Cents commissions = 0;
    for (std::size_t i = 0; i < commissionItems_.size(); ++i) {
        const Kept& c = commissionItems_[i];
        Cents amount = 0;
        QString text;
        if (c.kind == 0) {
            amount = money::ToCents(c.value);
            text = c.name + QStringLiteral("  ");
        } else if (c.kind == 1) {
            // A rate commission applies to material, all markups and labor, but never to other
            // commissions.
            amount = RateOf(c.value, AddCents(AddCents(s.material, markups), s.labor));
            text = c.name + QStringLiteral(" @ ") + PercentText(c.value) + QStringLiteral(" %:  ");
        } else {
            continue;
        }
        AddTo(commissions, amount);
        t.commissions.push_back({ColumnOf(i), text + MoneyText(FromCents(amount)), FromCents(amount), 0});
    }
    t.commissionTotal = FromCents(commissions);

    // Only taxable amounts and the taxable markup shares are taxed, so untaxed items and their
    // markups never enter a tax base.
    t.computedTaxes = ComputeTaxByMode(
        taxes_, {t.laborTaxable, t.materialTaxable, t.laborTaxableMarkup, t.materialTaxableMarkup});
    Cents taxes = 0;
    for (const ComputedTax& tax : t.computedTaxes) {
        AddTo(taxes, money::ToCents(tax.tax));
        t.taxes.push_back(
            {ColumnOf(std::size_t(tax.slot)), TaxLineText(tax) + MoneyText(tax.tax), tax.tax, tax.base});
    }
    t.taxTotal = FromCents(taxes);
    // The totals add cents before converting, so they equal the exact sum of the cent figures
    // above.
    const Cents beforeTaxes = AddCents(AddCents(AddCents(s.material, s.labor), markups), commissions);
    t.totalBeforeTaxes = FromCents(beforeTaxes);
    t.grandTotal = FromCents(AddCents(beforeTaxes, taxes));
    return t;
}

bool StoreBidTotals(data::TEstimateData& data, RecordId bidId, const BidTotals& totals)
{
    FileScope bidScope(data.BidTable2);
    dbf::Table& bids = bidScope.file();
    int recno = 0;
    // The first record with the bid's BIDID is taken. recno 0 means none was found, and then
    // nothing is written.
    ForEachRecord(bids, {"BIDID"}, [&](int r, const auto& v) {
        if (recno == 0 && v[0].integer == bidId)
            recno = r;
    });
    if (recno == 0)
        return false;

    bids.lockRecord(recno);
    bids.read(recno);
    // All three slots are cleared first, so slots left over from an earlier, longer tax list read
    // zero.
    for (int n = 1; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        bids.setNumber("TAX" + k, 0);
        bids.setNumber("TAXR" + k, 0);
        bids.setText("DTAX" + k, QString());
        bids.setInteger("TAXCODE" + k, 0);
    }
    for (const ComputedTax& tax : totals.computedTaxes) {
        const int n = TaxFieldNumber(tax.slot);
        if (n == 0)
            continue;
        const std::string k = std::to_string(n);
        bids.setNumber("TAX" + k, tax.tax);
        bids.setNumber("TAXR" + k, tax.rate);
        // This is the same text as the summary's tax line, cut to 80 characters.
        bids.setText("DTAX" + k, TaxLineText(tax).left(TaxTextWidth));
        bids.setInteger("TAXCODE" + k, tax.code);
    }
    bids.setNumber("GTOTAL", totals.totalBeforeTaxes);
    bids.write();
    bids.unlockRecord(recno);
    if (bidScope.wasOpen())
        bidScope.component().refresh();

    FileScope linkScope(data.IProjectTable2);
    dbf::Table& links = linkScope.file();
    // Every link whose BIDID matches has its TAX and TAXCODE fields reset to zero by the empty
    // list.
    ForEachRecord(links, {"BIDID"}, [&](int r, const auto& v) {
        if (v[0].integer == bidId)
            WriteLinkTaxes(links, r, {});
    });
    if (linkScope.wasOpen())
        linkScope.component().refresh();
    return true;
}

} // namespace costrel::bids
