/*
 * Builds filter literals and equality terms from values; each quote inside a text is doubled, so
 * parseFilter reads the value back as one literal.
 */
#include "platform/dataset/filter_text.h"

#include "platform/dataset/filter.h"

namespace costrel::dataset {

QString quoteFilterText(const QString& value)
{
    QString quoted = value;
    // Doubling comes before the outer quotes are added, so those stay single.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString quoteFilterDate(const QDate& date)
{
    return QLatin1Char('\'') + shortDateText(date) + QLatin1Char('\'');
}

QString textEqualsTerm(const QString& field, const QString& value)
{
    return field + QStringLiteral(" = ") + quoteFilterText(value);
}

} // namespace costrel::dataset
