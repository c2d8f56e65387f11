#include "platform/http/curl_transfer.h"
#include "platform/mail/smtp_channel.h"
#include "smtp_test_server.h"
#include "support/pipe_in_place.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

using costrel::mail::MailMessage;
using costrel::mail::MailStatus;
using costrel::mail::SmtpChannel;
using costrel::mail::SmtpSettings;
using costrel::test::SmtpTestServer;

namespace {

// An IPv4 address of this machine that is not a loopback address, or empty.
QString outwardAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QString found;
    for (ifaddrs* entry = list; entry && found.isEmpty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        found = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return found;
}

SmtpSettings settingsFor(const QString& host, int port, bool auth)
{
    return {.host = host,
            .port = port,
            .useAuthentication = auth,
            .user = "estimator",
            .password = "s3cret",
            .caFile = {},
            .timeoutSeconds = 2};
}

MailMessage messageWith(const QString& attachment)
{
    return {.senderName = "Costrel Builders",
            .from = "bids@costrel.test",
            .to = {"ann@example.test"},
            .subject = "Kitchen remodel",
            .body = "Kitchen remodel.pdf is attached",
            .attachmentPath = attachment};
}

// A server elsewhere that offers no STARTTLS never sees the login; without a login plain SMTP stays
// allowed, and a server on this machine is exempt. `elsewhere` names the server that listens on
// `server`'s port.
void expectLoginOnlyEncrypted(const QString& elsewhere, const SmtpTestServer& server)
{
    MailStatus status = SmtpChannel(settingsFor(elsewhere, server.port(), true)).prepare();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Connect failed ");
    EXPECT_EQ(status.right, "The mail server offers no encrypted connection, so the password is not sent.");
    EXPECT_EQ(server.authCommands(), 0);

    status = SmtpChannel(settingsFor(elsewhere, server.port(), false)).prepare();
    EXPECT_TRUE(status.ok) << status.right.toStdString();
    status = SmtpChannel(settingsFor("127.0.0.1", server.port(), true)).prepare();
    EXPECT_TRUE(status.ok) << status.right.toStdString();
    EXPECT_EQ(server.authCommands(), 1);
}

TEST(SmtpWaits, ALoginIsSentOnlyOverAnEncryptedConnection)
{
    const QString address = outwardAddress();
    if (address.isEmpty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    SmtpTestServer server({"estimator:s3cret", false, {}, "0.0.0.0"});
    expectLoginOnlyEncrypted(address, server);
}

// The same on a machine with no address but loopback: the server there is reached by a name of a
// host elsewhere, which the transfer resolves as the test says.
TEST(SmtpWaits, ALoginIsSentOnlyOverAnEncryptedConnectionToAServerNamedElsewhere)
{
    SmtpTestServer server({"estimator:s3cret", false, {}, {}});
    const QString elsewhere = QStringLiteral("mail.example.test");
    costrel::http::setResolvedNamesForTests(
        {QStringLiteral("%1:%2:127.0.0.1").arg(elsewhere).arg(server.port())});
    expectLoginOnlyEncrypted(elsewhere, server);
    costrel::http::setResolvedNamesForTests({});
}

TEST(SmtpWaits, AServerThatNeverGreetsEndsTheConnectWithItsReason)
{
    costrel::test::SilentServer silent;
    SmtpChannel channel(settingsFor("127.0.0.1", silent.port(), false));
    int waits = 0;
    channel.setProgress([&](qint64, qint64) { return ++waits > 0; });
    const MailStatus status = channel.prepare();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Connect failed ");
    EXPECT_TRUE(status.right.contains("time", Qt::CaseInsensitive)) << status.right.toStdString();
    EXPECT_GT(waits, 0); // the window had its turn while the connect waited
}

TEST(SmtpWaits, CancelEndsAConnectAndASendAtOnce)
{
    costrel::test::SilentServer silent;
    // A server that never answers, and a limit no slower machine reaches: only Cancel ends the wait.
    SmtpSettings settings = settingsFor("127.0.0.1", silent.port(), false);
    settings.timeoutSeconds = 600;
    SmtpChannel channel(settings);
    // The user clicks Cancel at the window's fifth turn; the wait asks nothing after that.
    int waits = 0;
    bool cancelled = false, askedAfterCancel = false;
    channel.setProgress([&](qint64, qint64) {
        askedAfterCancel = askedAfterCancel || cancelled;
        cancelled = ++waits >= 5;
        return !cancelled;
    });
    MailStatus status = channel.prepare();
    EXPECT_EQ(status.left, "Connect failed ");
    EXPECT_EQ(status.right, "Cancelled");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(askedAfterCancel);

    costrel::test::TempFolder folder;
    waits = 0;
    cancelled = askedAfterCancel = false;
    status = channel.send(messageWith(folder.write("Kitchen remodel.pdf", "%PDF-1.4\n%%EOF\n")));
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_EQ(status.right, "Cancelled");
    EXPECT_FALSE(status.unconfirmed);
    EXPECT_FALSE(askedAfterCancel);
}

TEST(SmtpWaits, AMessageTheServerKeepsButNeverConfirmsIsToldApart)
{
    SmtpTestServer server({{}, false, {}, {}, true});
    costrel::test::TempFolder folder;
    SmtpChannel channel(settingsFor("127.0.0.1", server.port(), false));
    const MailStatus status =
        channel.send(messageWith(folder.write("Kitchen remodel.pdf", "%PDF-1.4\n%%EOF\n")));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_TRUE(status.unconfirmed) << status.right.toStdString();
    EXPECT_EQ(server.messageCount(), 1);
}

TEST(SmtpWaits, CancelEndsTheWaitForTheAnswerToAMessageTheServerKept)
{
    // libcurl waits for that answer without returning: the wait must still hear Cancel.
    SmtpTestServer server({{}, false, {}, {}, true});
    costrel::test::TempFolder folder;
    SmtpChannel channel(settingsFor("127.0.0.1", server.port(), false));
    channel.setProgress([&](qint64, qint64) { return server.messageCount() == 0; });
    const MailStatus status =
        channel.send(messageWith(folder.write("Kitchen remodel.pdf", "%PDF-1.4\n%%EOF\n")));
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_EQ(status.right, "Cancelled");
    EXPECT_TRUE(status.unconfirmed);
    EXPECT_EQ(server.messageCount(), 1);
}

} // namespace

namespace {

// A server that takes the message and closes the connection without an answer: the text says so,
// with the last thing it did say, never a bare "response reading failed".
TEST(SmtpWaits, AServerThatClosesAfterTheMessageIsToldWithItsLastReply)
{
    SmtpTestServer::Options options;
    options.closeAfterData = true;
    SmtpTestServer server(options);
    costrel::test::TempFolder folder;
    SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port();
    settings.timeoutSeconds = 10;
    MailMessage message;
    message.senderName = "Costrel Builders";
    message.from = "bids@costrel.test";
    message.to = {"ann@example.test"};
    message.subject = "Kitchen remodel";
    message.body = "Kitchen remodel.pdf is attached";
    message.attachmentPath = folder.write("Kitchen remodel.pdf", "%PDF-1.4\n%%EOF\n");
    const MailStatus status = SmtpChannel(settings).send(message);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_TRUE(status.right.startsWith("the server closed the connection after its reply \"354"))
        << status.right.toStdString();
    EXPECT_TRUE(status.unconfirmed);
    EXPECT_EQ(server.messageCount(), 1);
}

// The bid's PDF is read from the folder it was written to: a named pipe put under its name is refused
// with the reason before any server is asked, never waited on.
TEST(SmtpWaits, APipeWhereTheAttachmentBelongsIsRefusedWithoutAWait)
{
    costrel::test::TempFolder folder;
    const QString attachment = folder.file("Kitchen remodel.pdf");
    costrel::test::PipeInPlace pipe(attachment);
    ASSERT_TRUE(pipe.made());
    // No server listens there: a send that got past the attachment would fail on the connection.
    const MailStatus status = SmtpChannel(settingsFor("127.0.0.1", 1, false)).send(messageWith(attachment));
    EXPECT_FALSE(pipe.waitedOn());
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_EQ(status.right, "Cannot read " + attachment + ": a named pipe, not a file");
}

} // namespace
