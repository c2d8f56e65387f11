/*
 * Matches the wizard's mapping list texts to source column names and reads numbers from source
 * cells. MappedColumn scans the column names in order with MapsColumn. MapsAnyColumn asks that of
 * each list of a customer or catalog mapping. ReadSourceNumber tries the user's locale, then the C
 * locale, then a comma-grouped plain form.
 */
#include "exchange/import_mapping.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace costrel::exchange {

bool MapsColumn(const QString& listText, const QString& columnName)
{
    const QString text = listText.trimmed();
    // An empty text never matches, even a column whose name is blank after trimming.
    return !text.isEmpty() && text.compare(columnName.trimmed(), Qt::CaseInsensitive) == 0;
}

int MappedColumn(const SourceRows& rows, const QString& listText)
{
    // Columns are scanned left to right, so with two columns named alike ("Code" and "CODE") the
    // first one is mapped.
    for (int column = 0; column < rows.columnCount(); ++column)
        if (MapsColumn(listText, rows.ColumnNames.at(column)))
            return column;
    return -1;
}

bool MapsAnyColumn(const SourceRows& rows, const CustomerMapping& m)
{
    // Stops at the first list that names a column; CombineZip plays no part here.
    for (const QString* list : {&m.CustomerName, &m.ContactName, &m.ContactPhone, &m.ContactEmail, &m.Addr1,
                                &m.Addr2, &m.City, &m.Zip5, &m.Zip4, &m.Country, &m.State})
        if (MappedColumn(rows, *list) >= 0)
            return true;
    return false;
}

bool MapsAnyColumn(const SourceRows& rows, const CatalogMapping& m)
{
    for (const QString* list : {&m.CodeField, &m.CostBasisField, &m.DescField, &m.MaterialUnitPriceField,
                                &m.OtherRateField, &m.LaborHourValueField, &m.LaborRateField})
        if (MappedColumn(rows, *list) >= 0)
            return true;
    return false;
}

std::optional<double> ReadSourceNumber(const QString& value)
{
    const QString text = value.trimmed();
    // An empty cell counts as 0, not as a missing number.
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // "nan" and "inf" read as numbers here, but no price or quantity is one.
    double number = QLocale().toDouble(text, &ok);
    if (ok)
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    // Reached only when the local format fails, so a cell in the local format is never read the
    // plain way.
    number = QLocale::c().toDouble(text, &ok);
    if (ok)
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    // Thousands separators as spreadsheet programs write them in the plain form.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    // For example "1,250.00" matches and reads as 1250. "12,50" does not match, because each group
    // after a comma must have three digits.
    if (grouped.match(text).hasMatch())
        return QLocale::c().toDouble(QString(text).remove(u','));
    return std::nullopt;
}

} // namespace costrel::exchange
