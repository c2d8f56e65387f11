#include "data/view_filter.h"

#include "platform/dataset/filter_text.h"

namespace costrel::data {

void OrFilter::Reset()
{
    orFilterText_.clear();
    orFilterFirst_ = true;
}

void OrFilter::AppendOrClause(const QString& term)
{
    if (orFilterFirst_) {
        orFilterFirst_ = false;
        orFilterText_ = QLatin1Char('(') + term + QLatin1Char(')');
    } else {
        orFilterText_ += QStringLiteral(" OR (") + term + QLatin1Char(')');
    }
}

QString OrFilter::ViewFilter(const QString& keyField) const
{
    if (orFilterText_.isEmpty())
        return NoMatchFilter(keyField);
    return LiveRecordsWhere(orFilterText_);
}

QString IdTerm(const QString& keyField, RecordId id)
{
    return keyField + QStringLiteral(" = ") + QString::number(id);
}

QString NoMatchFilter(const QString& keyField)
{
    return LiveRecordsWhere(IdTerm(keyField, NoMatchId));
}

QString ViewFilter(const QString& keyField, const std::vector<RecordId>& ids)
{
    OrFilter filter;
    for (RecordId id : ids)
        filter.AppendOrClause(IdTerm(keyField, id));
    return filter.ViewFilter(keyField);
}

QString LiveRecordsWhere(const QString& condition)
{
    return QLatin1Char('(') + condition + QStringLiteral(") AND (") + LiveRecordsFilter + QLatin1Char(')');
}

QString LiveRecordsWithText(const QString& field, const QString& text)
{
    return LiveRecordsWhere(dataset::textEqualsTerm(field, text));
}

} // namespace costrel::data
