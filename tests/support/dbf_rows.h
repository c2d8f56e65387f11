#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace costrel::test {

// The live records of a dBASE table as an independent reader (dbfread) sees them, in file order: field
// name to value (texts without trailing blanks, numbers, booleans, dates as yyyy-MM-dd text). Throws
// std::runtime_error when the reader fails.
QList<QVariantMap> dbfRows(const QString& path);

} // namespace costrel::test
