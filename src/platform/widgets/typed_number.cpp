/*
 * Checks whether a number typed for a numeric field can be stored whole, and words the refusal
 * messages. digitsTyped parses the text with the current locale's point and group separator into a
 * sign, a count of digits before and after the point (shifted by any exponent) and a count of
 * significant digits. DigitsOf turns a field's width and decimals into the same two limits.
 * NumberFitRefusal compares the two and adds the double's significant-digit limit. The other
 * refusals only format messages, naming the box through nameOf.
 */
#include "platform/widgets/typed_number.h"

#include "platform/dataset/record_access.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace costrel::widgets {

namespace {

bool isNumberKind(const dataset::FieldInfo& field)
{
    // Any other kind gets {0, 0} from DigitsOf, which NumberFitRefusal treats as no limit.
    return field.kind == dataset::FieldKind::Float || field.kind == dataset::FieldKind::Integer;
}

// The digits of a number as typed, its point placed after any exponent: "1.5e3" is 1500.
struct TypedDigits {
    bool negative = false;
    int before = 0;      // digits before the point, at least one
    int after = 0;       // digits after the point, trailing zeros left out
    int significant = 0; // from the first digit that is not 0 to the last
};

std::optional<TypedDigits> digitsTyped(const QString& typed)
{
    const QLocale locale;
    const QString text = typed.trimmed();
    // Only the first character of each locale string is used; an empty one falls back to '.' or
    // ','.
    const QChar point = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint().front();
    const QChar group = locale.groupSeparator().isEmpty() ? u',' : locale.groupSeparator().front();
    TypedDigits d;
    QString digits;
    int pointAt = -1, i = 0;
    // At most one leading sign is read; "+" is allowed, and only "-" makes the number negative.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        d.negative = text[i++] == u'-';
    // The point test comes before the group test, so in a locale whose group separator is '.', a
    // '.' is read as the point. A second point, or a group separator after the point, stops the
    // loop, and the leftover text then fails below. For "1,234.5" in a '.' locale, digits is
    // "12345" and pointAt is 4.
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit())
            digits += c;
        else if ((c == point || c == u'.') && pointAt < 0)
            pointAt = static_cast<int>(digits.size());
        else if (c == group && pointAt < 0)
            continue;
        else
            break;
    }
    // Text with no digits at all, such as "-" or "e5", is not a number, so NumberFitRefusal
    // refuses it.
    if (digits.isEmpty())
        return std::nullopt;
    int exponent = 0;
    // The whole rest of the text must be the exponent, within ±1000. Any other leftover character
    // rejects the text.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 1000 || exponent < -1000)
            return std::nullopt;
    } else if (i < text.size())
        return std::nullopt;
    // For "1.5e3", digits is "15", pointAt is 1 and the exponent is 3, so before is 4.
    int before = (pointAt < 0 ? static_cast<int>(digits.size()) : pointAt) + exponent;
    // Each leading zero moves the point one digit closer. For "0.05", digits "005" with before 1
    // becomes "5" with before -1.
    while (!digits.isEmpty() && digits.front() == u'0') {
        digits.remove(0, 1);
        --before;
    }
    // Trailing zeros leave before alone. "1500" becomes "15" with before 4, so after is max(0, 2 -
    // 4) = 0.
    while (!digits.isEmpty() && digits.back() == u'0')
        digits.chop(1);
    // Any spelling of zero, "-0" included, is one unsigned digit.
    if (digits.isEmpty())
        return TypedDigits{false, 1, 0, 0};
    d.significant = static_cast<int>(digits.size());
    // For "0.05": significant 1, before max(-1, 1) = 1, after 1 - (-1) = 2.
    d.before = std::max(before, 1);
    d.after = std::max(0, d.significant - before);
    return d;
}

QString nameOf(const QString& caption, const dataset::FieldInfo& field)
{
    return caption.simplified().isEmpty() ? field.name : caption.simplified();
}

} // namespace

NumberFieldDigits DigitsOf(const dataset::FieldInfo& field)
{
    // A width of 0 or less gives no limit either.
    if (!isNumberKind(field) || field.width <= 0)
        return {};
    const int decimals = std::max(0, field.decimals);
    // The point takes a character of the width when there are decimals. N(20, 6) holds 20 - 7 = 13
    // digits before the point and 6 after; negative decimals count as 0.
    return {field.width - (decimals > 0 ? decimals + 1 : 0), decimals};
}

QString NumberFitRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field,
                         TypedIn where)
{
    const NumberFieldDigits holds = DigitsOf(field);
    if (holds.beforePoint <= 0)
        return {};
    const std::optional<TypedDigits> d = digitsTyped(typed);
    // Text digitsTyped cannot read does not fit. In N(20, 6), "12345678901234" needs 14 digits
    // before the point, more than 13; "-123456789012" needs 12 + 1 = 13 and fits.
    const bool fits = d && d->before + (d->negative ? 1 : 0) <= holds.beforePoint &&
                      d->after <= holds.afterPoint && d->significant <= KeptSignificantDigits;
    if (fits)
        return {};
    const int negative = holds.beforePoint - 1;
    QString text = holds.afterPoint > 0
                       ? QStringLiteral("numbers of up to %1 digits before the point (%2 for a negative "
                                        "number) and %3 after it")
                             .arg(holds.beforePoint)
                             .arg(negative)
                             .arg(holds.afterPoint)
                       : QStringLiteral("whole numbers of up to %1 digits (%2 for a negative number)")
                             .arg(holds.beforePoint)
                             .arg(negative);
    // The significant-digit clause appears only when the field could hold more than 15 digits:
    // N(20, 6) holds 13 + 6 = 19.
    if (holds.beforePoint + holds.afterPoint > KeptSignificantDigits)
        text += QStringLiteral(", %1 significant digits in all").arg(KeptSignificantDigits);
    return QStringLiteral("%1: %2 does not fit this %3, which holds %4.")
        .arg(nameOf(caption, field), typed.trimmed(),
             where == TypedIn::Column ? QStringLiteral("column") : QStringLiteral("box"), text);
}

QString NegativeRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field)
{
    // The sign is not checked here; the caller decides when the number is negative.
    return QStringLiteral("%1: %2 is below 0, which this box does not take.")
        .arg(nameOf(caption, field), typed.trimmed());
}

QString NotAValueRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field)
{
    QString kind;
    switch (field.kind) {
    case dataset::FieldKind::Integer:
        kind = QStringLiteral("a whole number");
        break;
    case dataset::FieldKind::Float:
        kind = QStringLiteral("a number");
        break;
    case dataset::FieldKind::Logical:
        kind = QStringLiteral("True or False");
        break;
    case dataset::FieldKind::Date:
        kind = QStringLiteral("a date (month/day/year)");
        break;
    default:
        kind = QStringLiteral("a value for this field");
    }
    return QStringLiteral("%1: '%2' is not %3.").arg(nameOf(caption, field), typed.trimmed(), kind);
}

} // namespace costrel::widgets
