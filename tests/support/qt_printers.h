#pragma once

// gtest prints a value of a type it has no printer for as its bytes ("2-byte object <6E-00 ...>").
// Every test program is compiled with this header (costrel_test_support adds it to each unit of the
// programs that link it), so that texts print as texts, and every unit instantiates the same printer.

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
// In double quotes, with control characters, quotes and backslashes escaped.
void PrintTo(const QString& text, std::ostream* out);
// The texts in braces; a long list shows its first texts and its count.
void PrintTo(const QStringList& texts, std::ostream* out);
QT_END_NAMESPACE
