#pragma once

// The hints of the estimate item grid (what a click on a cell tells about that column of that row)
// and of the estimate list above it.
#include <QString>

namespace costrel::estimates {

// The row and column a hint is for.
struct HintCell {
    QString field;       // the column's field: CODE, cPrice, SECTION, ...
    QString columnTitle; // the column's title as shown
    QString value;       // the row's value of the field, as stored (section and location notes)
    bool isPart = true;  // the row's ISPART
    int type = 0;        // the row's TYPE
};

// The text for a column of a row (may be empty), before the help level adds its sentences.
QString EstimateCellText(const HintCell& cell, const QString& vendorFieldName);

// The grid's hint at a help level: 1 the text alone; 0 the text, the advice on typing or picking a
// section or location, and the general sentence; 2 (expert) no hint, returned as a null text.
QString EstimateCellHint(const HintCell& cell, const QString& vendorFieldName, int helpLevel);

// The hint after a click on a column title.
QString EstimateTitleHint();

// The estimate list's hints: after a click on a column title, and on a cell of the column of field.
QString ProjectTitleHint();
QString ProjectCellHint(const QString& field);

} // namespace costrel::estimates
