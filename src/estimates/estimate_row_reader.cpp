/*
 * Turns one record of estimate.dbf into an EstimateItemRow: EstimateRowFields looks up the field
 * numbers of a table, the caller reads values in that order, and EstimateRowFrom maps each
 * position to one member of the row.
 */
#include "estimates/estimate_row_reader.h"

#include "costing/line_cost.h"

namespace costrel::estimates {

std::vector<int> EstimateRowFields(dbf::Table& file)
{
    // Each name's position here is the index EstimateRowFrom reads it from, so adding or moving a
    // field changes both functions and EstimateRowFieldCount.
    return {file.field("PID"),      file.field("ASSYID"), file.field("S4"),     file.field("S5"),
            file.field("DELETEDX"), file.field("ISPART"), file.field("TYPE"),   file.field("HOURS"),
            file.field("RATE"),     file.field("QTY"),    file.field("PRICE"),  file.field("WEIGHTPER"),
            file.field("LENTYPE"),  file.field("TTYPE"),  file.field("INCHES"), file.field("FEET"),
            file.field("METERS")};
}

EstimateItemRow EstimateRowFrom(const std::vector<dbf::FieldValue>& v)
{
    EstimateItemRow row;
    row.pid = v[0].integer;
    row.assyId = v[1].integer;
    row.s4 = v[2].boolean;
    row.s5 = v[3].boolean;
    row.deleted = v[4].boolean;
    LineInputs& line = row.line;
    line.isPart = v[5].boolean;
    line.type = static_cast<int>(v[6].integer);
    line.hours = v[7].number;
    line.rate = v[8].number;
    line.qty = v[9].number;
    line.price = v[10].number;
    line.weightPer = v[11].number;
    // LENTYPE is stored as a number and goes through LengthUnitFromField instead of a cast.
    line.lenType = LengthUnitFromField(v[12].number);
    line.tType = static_cast<int>(v[13].integer);
    line.inches = v[14].number;
    line.feet = v[15].number;
    line.meters = v[16].number;
    return row;
}

} // namespace costrel::estimates
