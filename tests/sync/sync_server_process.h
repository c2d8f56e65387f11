#pragma once

// The test sync server (sync_test_server.py) as a child process on a free port of 127.0.0.1,
// plain or with TLS, with the requests it received read back from its log.

#include "support/temp_folder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace costrel::sync::test {

struct ReceivedRequest {
    QString method;
    QString target; // path and query as sent
    QByteArray body;
    QJsonObject headers;
    QString query(const QString& key) const;
    QString path() const;
};

class SyncServerProcess {
public:
    enum class Mode { Plain, Tls };
    explicit SyncServerProcess(Mode mode = Mode::Plain);
    ~SyncServerProcess();

    bool started() const { return port_ > 0; }
    // "http://127.0.0.1:port/sync/" or the https form.
    QString baseUrl() const;
    // The certificate the TLS server presents (empty for plain).
    QString certificateFile() const { return certificate_; }
    QList<ReceivedRequest> requests() const;
    // The SyncTable.php posts only.
    QList<ReceivedRequest> posts() const;
    void clearLog() const;
    // Sets faults and answers: "fail=2", "fault=html", "fault=truncate", "stall=1", "trickle=3",
    // "login=INVALID_LOGIN", "clear=1".
    void control(const QString& query) const;

private:
    costrel::test::TempFolder folder_;
    QProcess process_;
    Mode mode_;
    int port_ = 0;
    QString certificate_;
};

} // namespace costrel::sync::test
