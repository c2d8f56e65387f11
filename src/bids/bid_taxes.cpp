/*
 * Checks a bid's tax and markup items against the country limits, maps tax kinds to mode text and
 * codes, and computes up to three taxes from labor, material and markup amounts. BidTaxList turns
 * other items into TaxEntry rows, ComputeTaxByMode picks each tax's base from its code and applies
 * its rate in cents, and WriteLinkTaxes stores the result in one link record. ComputeProjectTaxes
 * runs these for each live link of a bid, using that link's stored costs and markup fractions.
 * Slot 0 of a list always lands in field number 3 and slot 2 in field 1.
 */
#include "bids/bid_taxes.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"
#include "platform/money/cents.h"

#include <array>

namespace costrel::bids {

namespace {

constexpr int TaxType = 2;
constexpr int MarkupType = 3;
constexpr int MaxTaxes = 3;

// Under Canada (country 0) these are the kinds whose mode is "pst mat nv" or "pst mat v";
// elsewhere they are "tax mat nv" or "tax mat v", as TaxModeFor's tables give.
bool MaterialsOnly(int country, int etaxi)
{
    return country == 0 ? (etaxi == 5 || etaxi == 7) : (etaxi == 3 || etaxi == 4);
}

// Every Canadian provincial mode begins with "pst", and the other modes begin with "gst", "hst" or
// "tax", so only PST entries can take the PST-on-GST rate.
bool IsPst(const QString& mode)
{
    return mode.startsWith(QLatin1String("pst"));
}

} // namespace

QStringList ValidateOtherItems(const std::vector<BidOtherItem>& items, int country)
{
    int regular = 0, materialsOnly = 0, markups = 0;
    for (const BidOtherItem& item : items) {
        if (item.type == TaxType)
            ++(MaterialsOnly(country, item.etaxi) ? materialsOnly : regular);
        else if (item.type == MarkupType)
            ++markups;
    }
    QStringList messages;
    if (materialsOnly > 1)
        messages << QStringLiteral("No more than one material / no profit tax Other item is allowed");
    // Canada allows two regular taxes alone, or one regular tax beside a materials-only one. For
    // example, regular 2 with materialsOnly 1 fails, while regular 1 with materialsOnly 1 passes.
    if (country == 0) {
        if (regular > 2 || (regular == 2 && materialsOnly > 0))
            messages << QStringLiteral("Canadian use is limited to 2 Tax items");
    } else if (regular > 3 && materialsOnly == 0) {
        messages << QStringLiteral("U.S. use is limited to three or less regular Tax items");
    } else if (regular > 2 && materialsOnly > 0) {
        messages << QStringLiteral(
            "U.S. use is limited to two or less regular Tax items with one tax on materials only item");
    }
    if (markups > 3)
        messages << QStringLiteral("No more than three Markup items can be specified");
    return messages;
}

QString TaxModeFor(int country, int etaxi)
{
    // The tables are indexed by ETAXI, and an empty entry is a kind with no mode. An ETAXI past
    // the end of the table also gives an empty mode.
    static const std::array<const char*, 8> canada{
        "", "gst all", "pst all", "hst all", "pst markup mat", "pst mat nv", "", "pst mat v"};
    static const std::array<const char*, 5> others{"", "tax all", "tax markup mat", "tax mat nv",
                                                   "tax mat v"};
    if (etaxi < 0)
        return {};
    if (country == 0)
        return etaxi < int(canada.size()) ? QString::fromLatin1(canada[etaxi]) : QString();
    return etaxi < int(others.size()) ? QString::fromLatin1(others[etaxi]) : QString();
}

int TaxCodeForMode(const QString& mode)
{
    // An empty or unmatched mode gives 0, which ComputeTaxByMode treats as no base and no amount.
    static const std::array<std::pair<const char*, int>, 10> codes{{{"tax all", 1},
                                                                    {"tax markup mat", 2},
                                                                    {"tax mat nv", 3},
                                                                    {"tax mat v", 4},
                                                                    {"gst all", 10},
                                                                    {"pst all", 20},
                                                                    {"hst all", 30},
                                                                    {"pst markup mat", 40},
                                                                    {"pst mat nv", 50},
                                                                    {"pst mat v", 70}}};
    for (const auto& [text, code] : codes)
        if (mode == QLatin1String(text))
            return code;
    return 0;
}

std::vector<TaxEntry> BidTaxList(const std::vector<BidOtherItem>& items, int country)
{
    std::vector<TaxEntry> taxes;
    for (const BidOtherItem& item : items)
        if (item.type == TaxType)
            taxes.push_back({item.price, item.desc, TaxModeFor(country, item.etaxi), item.epiggy});
    return taxes;
}

TaxAmounts EstimateTaxAmounts(double labor, double material, const MarkupFractions& markup)
{
    return {labor, material, money::FromCents(money::RateOf(markup.LaborMarkupRate, money::ToCents(labor))),
            money::FromCents(money::RateOf(markup.MaterialMarkupRate, money::ToCents(material)))};
}

std::vector<ComputedTax> ComputeTaxByMode(const std::vector<TaxEntry>& taxes, const TaxAmounts& a)
{
    // Only the first "gst all" entry's rate is used, even when it sits past the third slot. With
    // no such entry, the PST-on-GST rate equals the plain rate.
    double gstRate = 0;
    for (const TaxEntry& tax : taxes)
        if (tax.mode == QLatin1String("gst all")) {
            gstRate = tax.rate;
            break;
        }
    using money::ToCents;
    const money::Cents material = ToCents(a.material);
    using money::AddCents;
    // There are three nested bases: material alone, material plus its markup, and everything,
    // meaning material, labor and both markups.
    const money::Cents markedMaterial = AddCents(material, ToCents(a.materialMarkup));
    const money::Cents all = AddCents(AddCents(markedMaterial, ToCents(a.labor)), ToCents(a.laborMarkup));
    std::vector<ComputedTax> results;
    // Entries past the third are dropped, and slot j keeps the entry's position in the list.
    const int count = std::min<int>(int(taxes.size()), MaxTaxes);
    for (int j = 0; j < count; ++j) {
        const TaxEntry& tax = taxes[j];
        const int code = TaxCodeForMode(tax.mode);
        money::Cents base = 0;
        switch (code) {
        case 1:
        case 10:
        case 20:
        case 30:
            base = all;
            break;
        case 2:
        case 40:
            base = markedMaterial;
            break;
        case 3:
        case 4:
        case 50:
        case 70:
            base = material;
            break;
        default:
            break;
        }
        // The GST added to a PST base is never shown, so it stays exact until the PST is rounded.
        const double rate = IsPst(tax.mode) && tax.pstOnGst
                                ? money::DecimalProduct(tax.rate, money::DecimalSum(1, gstRate))
                                : tax.rate;
        // Example, PST 7 % on GST 5 %: the rate becomes 0.07 × 1.05 = 0.0735, so a base of 10,000
        // cents gives 735 cents. Code 0 yields a zero amount.
        const money::Cents amount = code == 0 ? 0 : money::RateOf(rate, base);
        // The plain entry rate is recorded here, not the combined PST-on-GST rate.
        results.push_back({j, money::FromCents(base), code, money::FromCents(amount), tax.rate, tax.name});
    }
    return results;
}

int TaxFieldNumber(int slot)
{
    // Slots count down into fields: slot 0 gives 3, slot 1 gives 2 and slot 2 gives 1. Any other
    // slot gives 0, which callers skip.
    return slot >= 0 && slot < MaxTaxes ? MaxTaxes - slot : 0;
}

void WriteLinkTaxes(dbf::Table& links, int recno, const std::vector<ComputedTax>& taxes)
{
    // The record is locked and reread before any field changes, so the write starts from its
    // current contents.
    links.lockRecord(recno);
    links.read(recno);
    // Every slot is zeroed first, so a tax left in a now-unused slot does not survive. An empty
    // list therefore clears all of the record's taxes.
    for (int n = 1; n <= MaxTaxes; ++n) {
        links.setNumber("TAX" + std::to_string(n), 0);
        links.setInteger("TAXCODE" + std::to_string(n), 0);
    }
    for (const ComputedTax& tax : taxes) {
        const int n = TaxFieldNumber(tax.slot);
        if (n == 0)
            continue;
        links.setNumber("TAX" + std::to_string(n), tax.tax);
        links.setInteger("TAXCODE" + std::to_string(n), tax.code);
    }
    links.write();
    links.unlockRecord(recno);
}

int ComputeProjectTaxes(data::TEstimateData& data, RecordId bidId, const std::vector<TaxEntry>& taxes)
{
    FileScope scope(data.IProjectTable2);
    dbf::Table& links = scope.file();
    int written = 0;
    ForEachRecord(links, {"BIDID", "DELETEDX", "MATCOST", "LABORCOST", "MATMRKUP", "LABORMRKUP"},
                  [&](int r, const auto& v) {
                      // Links of other bids and soft-deleted links are skipped; v follows the
                      // order of the field names listed above.
                      if (v[0].integer != bidId || v[1].boolean)
                          return;
                      const MarkupFractions markup{v[4].number, v[5].number};
                      WriteLinkTaxes(
                          links, r,
                          ComputeTaxByMode(taxes, EstimateTaxAmounts(v[3].number, v[2].number, markup)));
                      ++written;
                  });
    // A component that already had the table open is refreshed so it shows the new taxes.
    if (scope.wasOpen())
        scope.component().refresh();
    return written;
}

} // namespace costrel::bids
