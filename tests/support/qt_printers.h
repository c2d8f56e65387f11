#pragma once

// gtest prints a value of a type it has no printer for as its bytes ("2-byte object <6E-00 ...>").
// Every test program is compiled with this header (costrel_test_support adds it to each unit of the
// programs that link it), so that texts print as texts, and every unit instantiates the same printer.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
// In double quotes, with control characters, quotes and backslashes escaped.
void PrintTo(const QString& text, std::ostream* out);
// The texts in braces; a long list shows its first texts and its count.
void PrintTo(const QStringList& texts, std::ostream* out);
QT_END_NAMESPACE

// gtest prints a plain literal compared with anything but a std::string as its address; compared with
// a QString it is a text too, and prints as one.
namespace testing::internal {
template <> class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* text) { return ::testing::PrintToString(QString::fromUtf8(text)); }
};
template <> class FormatForComparison<char*, QString> {
public:
    static std::string Format(const char* text) { return ::testing::PrintToString(QString::fromUtf8(text)); }
};
} // namespace testing::internal
