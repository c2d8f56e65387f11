/*
 * Turns numbers and dates into report text in one chosen locale, which is English (United States)
 * by default. Values first become plain digit strings such as "-1234.50", made by roundedDigits
 * for doubles or by money::Exact::Text. Only then do they get the locale's currency symbol, group
 * separator and decimal point, so rounding never depends on the locale. Money shows a negative
 * value in parentheses and a plain figure shows it with a minus; a value that rounds to zero gets
 * no sign.
 */
#include "platform/report/number_text.h"

#include "platform/money/cents.h"
#include "platform/money/printed_price.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace costrel::report {
namespace {

// Overwritten by setReportLocale and read by every formatter through reportLocale.
QLocale& chosenLocale()
{
    static QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Inserts the group separator every three digits of the whole part.
QString grouped(const QString& whole, const QString& separator)
{
    QString out;
    const int n = int(whole.size());
    // A separator goes before position i when the digits from i to the end number a multiple of
    // three: "1234567" gives "1,234,567".
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += whole[i];
    }
    return out;
}

QString withDecimalPoint(const QString& digits, const QString& point)
{
    QString out = digits;
    out.replace(QLatin1Char('.'), point);
    return out;
}

} // namespace

QLocale reportLocale()
{
    return chosenLocale();
}

void setReportLocale(const QLocale& locale)
{
    chosenLocale() = locale;
}

QString roundedDigits(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Decimals are clamped to 0..18; the 30 extra digits printed let the digit after the kept ones
    // decide the rounding, and the sign is dropped for callers to add.
    decimals = std::clamp(decimals, 0, 18);
    // glibc prints the exact binary value, so the rounding below sees the true digits.
    std::vector<char> buffer(400);
    const int written = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals + 30, std::fabs(value));
    QString text = QString::fromLatin1(buffer.data(), std::min<int>(written, int(buffer.size()) - 1));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = text.left(point);
    QString fraction = text.mid(point + 1);
    // Rounds half up on the exact binary expansion: 2.675 is stored as 2.67499…, so with two
    // decimals its next digit 4 keeps 2.67.
    const bool roundUp = fraction.at(decimals) >= QLatin1Char('5');
    QString kept = whole + fraction.left(decimals);
    // The carry runs through trailing nines and, when it passes the first digit, adds a leading 1:
    // 99.96 (stored as 99.9599…) to one decimal turns "999" into "1000" and reads "100.0".
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
    }
    const qsizetype wholeLength = kept.size() - decimals;
    QString result = kept.left(wholeLength);
    if (decimals > 0)
        result += QLatin1Char('.') + kept.mid(wholeLength);
    return result;
}

namespace {

// Plain digits ("-1234.50") as money: symbol, groups, the locale's point, parentheses if negative.
QString moneyOfDigits(QString digits)
{
    const QLocale locale = reportLocale();
    // The sign comes off before grouping so the minus is never counted as a digit; "-1234.50"
    // becomes ($1,234.50) in the default locale.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString text = locale.currencySymbol(QLocale::CurrencySymbol) + grouped(whole, locale.groupSeparator());
    if (point >= 0)
        text += locale.decimalPoint() + digits.mid(point + 1);
    return negative ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

} // namespace

QString moneyText(const money::Exact& value, int decimals)
{
    return moneyOfDigits(QString::fromStdString(value.Text(decimals)));
}

QString exactText(const money::Exact& value, int decimals)
{
    return withDecimalPoint(QString::fromStdString(value.Text(decimals)), reportLocale().decimalPoint());
}

QString exactFigureText(const money::Exact& value, int least, int most)
{
    return exactText(value, std::max(least, value.Decimals(most)));
}

QString moneyText(double value, int decimals)
{
    const QLocale locale = reportLocale();
    // Rounded by the money rule first; the digits of the rounded value are then exact.
    value = money::RoundDecimals(value, decimals);
    const QString digits = roundedDigits(value, decimals);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString text = locale.currencySymbol(QLocale::CurrencySymbol) + grouped(whole, locale.groupSeparator());
    if (point >= 0)
        text += locale.decimalPoint() + digits.mid(point + 1);
    // A digit string of only zeros and the point counts as zero, so a negative value that rounds
    // to "0.00" prints without parentheses.
    const bool zero = digits.count(QLatin1Char('0')) + (point >= 0 ? 1 : 0) == digits.size();
    if (value < 0 && !zero)
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString fixedText(int value, int decimals, int precision)
{
    return fixedText(double(value), decimals, precision);
}

QString moneyField(double value, int width, int decimals)
{
    return moneyText(value, decimals).rightJustified(width, QLatin1Char(' '));
}

QString fixedText(double value, int decimals, int precision)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    precision = std::clamp(precision, 1, 18);
    // Round to the significant digits first, then lay out with the decimals asked for.
    char buffer[64];
    // %e rounds to the significant digits; when the rounded magnitude reaches 10^precision, the
    // exponent form is returned: 1234567 with precision 3 gives "1.23e+06".
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    const double significant = std::strtod(buffer, nullptr);
    if (significant != 0 && std::fabs(significant) >= std::pow(10.0, precision))
        return QString::fromLatin1(buffer);
    // Rounded once, as the figure reads, to the decimals or the significant digits, whichever
    // keeps fewer: 36.025 with two decimals gives 36.03, 123456.78905 to ten digits 123456.7891.
    int kept = decimals;
    // Zero keeps every decimal asked for, since it has no logarithm.
    if (value != 0)
        kept = std::max(0, std::min(decimals, precision - 1 - int(std::floor(std::log10(std::fabs(value))))));
    // The value is rounded to kept decimals but printed with all decimals, so the extra places are
    // zeros: four kept and six asked print 123456.789100.
    const QString digits = roundedDigits(money::RoundDecimals(value, kept), decimals);
    const bool zero = digits.count(QLatin1Char('0')) + (decimals > 0 ? 1 : 0) == digits.size();
    const QString text = withDecimalPoint(digits, reportLocale().decimalPoint());
    // The sign comes from the rounded significant value because roundedDigits drops it; a result
    // of all zeros gets no minus.
    return (significant < 0 && !zero) ? QLatin1Char('-') + text : text;
}

QString figureText(double value, int least)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The decimal the figure is (its shortest text), not the double's binary digits.
    return exactText(money::Exact::OfFigure(value), std::max(least, money::DecimalsOf(value, 12)));
}

QString moneyTextWhole(double value, int least)
{
    return moneyText(value, std::max(least, money::DecimalsOf(value)));
}

QString percentText(double value, int decimals)
{
    return fixedText(value, decimals) + QLatin1Char('%');
}

QString longDateText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // Long dates always use English month names, whatever locale the reports use.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("MMM dd, yyyy"));
}

QString shortDateText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    QString pattern = reportLocale().dateFormat(QLocale::ShortFormat);
    // Short formats often carry two-digit years; reports always print all four.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return reportLocale().toString(date, pattern);
}

} // namespace costrel::report
