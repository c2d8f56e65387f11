#include "exchange/import_checks.h"

#include "exchange/source_text.h"

namespace costrel::exchange {

QString UnstorableText(const QString& value, int row, const QString& column)
{
    const QChar c = FirstUnstorableCharacter(value);
    if (c.isNull())
        return {};
    const QString code = QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("Row %1, column \"%2\": the character \"%3\" (U+%4) cannot be stored in the "
                          "database.")
        .arg(row)
        .arg(column.trimmed(), c.isSurrogate() ? QStringLiteral("?") : QString(c), code);
}

QString NotANumberText(const QString& value, int row, const QString& column)
{
    return QStringLiteral("Row %1, column \"%2\": \"%3\" is not a number.")
        .arg(row)
        .arg(column.trimmed(), value);
}

} // namespace costrel::exchange

#include "exchange/import_mapping.h"

namespace costrel::exchange {

void StopAtRow(ImportOutcome& outcome, const QString& reason, bool catalog)
{
    const QString before =
        catalog ? QStringLiteral("Imported before this row: %1 parts and materials items, %2 labor items.")
                      .arg(outcome.PartsAdded)
                      .arg(outcome.LaborAdded)
                : QStringLiteral("Imported before this row: %1 customers.").arg(outcome.CustomersAdded);
    outcome.error = reason +
                    QStringLiteral("\n\nThe import stopped at this row; the rows before it are "
                                   "imported. ") +
                    before;
}

} // namespace costrel::exchange
