#pragma once

// The text transforms of the sync: the tokens that keep every text value plain ASCII and free of
// the characters that a form body or a JSON text would have to carry, and the two small transforms
// of the own company's terms and of the company name in the login request. All work on the bytes
// of the table's code page.

#include <QByteArray>

namespace costrel::sync {

// "&" AmPrSnd, '"' SngQuot, "\" BkSlash, CR EndRecr, LF EndLine, tab TabSpcr, a byte of 128-255
// SpcChr1<value>SpcChr2. In the same character-code form: "{", "}", "[", "]", "+" and "%" (which
// the record text and the unencoded form body would lose or change), and the first letter of any
// token word the text holds (so "EndLine" typed by a user comes back as itself). The result
// decodes with UnescapeSyncText, ours or any other.
QByteArray EscapeSyncText(const QByteArray& text);

// Turns the tokens back; a token is recognised wherever it stands. An "SpcChr1" without a
// following "SpcChr2", or with anything but digits before it, is kept as it stands.
QByteArray UnescapeSyncText(const QByteArray& text);

// Drops every carriage return and writes every line feed as "xnwlnex".
QByteArray EncodeTermsNewlines(const QByteArray& text);

// Every space as "X".
QByteArray SpacesToX(const QByteArray& text);

} // namespace costrel::sync
