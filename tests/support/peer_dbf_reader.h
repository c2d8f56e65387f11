#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace costrel::test {

// The live records of a dBASE table as an independent reader (Python's dbfread) sees them, each as
// field name -> value (text trimmed on the right). A failing reader fails the test and gives nothing.
QList<QVariantMap> readDbfRecords(const QString& file);

} // namespace costrel::test
