#pragma once

#include <QDate>
#include <QString>

namespace costrel::dataset {

// Pieces of filter texts built from values, so that no value can change what a filter does.

// A text as a filter literal: in single quotes, every single quote inside written twice.
// "O'Brien' OR 'x'='x" becomes 'O''Brien'' OR ''x''=''x', which the filter reads back as that one text.
QString quoteFilterText(const QString& value);

// A date as a filter literal in the short form: '1/31/2020'.
QString quoteFilterDate(const QDate& date);

// "FIELD = 'value'" with the value quoted as above.
QString textEqualsTerm(const QString& field, const QString& value);

} // namespace costrel::dataset
