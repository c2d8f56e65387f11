#include "sync/sync_server_process.h"

#include "platform/http/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace costrel::sync::test {

namespace {

QString sourceDir()
{
    // The location of the server script is taken from this environment variable.
    return qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR");
}

} // namespace

QString ReceivedRequest::query(const QString& key) const
{
    // A dummy scheme and host make target a full URL, so QUrlQuery can decode its query items.
    const QUrl url(QStringLiteral("http://x") + target);
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

QString ReceivedRequest::path() const
{
    return target.section(QLatin1Char('?'), 0, 0);
}

SyncServerProcess::SyncServerProcess(Mode mode) : mode_(mode)
{
    QStringList args{sourceDir() + QStringLiteral("/tests/sync/sync_test_server.py"), QStringLiteral("--log"),
                     folder_.file(QStringLiteral("requests.log"))};
    if (mode == Mode::Tls) {
        certificate_ = folder_.file(QStringLiteral("cert.pem"));
        const QString key = folder_.file(QStringLiteral("key.pem"));
        const int made = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
             QStringLiteral("-out"), certificate_, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (made != 0)
            return;
        args << QStringLiteral("--cert") << certificate_ << QStringLiteral("--key") << key;
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(10000))
        return;
    // Output lines are read until one starts with "PORT "; if no output comes within 10 seconds
    // the loop ends with the port still 0.
    while (process_.waitForReadyRead(10000)) {
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            port_ = line.mid(5).toInt();
            break;
        }
    }
}

SyncServerProcess::~SyncServerProcess()
{
    process_.kill();
    process_.waitForFinished(5000);
}

QString SyncServerProcess::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/sync/")
        .arg(mode_ == Mode::Tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_);
}

QList<ReceivedRequest> SyncServerProcess::requests() const
{
    QList<ReceivedRequest> out;
    QFile log(folder_.file(QStringLiteral("requests.log")));
    // With no log file yet, there are no requests to return.
    if (!log.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        ReceivedRequest request;
        request.method = entry.value(QStringLiteral("method")).toString();
        request.target = entry.value(QStringLiteral("target")).toString();
        request.body = entry.value(QStringLiteral("body")).toString().toLatin1();
        request.headers = entry.value(QStringLiteral("headers")).toObject();
        out.append(request);
    }
    return out;
}

QList<ReceivedRequest> SyncServerProcess::posts() const
{
    QList<ReceivedRequest> out;
    for (const ReceivedRequest& request : requests())
        if (request.method == QStringLiteral("POST"))
            out.append(request);
    return out;
}

void SyncServerProcess::clearLog() const
{
    QFile log(folder_.file(QStringLiteral("requests.log")));
    // Opening with Truncate empties the log; the file is closed when log goes out of scope.
    log.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void SyncServerProcess::control(const QString& query) const
{
    http::HttpOptions options;
    options.certificateFile = certificate_;
    http::HttpClient(options).get(baseUrl().section(QLatin1Char('/'), 0, 2) + QStringLiteral("/_control?") +
                                  query);
}

} // namespace costrel::sync::test
