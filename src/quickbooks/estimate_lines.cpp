/*
 * Builds the lines of a QuickBooks estimate add request and records cost lines in the CW items
 * table. Material and labor lines go through one shared builder. It rounds quantity, markup and
 * rate to four decimals, attaches the bid's amount in cents when there is one, and picks the US or
 * Canadian tax code from the counted tax state.
 */
#include "quickbooks/estimate_lines.h"

#include "platform/dataset/table_component.h"

#include <cfenv>
#include <cmath>

namespace costrel::quickbooks {

double RoundToFourDecimals(double value)
{
    // Money reaches here in cents, so only rates and quantities with more decimals are rounded.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double scaled = std::nearbyint(value * 10000.0);
    std::fesetround(mode);
    return scaled / 10000.0;
}

QString UsSalesTaxCode(const EstimateTaxState& taxes, bool labor, bool notTaxable)
{
    const QString tax = QStringLiteral("Tax"), non = QStringLiteral("Non");
    if (notTaxable)
        return non;
    // UsLineTaxEtaxi holds the ETAXI of the last counted tax that is not on materials alone. A
    // value of 1 taxes every line, 2 taxes material lines only, and any other value, 0 included,
    // leaves lines untaxed.
    switch (taxes.UsLineTaxEtaxi) {
    case 1:
        return tax;
    case 2:
        return labor ? non : tax;
    default:
        return non;
    }
}

QString CanadianTaxCode(const EstimateTaxState& taxes, bool labor, bool notTaxable)
{
    const CanadianTaxFlags& f = taxes.CanadianTaxes;
    if (notTaxable)
        return QStringLiteral("Z");
    // Order matters here: a not-taxable line gets Z before the exempt test, and with no tax items
    // at all every taxable line is E.
    if (taxes.TaxItemCount == 0 || f.exempt)
        return QStringLiteral("E");
    if (f.zeroRated)
        return QStringLiteral("Z");
    // With one counted tax only GST or HST gives a code. With two, GST together with a PST chooses
    // S over G; for example GST plus PST on markup and material gives S to a material line and G
    // to a labor line. Three or four taxes give E.
    switch (taxes.TaxItemCount) {
    case 1:
        return f.gst ? QStringLiteral("G") : f.hst ? QStringLiteral("H") : QStringLiteral("E");
    case 2:
        // PST on materials alone reaches QuickBooks as the tax allowance line, never as "S".
        if (labor)
            return f.gst && f.pstOnAll ? QStringLiteral("S") : QStringLiteral("G");
        return f.gst && (f.pstOnMarkupMaterial || f.pstOnAll) ? QStringLiteral("S") : QStringLiteral("G");
    default:
        return QStringLiteral("E");
    }
}

namespace {

void addLine(const EstimateTaxState& taxes, bool us, bool labor, const EstimateLine& line,
             qbsdk::EstimateAddRq& add)
{
    // A taxable amount of exactly 0 sends the line as not taxable, the same test that
    // AppendItemRow writes to ZEROTAX.
    const bool notTaxable = line.notTaxable || line.taxableAmount == 0.0;
    qbsdk::EstimateLineAdd out;
    out.Desc = line.desc;
    out.ItemListID = line.itemListId;
    out.Quantity = RoundToFourDecimals(line.quantity);
    out.MarkupRatePercent = RoundToFourDecimals(line.markup);
    out.Rate = RoundToFourDecimals(line.rate);
    // With no bid amount no Amount is set, and QuickBooks prices the line from its quantity, rate
    // and markup.
    if (line.amount)
        out.Amount = money::FromCents(*line.amount);
    // Only one of the two tax fields is filled, chosen by country.
    if (us)
        out.SalesTaxCodeFullName = UsSalesTaxCode(taxes, labor, notTaxable);
    else
        out.TaxCodeFullName = CanadianTaxCode(taxes, labor, notTaxable);
    add.Lines.push_back(out);
}

} // namespace

void AddMaterialLine(const EstimateTaxState& taxes, bool us, const EstimateLine& line,
                     qbsdk::EstimateAddRq& add)
{
    addLine(taxes, us, false, line, add);
}

void AddLaborLine(const EstimateTaxState& taxes, bool us, const EstimateLine& line, qbsdk::EstimateAddRq& add)
{
    addLine(taxes, us, true, line, add);
}

void AddGroupLine(const QString& groupListId, double quantity, qbsdk::EstimateAddRq& add)
{
    add.Lines.push_back(qbsdk::EstimateGroupLineAdd{groupListId, quantity});
}

void AppendItemRow(dataset::TableComponent& items, const QString& desc, bool notTaxable, double taxableAmount,
                   bool labor, double quantity, double amount, double markup)
{
    // The fields are set between append and post, so every append here is followed by a post.
    items.append();
    items.setText(QStringLiteral("DESC"), desc.left(80));
    items.setNumber(QStringLiteral("MARKUP"), markup);
    items.setNumber(QStringLiteral("AMOUNT"), amount);
    items.setNumber(QStringLiteral("QTY"), quantity);
    items.setBoolean(QStringLiteral("ZEROTAX"), notTaxable || taxableAmount == 0.0);
    items.setBoolean(QStringLiteral("ISLABOR"), labor);
    items.setBoolean(QStringLiteral("MATCHED"), false);
    items.post();
}

} // namespace costrel::quickbooks
