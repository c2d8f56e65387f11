/*
 * Tests a desktop mail channel that either starts a configured mail program with a single mailto
 * address or hands the message to xdg-email as plain arguments. In the first tests, fakes stand in
 * for the process table and the program starter. The starter records each request and can add the
 * program's base name to the fake table, which is how prepare() sees a start take effect. Later
 * tests use the real SystemProgramStarter with shell scripts, put first on PATH or chosen by path.
 * They check how exit status, standard error and a program still running become a MailStatus.
 */
#include "platform/mail/desktop_mail_channel.h"

#include "support/temp_folder.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace costrel::mail;

namespace {

// Process table whose program names are just the names field, so each case sets exactly what
// counts as running.
struct FakeProcesses : ProcessTable {
    QStringList names;
    QStringList programNames() const override { return names; }
};

// Records what it was asked to start; a started program joins the process table when it can start.
struct RecordingStarter : ProgramStarter {
    // Must be set before start() is called, because start() dereferences it whenever the start
    // succeeds and the program should appear running.
    FakeProcesses* processes = nullptr;
    bool canStart = true;
    // False models a program that starts but never shows up in the table; prepare() is expected to
    // report that as a failed start.
    bool appearsRunning = true;
    QList<std::pair<QString, QStringList>> started;
    bool start(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        if (canStart && appearsRunning)
            processes->names << program.section(u'/', -1);
        return canStart;
    }
};

// Two recipients, a subject with '&' and spaces, a body with a line feed, and an attachment path:
// enough to exercise the escaping each form of hand-over needs.
MailMessage message()
{
    MailMessage m;
    m.senderName = "Co";
    m.from = "bids@costrel.test";
    m.to = {"ann@example.test", "bob@example.test"};
    m.subject = "Kitchen & bath";
    m.body = "Kitchen.pdf is attached\nThanks";
    m.attachmentPath = "/tmp/cw/Kitchen.pdf";
    return m;
}

TEST(DesktopMailChannel, AConfiguredProgramIsStartedWhenNotRunning)
{
    // Each case gives what already runs, how the starter behaves, whether a start must be
    // requested, and the expected right-hand status text; the left part is expected empty in every
    // case.
    const struct {
        QStringList running;
        bool canStart;
        bool appears;
        bool startAsked;
        const char* status;
    } cases[] = {
        {{"bash", "thunderbird"}, true, true, false, "Outlook is running"},
        {{"bash"}, true, true, true, "Outlook started up"},
        {{"bash"}, false, false, true, "Outlook failed to start"},
        {{"bash"}, true, false, true, "Outlook failed to start"},
        // Only the program's own name counts, not a longer one ending the same way.
        {{"my-thunderbird"}, true, true, true, "Outlook started up"},
    };
    for (const auto& c : cases) {
        FakeProcesses processes;
        processes.names = c.running;
        RecordingStarter starter;
        starter.processes = &processes;
        starter.canStart = c.canStart;
        starter.appearsRunning = c.appears;
        // A non-empty program path selects the configured-program form. prepare() looks for that
        // program by exact base name in the table and starts it only if it is absent, so a longer
        // name ending the same way does not count.
        DesktopMailChannel channel("/usr/bin/thunderbird", processes, starter);
        const MailStatus status = channel.prepare();
        EXPECT_EQ(status.left, "") << c.status;
        EXPECT_EQ(status.right, c.status);
        EXPECT_EQ(!starter.started.isEmpty(), c.startAsked) << c.status;
        if (c.startAsked) {
            // prepare() starts the configured program with no arguments.
            EXPECT_EQ(starter.started[0], std::make_pair(QString("/usr/bin/thunderbird"), QStringList()));
        }
    }
}

TEST(DesktopMailChannel, XdgEmailGetsPlainAddressesAndNeedsNoRunningTest)
{
    FakeProcesses processes;
    RecordingStarter starter;
    starter.processes = &processes;
    // An empty program path selects xdg-email. prepare() then succeeds without looking at the
    // table or starting anything.
    DesktopMailChannel channel("", processes, starter);
    EXPECT_TRUE(channel.prepare().ok);
    EXPECT_TRUE(starter.started.isEmpty());

    const MailStatus status = channel.send(message());
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(status.right, "Mail handed to the mail program");
    ASSERT_EQ(starter.started.size(), 1);
    EXPECT_EQ(starter.started[0].first, "xdg-email");
    // The form is --utf8, then subject, body and attachment as option pairs carrying the raw text
    // (the '&' and the line feed stay as they are), then each recipient last as its own plain
    // argument.
    EXPECT_EQ(
        starter.started[0].second,
        QStringList({"--utf8", "--subject", "Kitchen & bath", "--body", "Kitchen.pdf is attached\nThanks",
                     "--attach", "/tmp/cw/Kitchen.pdf", "ann@example.test", "bob@example.test"}));
}

TEST(DesktopMailChannel, AConfiguredProgramGetsOneMailtoAddress)
{
    FakeProcesses processes;
    RecordingStarter starter;
    starter.processes = &processes;
    DesktopMailChannel channel("/opt/mail/mailer", processes, starter);
    ASSERT_TRUE(channel.send(message()).ok);
    ASSERT_EQ(starter.started.size(), 1);
    EXPECT_EQ(starter.started[0].second,
              QStringList({"mailto:ann@example.test,bob@example.test?subject=Kitchen%20%26%20bath"
                           "&body=Kitchen.pdf%20is%20attached%0D%0AThanks"
                           "&attach=file%3A%2F%2F%2Ftmp%2Fcw%2FKitchen.pdf"}));
}

TEST(DesktopMailChannel, AProgramThatCannotStartIsReportedAndUnsafeInputNeverStartsOne)
{
    FakeProcesses processes;
    RecordingStarter starter;
    starter.processes = &processes;
    // Every start request now returns false, so send() must report that xdg-email could not be
    // started.
    starter.canStart = false;
    DesktopMailChannel channel("", processes, starter);
    const MailStatus failed = channel.send(message());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.left, "Send mail failed ");
    EXPECT_EQ(failed.right, "The mail program xdg-email could not be started");

    // Cleared so the final check sees only requests made for the two malformed messages.
    starter.started.clear();
    MailMessage spoiled = message();
    // A recipient that looks like a command-line option must be refused before any program is
    // started.
    spoiled.to[0] = "--attach=/etc/passwd";
    EXPECT_FALSE(channel.send(spoiled).ok);
    spoiled = message();
    // A line break in the subject is refused the same way, with no start request.
    spoiled.subject = "a\nb";
    EXPECT_FALSE(channel.send(spoiled).ok);
    EXPECT_TRUE(starter.started.isEmpty());
}

// Puts a shell script named xdg-email first on PATH for the life of the object.
class StubXdgEmail {
public:
    // Writes the script under a /bin/sh line into a temporary folder, makes it executable by its
    // owner, and prepends that folder to PATH so that a lookup of xdg-email finds the stub first.
    explicit StubXdgEmail(const QByteArray& script) : previousPath_(qgetenv("PATH"))
    {
        const QString path = folder_.write("xdg-email", "#!/bin/sh\n" + script);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        qputenv("PATH", folder_.path().toLocal8Bit() + ":" + previousPath_);
    }
    // Restores PATH exactly as captured at construction, so stubs must not overlap in time or the
    // later one would restore a PATH naming the earlier folder.
    ~StubXdgEmail() { qputenv("PATH", previousPath_); }

private:
    costrel::test::TempFolder folder_;
    QByteArray previousPath_;
};

TEST(DesktopMailChannel, XdgEmailIsWatchedForFailure)
{
    const struct {
        const char* name;
        QByteArray script;
        bool ok;
        QString left, right;
    } cases[] = {
        {"no mail program",
         "echo 'xdg-open: 882: lynx: not found' >&2\n"
         "echo \"xdg-email: no method available for opening 'mailto:ann@example.test'\" >&2\nexit 3\n",
         false, "Send mail failed ", "xdg-email: no method available for opening 'mailto:ann@example.test'"},
        {"error without a word", "exit 4\n", false, "Send mail failed ", "xdg-email ended with status 4"},
        {"ends well", "exit 0\n", true, "", "Mail handed to the mail program"},
        {"kept waiting by the compose window", "sleep 3\nexit 5\n", true, "",
         "Mail handed to the mail program"},
    };
    // A non-zero exit fails with the standard error text or, when there is none, the status. In
    // the first case the expected text is the second of the two lines written, not the first. A
    // script still running at the end of the watch counts as handed over.
    for (const auto& c : cases) {
        StubXdgEmail stub(c.script);
        FakeProcesses processes;
        // The last case sleeps 3 seconds against this 500, yet expects success: a program still
        // running when the watch ends is taken to have accepted the mail.
        SystemProgramStarter starter(500);
        DesktopMailChannel channel("", processes, starter);
        const MailStatus status = channel.send(message());
        EXPECT_EQ(status.ok, c.ok) << c.name;
        EXPECT_EQ(status.left, c.left) << c.name;
        EXPECT_EQ(status.right, c.right) << c.name;
    }
}

// The mail program waits for a sign that only the window's thread gives, from its event loop, and
// fails once it has it: the failure is told only if the window went on handling its events while the
// program was watched (one that waited for the program would see it still running when the watch ends,
// and take the mail as handed over).
TEST(DesktopMailChannel, TheWindowGoesOnWhileXdgEmailIsWatched)
{
    costrel::test::TempFolder signs;
    const QString sign = signs.file("window-went-on");
    // The sign is a file; the stub polls for it every 0.1 s and exits 3 once it exists, or 9 after
    // 600 polls.
    const auto giveTheSign = [&signs] { signs.write("window-went-on", "yes"); };
    // The minute is only a net, so that the stub never outlives a failed test by long.
    StubXdgEmail stub("for i in $(seq 600); do [ -e '" + QFile::encodeName(sign) +
                      "' ] && exit 3; sleep 0.1; done\nexit 9\n");
    FakeProcesses processes;
    // 5000 leaves the stub ample time to see the sign and exit before the watch ends.
    SystemProgramStarter starter(5000);
    DesktopMailChannel channel("", processes, starter);
    // Queued on the event loop with a zero timer, so the sign file is written only if send() keeps
    // handling events while it watches the program.
    QTimer::singleShot(0, giveTheSign);
    const MailStatus status = channel.send(message());
    EXPECT_FALSE(status.ok);
    // Status 3 can only come from the stub seeing the sign; a send() that blocked the event loop
    // would find the stub still running and report success.
    EXPECT_EQ(status.right, "xdg-email ended with status 3")
        << "events were not handled while the program ran";
}

} // namespace

namespace {

// The mail program chosen with "Browse", watched as xdg-email is: one that ends with an error has
// not taken the message, and its own words say why.
TEST(DesktopMailChannel, AChosenMailProgramIsWatchedForFailure)
{
    const struct {
        const char* name;
        QByteArray script;
        bool ok;
        QString right;
    } cases[] = {
        {"cannot open its profile", "echo 'mailer: the profile is locked' >&2\nexit 1\n", false,
         "mailer: the profile is locked"},
        {"error without a word", "exit 2\n", false, "mailer ended with status 2"},
        {"hands the message over", "printf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\nexit 0\n", true,
         "Mail handed to the mail program"},
    };
    for (const auto& c : cases) {
        costrel::test::TempFolder folder;
        // A full path to a script selects the configured-program form, and the status names it by
        // its base name, mailer.
        const QString program = folder.write("mailer", "#!/bin/sh\n" + c.script);
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        FakeProcesses processes;
        SystemProgramStarter starter(2000);
        DesktopMailChannel channel(program, processes, starter);
        const MailStatus status = channel.send(message());
        EXPECT_EQ(status.ok, c.ok) << c.name;
        // Left text is empty on success and the failure prefix otherwise.
        EXPECT_EQ(status.left, c.ok ? QString() : QStringLiteral("Send mail failed ")) << c.name;
        EXPECT_EQ(status.right, c.right) << c.name;
        if (c.ok) {
            QFile argument(folder.file("argument"));
            ASSERT_TRUE(argument.open(QIODevice::ReadOnly)) << c.name;
            // Compares against mailtoAddress() rather than a literal, checking that the program
            // received exactly the one argument the channel builds.
            EXPECT_EQ(QString::fromUtf8(argument.readAll()), DesktopMailChannel::mailtoAddress(message()));
        }
    }
}

} // namespace
