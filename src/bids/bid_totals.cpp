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

int ColumnOf(std::size_t index)
{
    return MaxKept - int(index);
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
    exemptGeneral_ = false;
    for (const BidOtherItem& item : items)
        if (item.type == MarkupType && item.opiggy)
            exemptGeneral_ = true;
}

void BidTotalsCollector::addSectionRow(double labor, double material, double taxableMaterial,
                                       double taxableLabor)
{
    sums_.laborTotal += labor;
    sums_.laborMarkupable += labor;
    sums_.materialMarkupable += material;
    sums_.materialTotal += material;
    sums_.materialTaxable += taxableMaterial;
    sums_.laborTaxable += taxableLabor;
    sums_.materialTaxableMarkup += taxableMaterial * DecimalRate(markup_.MaterialMarkupRate);
    sums_.laborTaxableMarkup += taxableLabor * DecimalRate(markup_.LaborMarkupRate);
}

void BidTotalsCollector::addOtherItem(const BidOtherItem& item)
{
    switch (item.type) {
    case TaxType:
        taxes_.push_back({DecimalRate(item.price), item.desc, TaxModeFor(country_, item.etaxi), item.epiggy});
        return;
    case MarkupType:
        if (markupItems_.size() < MaxKept)
            markupItems_.push_back({item.otaxi, DecimalRate(item.price), item.desc});
        return;
    case CommissionType:
        if (commissionItems_.size() < MaxKept) {
            const double value = item.otaxi == 0
                                     ? money::RoundCents(DecimalRate(item.price) * DecimalRate(item.quantity))
                                     : DecimalRate(item.price);
            commissionItems_.push_back({item.otaxi, value, item.desc});
        }
        return;
    default:
        break;
    }
    if (item.type > CommissionType)
        return;
    const double amount = money::RoundCents(DecimalRate(item.price) * DecimalRate(item.quantity));
    const bool markupable = !exemptGeneral_;
    const bool taxable = !item.untax;
    if (item.labor) {
        sums_.laborTotal += amount;
        if (markupable)
            sums_.laborMarkupable += amount;
        if (taxable) {
            sums_.laborTaxable += amount;
            if (markupable)
                sums_.laborTaxableMarkup += amount * DecimalRate(markup_.LaborMarkupRate);
        }
    } else {
        sums_.materialTotal += amount;
        if (markupable)
            sums_.materialMarkupable += amount;
        if (taxable) {
            sums_.materialTaxable += amount;
            if (markupable)
                sums_.materialTaxableMarkup += amount * DecimalRate(markup_.MaterialMarkupRate);
        }
    }
}

BidTotals BidTotalsCollector::summary() const
{
    BidTotals t = sums_;
    for (double* figure :
         {&t.materialTotal, &t.laborTotal, &t.materialMarkupable, &t.laborMarkupable, &t.materialTaxable,
          &t.laborTaxable, &t.materialTaxableMarkup, &t.laborTaxableMarkup})
        *figure = money::RoundCents(*figure);

    for (std::size_t i = 0; i < markupItems_.size(); ++i) {
        const Kept& m = markupItems_[i];
        double material = 0, labor = 0, shown = 0;
        QString text = m.name + QStringLiteral(" @ ") + PercentText(m.value);
        if (m.kind == 0) {
            // One figure is shown for both, so it is rounded once; labor takes what the material
            // share leaves, and the two shares still add up to the shown markup.
            const double both = money::RoundCents(m.value * (t.materialMarkupable + t.laborMarkupable));
            material = money::RoundCents(m.value * t.materialMarkupable);
            labor = money::RoundCents(both - material);
            shown = t.materialMarkupable + t.laborMarkupable;
            text += QStringLiteral(" %: ");
        } else if (m.kind == 1) {
            labor = money::RoundCents(m.value * t.laborMarkupable);
            shown = t.laborMarkupable;
            text += QStringLiteral(" %:  ");
        } else if (m.kind == 2) {
            material = money::RoundCents(m.value * t.materialMarkupable);
            shown = t.materialMarkupable;
            text += QStringLiteral(" %:  ");
        } else {
            continue; // a kind without a rule adds nothing and shows nothing
        }
        t.materialMarkupTotal += material;
        t.laborMarkupTotal += labor;
        t.markupTotal += material + labor;
        t.markups.push_back({ColumnOf(i), text + MoneyText(material + labor), material + labor, shown});
    }

    for (std::size_t i = 0; i < commissionItems_.size(); ++i) {
        const Kept& c = commissionItems_[i];
        double amount = 0;
        QString text;
        if (c.kind == 0) {
            amount = c.value;
            text = c.name + QStringLiteral("  ");
        } else if (c.kind == 1) {
            amount = money::RoundCents((t.materialTotal + t.markupTotal + t.laborTotal) * c.value);
            text = c.name + QStringLiteral(" @ ") + PercentText(c.value) + QStringLiteral(" %:  ");
        } else {
            continue;
        }
        t.commissionTotal += amount;
        t.commissions.push_back({ColumnOf(i), text + MoneyText(amount), amount, 0});
    }

    t.computedTaxes = ComputeTaxByMode(
        taxes_, {t.laborTaxable, t.materialTaxable, t.laborTaxableMarkup, t.materialTaxableMarkup});
    for (const ComputedTax& tax : t.computedTaxes) {
        t.taxTotal += tax.tax;
        t.taxes.push_back(
            {ColumnOf(std::size_t(tax.slot)), TaxLineText(tax) + MoneyText(tax.tax), tax.tax, tax.base});
    }
    t.totalBeforeTaxes = money::RoundCents(t.materialTotal + t.laborTotal + t.materialMarkupTotal +
                                           t.laborMarkupTotal + t.commissionTotal);
    t.grandTotal = money::RoundCents(t.totalBeforeTaxes + t.taxTotal);
    return t;
}

bool StoreBidTotals(data::TEstimateData& data, RecordId bidId, const BidTotals& totals)
{
    FileScope bidScope(data.BidTable2);
    dbf::Table& bids = bidScope.file();
    int recno = 0;
    ForEachRecord(bids, {"BIDID"}, [&](int r, const auto& v) {
        if (recno == 0 && v[0].integer == bidId)
            recno = r;
    });
    if (recno == 0)
        return false;

    bids.lockRecord(recno);
    bids.read(recno);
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
    ForEachRecord(links, {"BIDID"}, [&](int r, const auto& v) {
        if (v[0].integer == bidId)
            WriteLinkTaxes(links, r, {});
    });
    if (linkScope.wasOpen())
        linkScope.component().refresh();
    return true;
}

} // namespace costrel::bids
