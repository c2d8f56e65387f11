/*
 * Turns stored record values into the display text of calculated fields, and ties that work to the
 * data module. Free functions do the formatting: money through the locale, cost-basis names looked
 * up by slot, labor hours, and the type and detail of other items. The CalculatedFields
 * constructor declares each calculated field and its width on its component. It then points the
 * data module's seven hooks at its handlers. Each handler reads the fields of the component it is
 * given and writes the text back, and writes nothing while live() is false. The estimate handler
 * reads the shared line_ state right after each ComputeLineTotal call.
 */
#include "data/calculated_fields.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/money/cents.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace costrel::data {
namespace {

// Text shown when a slot is out of range, or when a part has id 0.
const QString UnknownBasis = QStringLiteral("unknown");
// A stored TYPESTR equal to this means "take the name from the cost-basis list" rather than
// showing the stored text.
const QString NamedBasis = QStringLiteral("cw");

// Bounds-checked look-up. A negative slot or one past the list gives "unknown" rather than an
// empty string.
QString nameAt(const QStringList& names, int slot)
{
    return slot >= 0 && slot < names.size() ? names.at(slot) : UnknownBasis;
}

} // namespace

// The value is rounded before formatting, so toCurrencyString only pads to the requested decimals
// and never rounds again. A default-constructed QLocale follows QLocale::setDefault if it was
// called, else the system locale.
QString FormatMoney(double value, int decimals)
{
    QLocale locale;
    return locale.toCurrencyString(money::RoundDecimals(value, decimals), locale.currencySymbol(), decimals)
        .trimmed();
}

// TYPE indexes the names directly, so slot 0 is the first name. Example with three names: type 1,
// part 5, typeText "Custom" gives "Custom" when honoured and names[1] when not; type 3 or part id
// 0 gives "unknown" either way.
QString PartCostBasisText(int type, const QString& typeText, std::int64_t partId, const QStringList& names,
                          bool honourTypeText)
{
    if (type < 0 || type >= names.size() || partId == 0)
        return UnknownBasis;
    if (!honourTypeText || typeText == NamedBasis)
        return names.at(type);
    return typeText;
}

// Unlike PartCostBasisText, the name is taken at type - 2. Types 0 and 1 are first raised to
// PerItemType, so type 2 shows names[0]. A slot past the list gives "unknown".
QString EstimateItemTypeText(bool isPart, int type, const QString& typeText, const QStringList& names)
{
    if (!isPart)
        return QStringLiteral("Labor");
    if (type < 2)
        type = estimates::PerItemType;
    return typeText == NamedBasis ? nameAt(names, type - 2) : typeText;
}

// Non-finite hours (NaN, infinity) give an empty cell rather than text such as "nan".
QString LineHoursText(double hours)
{
    if (!std::isfinite(hours))
        return QString();
    // Ten significant digits, written with four decimals; a value with more than ten integer digits
    // is written as mantissa and exponent ("1.5E12") instead.
    const double rounded = QString::number(hours, 'g', 10).toDouble();
    // Scientific branch. Example: 1.5e12 prints as "1.500000000e+12"; trailing zeros are chopped
    // to "1.5", and "+12" becomes 12 through toInt, giving "1.5E12". For 2e10 the bare "2." also
    // loses its point, giving "2E10".
    if (std::fabs(rounded) >= 1e10) {
        const QString scientific = QString::number(rounded, 'e', 9);
        const qsizetype e = scientific.indexOf(u'e');
        QString mantissa = scientific.left(e);
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
        return mantissa + u'E' + QString::number(scientific.mid(e + 1).toInt());
    }
    // Four decimals, or fewer to keep ten significant digits, rounded once as the figure reads
    // (36.02495 gives 36.0250, 123456.78915 gives 123456.7892 though held just below).
    const int whole = hours == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(hours)))) + 1);
    QString text = QString::number(money::RoundDecimals(hours, std::clamp(10 - whole, 0, 4)), 'f', 4);
    // A small negative value such as -0.00001 rounds to zero but would print with its sign; the
    // minus is dropped so it reads "0.0000".
    if (text == QStringLiteral("-0.0000"))
        text.remove(0, 1);
    return text;
}

// Types 0 to 4 name the kinds of other item; any other number shows an empty cell.
QString OtherItemTypeText(int type)
{
    static const QStringList types{"General", "Freight", "Tax rate", "Markup", "Commission"};
    return type >= 0 && type < types.size() ? types.at(type) : QString();
}

// Picks the detail text by item type. General and freight items read the UNTAX and LABOR flags,
// with untaxed taking precedence. Tax rates index a country-dependent list by ETAXI, while markups
// and commissions index their lists by OTAXI.
QString OtherItemDetailText(int type, bool untaxed, bool labor, int taxIndex, int otherIndex, int country)
{
    // Shared bounds check: an index outside the list gives an empty string.
    auto pick = [](const QStringList& texts, int index) {
        return index >= 0 && index < texts.size() ? texts.at(index) : QString();
    };
    switch (type) {
    case 0:
    case 1:
        return untaxed ? QStringLiteral("Untaxed")
               : labor ? QStringLiteral("Labor")
                       : QStringLiteral("Material");
    case 2: {
        static const QStringList canada{"Tax exempt",
                                        "GST all",
                                        "PST all",
                                        "HST all",
                                        "PST on materials & markup",
                                        "PST on materials only",
                                        "Zero rated",
                                        "PST on Materials only"};
        static const QStringList elsewhere{"Tax exempt", "Tax all", "Materials & markup", "Materials only",
                                           "Materials only"};
        // Country 0 selects the eight-entry list; every other country uses the five-entry one, so
        // a taxIndex of 5 to 7 is blank there.
        return pick(country == 0 ? canada : elsewhere, taxIndex);
    }
    case 3:
        return pick({"All", "Labor", "Materials"}, otherIndex);
    case 4:
        return pick({"Fixed", "Percentage"}, otherIndex);
    default:
        return {};
    }
}

// The hooks capture this, which is why copying is deleted. The rate and customer look-ups search
// RatesTable2 by RATEID and CompanyTable2 by CID. Field widths are 20 for the part, labor and
// estimate fields, 30 for other items and 80 for the customer name.
CalculatedFields::CalculatedFields(TEstimateData& data, MainState& state)
    : state_(state), rates_(data.RatesTable2, QStringLiteral("RATEID")),
      customers_(data.CompanyTable2, QStringLiteral("CID"))
{
    data.PartsTable.addCalculatedField(QStringLiteral("cBasis"), 20);
    data.PartsTable2.addCalculatedField(QStringLiteral("cBasis"), 20);
    data.LaborTable.addCalculatedField(QStringLiteral("cRate"), 20);
    data.LaborTable2.addCalculatedField(QStringLiteral("cRate"), 20);
    for (const char* name : {"cType", "cPrice", "cHours", "cWeight", "cAmount"})
        data.EstimateTable.addCalculatedField(QString::fromLatin1(name), 20);
    data.OtherTable.addCalculatedField(QStringLiteral("cType"), 30);
    data.OtherTable.addCalculatedField(QStringLiteral("cTaxType"), 30);
    data.ProjectsTable.addCalculatedField(QStringLiteral("cCustomer"), 80);

    data.PartsTableCalcFields = [this](dataset::TableComponent& t) { PartsTableCalcFields(t); };
    data.PartsTable2CalcFields = [this](dataset::TableComponent& t) { PartsTable2CalcFields(t); };
    data.LaborTableCalcFields = [this](dataset::TableComponent& t) { LaborTableCalcFields(t); };
    data.LaborTable2CalcFields = [this](dataset::TableComponent& t) { LaborTable2CalcFields(t); };
    data.EstimateTableCalcFields = [this](dataset::TableComponent& t) { EstimateTableCalcFields(t); };
    data.OtherTableCalcFields = [this](dataset::TableComponent& t) { OtherTableCalcFields(t); };
    data.ProjectsTableCalcFields = [this](dataset::TableComponent& t) { ProjectsTableCalcFields(t); };
}

// All three must hold: startup finished, tables not being closed, and the database open. During
// open or close the components may be half built, so handlers skip their work then.
bool CalculatedFields::live() const
{
    return state_.StartupDone && !state_.ClosingTables && state_.DatabaseOpen;
}

// Both parts grids share this body and differ only in whether a stored TYPESTR is honoured.
void CalculatedFields::partBasis(dataset::TableComponent& table, bool honourTypeText)
{
    if (!live())
        return;
    table.setText(QStringLiteral("cBasis"),
                  PartCostBasisText(static_cast<int>(table.integer(QStringLiteral("TYPE"))),
                                    table.text(QStringLiteral("TYPESTR")),
                                    table.integer(QStringLiteral("PARTID")), state_.CostBasisNames,
                                    honourTypeText));
}

void CalculatedFields::PartsTableCalcFields(dataset::TableComponent& table)
{
    partBasis(table, true);
}

void CalculatedFields::PartsTable2CalcFields(dataset::TableComponent& table)
{
    partBasis(table, false);
}

void CalculatedFields::LaborTableCalcFields(dataset::TableComponent& table)
{
    if (!live())
        return;
    const dataset::TableComponent* rate =
        rates_.find(table.integer(QStringLiteral("RATEID")), &table, [&table] { table.recalculate(); });
    table.setText(QStringLiteral("cRate"),
                  rate ? FormatMoney(rate->number(QStringLiteral("RATE")), 4) : QString());
}

void CalculatedFields::LaborTable2CalcFields(dataset::TableComponent& table)
{
    // Same calculation for both labor components.
    LaborTableCalcFields(table);
}

// Builds LineInputs from the record, costs it, and writes four cells. Part lines fill weight and
// price; labor lines fill hours and rate.
void CalculatedFields::EstimateTableCalcFields(dataset::TableComponent& table)
{
    if (!live())
        return;
    estimates::LineInputs line;
    line.isPart = table.boolean(QStringLiteral("ISPART"));
    line.type = static_cast<int>(table.integer(QStringLiteral("TYPE")));
    // The same raising of types 0 and 1 as in EstimateItemTypeText, done here so that
    // ComputeLineTotal sees the raised type too.
    if (line.type < 2)
        line.type = estimates::PerItemType;
    line.qty = table.number(QStringLiteral("QTY"));
    line.tType = static_cast<int>(table.integer(QStringLiteral("TTYPE")));
    // LENTYPE is read as a number and converted by LengthUnitFromField rather than cast.
    line.lenType = estimates::LengthUnitFromField(table.number(QStringLiteral("LENTYPE")));
    table.setText(QStringLiteral("cType"),
                  EstimateItemTypeText(line.isPart, line.type, table.text(QStringLiteral("TYPESTR")),
                                       state_.CostBasisNames));
    if (line.isPart) {
        line.meters = table.number(QStringLiteral("METERS"));
        line.feet = table.number(QStringLiteral("FEET"));
        line.inches = table.number(QStringLiteral("INCHES"));
        line.weightPer = table.number(QStringLiteral("WEIGHTPER"));
        line.price = table.number(QStringLiteral("PRICE"));
        // ComputeLineTotal also updates line_, whose LastLineWeight is read below for this same
        // line.
        double amount = estimates::ComputeLineTotal(line, line_);
        // A line with S4 set and S5 clear is costed from its assembly's members, but only when the
        // hook is bound and returns cents. Otherwise the computed per-line total stays.
        if (AssemblyHeaderCents && table.boolean(QStringLiteral("S4")) &&
            !table.boolean(QStringLiteral("S5")))
            if (const auto cents = AssemblyHeaderCents(table.integer(QStringLiteral("PID")),
                                                       table.integer(QStringLiteral("ASSYID")), line.qty))
                amount = money::FromCents(*cents);
        table.setText(QStringLiteral("cHours"), QString());
        table.setText(QStringLiteral("cPrice"), FormatMoney(line.price, 4));
        // Must follow the ComputeLineTotal call above; read earlier, it would show the previous
        // line's weight.
        table.setText(QStringLiteral("cWeight"), FormatMoney(line_.LastLineWeight, 2));
        table.setText(QStringLiteral("cAmount"), FormatMoney(amount, 2));
    } else {
        line.rate = table.number(QStringLiteral("RATE"));
        line.hours = table.number(QStringLiteral("HOURS"));
        // Labor lines zero the unit settings so that part-line length and total types never reach
        // a labor cost.
        line.lenType = 0;
        line.tType = 0;
        const double amount = estimates::ComputeLineTotal(line, line_);
        table.setText(QStringLiteral("cWeight"), QString());
        table.setText(QStringLiteral("cPrice"), FormatMoney(line.rate, 4));
        // Hours come from line_ as updated by this line's ComputeLineTotal call, not from the
        // HOURS field.
        table.setText(QStringLiteral("cHours"), LineHoursText(line_.LastLineHours));
        table.setText(QStringLiteral("cAmount"), FormatMoney(amount, 2));
    }
}

// Writes the type name and the detail text from the record's TYPE, flags and tax and markup
// indexes.
void CalculatedFields::OtherTableCalcFields(dataset::TableComponent& table)
{
    if (!live())
        return;
    int type = static_cast<int>(table.integer(QStringLiteral("TYPE")));
    table.setText(QStringLiteral("cType"), OtherItemTypeText(type));
    table.setText(QStringLiteral("cTaxType"),
                  OtherItemDetailText(
                      type, table.boolean(QStringLiteral("UNTAX")), table.boolean(QStringLiteral("LABOR")),
                      static_cast<int>(table.integer(QStringLiteral("ETAXI"))),
                      static_cast<int>(table.integer(QStringLiteral("OTAXI"))), state_.Country));
}

// Shows the customer's NAME for the project's CID, or an empty cell when no customer matches.
void CalculatedFields::ProjectsTableCalcFields(dataset::TableComponent& table)
{
    if (!live())
        return;
    const dataset::TableComponent* customer =
        customers_.find(table.integer(QStringLiteral("CID")), &table, [&table] { table.recalculate(); });
    table.setText(QStringLiteral("cCustomer"), customer ? customer->text(QStringLiteral("NAME")) : QString());
}

} // namespace costrel::data
