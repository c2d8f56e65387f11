/*
 * Tests the MIME helpers behind outgoing mail: quoted-printable bodies, encoded header words,
 * quoted display names, and composeMime, which assembles headers and parts from a MailMessage and
 * a stamp. A fixed MimeStamp of date, boundary and message id makes composed output exact enough
 * to compare byte for byte; freshStamp is used where only parts of the output are checked.
 */
#include "platform/mail/mime_writer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace costrel::mail;

namespace {

TEST(MimeWriter, QuotedPrintableKeepsLinesAsCrlfAndEscapesWhatTransportWouldSpoil)
{
    // Every line ends in CRLF, the last one included, even for empty text. Bare CR and LF are both
    // turned into CRLF. A trailing space becomes =20, '=' becomes =3D, a '.' at the start of a
    // line becomes =2E, and non-ASCII is written as its UTF-8 bytes, so ü becomes =C3=BC.
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        {"", "\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\rc", "a\r\nb\r\nc\r\n"},
        {"\nstarts with a line feed", "\r\nstarts with a line feed\r\n"},
        {"trailing blank ", "trailing blank=20\r\n"},
        {"tab\tinside", "tab\tinside\r\n"},
        {"1=2", "1=3D2\r\n"},
        {".\nend", "=2E\r\nend\r\n"},
        {"Küche", "K=C3=BCche\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedPrintable(c.text), c.expected) << c.text.toStdString();

    // Long lines get soft breaks of at most 76 characters.
    const QByteArray longLine = quotedPrintable(QString(200, u'x'));
    // Splitting on LF leaves each CR on its line, so 77 allows 76 characters plus that CR.
    for (const QByteArray& line : longLine.split('\n'))
        EXPECT_LE(line.size(), 77);
    // Removing the soft breaks (=CRLF) and then the final CRLF must give back the 200 original
    // characters.
    EXPECT_EQ(QByteArray(longLine).replace("=\r\n", "").replace("\r\n", ""), QByteArray(200, 'x'));
}

TEST(MimeWriter, HeaderTextAndDisplayNames)
{
    EXPECT_EQ(encodeHeaderText("Kitchen remodel"), "Kitchen remodel");
    // Non-ASCII text becomes a base64 encoded word. Text that merely looks like an encoded word is
    // encoded as well, so a reader cannot decode it by mistake.
    EXPECT_EQ(encodeHeaderText("Küche"), "=?UTF-8?B?S8O8Y2hl?=");
    EXPECT_EQ(encodeHeaderText("=?looks encoded?="), "=?UTF-8?B?PT9sb29rcyBlbmNvZGVkPz0=?=");
    EXPECT_EQ(quoteDisplayName("Costrel Builders"), "\"Costrel Builders\"");
    // Inside the quotes, each '"' and '\' gets a backslash; an empty name still yields a pair of
    // quotes.
    EXPECT_EQ(quoteDisplayName("A \"B\" \\ C"), "\"A \\\"B\\\" \\\\ C\"");
    EXPECT_EQ(quoteDisplayName(""), "\"\"");
    // A long non-ASCII text splits into words that each stay within 75 characters.
    const QByteArray words = encodeHeaderText(QString(60, u'ü'));
    for (const QByteArray& word : words.split('\n'))
        EXPECT_LE(word.trimmed().size(), 75);
}

TEST(MimeWriter, AMessageWithoutAttachmentIsOneTextPart)
{
    MailMessage message;
    message.senderName = "Co";
    message.from = "a@b.test";
    message.to = {"c@d.test"};
    message.subject = "S";
    message.body = "hello";
    const MimeStamp stamp{QDateTime(QDate(2026, 12, 14), QTime(9, 30), QTimeZone::utc()), "BOUNDARY",
                          "id@b.test"};
    EXPECT_EQ(composeMime(message, {}, {}, stamp).toStdString(),
              "From: \"Co\" <a@b.test>\r\nReply-To: <a@b.test>\r\nTo: <c@d.test>\r\nSubject: S\r\n"
              "Date: 14 Dec 2026 09:30:00 +0000\r\nMessage-ID: <id@b.test>\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
              "hello\r\n");
}

TEST(MimeWriter, WithoutACompanyNameTheSenderIsTheAddressAlone)
{
    // A null name and a name of spaces only both leave out the display name; the from address is
    // trimmed before it is used.
    for (const QString& name : {QString(), QStringLiteral("   ")}) {
        MailMessage message;
        message.senderName = name;
        message.from = " a@b.test ";
        message.to = {"c@d.test"};
        const QByteArray out = composeMime(message, {}, {}, freshStamp("a@b.test"));
        EXPECT_TRUE(out.startsWith("From: <a@b.test>\r\n")) << out.left(40).toStdString();
        EXPECT_FALSE(out.contains("\"\"")) << out.left(40).toStdString();
    }
}

TEST(MimeWriter, AnAttachmentNameThatIsNotAsciiUsesTheEncodedParameter)
{
    MailMessage message;
    message.from = "a@b.test";
    message.to = {"c@d.test"};
    const QByteArray out = composeMime(message, "Küche \"neu\".pdf", "PDF", freshStamp("a@b.test"));
    // A non-ASCII file name goes in the extended filename* parameter as percent-encoded UTF-8: ü
    // becomes %C3%BC, a space %20 and a quote %22.
    EXPECT_TRUE(out.contains("filename*=UTF-8''K%C3%BCche%20%22neu%22.pdf"));
    // The content "PDF" base64-encodes to UERG, followed by a CRLF.
    EXPECT_TRUE(out.contains("UERG\r\n"));
}

} // namespace
