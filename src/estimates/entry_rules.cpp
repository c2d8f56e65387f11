#include "estimates/entry_rules.h"

#include <QLocale>

#include <cmath>

namespace costrel::estimates {

std::optional<double> ParseAssemblyQuantity(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // A positive amount below what the quantity field keeps (six decimals) would insert members of
    // quantity 0.
    if (!ok || !std::isfinite(value) || value < 0.000001 || value > MaxTypedAssemblyQuantity)
        return std::nullopt;
    return value;
}

QString AssemblyQuantityError()
{
    return QStringLiteral("The quantity must be a number above 0 and at most 9999999999999.");
}

QString AssemblyTooLargeError(double quantity)
{
    QLocale writing;
    writing.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("%1 assemblies give a quantity or an amount too large for the estimate; "
                          "nothing was inserted.")
        .arg(writing.toString(quantity, 'f', QLocale::FloatingPointShortest));
}

QString PriceEntryText(double value)
{
    // Ties to even on the decimal digits: nearbyint rounds that way in the default rounding mode,
    // and the product in extended precision keeps the stored value exactly.
    const long double scaled = std::nearbyint(static_cast<long double>(value) * 10000.0L);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(static_cast<double>(scaled / 10000.0L), 'f', 4);
    const QChar point = QLocale().decimalPoint().at(0);
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<double> ParsePriceEntry(const QString& text)
{
    bool ok = false;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace costrel::estimates
