#pragma once

#include "platform/mail/mail_message.h"

#include <QString>

#include <functional>

namespace costrel::mail {

// What a channel reports: the two panels of the e-mail dialog's status bar.
struct MailStatus {
    bool ok = false;
    QString left;
    QString right;
    // The server took the whole message but never confirmed it: it may have been delivered.
    bool unconfirmed = false;
};

// A way of sending the bid: straight to an SMTP server, or through the desktop's mail program.
class MailChannel {
public:
    virtual ~MailChannel() = default;
    // Made ready when the e-mail dialog opens: logs in to the server, or starts the mail program.
    virtual MailStatus prepare() = 0;
    // Sends one message; the message has passed refusalOf().
    virtual MailStatus send(const MailMessage& message) = 0;
    // Whether the attachment is read after send() returns (a mail program reads it when it sends),
    // so its file must stay; otherwise it may be removed at once.
    virtual bool readsAttachmentLater() const { return false; }

    // Hears the progress of a connect or a send while it waits, and stops it when it answers false.
    void setProgress(std::function<bool(qint64 done, qint64 total)> progress)
    {
        progress_ = std::move(progress);
    }

protected:
    std::function<bool(qint64 done, qint64 total)> progress_;
};

// The status text when the stored SMTP password could not be read back.
inline QString unreadablePasswordText()
{
    return QStringLiteral("The stored mail password cannot be read: enter it again in the E-Mail settings");
}

} // namespace costrel::mail
