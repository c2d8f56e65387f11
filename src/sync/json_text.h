#pragma once

// JSON texts written as Jansson writes them (compact), without building a JSON tree: the record
// coding writes millions of values, and a tree per record costs more than the rest of the work.

#include <QByteArray>

#include <cstdint>

namespace costrel::sync {

// Jansson's real: up to 17 significant digits, always with a "." or an exponent (12 -> "12.0"),
// exponents without "+" or leading zeros. False for a value JSON cannot hold (infinite, NaN).
bool AppendJsonReal(QByteArray& out, double value);
void AppendJsonInteger(QByteArray& out, std::int64_t value);
// A quoted string of bytes below 128: the escapes of Jansson for '"', "\", control characters
// (\b \f \n \r \t, others \u00XX) and nothing else.
void AppendJsonString(QByteArray& out, const QByteArray& ascii);

} // namespace costrel::sync
