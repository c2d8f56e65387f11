// The e-mail dialog: the attachment named after the bid, the recipients, the status texts, and a
// real send of the bid document's PDF to a local SMTP server.
#include "platform/mail/desktop_mail_channel.h"
#include "platform/mail/smtp_channel.h"
#include "platform/mail/smtp_test_server.h"
#include "platform/os/help_opener.h"
#include "reports/bid_attachment.h"
#include "reports/bid_pdf_exporter.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"
#include "reports/send_email.h"
#include "reports_fixture.h"
#include "support/help_pages.h"
#include "support/message_recorder.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace costrel::reports::test {
namespace {

using costrel::test::SmtpTestServer;

// The dialog over fakes: the bid's title, the customer and an exporter writing a small file.
struct DialogRun {
    // The dialog reads its mail settings through a pointer to this state, so tests may change Port
    // or the password flags after construction and before ShowDialog, and the next show picks them
    // up.
    data::MainState state;
    // Title and customer are read through lambdas at each show, so a test that sets title to
    // "Deck" between two shows sees the new subject.
    QString title = "Kitchen remodel";
    CustomerAddresses customer{"Ann Lee", "ann@example.test", "Bob Ray", "bob@example.test"};
    // The 33 bytes the fake exporter writes as the whole PDF; tests compare the exported file and
    // the message's base64 body with them.
    QByteArray pdf = "%PDF-1.4 fake bid document\n%%EOF\n";
    // Every path the dialog asked to export to, in order; its size counts the exports, one per
    // send in the tests below.
    QStringList exportedTo;
    // While its error text is non-empty or its second field is set, the exporter returns it as is
    // and writes no file; a default-built value means a normal export.
    PdfExport failure;
    std::unique_ptr<TSendEmail> dialog;

    // With an empty channel factory the tests still reach the local SMTP server set in
    // state.MailSettings.
    explicit DialogRun(
        std::function<std::unique_ptr<mail::MailChannel>(const data::MailChoices&)> channel = {})
    {
        // The trailing blanks are trimmed by the dialog: the delivered From header carries
        // neither.
        state.OwnCompanyName = "Costrel Builders   ";
        state.MailSettings.Host = "127.0.0.1";
        state.MailSettings.From = "bids@costrel.test  ";
        SendEmailContext context;
        context.State = &state;
        // The lambdas hold this, so a DialogRun has to stay at the address where it was built for
        // as long as its dialog runs.
        context.BidTitle = [this] { return title; };
        context.Customer = [this] { return customer; };
        context.ExportPdf = [this](const QString& path) {
            exportedTo << path;
            // Returning before the file is opened means an injected failure leaves no file at the
            // path.
            if (!failure.error.isEmpty() || failure.reported)
                return failure;
            QFile file(path);
            // A path the fake cannot write to comes back as a failed export carrying the file's
            // own error text.
            if (!file.open(QIODevice::WriteOnly))
                return PdfExport{false, false, file.errorString()};
            file.write(pdf);
            return PdfExport{true, false, {}};
        };
        context.MakeChannel = std::move(channel);
        // Built last, once every callback of the context is set.
        dialog = std::make_unique<TSendEmail>(context);
    }
    // Finds a child widget by object name; a wrong name gives null, which the tests dereference
    // without a check.
    template <typename T> T* control(const char* name) { return dialog->findChild<T*>(name); }
    // The click runs the whole send before it returns, so tests read the status and the server's
    // count right after.
    void send() { control<QPushButton>("SendEMailAttachment")->click(); }
};

// Default options: a server that takes every recipient.
SmtpTestServer::Options plainServer()
{
    return {};
}

// The listed recipients are refused with a 550 reply, whose text the dialog shows as its right
// status.
SmtpTestServer::Options refusing(const QStringList& recipients)
{
    SmtpTestServer::Options options;
    options.refused = recipients;
    return options;
}

void pointAt(data::MainState& state, const SmtpTestServer& server)
{
    state.MailSettings.Port = server.port();
}

// No program is reported as running, so the desktop channel has to start one.
struct NoProcesses : mail::ProcessTable {
    QStringList programNames() const override { return {}; }
};

// Every start gives the fixed answer, whatever program and arguments it was handed.
struct AnsweringStarter : mail::ProgramStarter {
    explicit AnsweringStarter(bool answer) : starts(answer) {}
    bool start(const QString&, const QStringList&) override { return starts; }
    bool starts;
};

// The desktop's mail program where none runs and a start answers `starts`.
std::function<std::unique_ptr<mail::MailChannel>(const data::MailChoices&)> desktopMail(bool starts)
{
    // Static, so these outlive the returned factory and every channel it builds; the starters hold
    // only their answer.
    static NoProcesses processes;
    static AnsweringStarter refusing(false), taking(true);
    AnsweringStarter* starter = starts ? &taking : &refusing;
    // Each call builds a fresh channel for the program path in settings.EMAILPT.
    return [starter](const data::MailChoices& settings) -> std::unique_ptr<mail::MailChannel> {
        return std::make_unique<mail::DesktopMailChannel>(settings.EMAILPT, processes, *starter);
    };
}

TEST(SendEmail, OpeningNamesTheAttachmentAfterTheBidAndConnects)
{
    SmtpTestServer server(plainServer());
    DialogRun run;
    pointAt(run.state, server);
    // Choice 0 ticks the customer's first address only; ShowDialog connects at once, and the
    // status splits into a fixed left part and the host on the right.
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.dialog->windowTitle(), "Send bid via E-Mail");
    EXPECT_EQ(run.control<QLineEdit>("Subject")->text(), "Kitchen remodel");
    EXPECT_EQ(run.control<QPlainTextEdit>("Message")->toPlainText(), "Kitchen remodel.pdf is attached");
    EXPECT_TRUE(run.control<QLineEdit>("Attachment")->text().endsWith("/Kitchen remodel.pdf"));
    EXPECT_EQ(run.dialog->recipients(), QStringList{"ann@example.test"});
    EXPECT_EQ(run.dialog->leftStatus(), "Connected to ");
    EXPECT_EQ(run.dialog->rightStatus(), "127.0.0.1");
    EXPECT_TRUE(run.dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(run.dialog->isModal());
}

TEST(SendEmail, AnEmptyTitleGivesDocumentAndAnEmptyToListStillWritesThePdf)
{
    SmtpTestServer server(plainServer());
    DialogRun run;
    pointAt(run.state, server);
    // Blanks only count as no title, so the attachment, subject and message fall back to Document.
    run.title = "   ";
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.control<QLineEdit>("Subject")->text(), "Document");
    EXPECT_EQ(run.control<QPlainTextEdit>("Message")->toPlainText(), "Document.pdf is attached");
    // With no recipient left the send still exports the PDF, then stops with "No mailing address"
    // and leaves the file in place, as BytesOf reads it afterwards.
    run.control<QPushButton>("ClearRecips")->click();
    run.send();
    ASSERT_EQ(run.exportedTo.size(), 1);
    EXPECT_TRUE(run.exportedTo[0].endsWith("/Document.pdf"));
    EXPECT_EQ(costrel::test::BytesOf(run.exportedTo[0]), run.pdf);
    EXPECT_EQ(run.dialog->leftStatus(), "");
    EXPECT_EQ(run.dialog->rightStatus(), "No mailing address");
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(SendEmail, TheAlternateAddressAndBothBoxes)
{
    // A channel that succeeds at once without any network, so this test needs no server.
    DialogRun run([](const data::MailChoices&) {
        struct Idle : mail::MailChannel {
            mail::MailStatus prepare() override { return {true, {}, "ready"}; }
            mail::MailStatus send(const mail::MailMessage&) override { return {true, {}, "Mail sent"}; }
        };
        return std::make_unique<Idle>();
    });
    // Choice 2 ticks only the customer's second address.
    run.dialog->ShowDialog(2, true);
    EXPECT_EQ(run.dialog->recipients(), QStringList{"bob@example.test"});
    EXPECT_TRUE(run.control<QPushButton>("AddName")->toolTip().isEmpty()) << "hints only for beginners";
    // Ticking the first address puts it ahead of the second, not after it.
    run.control<QCheckBox>("FirstRecipient")->click();
    EXPECT_EQ(run.dialog->recipients(), QStringList({"ann@example.test", "bob@example.test"}));
    // AddName appends the placeholder address at the end of the list.
    run.control<QPushButton>("AddName")->click();
    EXPECT_EQ(run.dialog->recipients().last(), TSendEmail::PlaceholderAddress);
    // Each address is wrapped in angle brackets and joined with semicolons; no addresses give an
    // empty string.
    EXPECT_EQ(JoinRecipients({"a@x.test", "b@y.test"}), "<a@x.test>;<b@y.test>");
    EXPECT_EQ(JoinRecipients({}), "");
}

TEST(SendEmail, OneSendDeliversTheExportedPdfToBothRecipients)
{
    SmtpTestServer server(plainServer());
    DialogRun run;
    pointAt(run.state, server);
    run.dialog->ShowDialog(0, false);
    // Adding the second address makes one message with two envelope recipients, not two messages.
    run.control<QCheckBox>("SecondRecipient")->click();
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "");
    EXPECT_EQ(run.dialog->rightStatus(), "Mail sent");
    ASSERT_EQ(server.messageCount(), 1);
    // Messages and envelopes are numbered from 1.
    EXPECT_EQ(server.envelope(1)["rcpt_tos"].toArray(), QJsonArray({"ann@example.test", "bob@example.test"}));
    const QByteArray raw = server.message(1);
    EXPECT_TRUE(raw.contains("From: \"Costrel Builders\" <bids@costrel.test>\r\n"));
    EXPECT_TRUE(raw.contains("Subject: Kitchen remodel\r\n"));
    // The 33 PDF bytes encode to 44 base64 characters, under the 76 of a MIME line, so the whole
    // encoding appears unbroken.
    EXPECT_TRUE(raw.contains(run.pdf.toBase64()));
}

TEST(SendEmail, AConnectOrASendThatHangsCanBeCancelledAndOtherClicksDoNothing)
{
    // The connect and the send wait on this server until the user cancels.
    costrel::test::SilentServer silent;
    DialogRun run;
    run.state.MailSettings.Port = silent.port();
    // Fires 50 ms later while the dialog waits; the AddName click has to be ignored during the
    // wait, which the unchanged one-row ToList shows.
    auto cancelSoon = [&] {
        QTimer::singleShot(50, [&] {
            QTest::mouseClick(run.control<QPushButton>("AddName"), Qt::LeftButton);
            QTest::mouseClick(run.control<QPushButton>("CancelMail"), Qt::LeftButton);
        });
    };
    // Armed before ShowDialog, since ShowDialog returns only once the connect has ended.
    cancelSoon();
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.dialog->leftStatus(), "Connect failed ");
    EXPECT_EQ(run.dialog->rightStatus(), "Cancelled");
    EXPECT_EQ(run.control<QListWidget>("ToList")->count(), 1);
    // The cancel button is hidden again once the wait is over.
    EXPECT_FALSE(run.control<QPushButton>("CancelMail")->isVisible());

    cancelSoon();
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "Send mail failed ");
    EXPECT_EQ(run.dialog->rightStatus(), "Cancelled");
    EXPECT_EQ(run.control<QListWidget>("ToList")->count(), 1);
}

TEST(SendEmail, AMessageTheServerNeverConfirmedIsSentAgainOnlyWhenTheUserSaysSo)
{
    SmtpTestServer::Options options = plainServer();
    // The server takes the whole message but never confirms it, so the send times out after two
    // seconds with the message possibly delivered.
    options.stallAfterData = true;
    SmtpTestServer server(options);
    DialogRun run([&](const data::MailChoices&) {
        mail::SmtpSettings smtp;
        smtp.host = "127.0.0.1";
        smtp.port = server.port();
        smtp.timeoutSeconds = 2;
        return std::make_unique<mail::SmtpChannel>(smtp);
    });
    run.dialog->ShowDialog(0, false);
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "Send mail failed ");
    ASSERT_EQ(server.messageCount(), 1);

    // Records each message box and gives it the answer set beforehand instead of waiting for a
    // click.
    costrel::test::MessageRecorder boxes;
    // A No keeps the second send from reaching the server; a later Yes sends again, and each of
    // these sends asks once.
    boxes.answerNext(widgets::MessageButton::No);
    run.send();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("may have been delivered"));
    EXPECT_EQ(server.messageCount(), 1);

    boxes.answerNext(widgets::MessageButton::Yes);
    run.send();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(server.messageCount(), 2);
}

TEST(SendEmail, FailuresShowTheirRealReason)
{
    SmtpTestServer server(refusing({"ann@example.test"}));
    DialogRun run;
    pointAt(run.state, server);
    run.dialog->ShowDialog(0, false);
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "Send mail failed ");
    // The right status carries the server's own reply text.
    EXPECT_EQ(run.dialog->rightStatus(), "550 5.1.1 No such mailbox here: ann@example.test");

    // A failed export stops the send with the exporter's text.
    run.failure = {false, false, "No space left on device"};
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "PDF export failed ");
    EXPECT_EQ(run.dialog->rightStatus(), "No space left on device");

    // A refusal already shown in a box leaves the status as it was.
    run.failure = {false, true, {}};
    run.send();
    EXPECT_EQ(run.dialog->rightStatus(), "No space left on device");

    run.failure = {};
    // A subject with a line break is refused before anything reaches the server.
    run.control<QLineEdit>("Subject")->setText("Bid\r\nBcc: someone@example.test");
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "Send mail failed ");
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(SendEmail, ClosedPortAndUnreadablePassword)
{
    DialogRun run;
    // Nothing listens on this port, so the connect fails at once; close ends the dialog so it can
    // be shown again.
    run.state.MailSettings.Port = costrel::test::closedPort();
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.dialog->leftStatus(), "Connect failed ");
    run.dialog->close();
    EXPECT_FALSE(run.dialog->isOpen());

    // With these flags set the status shows the text from unreadablePasswordText.
    run.state.MailSettings.EMAILUA = true;
    run.state.MailSettings.PasswordUnreadable = true;
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.dialog->rightStatus(), mail::unreadablePasswordText());
}

TEST(SendEmail, EscClosesTheDialogSoItOpensAgain)
{
    SmtpTestServer server(plainServer());
    DialogRun run;
    pointAt(run.state, server);
    run.dialog->ShowDialog(0, false);
    // Esc sent to a field inside the dialog closes the whole dialog, and a later ShowDialog reads
    // the title again and reconnects.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(run.control<QLineEdit>("Subject"), &esc);
    EXPECT_FALSE(run.dialog->isVisible());
    EXPECT_FALSE(run.dialog->isOpen());

    run.title = "Deck";
    run.dialog->ShowDialog(0, false);
    EXPECT_TRUE(run.dialog->isVisible());
    EXPECT_EQ(run.control<QLineEdit>("Subject")->text(), "Deck");
    EXPECT_EQ(run.dialog->leftStatus(), "Connected to ");
}

TEST(SendEmail, TheDesktopMailProgramThatCannotStartIsReported)
{
    // No mail program runs and none can start: the opening and the send each report it, the send
    // naming the path set in EMAILPT.
    DialogRun run(desktopMail(false));
    run.state.MailSettings.EMAILUO = true;
    run.state.MailSettings.EMAILPT = "/usr/bin/mailer";
    run.dialog->ShowDialog(0, false);
    EXPECT_EQ(run.dialog->rightStatus(), "Outlook failed to start");
    run.send();
    EXPECT_EQ(run.dialog->leftStatus(), "Send mail failed ");
    EXPECT_EQ(run.dialog->rightStatus(), "The mail program /usr/bin/mailer could not be started");
}

TEST(SendEmail, HelpOpensItsPage)
{
    // Records the pages opened for help instead of opening them.
    costrel::test::HelpPages pages;
    DialogRun run;
    run.control<QPushButton>("Help")->click();
    EXPECT_EQ(pages.opened, QStringList{"Send_bid_by_email.htm"});
}

TEST(BidAttachment, TheFileNameIsMadeSafe)
{
    // Blank and ".." titles give Document; slashes, backslashes, the characters : * ? " < > |, tab
    // and newline each become an underscore, while dots and letters beyond ASCII stay.
    const struct {
        QString title, name;
    } cases[] = {
        {"PROPOSAL", "PROPOSAL.pdf"},
        {"", "Document.pdf"},
        {"  ", "Document.pdf"},
        {"..", "Document.pdf"},
        {"../../etc/passwd", ".._.._etc_passwd.pdf"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.pdf"},
        {"tab\tand\nline", "tab_and_line.pdf"},
        {"Küche", "Küche.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BidAttachmentName(c.title), c.name) << c.title.toStdString();
    QString error;
    const QString folder = MailAttachmentFolder(&error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    // Neither group nor others may read the folder, and others may not write to it.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

// Sent straight to the server, the document's file goes at once, also when the send failed; handed
// to a mail program it stays for the program to read, until a later start finds it a day old.
TEST(SendEmail, TheDocumentsFileGoesAfterAServerSendAndStaysForAMailProgram)
{
    // Delivered or refused, a server send removes the exported file.
    for (const bool refused : {false, true}) {
        SmtpTestServer server(refusing(refused ? QStringList{"ann@example.test"} : QStringList{}));
        DialogRun run;
        pointAt(run.state, server);
        run.dialog->ShowDialog(0, false);
        run.send();
        EXPECT_EQ(run.dialog->rightStatus().startsWith("550"), refused);
        ASSERT_EQ(run.exportedTo.size(), 1);
        EXPECT_FALSE(QFile::exists(run.exportedTo[0])) << refused;
    }

    // A mail program that starts keeps the file, with the exported bytes, for it to read.
    DialogRun run(desktopMail(true));
    run.state.MailSettings.EMAILUO = true;
    run.dialog->ShowDialog(0, false);
    run.send();
    EXPECT_EQ(run.dialog->rightStatus(), "Mail handed to the mail program");
    ASSERT_EQ(run.exportedTo.size(), 1);
    EXPECT_EQ(costrel::test::BytesOf(run.exportedTo[0]), run.pdf);
}

TEST(BidAttachment, FilesOfTheMailFolderADayOldAreRemoved)
{
    const QString folder = MailAttachmentFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    // Three days and a day plus a minute are removed; six hours and no age stay, so the limit lies
    // between those.
    const struct {
        const char* name;
        qint64 ageSeconds;
        bool kept;
    } cases[] = {{"old-sent.pdf", 3 * 86400, false},
                 {"just-over-a-day.pdf", 86400 + 60, false},
                 {"this-morning.pdf", 6 * 3600, true},
                 {"now.pdf", 0, true}};
    for (const auto& c : cases) {
        QFile file(folder + "/" + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.flush(); // a write at the close would set the time again
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    }
    // The reference time is passed in, so each file's age is exactly the age set above.
    RemoveOldMailAttachments(now);
    for (const auto& c : cases) {
        EXPECT_EQ(QFile::exists(folder + "/" + c.name), c.kept) << c.name;
        // Kept files are removed here so they do not stay in the shared folder.
        QFile::remove(folder + "/" + c.name);
    }
}

} // namespace
} // namespace costrel::reports::test
