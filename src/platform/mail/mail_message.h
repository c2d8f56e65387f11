#pragma once

#include <QString>
#include <QStringList>

namespace costrel::mail {

// One message with one attachment, as either mail channel takes it.
struct MailMessage {
    QString senderName; // the company's name, shown quoted before the from address
    QString from;       // envelope sender, From and Reply-To
    QStringList to;     // plain addresses
    QString subject;
    QString body;           // lines separated by "\n" (or "\r\n")
    QString attachmentPath; // the file to attach; empty for none
};

// Why `message` must not be sent, or empty when it may. A CR or LF in a header value or address
// would let text typed into the dialog add headers or SMTP commands, so such a message is refused
// before any connection is made.
QString refusalOf(const MailMessage& message);

// True when `address` holds no CR, LF or other control character, no angle bracket and does not
// start with '-'.
bool isSafeAddress(const QString& address);

} // namespace costrel::mail
