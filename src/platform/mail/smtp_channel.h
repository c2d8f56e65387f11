#pragma once

#include "platform/mail/mail_channel.h"
#include "platform/mail/mime_writer.h"

#include <QString>

#include <functional>

namespace costrel::mail {

struct SmtpSettings {
    QString host;
    int port = 25;
    bool useAuthentication = false;
    QString user;
    QString password;
    // Certificates to trust instead of the system's; empty for the system's.
    QString caFile;
    int timeoutSeconds = 30;
};

// SMTP through libcurl. Port 465 speaks TLS from the start; any other port upgrades with STARTTLS
// whenever the server offers it, and must offer it when the channel logs in (except on this machine).
// Certificates are always verified. The password is handed to libcurl only and never appears in a status
// text: the server's replies are kept, the client's lines are not.
class SmtpChannel : public MailChannel {
public:
    explicit SmtpChannel(SmtpSettings settings);

    // Connects and logs in: ("Connected to ", host) or ("Connect failed ", why).
    MailStatus prepare() override;
    // One transaction: (empty, "Mail sent") or ("Send mail failed ", why).
    MailStatus send(const MailMessage& message) override;

    // Fixes the date, boundary and message id of the messages sent (tests).
    void setStampMaker(std::function<MimeStamp(const QString&)> maker) { stampMaker_ = std::move(maker); }

private:
    struct Outcome {
        bool ok = false;
        QString error;
        bool unconfirmed = false;
    };
    Outcome transfer(const MailMessage* message, const QByteArray& payload);

    SmtpSettings settings_;
    std::function<MimeStamp(const QString&)> stampMaker_;
};

} // namespace costrel::mail
