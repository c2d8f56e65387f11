/*
 * Reads the bid's tax items into the line tax state and the rates the company file charges, then
 * reckons the company file's tax on a set of coded lines. CountEstimateTaxes runs first: its flags
 * decide the tax codes the lines get, and its rates feed CompanyFileTax. LineTaxCode picks the
 * coding by country.
 */
#include "quickbooks/estimate_tax.h"

#include "quickbooks/estimate_lines.h"

namespace costrel::quickbooks {

namespace {

constexpr int TaxType = 2;
constexpr int CountedTaxes = 4;

} // namespace

EstimateTaxes CountEstimateTaxes(const std::vector<bids::BidOtherItem>& others, bool us)
{
    EstimateTaxes out;
    CanadianTaxFlags& flags = out.state.CanadianTaxes;
    CompanyTaxRates& rates = out.rates;
    for (const bids::BidOtherItem& item : others) {
        // Only type 2 items count, and only the first four of them; a fifth tax item is passed
        // over entirely, its flags included.
        if (item.type != TaxType || out.state.TaxItemCount >= CountedTaxes)
            continue;
        if (item.etaxi == 0)
            flags.exempt = true;
        if (us) {
            // In the US, ETAXI 3 or 4 sets the allowance rate, with the last such item winning.
            // Every other ETAXI, 0 included, overwrites UsLineTaxEtaxi.
            if (item.etaxi == 3 || item.etaxi == 4)
                out.allowanceRate = item.price;
            else
                out.state.UsLineTaxEtaxi = item.etaxi;
            // An exempt tax charges nothing in the bid, so it adds nothing to the rate either.
            if (item.etaxi == 1 || item.etaxi == 2) {
                rates.salesTaxItem = true;
                // The rates add up: two sales tax items of 0.05 and 0.02 give 0.07.
                rates.salesTax = money::DecimalSum(rates.salesTax, item.price);
            }
        } else {
            if (item.etaxi == 5 || item.etaxi == 7)
                out.allowanceRate = item.price;
            flags.gst |= item.etaxi == 1;
            flags.pstOnAll |= item.etaxi == 2;
            flags.hst |= item.etaxi == 3;
            flags.pstOnMarkupMaterial |= item.etaxi == 4;
            flags.pstOnMaterial |= item.etaxi == 5 || item.etaxi == 7;
            flags.zeroRated |= item.etaxi == 6;
            // ETAXI 4 adds to the PST rate charged on S lines, while 5 and 7 only set the
            // allowance rate.
            if (item.etaxi == 1)
                rates.gst = money::DecimalSum(rates.gst, item.price);
            else if (item.etaxi == 2 || item.etaxi == 4)
                rates.pst = money::DecimalSum(rates.pst, item.price);
            else if (item.etaxi == 3)
                rates.hst = money::DecimalSum(rates.hst, item.price);
        }
        ++out.state.TaxItemCount;
    }
    return out;
}

money::Cents CompanyFileTax(const std::vector<TaxedLine>& lines, bool us, const CompanyTaxRates& rates)
{
    money::Cents taxed = 0, gst = 0, pst = 0, hst = 0;
    for (const TaxedLine& line : lines) {
        if (us) {
            if (line.code == QLatin1String("Tax"))
                money::AddTo(taxed, line.amount);
        } else if (line.code == QLatin1String("G")) {
            money::AddTo(gst, line.amount);
        } else if (line.code == QLatin1String("S")) {
            // An S line counts toward both the GST and PST sums; E and Z lines add to none.
            money::AddTo(gst, line.amount);
            money::AddTo(pst, line.amount);
        } else if (line.code == QLatin1String("H")) {
            money::AddTo(hst, line.amount);
        }
    }
    if (us) {
        // With no counted sales tax item the company file adds nothing, however many lines are
        // coded Tax.
        if (!rates.salesTaxItem)
            return 0;
        // The sales tax item holds its rate as a percentage at four decimals, as it was matched.
        const double percent = money::RoundDecimals(money::DecimalProduct(rates.salesTax, 100), 4);
        return money::RateOf(money::DecimalProduct(percent, 0.01), taxed);
    }
    return money::AddCents(money::AddCents(money::RateOf(rates.gst, gst), money::RateOf(rates.pst, pst)),
                           money::RateOf(rates.hst, hst));
}

QString LineTaxCode(const EstimateTaxState& taxes, bool us, bool labor, bool notTaxable)
{
    return us ? UsSalesTaxCode(taxes, labor, notTaxable) : CanadianTaxCode(taxes, labor, notTaxable);
}

} // namespace costrel::quickbooks
