/*
 * Helpers for URLs the program builds and checks. PercentEncode escapes bytes for query values.
 * IsLoopbackUrl and IsPermittedUrl parse the URL with QUrl in strict mode to decide where a
 * request may go, with IsPermittedUrl calling IsLoopbackUrl for plain http. WithTrailingSlash
 * normalises a base address.
 */
#include "platform/http/url_text.h"

#include <QStringList>
#include <QUrl>

namespace costrel::http {

QByteArray PercentEncode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // The worst case turns every byte into three characters.
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out.append(c);
        } else {
            out.append('%');
            // For example, a space (0x20) becomes "%20", using upper-case hex digits.
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        }
    }
    return out;
}

QByteArray PercentEncode(const QString& text)
{
    return PercentEncode(text.toUtf8());
}

bool IsLoopbackUrl(const QString& url)
{
    // A URL that does not parse never counts as loopback.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString host = parsed.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (host == QStringLiteral("::1"))
        return true;
    // 127.0.0.0/8 written as a dotted quad.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QStringLiteral("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

bool IsPermittedUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // A URL with no host, such as "https:/path", is refused.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    return scheme == QStringLiteral("http") && IsLoopbackUrl(url);
}

QString WithTrailingSlash(const QString& base)
{
    QString out = base.trimmed();
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out + QLatin1Char('/');
}

} // namespace costrel::http
