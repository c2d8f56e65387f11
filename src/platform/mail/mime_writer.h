#pragma once

#include "platform/mail/mail_message.h"

#include <QByteArray>
#include <QDateTime>

namespace costrel::mail {

// What makes one composed message unique; fixed by tests.
struct MimeStamp {
    QDateTime date;
    QByteArray boundary;
    QByteArray messageId; // without angle brackets
};

MimeStamp freshStamp(const QString& fromAddress);

// The whole message, headers and body, with CRLF line ends throughout: From "<senderName>" <from>,
// Reply-To, To, Subject, Date, Message-ID, then a text part (UTF-8, quoted-printable) and the
// attachment (base64) when `attachmentName` is not empty. The message must have passed refusalOf().
QByteArray composeMime(const MailMessage& message, const QString& attachmentName,
                       const QByteArray& attachment, const MimeStamp& stamp);

// Header text as itself when it is printable ASCII, otherwise as RFC 2047 encoded words.
QByteArray encodeHeaderText(const QString& text);
// A display name as a quoted string (or encoded words when it is not ASCII).
QByteArray quoteDisplayName(const QString& name);
// Quoted-printable with CRLF hard line breaks; lone LF and CR become CRLF.
QByteArray quotedPrintable(const QString& text);

} // namespace costrel::mail
