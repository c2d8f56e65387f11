#pragma once

#include "support/temp_folder.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace costrel::test {

// The local aiosmtpd server of smtp_test_server.py, running for the life of the object.
class SmtpTestServer {
public:
    struct Options {
        QString login;               // "user:password" to require; empty for none
        bool startTls = false;       // offer STARTTLS with the test certificate
        QStringList refused;         // recipients the server refuses
        QString host = {};           // the address to listen on; 127.0.0.1 when empty
        bool stallAfterData = false; // keeps each message but never confirms it
        bool closeAfterData = false; // keeps each message and closes the connection unanswered
    };
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();

    int port() const { return port_; }
    static QString certificateFile();

    int messageCount() const;
    QByteArray message(int n) const;   // the n-th message as received, 1-based
    QJsonObject envelope(int n) const; // mail_from, rcpt_tos, authenticated, tls
    int authCommands() const;          // AUTH commands the client sent

private:
    TempFolder folder_;
    QProcess process_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace costrel::test
