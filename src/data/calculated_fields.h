#pragma once

#include "costing/line_cost.h"
#include "data/key_lookup.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace costrel::data {

struct MainState;
class TEstimateData;

// A money amount as the "%15.Nm" format writes it (thousands separators and the currency symbol of
// the user's locale), without the surrounding blanks, rounded by the money rule: a figure by its
// own shortest text, so a line of 1.005 shows $1.01 as the bid does.
// Why not report::moneyText: the screen follows the user's locale, paper the one report locale.
QString FormatMoney(double value, int decimals);

// Cost-basis name of a part. With honourTypeText (the parts grid) a TYPESTR other than "cw" is shown
// as stored; without it (PartsTable2) the slot's name is always used.
QString PartCostBasisText(int type, const QString& typeText, std::int64_t partId, const QStringList& names,
                          bool honourTypeText);
// "Type" of an estimate item: "Labor", or the cost-basis name of a part line.
QString EstimateItemTypeText(bool isPart, int type, const QString& typeText, const QStringList& names);
// Total hours of a labor line: ten significant digits in fixed notation with four decimals.
QString LineHoursText(double hours);
// "Type" and "Detail" of an other item.
QString OtherItemTypeText(int type);
QString OtherItemDetailText(int type, bool untaxed, bool labor, int taxIndex, int otherIndex, int country);

// The handlers of the seven components with calculated fields. Constructing binds them to the data
// module's hooks and declares the fields; the object must outlive the data module's use of them.
class CalculatedFields {
public:
    CalculatedFields(TEstimateData& data, MainState& state);
    CalculatedFields(const CalculatedFields&) = delete;
    CalculatedFields& operator=(const CalculatedFields&) = delete;

    void PartsTableCalcFields(dataset::TableComponent& table);
    void PartsTable2CalcFields(dataset::TableComponent& table);
    void LaborTableCalcFields(dataset::TableComponent& table);
    void LaborTable2CalcFields(dataset::TableComponent& table);
    void EstimateTableCalcFields(dataset::TableComponent& table);
    void OtherTableCalcFields(dataset::TableComponent& table);
    void ProjectsTableCalcFields(dataset::TableComponent& table);

    // The cents of an assembly header's line (estimate, assembly, the header's quantity): quantity
    // x its members' exact cost; nothing when it has no live members, and the header is then
    // costed as its own per-item line.
    std::function<std::optional<std::int64_t>(std::int64_t pid, std::int64_t assyId, double qty)>
        AssemblyHeaderCents;

private:
    bool live() const;
    void partBasis(dataset::TableComponent& table, bool honourTypeText);

    MainState& state_;
    // Look-ups that leave RatesTable2 and CompanyTable2 where other code put them.
    KeyLookup rates_;
    KeyLookup customers_;
    estimates::LineCostState line_;
};

} // namespace costrel::data
