/*
 * Builds the hint texts of the estimate item grid and of the estimate list. The choice depends on
 * a cell's field name, its row's ISPART and its TYPE. EstimateCellText picks one text for each
 * field. EstimateCellHint wraps that text for the help level: at level 0 it adds the section or
 * location advice and the title sentence.
 */
#include "estimates/grid_hints.h"

namespace costrel::estimates {

namespace {

const QString NotApplicable = QStringLiteral("N/A");

// TYPE 2 and 3 take feet and inches and TYPE 5 and 6 take meters; every other TYPE takes neither,
// and the length cells then say N/A.
bool lengthImperial(int type)
{
    return type == 2 || type == 3;
}

bool lengthMetric(int type)
{
    return type == 5 || type == 6;
}

QString amountText(const HintCell& c)
{
    // A labor row gets the same text whatever its TYPE.
    if (!c.isPart)
        return QStringLiteral("Calcuated from qty, T. Hours and labor rate");
    // For parts, TYPE 3 and 6 also use the weight, 2 and 5 the length, and 4 and 7 or above the
    // price alone. TYPE 0, 1 and negative TYPEs fall through to a null text.
    if (c.type == 3 || c.type == 6)
        return QStringLiteral("Calculated from qty, Price per, weight and length");
    if (c.type == 2 || c.type == 5)
        return QStringLiteral("Calculated from qty, Price per and length");
    if (c.type == 4 || c.type >= 7)
        return QStringLiteral("Calculated from qty and Price per");
    return QString();
}

} // namespace

QString EstimateCellText(const HintCell& c, const QString& vendorFieldName)
{
    const QString& f = c.field;
    // Most fields match exactly and with case. Only FEET, INCHES and METERS match without case,
    // and any other field gets a null text.
    if (f == QLatin1String("cPrice"))
        return c.isPart ? QStringLiteral("Double-click to edit Price per")
                        : QStringLiteral("Double-click to edit individual item labor rate");
    if (f == QLatin1String("S3"))
        return QStringLiteral("Double-click to change taxable status");
    if (f == QLatin1String("SECTION") || f == QLatin1String("LOCATION"))
        return QStringLiteral("Double-click to edit ") + c.value + QLatin1Char(' ') + c.columnTitle +
               QStringLiteral(" notes");
    if (f == QLatin1String("VENDOR"))
        return QStringLiteral("Type-in new or left-click and pick a ") + vendorFieldName +
               QStringLiteral(" from pull-down list");
    if (f == QLatin1String("cType"))
        return c.isPart
                   ? QStringLiteral("Change Type by changing same code Cost basis under Parts and materials "
                                    "tab then click Update estimate")
                   : QStringLiteral("Labor item");
    if (f == QLatin1String("cWeight"))
        return c.isPart ? QStringLiteral("T. Weight calculated from unit weight and length") : NotApplicable;
    if (f == QLatin1String("cHours"))
        return c.isPart
                   ? NotApplicable
                   : QStringLiteral("Change Hours by changing same code Hours under Labor tab then clicking "
                                    "Update estimate");
    if (f == QLatin1String("CODE"))
        return QStringLiteral("Code field taken from parts or labor item");
    if (f == QLatin1String("DESC"))
        return QStringLiteral("Desc field taken from parts or labor item, but may be modified");
    if (f == QLatin1String("cAmount"))
        return amountText(c);
    if (f == QLatin1String("QTY"))
        return QStringLiteral("Type-in a whole or fractional quantity");
    if (f.compare(QLatin1String("FEET"), Qt::CaseInsensitive) == 0) {
        if (!c.isPart)
            return NotApplicable;
        return lengthImperial(c.type) ? QStringLiteral("Type-in the number of feet")
                                      : QStringLiteral("Feet N/A");
    }
    if (f.compare(QLatin1String("INCHES"), Qt::CaseInsensitive) == 0) {
        if (!c.isPart)
            return NotApplicable;
        return lengthImperial(c.type) ? QStringLiteral("Type-in the number of inches")
                                      : QStringLiteral("Inches N/A");
    }
    if (f.compare(QLatin1String("METERS"), Qt::CaseInsensitive) == 0) {
        if (!c.isPart)
            return NotApplicable;
        return lengthMetric(c.type) ? QStringLiteral("Type-in whole or fractional length in meters")
                                    : QStringLiteral("Meters N/A");
    }
    return QString();
}

QString EstimateTitleHint()
{
    return QStringLiteral("Add an estimate item by Double-clicking on a part / material or labor item");
}

QString ProjectTitleHint()
{
    return QStringLiteral("Select estimate to show estimate items");
}

QString ProjectCellHint(const QString& field)
{
    if (field == u"ESTNAME")
        return QStringLiteral("Left-click and pick estimator from pull-down list");
    if (field == u"DESC")
        return QStringLiteral("Type-in a description for this estimate");
    // Every field other than ESTNAME and DESC gets the date text.
    return QStringLiteral("Date estimate was created or re-assigned");
}

QString EstimateCellHint(const HintCell& cell, const QString& vendorFieldName, int helpLevel)
{
    if (helpLevel == 2)
        return QString();
    QString hint = EstimateCellText(cell, vendorFieldName);
    // Any level other than 0 and 2 acts as level 1, and a null text becomes an empty one, so only
    // level 2 returns null.
    if (helpLevel != 0)
        return hint.isNull() ? QStringLiteral("") : hint;
    if (cell.field == QLatin1String("SECTION") || cell.field == QLatin1String("LOCATION"))
        hint += QStringLiteral("\n\nType-in new or left-click and pick a ") + cell.columnTitle +
                QStringLiteral(" from pull-down list");
    // At level 0 a field with no text of its own still gets the title sentence, which then begins
    // with the two line breaks.
    return hint + QStringLiteral("\n\n") + EstimateTitleHint();
}

} // namespace costrel::estimates
