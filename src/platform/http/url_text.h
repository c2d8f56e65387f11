#pragma once

// Pieces of URLs the program builds itself.

#include <QByteArray>
#include <QString>

namespace costrel::http {

// Percent-encodes every byte of the text's UTF-8 form except the unreserved characters
// (A-Z a-z 0-9 - . _ ~), so a query value can never end its pair or start another.
QByteArray PercentEncode(const QByteArray& bytes);
QByteArray PercentEncode(const QString& text);

// Whether a URL's host is this machine (127.0.0.0/8, ::1 or "localhost").
bool IsLoopbackUrl(const QString& url);

// Whether the program may send to a URL: https anywhere, plain http only to this machine (the
// test servers), so that nothing a request carries crosses a network in the clear.
bool IsPermittedUrl(const QString& url);

// A base address with exactly one "/" at its end, so a path can be appended.
QString WithTrailingSlash(const QString& base);

} // namespace costrel::http
