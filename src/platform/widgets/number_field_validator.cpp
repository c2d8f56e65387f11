/*
 * Turns a numeric field's width and decimals into digit limits and checks typed text against them.
 * DigitsOf and the validator count the sign as a digit before the point. Text that is not a plain
 * number is always Acceptable, so the later refusal can explain it.
 */
#include "platform/widgets/number_field_validator.h"

#include "platform/dataset/record_access.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace costrel::widgets {

namespace {

bool isNumberKind(const dataset::FieldInfo& field)
{
    return field.kind == dataset::FieldKind::Float || field.kind == dataset::FieldKind::Integer;
}

} // namespace

NumberFieldDigits DigitsOf(const dataset::FieldInfo& field)
{
    if (!isNumberKind(field) || field.width <= 0)
        return {};
    const int decimals = std::max(0, field.decimals);
    // The point takes a column only when there are decimals. For example, N(8,2) leaves 8 - 3 = 5
    // before and 2 after, and N(5,0) leaves 5 and 0.
    return {field.width - (decimals > 0 ? decimals + 1 : 0), decimals};
}

bool NumberFitsField(double value, const dataset::FieldInfo& field)
{
    if (!std::isfinite(value))
        return false;
    if (!isNumberKind(field) || field.width <= 0)
        return true;
    const int decimals = std::max(0, field.decimals);
    // This is checked as the field would store it: 123.456 in N(6,2) is written as "123.46", which
    // is 6 characters and so fits.
    return QString::number(value, 'f', decimals).size() <= field.width;
}

NumberFieldValidator::NumberFieldValidator(NumberFieldDigits digits, QObject* parent)
    : QValidator(parent), digits_(digits)
{
}

QValidator::State NumberFieldValidator::validate(QString& input, int&) const
{
    const QLocale locale;
    const QString text = input.trimmed();
    // A '.' always counts as the point until a point has been seen, even when the locale's point
    // is another character.
    const QChar point = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint().front();
    const QChar group = locale.groupSeparator().isEmpty() ? u',' : locale.groupSeparator().front();
    int before = 0, after = 0, points = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A leading '-' takes a digit before the point and a '+' takes none. A group separator is
        // only allowed before the point.
        if (c.isDigit())
            ++(points > 0 ? after : before);
        else if (c == point || (c == u'.' && points == 0))
            ++points;
        else if ((c == u'-' || c == u'+') && i == 0)
            before += c == u'-' ? 1 : 0;
        else if (c != group || points > 0)
            return Acceptable; // no plain number: its refusal says why
    }
    if (points > 1)
        return Acceptable;
    // With limits {5, 2}, "-1234.5" counts 5 before and 1 after, so it is Acceptable, while
    // "123456" counts 6 before and is Invalid.
    return before <= digits_.beforePoint && after <= digits_.afterPoint ? Acceptable : Invalid;
}

} // namespace costrel::widgets
