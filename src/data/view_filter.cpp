/*
 * Writes the filter texts of the views: live-record conditions, single id terms and OR-joined id
 * sets. An id set can be built term by term through OrFilter, or in one allocation from a vector
 * of ids. The one-piece path sizes the string with idTermsLength, then fills it through raw
 * char16_t pointers with putIdTerms, so the two must agree character for character. An empty set
 * in either path gives the filter on NoMatchId.
 */
#include "data/view_filter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/dataset/filter_text.h"

namespace costrel::data {

void OrFilter::Reset()
{
    orFilterText_.clear();
    orFilterFirst_ = true;
}

void OrFilter::AppendOrClause(const QString& term)
{
    // The flag, not the text, marks the first term, so the term added right after Reset gets no
    // leading OR.
    if (orFilterFirst_) {
        orFilterFirst_ = false;
        orFilterText_ = QLatin1Char('(') + term + QLatin1Char(')');
    } else {
        orFilterText_ += QStringLiteral(" OR (") + term + QLatin1Char(')');
    }
}

QString OrFilter::ViewFilter(const QString& keyField) const
{
    // With no term added, the view shows nothing rather than every live record.
    if (orFilterText_.isEmpty())
        return NoMatchFilter(keyField);
    return LiveRecordsWhere(orFilterText_);
}

QString IdTerm(const QString& keyField, RecordId id)
{
    return keyField + QStringLiteral(" = ") + QString::number(id);
}

namespace {

constexpr QLatin1StringView termsJoin{" OR "};

// Decimal characters of an id, its sign included.
qsizetype decimalLength(RecordId id)
{
    // Negates in unsigned arithmetic so that even the most negative id has a magnitude; the sign
    // counts as one character, so -45 gives 3.
    std::uint64_t rest = id < 0 ? 0 - static_cast<std::uint64_t>(id) : static_cast<std::uint64_t>(id);
    qsizetype length = id < 0 ? 2 : 1;
    for (; rest >= 10; rest /= 10)
        ++length;
    return length;
}

char16_t* put(char16_t* at, QLatin1StringView text)
{
    // Goes through unsigned char so that Latin-1 bytes above 127 are not sign-extended.
    for (char c : text)
        *at++ = static_cast<unsigned char>(c);
    return at;
}

char16_t* put(char16_t* at, QStringView text)
{
    return std::copy(text.utf16(), text.utf16() + text.size(), at);
}

// The terms of the ids written from `at` on, into room of exactly idTermsLength characters, one pass
// and no allocation: a find may name most of a large catalog, and its filter is built while the user
// waits.
char16_t* putIdTerms(char16_t* at, QStringView head, const std::vector<RecordId>& ids)
{
    // Each term is the head, then the digits, then ')', and terms are joined by " OR "; the digits
    // written here must match decimalLength so the room is filled exactly.
    char digits[24];
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            at = put(at, termsJoin);
        at = put(at, head);
        const auto written = std::to_chars(digits, digits + sizeof digits, ids[i]);
        at = put(at, QLatin1StringView(digits, written.ptr));
        *at++ = u')';
    }
    return at;
}

qsizetype idTermsLength(QStringView head, const std::vector<RecordId>& ids)
{
    if (ids.empty())
        return 0;
    // Example: head "(PARTID = " (10 characters) and ids 5 and 17 give 2×11 + 1×4 + 1 + 2 = 29,
    // the length of "(PARTID = 5) OR (PARTID = 17)".
    qsizetype length =
        qsizetype(ids.size()) * (head.size() + 1) + qsizetype(ids.size() - 1) * termsJoin.size();
    for (RecordId id : ids)
        length += decimalLength(id);
    return length;
}

QString termHead(const QString& keyField)
{
    return QLatin1Char('(') + keyField + QStringLiteral(" = ");
}

} // namespace

QString IdTerms(const QString& keyField, const std::vector<RecordId>& ids)
{
    const QString head = termHead(keyField);
    // Qt::Uninitialized leaves the buffer unset, so every character must be written by putIdTerms;
    // an empty id set gives an empty string.
    QString terms(idTermsLength(head, ids), Qt::Uninitialized);
    putIdTerms(reinterpret_cast<char16_t*>(terms.data()), head, ids);
    return terms;
}

QString NoMatchFilter(const QString& keyField)
{
    return LiveRecordsWhere(IdTerm(keyField, NoMatchId));
}

QString ViewFilter(const QString& keyField, const std::vector<RecordId>& ids)
{
    if (ids.empty())
        return NoMatchFilter(keyField);
    // LiveRecordsWhere of the terms, written in one piece.
    const QString head = termHead(keyField);
    const QString tail = QStringLiteral(") AND (") + LiveRecordsFilter + QLatin1Char(')');
    // The 1 is the opening '(' written before the terms; the tail closes it and adds the
    // live-record condition, the same text LiveRecordsWhere would give.
    QString filter(1 + idTermsLength(head, ids) + tail.size(), Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(filter.data());
    *at++ = u'(';
    put(putIdTerms(at, head, ids), tail);
    return filter;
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
