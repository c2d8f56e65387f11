#pragma once

#include "platform/money/exact.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace costrel::report {

// The texts of numbers, money and dates that reports print. They do not follow the desktop's
// locale by accident: one locale is chosen for all reports (United States English unless set),
// so a report reads the same on every machine that prints it.
QLocale reportLocale();
void setReportLocale(const QLocale& locale);

// The digits of |value| rounded half away from zero to the given decimals, by the exact binary
// value (so 2.675, stored just below, gives 2.67). No sign, no grouping; "0" before the point.
QString roundedDigits(double value, int decimals);

// Money as "%15.2m" shows it, trimmed: currency symbol, thousands separators, the decimals given,
// a negative amount in parentheses: -1234.5 gives "($1,234.50)"; 1234.5 with no decimals "$1,235".
// The amount is rounded by the money rule (money::RoundDecimals), so 2.675 shows "$2.68".
// Why not data::FormatMoney: paper prints in the one report locale, the screen in the user's.
QString moneyText(double value, int decimals = 2);

// The same of a figure held exactly, rounded once half away from zero to the decimals: a price of
// 117119951.86984875 with eight gives "$117,119,951.86984875", every digit its own.
QString moneyText(const money::Exact& value, int decimals);

// The same right-aligned in a field of width characters (never cut).
QString moneyField(double value, int width, int decimals = 2);

// Fixed notation with decimals, no grouping, after rounding to precision significant digits, as
// the fixed float format does: 1 with 3 decimals gives "1.000". The decimals are rounded as the
// figure reads, half away from zero (36.025 with two gives "36.03"). A value with more whole digits
// than the precision is given in scientific notation.
QString fixedText(double value, int decimals, int precision = 15);
QString fixedText(int value, int decimals, int precision = 15);

// A figure with every decimal its shortest text has (up to twelve) and at least `least`, as
// fixedText lays it out: hours of 30.625 give "30.625", 197.5 "197.50" and 4.7937463125 (11.0625 x
// 0.433333) every decimal, so hours printed beside a rate multiply out to the amount printed with
// them.
QString figureText(double value, int least);

// A figure held exactly in plain digits rounded to the decimals, the report locale's point.
QString exactText(const money::Exact& value, int decimals);
// The same with every decimal the figure has, at least least and at most most.
QString exactFigureText(const money::Exact& value, int least, int most);

// Money with every decimal the amount has (up to nine) and at least `least`: a rate of 38.125 gives
// "$38.125", 40 gives "$40.00".
QString moneyTextWhole(double value, int least = 2);

// Fixed notation followed by a percent sign: 7.5 with 2 decimals gives "7.50%".
QString percentText(double value, int decimals = 2);

// "mmm dd, yyyy": "Mar 05, 2026". Month names are English whatever the locale.
QString longDateText(const QDate& date);

// The short date of the report locale with a four-digit year ("3/5/2026").
QString shortDateText(const QDate& date);

} // namespace costrel::report
