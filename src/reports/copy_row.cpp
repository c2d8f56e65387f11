/*
 * Turns one record of the estimate copy table into the figures the reports print. readCopyRow
 * copies its fields into a plain CopyRow, trimming the texts. computeRowFigures rebuilds the
 * line-cost inputs from that row, runs ComputeLineTotal, and takes hours or weight from the
 * LineCostState the call fills in. It also adds exact forms of the length, price, weight and hours
 * for totals that must not round. typeText chooses the type cell's text from the row's TYPE.
 */
#include "reports/copy_row.h"

#include "costing/line_cost.h"
#include "platform/dataset/table_component.h"

namespace costrel::reports {

CopyRow readCopyRow(const dataset::TableComponent& copy)
{
    auto figure = [&](const char* field) { return copy.number(QLatin1String(field)); };
    CopyRow row;
    row.code = copy.text(QStringLiteral("CODE")).trimmed();
    row.assembly = copy.text(QStringLiteral("ASSY")).trimmed();
    row.vendor = copy.text(QStringLiteral("VENDOR")).trimmed();
    row.section = copy.text(QStringLiteral("SECTION")).trimmed();
    row.location = copy.text(QStringLiteral("LOCATION")).trimmed();
    row.desc = copy.text(QStringLiteral("DESC")).trimmed();
    row.isPart = copy.boolean(QStringLiteral("ISPART"));
    row.taxable = copy.boolean(QStringLiteral("S3"));
    row.s4 = copy.boolean(QStringLiteral("S4"));
    row.type = int(copy.integer(QStringLiteral("TYPE")));
    row.lenType = estimates::LengthUnitFromField(copy.number(QStringLiteral("LENTYPE")));
    row.tType = int(copy.integer(QStringLiteral("TTYPE")));
    row.qty = figure("QTY");
    row.feet = figure("FEET");
    row.inches = figure("INCHES");
    row.meters = figure("METERS");
    row.price = figure("PRICE");
    row.weightPer = figure("WEIGHTPER");
    row.rate = figure("RATE");
    row.hours = figure("HOURS");
    return row;
}

RowFigures computeRowFigures(const CopyRow& row, bool pricePerFootForLongUnits)
{
    using namespace estimates;
    RowFigures figures;
    LineInputs line;
    line.isPart = row.isPart;
    line.type = row.type;
    line.hours = row.hours;
    line.rate = row.rate;
    line.qty = row.qty;
    line.price = row.price;
    line.weightPer = row.weightPer;
    line.lenType = row.lenType;
    line.tType = row.tType;
    line.inches = row.inches;
    line.feet = row.feet;
    line.meters = row.meters;
    LineCostState state;
    // Labor rows stop here: the amount comes from the line-cost rule, the hours from the state it
    // leaves, and the price per unit is the rate; for example, qty 3 at 1.5 hours gives exactHours
    // 4.5.
    if (!row.isPart) {
        figures.amount = ComputeLineTotal(line, state);
        figures.hours = state.LastLineHours;
        figures.exactHours = money::Exact::OfFigure(row.qty) * money::Exact::OfFigure(row.hours);
        figures.pricePer = row.rate;
        return figures;
    }
    // A TYPE below PerFootType is costed as a per-item row.
    figures.type = row.type < PerFootType ? PerItemType : row.type;
    if (figures.type == PerItemType)
        line.tType = 0; // the reports cost every per-item row as quantity times price
    figures.amount = ComputeLineTotal(line, state);
    figures.weight = state.LastLineWeight;
    figures.pricePer = row.price;
    figures.exactPricePer = money::Exact::OfFigure(row.price);
    const bool imperial = figures.type == PerFootType || figures.type == PerFootPoundType;
    const bool metric = figures.type == PerMeterType || figures.type == PerMeterKiloType;
    figures.hasLength = imperial || metric;
    // A per-foot or per-foot-pound row measured in miles (0) or yards (1) is measured through a
    // copy set to lenType 2, so the shown length is in feet and the row itself keeps its own unit.
    if (imperial && (row.lenType == 0 || row.lenType == 1)) {
        // Miles and yards show as feet; a per-foot price then reads per foot too.
        LineInputs feet = line;
        feet.lenType = 2;
        figures.length = LineLength(feet);
        figures.exactLength = LineLengthExact(feet);
        if (pricePerFootForLongUnits && figures.type == PerFootType) {
            // For example, a per-foot price of 10.56 a mile prints as 10.56 / 5280 = 0.002 a foot;
            // the exact value is divided by the same whole number.
            figures.pricePer = row.price / (row.lenType == 0 ? 5280.0 : 3.0);
            figures.exactPricePer = figures.exactPricePer.DividedBy(row.lenType == 0 ? 5280 : 3);
        }
    } else if (figures.hasLength) {
        figures.length = LineLength(line);
        figures.exactLength = LineLengthExact(line);
    }
    // Per the length in its own unit, as the weight per unit is.
    const money::Exact per = money::Exact::OfFigure(row.weightPer) * money::Exact::OfFigure(row.qty);
    // For example, qty 2, weight per unit 3 and a length of 10 in the row's unit give 60; without
    // a length the weight is 6.
    figures.exactWeight = figures.hasLength ? per * LineLengthExact(line) : per;
    return figures;
}

QString typeText(const CopyRow& row, const QStringList& costBasisNames)
{
    if (!row.isPart)
        return QStringLiteral("Labor");
    // Part rows with TYPE below 2 read slot 2, the same as TYPE 4; TYPE 5 reads slot 3.
    const int slot = (row.type < 2 ? 4 : row.type) - 2;
    return slot >= 0 && slot < costBasisNames.size() ? costBasisNames[slot] : QString();
}

} // namespace costrel::reports
