// The setup dialog's E-Mail page: the enable rules, the choices stored at once, the protected
// password, "Save" into MailSettings, "Browse" and help.
#include "core/program_fixture.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/os/secret_box.h"
#include "setup/cw_setup.h"
#include "setup/email_settings_page.h"
#include "support/dbf_rows.h"
#include "support/file_dialog_answers.h"
#include "support/help_pages.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::setup::TCWSetup;
using costrel::test::ProgramRun;

namespace {

struct MailSetup {
    test::ScopedHome home;
    std::unique_ptr<ProgramRun> run = std::make_unique<ProgramRun>();
    std::unique_ptr<TCWSetup> dialog;
    MailSetup()
    {
        // The program must be running before the dialog is built, because the dialog takes its
        // context from the run's screen.
        run->start();
        dialog = std::make_unique<TCWSetup>(core::SetupContextFor(run->screen));
    }
    void open()
    {
        // The page is prepared before it is shown, so each test sees the controls as the page
        // loads them from the stored record.
        dialog->PrepareToShow(dialog->page(TCWSetup::EMail));
        dialog->show();
    }
    // findChild returns nullptr when no descendant carries the name, and the tests use the result
    // unchecked, so each name here must match an object name on the page.
    template <typename T> T* control(const char* name) { return dialog->findChild<T*>(name); }
    // ETable is the record the page edits, and both stored and store below read or write its first
    // row.
    dataset::TableComponent& table() { return run->data.ETable; }
    // The stored record as the file holds it.
    QString stored(const char* field)
    {
        dataset::TableComponent& t = table();
        if (!t.isOpen())
            t.open();
        // The table is refreshed before reading, so a value posted since the last read comes back
        // instead of what this component held before.
        t.refresh();
        t.first();
        return t.text(QString::fromLatin1(field));
    }
    // Writes straight into the first record, not through the page, so tests can seed a value
    // before the page is opened.
    void store(const char* field, const QString& value)
    {
        dataset::TableComponent& t = table();
        if (!t.isOpen())
            t.open();
        t.first();
        t.edit();
        t.setText(QString::fromLatin1(field), value);
        t.post();
    }
    bool storedFlag(const char* field)
    {
        // stored is called only to open, refresh and position the table; its text is dropped and
        // the same field is then read as a boolean.
        stored(field);
        return table().boolean(QString::fromLatin1(field));
    }
    // Types into a box as the user does, so a data-aware box edits its record.
    void type(const char* name, const QString& text)
    {
        auto* box = control<QLineEdit>(name);
        // Selecting everything first makes the insert replace the whole text, as typing over a
        // full selection would.
        box->selectAll();
        box->insert(text);
    }
    // This is the running program's copy of the mail choices, kept apart from the stored record,
    // so tests check the two separately.
    data::MailChoices& settings() { return run->screen.State.MailSettings; }
};

TEST(EmailSettings, TheEnableRulesFollowBothBoxesAndEachChoiceIsStoredAtOnce)
{
    MailSetup s;
    s.open();
    auto* outlook = s.control<QCheckBox>("SelectOutlook");
    auto* auth = s.control<QCheckBox>("UseAuth");
    const struct {
        bool outlook, auth;
    } cases[] = {{false, false}, {false, true}, {true, true}, {true, false}};
    for (const auto& c : cases) {
        outlook->setChecked(c.outlook);
        auth->setChecked(c.auth);
        const std::string name = "outlook " + std::to_string(c.outlook) + " auth " + std::to_string(c.auth);
        EXPECT_EQ(s.control<QGroupBox>("OutlookGroup")->isEnabled(), c.outlook) << name;
        EXPECT_EQ(s.control<QPushButton>("BrowseForOutlook")->isEnabled(), c.outlook) << name;
        EXPECT_EQ(s.control<QGroupBox>("SendMailParameters")->isEnabled(), !c.outlook) << name;
        EXPECT_EQ(s.control<QLineEdit>("SmtpHost")->isEnabled(), !c.outlook) << name;
        // The user id and password boxes need auth ticked and outlook unticked. In the case {true,
        // true} they stay disabled even though auth is ticked.
        EXPECT_EQ(s.control<QLineEdit>("MailUserId")->isEnabled(), c.auth && !c.outlook) << name;
        EXPECT_EQ(s.control<QLineEdit>("MailPassword")->isEnabled(), c.auth && !c.outlook) << name;
        // The file is reread after every change with no Save pressed, which shows each tick is
        // posted as soon as it is made.
        EXPECT_EQ(s.storedFlag("EMAILUO"), c.outlook) << name;
        EXPECT_EQ(s.storedFlag("EMAILUA"), c.auth) << name;
    }
    EXPECT_EQ(s.control<QLineEdit>("MailPassword")->echoMode(), QLineEdit::Password);
    // Stored, but the running program keeps its choice until "Save".
    EXPECT_FALSE(s.settings().EMAILUO);
}

// Showing the page writes both choices back as the boxes show them: a record whose flags were never
// set (blank) reads as unticked, and the file says so afterwards.
TEST(EmailSettings, ShowingThePageWritesBothChoicesBack)
{
    MailSetup s;
    dataset::TableComponent& t = s.table();
    if (!t.isOpen())
        t.open();
    t.first();
    t.edit();
    // Both flags are blanked through the table, and the file is then read with dbfRows, apart from
    // the table component, so the checks see what is on disk.
    t.setBlank("EMAILUO");
    t.setBlank("EMAILUA");
    t.post();
    const QString file =
        dbf::resolveTablePath(s.run->screen.State.ParametersFolder, QStringLiteral("eparams.dbf"));
    // This is an assertion: if the blank never reached the file, the checks after opening would
    // prove nothing.
    ASSERT_TRUE(test::dbfRows(file).value(0).value("EMAILUO").isNull());
    s.open();
    const QVariantMap record = test::dbfRows(file).value(0);
    for (const char* field : {"EMAILUO", "EMAILUA"}) {
        // The type is checked as well as the value, because a null variant also reads as false
        // with toBool.
        EXPECT_EQ(record.value(field).typeId(), QMetaType::Bool) << field;
        EXPECT_FALSE(record.value(field).toBool()) << field;
    }
}

TEST(EmailSettings, SaveStoresThePasswordProtectedAndCopiesTheSettings)
{
    MailSetup s;
    s.open();
    s.control<QCheckBox>("UseAuth")->setChecked(true);
    s.type("SmtpHost", "mail.example.test");
    // The user id is typed with spaces around it, and it must reach MailSettings trimmed. Host and
    // From are only compared after trimming.
    s.type("MailUserId", "  estimator ");
    s.type("FromAddress", "bids@example.test");
    // The port is typed as text and must come out in MailSettings as the integer 587.
    s.type("SmtpPort", "587");
    const QString password = QString(31, u'p') + "ü"; // 33 bytes, the longest that fits
    s.control<QLineEdit>("MailPassword")->setText(password);
    s.control<QPushButton>("SaveEMailSettings")->click();

    EXPECT_FALSE(s.dialog->isVisible());
    const QString field = s.stored("EMAILPW");
    // The stored field must be marked as protected and must not hold a run of the plain password.
    EXPECT_TRUE(os::SecretBox::isProtected(field));
    EXPECT_FALSE(field.contains("ppp"));
    // Revealing gives back the exact text, so the two-byte character survives protection.
    EXPECT_EQ(os::SecretBox().reveal(field).password, password);
    const data::MailChoices& m = s.settings();
    EXPECT_EQ(m.Host.trimmed(), "mail.example.test");
    EXPECT_EQ(m.UserId, "estimator");
    EXPECT_EQ(m.Password, password);
    EXPECT_EQ(m.From.trimmed(), "bids@example.test");
    EXPECT_EQ(m.Port, 587);
    EXPECT_TRUE(m.EMAILUA);
    // EMAILUO stays false because the outlook box was never ticked in this test.
    EXPECT_FALSE(m.EMAILUO);
}

TEST(EmailSettings, ATooLongPasswordIsRefusedAndNothingIsLost)
{
    MailSetup s;
    // A plain, unprotected old value is seeded, and the page shows it as it is when opened.
    s.store("EMAILPW", "old-plain");
    test::MessageRecorder messages;
    s.open();
    EXPECT_EQ(s.control<QLineEdit>("MailPassword")->text(), "old-plain");
    // The box takes 33 characters; 17 that are two bytes each are still too long to be stored.
    const QString tooLong(17, QChar(0xE9));
    s.control<QLineEdit>("MailPassword")->setText(tooLong);
    s.control<QPushButton>("SaveEMailSettings")->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, "The password is too long to be stored: at most 33 characters fit");
    // The dialog stays open and the box keeps what was typed, so the user can shorten it. The
    // stored value is untouched.
    EXPECT_TRUE(s.dialog->isVisible());
    EXPECT_EQ(s.control<QLineEdit>("MailPassword")->text(), tooLong);
    EXPECT_EQ(s.stored("EMAILPW").trimmed(), "old-plain");
}

TEST(EmailSettings, AStoredValueThatDoesNotOpenShowsEmptyAndAsksForThePasswordAgain)
{
    MailSetup s;
    const QString sealed = os::SecretBox().protect("secret", os::SecretBox::SmtpPasswordWidth);
    QString damaged = sealed;
    // The ninth character is changed to a letter it cannot already be: an 'A' becomes 'B' and
    // anything else becomes 'A'. This makes sure the sealed text is damaged.
    damaged[8] = damaged[8] == u'A' ? u'B' : u'A';
    s.store("EMAILPW", damaged);
    s.open();
    // The box comes up empty and the status bar says why, so the user types the password again.
    EXPECT_EQ(s.control<QLineEdit>("MailPassword")->text(), "");
    EXPECT_EQ(s.control<QStatusBar>("StatusBar")->currentMessage(),
              setup::EmailSettingsPage::UnreadablePasswordText());
}

TEST(EmailSettings, BrowseStoresTheProgramPathAndACancelChangesNothing)
{
    MailSetup s;
    // Answers are queued in the order the file dialogs will ask for them.
    test::FileDialogAnswers answers;
    s.open();
    // Ticking the box first enables "Browse", because that button follows the box.
    s.control<QCheckBox>("SelectOutlook")->setChecked(true);
    answers.enqueue("/usr/bin/thunderbird");
    s.control<QPushButton>("BrowseForOutlook")->click();
    EXPECT_EQ(s.control<QLineEdit>("OutlookPath")->text(), "/usr/bin/thunderbird");
    // The chosen path is written to the file and to the running settings at once, with no Save.
    EXPECT_EQ(s.stored("EMAILPT").trimmed(), "/usr/bin/thunderbird");
    EXPECT_EQ(s.settings().EMAILPT, "/usr/bin/thunderbird");
    // An empty answer stands for a cancelled dialog, and the stored path must stay as it was.
    answers.enqueue("");
    s.control<QPushButton>("BrowseForOutlook")->click();
    EXPECT_EQ(s.stored("EMAILPT").trimmed(), "/usr/bin/thunderbird");
}

TEST(EmailSettings, HelpOpensItsPage)
{
    MailSetup s;
    test::HelpPages pages;
    s.open();
    s.control<QPushButton>("SaveEMailHelp")->click();
    // Exactly one page is opened, so the help button opens nothing else.
    EXPECT_EQ(pages.opened, QStringList{"Email_config.htm"});
}

} // namespace

// The port box takes every key; a port that is no whole number, below 0, or more than the field holds,
// is refused with a message at Return and at "Save", and the port stored before the typing stays
// (eparams.dbf read back by dbfread).
TEST(EmailSettings, APortThatIsNoWholeNumberIsRefusedAndTheStoredPortStays)
{
    MailSetup s;
    test::MessageRecorder messages;
    s.open();
    // Making the dialog the active window lets the simulated keys reach the focused port box.
    QApplication::setActiveWindow(s.dialog.get());
    const QString file =
        dbf::resolveTablePath(s.run->screen.State.ParametersFolder, QStringLiteral("eparams.dbf"));
    auto* port = s.control<QLineEdit>("SmtpPort");
    const QString kept = QStringLiteral("\n\nThe value the box held is kept.");
    const struct {
        const char* typed;
        bool save; // "Save" clicked rather than Return pressed
        QString told;
        int stored;
    } cases[] = {
        {"587", true, "", 587},
        {"25x", false, "SMTP port number: '25x' is not a whole number." + kept, 587},
        {"80abc", true, "SMTP port number: '80abc' is not a whole number." + kept, 587},
        {"2.5", true, "SMTP port number: '2.5' is not a whole number." + kept, 587},
        {"65535", true,
         "SMTP port number: 65535 does not fit this box, which holds whole numbers of up to 4 digits (3 for "
         "a "
         "negative number)." +
             kept,
         587},
        {"-1", true, "SMTP port number: -1 is below 0, which this box does not take." + kept, 587},
        {"-25", false, "SMTP port number: -25 is below 0, which this box does not take." + kept, 587},
        {"25", false, "", 25},
    };
    // The first case saves 587, and every refused case afterwards must leave 587 in place. The
    // last case then stores 25 by pressing Return.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A Save that succeeds closes the dialog, so it is reopened before the next case.
        if (!s.dialog->isVisible())
            s.open();
        port->setFocus();
        // Ctrl+A selects the old text, so the typed keys replace it.
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(port, QString::fromLatin1(c.typed));
        // The box takes every key, letters and signs included, and refuses only when Return or
        // Save is pressed.
        EXPECT_EQ(port->text(), QString::fromLatin1(c.typed));
        if (c.save)
            s.control<QPushButton>("SaveEMailSettings")->click();
        else {
            // Return refuses the value and puts back the kept port, so the Save after it stores
            // that port without a second message. Either way exactly one message is expected.
            QTest::keyClick(port, Qt::Key_Return);
            s.control<QPushButton>("SaveEMailSettings")->click();
        }
        EXPECT_EQ(messages.texts(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        messages.clear();
        EXPECT_EQ(test::dbfRows(file).value(0).value("EMAILPRT").toInt(), c.stored);
        if (!c.told.isEmpty()) {
            // The refused text is replaced by the stored port, for example "25x" becomes "587".
            EXPECT_EQ(port->text(), QString::number(c.stored));
            s.control<QPushButton>("SaveEMailSettings")->click(); // the kept port saves as it was
            EXPECT_EQ(test::dbfRows(file).value(0).value("EMAILPRT").toInt(), c.stored);
        }
        // The running settings follow the stored port after every case.
        EXPECT_EQ(s.settings().Port, c.stored);
    }
}
