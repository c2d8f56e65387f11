/*
 * Tests SmtpChannel against a local test SMTP server that records envelopes, messages and login
 * attempts. Each test points settings at the server and calls prepare() to check connection and
 * login status, or send() to deliver a message, then inspects what the server recorded. Delivered
 * messages are also run through Python's e-mail parser, so headers, body and attachment are
 * checked the way an independent reader sees them. Cases cover a login accepted and denied, a
 * closed port, a refused recipient, authentication off, STARTTLS with a trusted and an unknown
 * certificate, field checks before connecting, and settings checks.
 */
#include "platform/mail/smtp_channel.h"
#include "smtp_test_server.h"
#include "support/temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

using costrel::mail::MailMessage;
using costrel::mail::MailStatus;
using costrel::mail::SmtpChannel;
using costrel::mail::SmtpSettings;
using costrel::test::SmtpTestServer;

namespace {

// The received message as Python's own e-mail parser reads it.
QJsonObject parsed(const QByteArray& raw)
{
    // Decodes the From, Reply-To, To and Subject headers, and for each non-multipart part keeps
    // either the file name with a base64 copy of its payload or the UTF-8 text, then prints all of
    // it as one JSON object.
    static const char* script = R"(
import base64, email, json, sys
from email.header import decode_header, make_header
m = email.message_from_bytes(sys.stdin.buffer.read())
out = {h: str(make_header(decode_header(m[h]))) for h in ("From", "Reply-To", "To", "Subject") if m[h]}
for part in m.walk():
    if part.get_content_maintype() == "multipart":
        continue
    if part.get_filename():
        out["filename"] = part.get_filename()
        out["attachment"] = base64.b64encode(part.get_payload(decode=True)).decode()
    else:
        out["text"] = part.get_payload(decode=True).decode("utf-8")
print(json.dumps(out))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(raw);
    python.closeWriteChannel();
    // Waits at most 10 seconds. If python3 is missing or fails, the output is empty and so is the
    // returned object, so later field checks fail instead of throwing.
    python.waitForFinished(10000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// User and password match the server's estimator:s3cret login, so passing any other password gives
// a denied login; the timeout is 10 seconds.
SmtpSettings settingsFor(const SmtpTestServer& server, bool auth, const QString& password = "s3cret")
{
    SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port();
    settings.useAuthentication = auth;
    settings.user = "estimator";
    settings.password = password;
    settings.timeoutSeconds = 10;
    return settings;
}

MailMessage bidMessage(const QString& pdf)
{
    MailMessage message;
    message.senderName = "Costrel Builders";
    message.from = "bids@costrel.test";
    message.to = {"ann@example.test", "bob@example.test"};
    message.subject = "Kitchen remodel";
    message.body = "Kitchen remodel.pdf is attached\nSecond line";
    message.attachmentPath = pdf;
    return message;
}

// A PDF header, 3000 bytes of i*7 mod 256 (7 is odd, so every byte value 0 to 255 appears) and an
// end marker, so the attachment carries bytes that are not text.
QByteArray pdfBytes()
{
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7 % 256);
    return bytes + "\n%%EOF\n";
}

TEST(SmtpChannel, ConnectStatusForALoginAcceptedDeniedAndAClosedPort)
{
    // Built with the estimator:s3cret login, false where the STARTTLS test passes true, and an
    // empty list where the refused-recipient test names an address.
    SmtpTestServer server({"estimator:s3cret", false, {}});
    MailStatus status = SmtpChannel(settingsFor(server, true)).prepare();
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(status.left, "Connected to ");
    EXPECT_EQ(status.right, "127.0.0.1");

    status = SmtpChannel(settingsFor(server, true, "wrong-pass")).prepare();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Connect failed ");
    EXPECT_TRUE(status.right.startsWith("535")) << status.right.toStdString();
    // The denied status carries the server's 535 reply and must not repeat the password given.
    EXPECT_FALSE(status.right.contains("wrong-pass"));

    SmtpSettings closed = settingsFor(server, false);
    // closedPort() gives a port with nothing listening, so the failure comes from the connection
    // itself and the server records no message.
    closed.port = costrel::test::closedPort();
    status = SmtpChannel(closed).prepare();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Connect failed ");
    EXPECT_TRUE(status.right.contains("connect", Qt::CaseInsensitive)) << status.right.toStdString();
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(SmtpChannel, OneSendToTwoRecipientsDeliversOneMessageWithTheAttachmentIntact)
{
    SmtpTestServer server({"estimator:s3cret", false, {}});
    costrel::test::TempFolder folder;
    const QByteArray pdf = pdfBytes();
    const MailStatus status =
        SmtpChannel(settingsFor(server, true)).send(bidMessage(folder.write("Kitchen remodel.pdf", pdf)));
    EXPECT_TRUE(status.ok) << status.right.toStdString();
    EXPECT_EQ(status.left, "");
    EXPECT_EQ(status.right, "Mail sent");

    ASSERT_EQ(server.messageCount(), 1);
    const QJsonObject envelope = server.envelope(1);
    EXPECT_EQ(envelope["mail_from"].toString(), "bids@costrel.test");
    // One message with both recipients in its envelope, not one message per recipient.
    EXPECT_EQ(envelope["rcpt_tos"].toArray(), QJsonArray({"ann@example.test", "bob@example.test"}));
    EXPECT_TRUE(envelope["authenticated"].toBool());
    // Exactly one AUTH command for the whole send.
    EXPECT_EQ(server.authCommands(), 1);

    const QByteArray raw = server.message(1);
    // Equal counts of LF and CRLF mean no line ends in a bare LF.
    EXPECT_EQ(raw.count('\n'), raw.count("\r\n")) << "every line ends in CRLF";
    // From may be the first header or come after others, so both positions are accepted.
    EXPECT_TRUE(raw.contains("\r\nFrom: \"Costrel Builders\" <bids@costrel.test>\r\n") ||
                raw.startsWith("From: \"Costrel Builders\" <bids@costrel.test>\r\n"));
    const QJsonObject message = parsed(raw);
    EXPECT_EQ(message["From"].toString(), "\"Costrel Builders\" <bids@costrel.test>");
    EXPECT_EQ(message["Reply-To"].toString(), "<bids@costrel.test>");
    EXPECT_EQ(message["Subject"].toString(), "Kitchen remodel");
    EXPECT_EQ(message["filename"].toString(), "Kitchen remodel.pdf");
    EXPECT_EQ(QByteArray::fromBase64(message["attachment"].toString().toLatin1()), pdf);
    EXPECT_EQ(message["text"].toString().replace("\r\n", "\n").toStdString(),
              "Kitchen remodel.pdf is attached\nSecond line");
    // The ASCII body appears unchanged in the raw message: the blank line that ends the part
    // headers, then each line ending in CRLF.
    EXPECT_TRUE(raw.contains("\r\n\r\nKitchen remodel.pdf is attached\r\nSecond line\r\n"));
}

TEST(SmtpChannel, ARefusedRecipientGivesTheServersWordsAndNothingIsDelivered)
{
    // The server refuses bob at RCPT. Even though ann is accepted, nothing is delivered, and the
    // status carries the server's reply word for word.
    SmtpTestServer server({{}, false, {"bob@example.test"}});
    costrel::test::TempFolder folder;
    const MailStatus status =
        SmtpChannel(settingsFor(server, false)).send(bidMessage(folder.write("a.pdf", pdfBytes())));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.left, "Send mail failed ");
    EXPECT_EQ(status.right, "550 5.1.1 No such mailbox here: bob@example.test");
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(SmtpChannel, WithAuthenticationOffNoLoginIsSent)
{
    SmtpTestServer server({"estimator:s3cret", false, {}});
    // bidMessage({}) leaves the attachment path empty, which send() accepts; the message is still
    // delivered.
    const MailStatus status = SmtpChannel(settingsFor(server, false)).send(bidMessage({}));
    EXPECT_TRUE(status.ok) << status.right.toStdString();
    EXPECT_EQ(server.authCommands(), 0);
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_FALSE(server.envelope(1)["authenticated"].toBool());
}

TEST(SmtpChannel, StartTlsWithATrustedCertificateAndRefusalOfAnUnknownOne)
{
    SmtpTestServer server({"estimator:s3cret", true, {}});
    SmtpSettings trusted = settingsFor(server, true);
    // caFile names the test server's certificate, so this channel trusts it while the system's
    // certificates do not.
    trusted.caFile = SmtpTestServer::certificateFile();
    EXPECT_EQ(SmtpChannel(trusted).prepare().left, "Connected to ");
    const MailStatus sent = SmtpChannel(trusted).send(bidMessage({}));
    EXPECT_TRUE(sent.ok) << sent.right.toStdString();
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_TRUE(server.envelope(1)["tls"].toBool());
    EXPECT_TRUE(server.envelope(1)["authenticated"].toBool());

    // The system's certificates do not know the test server's.
    const int logins = server.authCommands();
    const MailStatus unknown = SmtpChannel(settingsFor(server, true)).prepare();
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.left, "Connect failed ");
    EXPECT_TRUE(unknown.right.startsWith("The server's certificate is not trusted"))
        << unknown.right.toStdString();
    // send() with the untrusted certificate fails as well and delivers nothing.
    EXPECT_FALSE(SmtpChannel(settingsFor(server, true)).send(bidMessage({})).ok);
    EXPECT_EQ(server.messageCount(), 1);
    EXPECT_EQ(server.authCommands(), logins) << "the password never went out without TLS";
}

TEST(SmtpChannel, LineBreaksInHeadersOrAddressesAreRefusedBeforeAnyConnection)
{
    SmtpTestServer server({"estimator:s3cret", false, {}});
    struct Case {
        const char* name;
        void (*spoil)(MailMessage&);
    };
    const Case cases[] = {
        {"subject LF", [](MailMessage& m) { m.subject = "Bid\nBcc: victim@example.test"; }},
        {"subject CR", [](MailMessage& m) { m.subject = "Bid\rX"; }},
        {"recipient CRLF", [](MailMessage& m) { m.to[1] = "bob@example.test\r\nRCPT TO:<x@y>"; }},
        {"recipient bracket", [](MailMessage& m) { m.to[0] = "a>b@example.test"; }},
        {"from LF", [](MailMessage& m) { m.from = "bids@costrel.test\nX: y"; }},
        {"company CR", [](MailMessage& m) { m.senderName = "Costrel\r\nBcc: x@y"; }},
        {"empty recipient", [](MailMessage& m) { m.to[0] = " "; }},
        {"option-like recipient", [](MailMessage& m) { m.to[0] = "--attach=/etc/passwd"; }},
    };
    // Each case spoils one field: a line break in subject, sender, company or recipient, a '>' in
    // a recipient, a blank recipient, or an option-like recipient. send() must refuse each before
    // connecting, as the zero message and AUTH counts show.
    for (const Case& c : cases) {
        MailMessage message = bidMessage({});
        c.spoil(message);
        const MailStatus status = SmtpChannel(settingsFor(server, true)).send(message);
        EXPECT_FALSE(status.ok) << c.name;
        EXPECT_EQ(status.left, "Send mail failed ") << c.name;
        EXPECT_FALSE(status.right.isEmpty()) << c.name;
    }
    EXPECT_EQ(server.messageCount(), 0);
    EXPECT_EQ(server.authCommands(), 0) << "nothing reached the server";
}

TEST(SmtpChannel, NonAsciiSubjectAndCompanyAreEncodedAndTheDisplayNameQuoted)
{
    SmtpTestServer server({});
    MailMessage message = bidMessage({});
    message.senderName = "Müller \"Bau\"";
    message.subject = "Angebot Küche – Ölheizung";
    ASSERT_TRUE(SmtpChannel(settingsFor(server, false)).send(message).ok);
    const QByteArray raw = server.message(1);
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    // Scans only the header block, up to the first blank line, for any byte at or above 0x80.
    for (const char byte : raw.left(headerEnd))
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "headers are 7-bit";
    const QJsonObject parsedMessage = parsed(raw);
    // Python decodes the encoded words back to exactly the original subject.
    EXPECT_EQ(parsedMessage["Subject"].toString(), message.subject);
    EXPECT_TRUE(parsedMessage["From"].toString().contains("Müller \"Bau\""));

    message.senderName = "Smith \"Bros\" \\ Sons";
    ASSERT_TRUE(SmtpChannel(settingsFor(server, false)).send(message).ok);
    // In the quoted display name, each '"' and '\' is escaped with a backslash.
    EXPECT_TRUE(server.message(2).contains("From: \"Smith \\\"Bros\\\" \\\\ Sons\" <bids@costrel.test>\r\n"));
}

TEST(SmtpChannel, AnEmptyHostOrBadPortIsReportedWithoutTrying)
{
    // prepare() checks host and port before any connection and returns a fixed message each for an
    // empty host, a host containing '/', and port 0.
    SmtpSettings settings;
    settings.host = "";
    EXPECT_EQ(SmtpChannel(settings).prepare().right, "No SMTP server name is set in the e-mail settings");
    settings.host = "mail.example.test/evil";
    EXPECT_EQ(SmtpChannel(settings).prepare().right, "The SMTP server name is not valid");
    settings.host = "127.0.0.1";
    settings.port = 0;
    EXPECT_EQ(SmtpChannel(settings).prepare().right, "The SMTP port 0 is not valid");
}

} // namespace
