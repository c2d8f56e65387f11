#pragma once

#include "platform/mail/mail_channel.h"
#include "platform/mail/process_table.h"

namespace costrel::mail {

// Hands the message to the desktop's mail program, which shows it for review before it is sent.
// Without a configured program, xdg-email chooses the user's mail program and there is nothing to
// start beforehand. A configured program is started when it is not running and is given the message
// as a mailto: address with the subject, body and attachment.
class DesktopMailChannel : public MailChannel {
public:
    DesktopMailChannel(QString programPath, ProcessTable& processes, ProgramStarter& starter);

    MailStatus prepare() override;
    MailStatus send(const MailMessage& message) override;
    bool readsAttachmentLater() const override { return true; }

    static QString mailtoAddress(const MailMessage& message);

private:
    bool isRunning() const;

    QString programPath_;
    ProcessTable& processes_;
    ProgramStarter& starter_;
};

} // namespace costrel::mail
