#pragma once

#include "platform/money/exact.h"

#include <QString>
#include <QStringList>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::reports {

// What the estimate report and the work order read of one record of cest.DBF.
struct CopyRow {
    QString code, assembly, vendor, section, location, desc;
    bool isPart = false, taxable = false, s4 = false;
    int type = 0, lenType = 0, tType = 0;
    double qty = 0, feet = 0, inches = 0, meters = 0, price = 0, weightPer = 0, rate = 0, hours = 0;
};

CopyRow readCopyRow(const dataset::TableComponent& copy);

// The figures a report prints for a row, as the line-cost rule gives them; a per-item row always
// costs quantity times price. Lengths in miles and yards show in feet.
struct RowFigures {
    bool hasLength = false;
    double length = 0; // shown length
    double weight = 0; // part rows
    double hours = 0;  // labor rows
    double amount = 0;
    double pricePer = 0;        // the price per foot for per-foot rows in miles or yards, when asked for
    int type = 0;               // TYPE as costed (below 2 counts as 4)
    money::Exact exactLength;   // the shown length exactly: 42 ft 7 in is 511/12 ft
    money::Exact exactPricePer; // pricePer exactly: $1 a yard is 1/3 a foot
    money::Exact exactWeight;   // the weight exactly: quantity [x length] x weight per unit
    money::Exact exactHours;    // labor rows: quantity x hours per unit, every decimal
};
RowFigures computeRowFigures(const CopyRow& row, bool pricePerFootForLongUnits);

// The type cell: the cost basis name of a part row, "Labor" for labor; a TYPE outside the named
// bases gives an empty text.
QString typeText(const CopyRow& row, const QStringList& costBasisNames);

} // namespace costrel::reports
