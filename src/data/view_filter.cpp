#include "data/view_filter.h"

#include <cstdio>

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

QString IdTerms(const QString& keyField, const std::vector<RecordId>& ids)
{
    QString terms;
    if (ids.empty())
        return terms;
    const QString head = QLatin1Char('(') + keyField + QStringLiteral(" = ");
    terms.reserve(qsizetype(ids.size()) * (head.size() + 26));
    char digits[24];
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            terms += QLatin1StringView(" OR ");
        terms += head;
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(ids[i]));
        terms += QLatin1StringView(digits, n);
        terms += QLatin1Char(')');
    }
    return terms;
}

QString NoMatchFilter(const QString& keyField)
{
    return LiveRecordsWhere(IdTerm(keyField, NoMatchId));
}

QString ViewFilter(const QString& keyField, const std::vector<RecordId>& ids)
{
    return ids.empty() ? NoMatchFilter(keyField) : LiveRecordsWhere(IdTerms(keyField, ids));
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
