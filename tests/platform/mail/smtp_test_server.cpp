/*
 * Runs the Python SMTP test server as a child process for the object's lifetime and reads what it
 * leaves in a temporary folder. The constructor turns Options into command-line flags, starts
 * python3 and waits for a "READY <port>" line on standard output. The reading methods open
 * numbered .eml and .json files and an auth.log in that folder. closedPort finds a loopback port
 * where nothing listens.
 */
#include "smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace costrel::test {

namespace {

QString sourceFile(const QString& name)
{
    return qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR") + QStringLiteral("/tests/platform/mail/") + name;
}

} // namespace

QString SmtpTestServer::certificateFile()
{
    return sourceFile(QStringLiteral("fixtures/test_server_cert.pem"));
}

SmtpTestServer::SmtpTestServer(const Options& options)
{
    QStringList arguments{sourceFile(QStringLiteral("smtp_test_server.py")), folder_.path()};
    if (!options.login.isEmpty())
        arguments << QStringLiteral("--login") << options.login;
    if (options.startTls)
        arguments << QStringLiteral("--cert") << certificateFile() << QStringLiteral("--key")
                  << sourceFile(QStringLiteral("fixtures/test_server_key.pem"));
    for (const QString& address : options.refused)
        arguments << QStringLiteral("--refuse") << address;
    if (!options.host.isEmpty())
        arguments << QStringLiteral("--host") << options.host;
    if (options.stallAfterData)
        arguments << QStringLiteral("--stall-after-data");
    if (options.closeAfterData)
        arguments << QStringLiteral("--close-after-data");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    QByteArray output;
    // Each wait lasts at most 15 seconds; a timeout or the process ending stops the loop, and the
    // check below then throws.
    while (!output.contains('\n') && process_.waitForReadyRead(15000))
        output += process_.readAllStandardOutput();
    const QList<QByteArray> words = output.trimmed().split(' ');
    // For example, "READY 40123\n" trims and splits into two words; empty or other output throws
    // with the text that was read.
    if (words.size() != 2 || words[0] != "READY")
        throw std::runtime_error("the test SMTP server did not start: " + output.toStdString());
    port_ = words[1].toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    // Terminate first so the script can exit on its own, and kill it only if it is still running
    // after 5 seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int SmtpTestServer::messageCount() const
{
    // Counts every .eml file in the folder, whatever its number.
    return int(QDir(folder_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QByteArray SmtpTestServer::message(int n) const
{
    QFile file(folder_.file(QString::number(n) + QStringLiteral(".eml")));
    // A missing file gives empty bytes, as envelope gives an empty object and authCommands gives
    // 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject SmtpTestServer::envelope(int n) const
{
    QFile file(folder_.file(QString::number(n) + QStringLiteral(".json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

int SmtpTestServer::authCommands() const
{
    QFile file(folder_.file(QStringLiteral("auth.log")));
    // Each line of auth.log counts as one AUTH command.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed port asks bind for any free port; getsockname reads it back, and closing the
    // socket leaves that port unused.
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace costrel::test
