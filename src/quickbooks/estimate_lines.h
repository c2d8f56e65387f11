#pragma once

// The building blocks of an estimate: its lines, each line's tax code by country and by the bid's
// taxes, and the CW items table (items.DBF) that holds the bid's cost lines while group items are
// matched against them.

#include "platform/money/cents.h"
#include "quickbooks/estimate_send.h"

#include <optional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::quickbooks {

// A value brought to four decimals as a currency value is: times 10000, to the nearest whole
// number with a half going to the even one, divided by 10000.
double RoundToFourDecimals(double value);

// The US sales tax code of a line ("Tax" or "Non"), and the Canadian tax code ("E", "Z", "G", "H",
// "S"); labor tells a service line from a material line, notTaxable is the line's final state.
QString UsSalesTaxCode(const EstimateTaxState& taxes, bool labor, bool notTaxable);
QString CanadianTaxCode(const EstimateTaxState& taxes, bool labor, bool notTaxable);

// One priced estimate line. A taxable amount of exactly 0 makes the line not taxable. The amount is
// the line's figure in the bid, sent over the quantity, rate and markup so that the company file
// keeps the bid's cents.
struct EstimateLine {
    QString itemListId;
    QString desc;
    double taxableAmount = 0;
    bool notTaxable = false;
    double quantity = 1, rate = 0, markup = 0;
    std::optional<money::Cents> amount = std::nullopt; // none: the company file works it out
};

void AddMaterialLine(const EstimateTaxState& taxes, bool us, const EstimateLine& line,
                     qbsdk::EstimateAddRq& add);
void AddLaborLine(const EstimateTaxState& taxes, bool us, const EstimateLine& line,
                  qbsdk::EstimateAddRq& add);
// The group line; its quantity goes as given.
void AddGroupLine(const QString& groupListId, double quantity, qbsdk::EstimateAddRq& add);

// One cost line appended to the CW items table (open); ZEROTAX is set when notTaxable is or the
// taxable amount is exactly 0.
void AppendItemRow(dataset::TableComponent& items, const QString& desc, bool notTaxable, double taxableAmount,
                   bool labor, double quantity, double amount, double markup);

} // namespace costrel::quickbooks
