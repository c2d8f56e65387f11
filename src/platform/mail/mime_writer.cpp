/*
 * Builds the raw message text that the SMTP channel uploads. composeMime writes the headers,
 * passing non-ASCII text through quoteDisplayName or encodeHeaderText. It then writes a
 * quoted-printable text part, either alone or, when there is an attachment, inside a
 * multipart/mixed body followed by the base64 attachment. freshStamp makes the date, boundary and
 * Message-ID, and composeMime takes them as given, so a caller can fix them. Every line ends in
 * CRLF.
 */
#include "platform/mail/mime_writer.h"

#include "platform/os/clock.h"

#include <QRandomGenerator>
#include <QUrl>

namespace costrel::mail {

namespace {

const QByteArray crlf("\r\n");

// Tab also counts as unprintable, so text containing a tab is sent as encoded words.
bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Encoded words of at most 75 characters, split between whole UTF-8 characters.
QByteArray encodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        // A surrogate pair is kept together so that its four UTF-8 bytes never fall into two
        // different words.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        const QByteArray bytes = one.toUtf8();
        // "=?UTF-8?B?" + base64 + "?=" stays within 75 characters for 45 bytes.
        if (chunk.size() + bytes.size() > 45) {
            // With 45 bytes, base64 gives 60 characters, and the prefix and suffix add 12, for 72
            // in all.
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    // Empty text still yields one empty encoded word, so the header always has a value.
    if (!chunk.isEmpty() || words.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    // CRLF followed by a space folds the header onto a continuation line.
    return words.join("\r\n ");
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // For 200 encoded characters this reserves 200 + 4 + 2 = 206, which is exactly three lines
    // with their CRLFs.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + crlf;
    return out;
}

// The attachment's file name parameter; RFC 2231 form when it is not plain ASCII.
QByteArray fileNameParameter(const QByteArray& parameter, const QString& name)
{
    // Names without '"' or '\\' need no escaping inside quotes. Any other name is percent-encoded
    // UTF-8 in the name*=UTF-8'' form.
    if (isPrintableAscii(name) && !name.contains(u'"') && !name.contains(u'\\'))
        return parameter + "=\"" + name.toLatin1() + "\"";
    return parameter + "*=UTF-8''" + QUrl::toPercentEncoding(name);
}

} // namespace

MimeStamp freshStamp(const QString& fromAddress)
{
    auto* random = QRandomGenerator::system();
    // One base-36 token serves both the boundary and the Message-ID.
    const QByteArray token =
        QByteArray::number(random->generate64(), 36) + QByteArray::number(random->generate64(), 36);
    const qsizetype at = fromAddress.lastIndexOf(u'@');
    // The domain is the text after the last '@'. "localhost" is used instead when there is no '@',
    // or when that text is empty or not printable ASCII.
    QByteArray domain = at >= 0 ? fromAddress.mid(at + 1).trimmed().toLatin1() : QByteArray();
    if (domain.isEmpty() || !isPrintableAscii(QString::fromLatin1(domain)))
        domain = "localhost";
    return MimeStamp{os::currentDateTime(), "=_cw_" + token, token + "@" + domain};
}

QByteArray encodeHeaderText(const QString& text)
{
    // Printable text that contains "=?" is still encoded, so that it is not read as an encoded
    // word.
    if (isPrintableAscii(text) && !text.contains(QStringLiteral("=?")))
        return text.toLatin1();
    return encodedWords(text);
}

QByteArray quoteDisplayName(const QString& name)
{
    if (!isPrintableAscii(name))
        return encodedWords(name);
    QByteArray quoted = "\"";
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + "\"";
}

QByteArray quotedPrintable(const QString& text)
{
    QString normal = text;
    // CRLF is replaced before lone CR, so "a\r\nb" gives one break and not two.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QByteArray out;
    const QList<QByteArray> lines = normal.toUtf8().split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        int width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // Blanks at the end of a line would be dropped in transport; '.' alone at a line start could
            // end the message on a careless relay.
            if ((byte >= 33 && byte <= 126 && byte != '=' && !(byte == '.' && width == 0)) ||
                ((byte == ' ' || byte == '\t') && !last))
                piece = QByteArray(1, char(byte));
            else
                piece = "=" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            // An escape is never split. With the soft-break '=' a line is at most 76 characters.
            if (width + piece.size() > 75) {
                out += "=" + crlf;
                width = 0;
            }
            out += piece;
            width += int(piece.size());
        }
        if (n + 1 < lines.size())
            out += crlf;
    }
    // The last line gets no CRLF inside the loop; this one ends the body.
    return out + crlf;
}

QByteArray composeMime(const MailMessage& message, const QString& attachmentName,
                       const QByteArray& attachment, const MimeStamp& stamp)
{
    const QByteArray from = message.from.trimmed().toLatin1();
    QList<QByteArray> to;
    for (const QString& address : message.to)
        to << "<" + address.trimmed().toUtf8() + ">";

    QByteArray out;
    // Without a company name the address stands alone: an empty display name is not a name.
    const QString senderName = message.senderName.trimmed();
    out += "From: " + (senderName.isEmpty() ? QByteArray() : quoteDisplayName(senderName) + " ") + "<" +
           from + ">" + crlf;
    out += "Reply-To: <" + from + ">" + crlf;
    // Each recipient goes on its own folded line.
    out += "To: " + to.join(",\r\n ") + crlf;
    out += "Subject: " + encodeHeaderText(message.subject) + crlf;
    out += "Date: " + stamp.date.toString(Qt::RFC2822Date).toLatin1() + crlf;
    out += "Message-ID: <" + stamp.messageId + ">" + crlf;
    out += "MIME-Version: 1.0" + crlf;

    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8" + crlf +
                                "Content-Transfer-Encoding: quoted-printable" + crlf + crlf +
                                quotedPrintable(message.body);
    // Without an attachment name the text part follows the headers directly, and `attachment` is
    // not used.
    if (attachmentName.isEmpty())
        return out + textPart;

    out += "Content-Type: multipart/mixed; boundary=\"" + stamp.boundary + "\"" + crlf + crlf;
    out += "This is a multi-part message in MIME format." + crlf;
    out += "--" + stamp.boundary + crlf + textPart;
    out += "--" + stamp.boundary + crlf;
    out += "Content-Type: application/pdf; " + fileNameParameter("name", attachmentName) + crlf;
    out += "Content-Transfer-Encoding: base64" + crlf;
    out += "Content-Disposition: attachment; " + fileNameParameter("filename", attachmentName) + crlf + crlf;
    out += base64Lines(attachment);
    // The closing boundary carries a trailing "--", which ends the multipart body.
    out += "--" + stamp.boundary + "--" + crlf;
    return out;
}

} // namespace costrel::mail
