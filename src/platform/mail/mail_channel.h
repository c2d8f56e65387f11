#pragma once

#include "platform/mail/mail_message.h"

#include <QString>

namespace costrel::mail {

// What a channel reports: the two panels of the e-mail dialog's status bar.
struct MailStatus {
    bool ok = false;
    QString left;
    QString right;
};

// A way of sending the bid: straight to an SMTP server, or through the desktop's mail program.
class MailChannel {
public:
    virtual ~MailChannel() = default;
    // Made ready when the e-mail dialog opens: logs in to the server, or starts the mail program.
    virtual MailStatus prepare() = 0;
    // Sends one message; the message has passed refusalOf().
    virtual MailStatus send(const MailMessage& message) = 0;
};

// The status text when the stored SMTP password could not be read back.
inline QString unreadablePasswordText()
{
    return QStringLiteral("The stored mail password cannot be read: enter it again in the E-Mail settings");
}

} // namespace costrel::mail
