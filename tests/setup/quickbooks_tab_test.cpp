// The setup dialog's QuickBooks page over a started program and a simulated accounting program:
// the company file choices, automatic access, saving, the company file search and the access test.
#include "core/application_look.h"
#include "core/program_fixture.h"
#include "platform/dataset/table_component.h"
#include "platform/qbsdk/sample_company.h"
#include "platform/widgets/radio_group.h"
#include "setup/cw_setup.h"
#include "support/dbf_rows.h"
#include "support/file_dialog_answers.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::setup::TCWSetup;
using costrel::test::ProgramRun;

namespace {

// Members are built in declaration order. companyPath needs files, and sdk needs companyPath, so
// moving these declarations would read a path before it is set.
struct QuickBooksPage {
    test::ScopedHome home;
    test::TempFolder files;
    QString companyPath = files.file(QStringLiteral("Sample.qbw"));
    test::ScopedSdkHost sdk{companyPath};
    test::MessageRecorder boxes;
    std::unique_ptr<ProgramRun> run = std::make_unique<ProgramRun>();
    std::unique_ptr<TCWSetup> dialog;

    QuickBooksPage()
    {
        // The sample company file is written before the program starts, so the simulated host
        // finds it at companyPath.
        qbsdk::WriteCompanyFile(test::SampleCompany(), companyPath);
        run->start();
        dialog = std::make_unique<TCWSetup>(core::SetupContextFor(run->screen));
    }
    void open()
    {
        dialog->PrepareToShow(dialog->page(TCWSetup::QuickBooks));
        dialog->show();
    }
    data::MainState& state() { return run->screen.State; }
    // Each call refreshes the table and moves to its first row, so reads see what the page has
    // just posted.
    dataset::TableComponent& qbsetup()
    {
        dataset::TableComponent& t = run->data.QBSetupTable;
        t.refresh();
        t.first();
        return t;
    }
    template <typename T> T* control(const char* name) { return dialog->findChild<T*>(name); }
    QString status() { return control<QStatusBar>("StatusBar")->currentMessage(); }
};

} // namespace

TEST(QuickBooksPage, TheControlsCarryTheirCaptionsAndStates)
{
    QuickBooksPage p;
    p.open();
    EXPECT_EQ(p.control<QCheckBox>("UseGroups")->text(),
              QStringLiteral("Use group items in QuickBooks estimates"));
    // The tooltip carries a second paragraph after a blank line.
    EXPECT_TRUE(p.control<QCheckBox>("UseGroups")->toolTip().contains(QStringLiteral("\n\nIf not checked")));
    auto* install = p.control<QWidget>("InstallQBAccess");
    EXPECT_FALSE(install->isVisible());
    EXPECT_FALSE(install->isEnabled());
    // The test button takes focus only from a click, not from Tab.
    EXPECT_EQ(p.control<QWidget>("TestQBAccess")->focusPolicy(), Qt::ClickFocus);
    auto* match = p.control<QSpinBox>("MatchingUpDown");
    // Wrapping is off, so stepping past either end stays at the limit, as the arrow checks in a
    // later test show.
    EXPECT_FALSE(match->wrapping());
    EXPECT_FALSE(p.control<QLineEdit>("MatchingCharPosition")->isReadOnly());
    EXPECT_TRUE(p.control<QLineEdit>("CompanyPath")->isReadOnly());
    // Automatic access is on at first: the company file group is disabled.
    EXPECT_TRUE(p.control<QCheckBox>("EnableAutoAccess")->isChecked());
    EXPECT_FALSE(p.control<QWidget>("CompanyFile")->isEnabled());
}

TEST(QuickBooksPage, AutomaticAccessEmptiesThePathAndTheStoredFileAtOnce)
{
    QuickBooksPage p;
    dataset::TableComponent& qb = p.qbsetup();
    // The fixture seeds a stored path, turns automatic access off and marks access as verified, so
    // the click can be seen clearing all three.
    qb.edit();
    qb.setText("CPATH", p.companyPath);
    qb.post();
    p.state().QuickBooksSettings.AutomaticAccessOff = true;
    p.state().QuickBooksSettings.Verified = true;
    p.open();
    EXPECT_EQ(p.control<QLineEdit>("CompanyPath")->text(), p.companyPath);
    EXPECT_TRUE(p.control<QWidget>("CompanyFile")->isEnabled());
    // Clicking turns automatic access back on. The path, the verified mark and the off flag are
    // all expected to be cleared.
    p.control<QCheckBox>("EnableAutoAccess")->click();
    p.dialog->close();
    EXPECT_EQ(p.qbsetup().text("CPATH"), QString());
    EXPECT_EQ(p.state().QuickBooksSettings.CompanyFile, QString());
    EXPECT_FALSE(p.state().QuickBooksSettings.Verified);
    EXPECT_FALSE(p.state().QuickBooksSettings.AutomaticAccessOff);
}

TEST(QuickBooksPage, ChoicesTakeEffectAtOnceAndSaveStoresThem)
{
    QuickBooksPage p;
    p.open();
    data::QuickBooksChoices& qb = p.state().QuickBooksSettings;
    test::FileDialogAnswers answers;
    // "Browse" changes the company file but leaves the check standing.
    qb.Verified = true;
    answers.enqueue(p.companyPath);
    // Of the two browse actions, only the one below clears Verified; this one keeps it.
    p.dialog->BrowseForCompanyFileClick();
    EXPECT_EQ(qb.CompanyFile, p.companyPath);
    EXPECT_TRUE(qb.Verified);
    // "Browse to company file" asks for the check again.
    answers.enqueue(p.files.file(QStringLiteral("Other.qbw")));
    p.dialog->BrowseToQBWFileClick();
    EXPECT_EQ(qb.CompanyFile, p.files.file(QStringLiteral("Other.qbw")));
    EXPECT_FALSE(qb.Verified);
    // The group items box clears the check only when it changes the setting.
    qb.Verified = true;
    p.control<QCheckBox>("UseGroups")->click();
    EXPECT_TRUE(qb.UseGroupItems);
    EXPECT_FALSE(qb.Verified);

    // The path is set with spaces around it and must be stored trimmed.
    p.control<QLineEdit>("CompanyPath")->setText(QStringLiteral("  ") + p.companyPath + QStringLiteral(" "));
    // The prefix length set on the arrows box reaches both the MATCH field and
    // IgnoredPrefixLength.
    p.control<QSpinBox>("MatchingUpDown")->setValue(3);
    // Verified is set just before Save and is false afterwards, so Save leaves access to be
    // checked again.
    qb.Verified = true;
    p.dialog->QBOkClick();
    EXPECT_FALSE(p.dialog->isVisible());
    EXPECT_EQ(p.qbsetup().text("CPATH"), p.companyPath);
    EXPECT_TRUE(p.qbsetup().boolean("USEGROUP"));
    EXPECT_EQ(p.qbsetup().integer("MATCH"), 3);
    EXPECT_EQ(qb.CompanyFile, p.companyPath);
    EXPECT_EQ(qb.IgnoredPrefixLength, 3);
    EXPECT_FALSE(qb.Verified);
}

// The prefix box takes a number of 0 to 19 typed into it and refuses any other text, its arrows
// keeping to 0 to 19, and "Save" stores it (qbsetup.dbf read back by dbfread). The path box is disabled while
// automatic access is ticked, for no path is stored then.
TEST(QuickBooksPage, ATypedPrefixIsSavedAndThePathBoxFollowsAutomaticAccess)
{
    QuickBooksPage p;
    p.open();
    QApplication::setActiveWindow(p.dialog.get());
    auto* path = p.control<QLineEdit>("CompanyPath");
    auto* automatic = p.control<QCheckBox>("EnableAutoAccess");
    ASSERT_TRUE(automatic->isChecked());
    EXPECT_FALSE(path->isEnabled());
    for (const bool ticked : {false, true}) {
        // The click lands near the left edge at mid-height. The first pass unticks the box and the
        // second ticks it again.
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(6, automatic->height() / 2));
        ASSERT_EQ(automatic->isChecked(), ticked);
        EXPECT_EQ(path->isEnabled(), !ticked);
        EXPECT_EQ(p.control<QWidget>("CompanyFile")->isEnabled(), !ticked);
    }

    // The file is read back with dbfRows, apart from the table component.
    const QString file = p.state().ParametersFolder + QStringLiteral("/qbsetup.dbf");
    // A prefix of 0 to 19 is stored; anything else is refused with a message, every key of it taken,
    // and the stored prefix stays.
    const QString range = QStringLiteral("' is not a whole number from 0 to 19.\n\nThe box keeps ");
    // The good values 3, 0 and 19 come first, so each refused case afterwards must leave 19
    // stored, and its message ends with "The box keeps 19."
    const struct {
        const char* typed;
        int stored;
        QString told;
    } cases[] = {
        {"3", 3, ""},
        {"0", 0, ""},
        {"19", 19, ""},
        {"25", 19, "Ignore QB line item name prefix: '25" + range + "19."},
        {"999", 19, "Ignore QB line item name prefix: '999" + range + "19."},
        {"7x", 19, "Ignore QB line item name prefix: '7x" + range + "19."},
        {"-1", 19, "Ignore QB line item name prefix: '-1" + range + "19."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A good value closes the dialog on Save, so it is reopened for the next case.
        if (!p.dialog->isVisible())
            p.open();
        auto* prefix = p.control<QLineEdit>("MatchingCharPosition");
        // The click gives the box focus before Ctrl+A selects its text.
        QTest::mouseClick(prefix, Qt::LeftButton, {}, QPoint(4, prefix->height() / 2));
        QTest::keyClick(prefix, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(prefix, QString::fromLatin1(c.typed));
        EXPECT_EQ(prefix->text(), QString::fromLatin1(c.typed));
        QTest::mouseClick(p.control<QPushButton>("QBOk"), Qt::LeftButton);
        EXPECT_EQ(p.boxes.texts(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        p.boxes.clear();
        if (c.told.isEmpty()) {
            EXPECT_FALSE(p.dialog->isVisible());
        }
        const QList<QVariantMap> rows = test::dbfRows(file);
        // Saving updates the one settings row and never adds a second.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("MATCH").toInt(), c.stored);
        EXPECT_EQ(p.state().QuickBooksSettings.IgnoredPrefixLength, c.stored);
    }
    // The arrows step within 0 to 19.
    p.open();
    auto* box = p.control<QSpinBox>("MatchingUpDown");
    // The box starts at 19, the last prefix saved. Up stays at 19, Down gives 18, and from 0 Down
    // stays at 0.
    ASSERT_EQ(box->value(), 19);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), 19);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), 18);
    box->setValue(0);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), 0);
    // Stepping with the arrows must raise no message box.
    EXPECT_TRUE(p.boxes.texts().isEmpty()) << p.boxes.texts().join(u'\n').toStdString();
}

TEST(QuickBooksPage, FindAllCompanyFilesListsThemSortedAndFollowsNoLinks)
{
    QuickBooksPage p;
    test::TempFolder drive;
    drive.write(QStringLiteral("Books.qbw"), "{}");
    drive.write(QStringLiteral("A/B/Old.QBW"), "{}");
    // The expected list shows that any name ending in "qbw", in any case, is taken, even one with
    // no dot. A trailing dot or another ending is not taken.
    drive.write(QStringLiteral("C/qbw"), "{}");
    drive.write(QStringLiteral("C/late.qbw."), "{}");
    drive.write(QStringLiteral("C/notes.txt"), "{}");
    test::TempFolder elsewhere;
    elsewhere.write(QStringLiteral("Hidden.qbw"), "{}");
    // Hidden.qbw is reached only through the link and is missing from the expected list, which
    // shows the search does not follow links.
    ASSERT_TRUE(QFile::link(elsewhere.path(), drive.file(QStringLiteral("link"))));
    // Automatic access is turned off so the company file group can be used.
    p.state().QuickBooksSettings.AutomaticAccessOff = true;
    p.open();
    auto* drives = p.control<QComboBox>("DriveComboBox");
    // The temporary folder is added as a drive and selected.
    drives->addItem(drive.path());
    drives->setCurrentIndex(drives->count() - 1);
    p.dialog->FindQBWFilesClick();
    auto* list = p.control<QListWidget>("CompanyFiles");
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
        listed << QDir::fromNativeSeparators(list->item(i)->text()).mid(drive.path().size() + 1);
    EXPECT_EQ(listed, QStringList({"A/B/Old.QBW", "Books.qbw", "C/qbw"}));
    EXPECT_EQ(p.status(), QStringLiteral("3 QuickBooks company files found on drive ") + drive.path() +
                              QStringLiteral(".  Left click a file and click Save"));

    // A file picked from the list becomes the company file and asks for the check again.
    p.state().QuickBooksSettings.Verified = true;
    // Row 1 is Books.qbw in the sorted list.
    list->setCurrentRow(1);
    p.dialog->CompanyFilesClick();
    EXPECT_TRUE(p.state().QuickBooksSettings.CompanyFile.endsWith(QStringLiteral("Books.qbw")));
    EXPECT_FALSE(p.state().QuickBooksSettings.Verified);

    // Cancel in the progress window stops the walk after the first folder.
    p.dialog->SearchProgress = [](QProgressDialog& progress) { progress.cancel(); };
    p.dialog->FindQBWFilesClick();
    EXPECT_EQ(list->count(), 1);
    // The hook is cleared so later searches run to the end.
    p.dialog->SearchProgress = nullptr;

    test::TempFolder empty;
    drives->addItem(empty.path());
    drives->setCurrentIndex(drives->count() - 1);
    p.dialog->FindQBWFilesClick();
    EXPECT_EQ(p.status(), QStringLiteral("No QuickBooks company files found on drive ") + empty.path());
}

TEST(QuickBooksPage, TheAccessTestReportsEachStepToTheExpert)
{
    QuickBooksPage p;
    // At help level 2 each step shows its own box, captioned Test1 to Test8, before the final
    // result.
    p.state().HelpLevel = 2;
    p.open();
    // The path is set only on the page, and the access test uses it.
    p.control<QLineEdit>("CompanyPath")->setText(p.companyPath);
    p.dialog->TestQBAccessClick();
    QStringList captions;
    for (const widgets::MessageRequest& box : p.boxes.shown())
        captions << box.caption;
    EXPECT_EQ(captions, QStringList({"Test1", "Test2", "Test3", "Test4", "Test5", "Test6", "Test7", "Test8",
                                     "Costrel Works"}));
    EXPECT_EQ(p.boxes.texts().last(), QStringLiteral("QuickBooks access verified"));
    EXPECT_EQ(p.status(), QStringLiteral("Good QuickBooks access"));

    // A company file without customers is access all the same; a beginner sees one box.
    qbsdk::CompanyFile none = test::SampleCompany();
    // A company file with no customers still counts as good access.
    none.Customers.clear();
    qbsdk::WriteCompanyFile(none, p.companyPath);
    // At help level 0 only the result box is shown.
    p.state().HelpLevel = 0;
    p.boxes.clear();
    p.dialog->TestQBAccessClick();
    EXPECT_EQ(p.boxes.texts(), QStringList{"QuickBooks access verified"});
    // Good news, not a warning.
    EXPECT_EQ(p.boxes.shown()[0].icon, widgets::MessageIcon::Information);

    // The simulated host fails BeginSession with this code, and the page reports the program as
    // not running.
    p.sdk.host.Faults = {{QStringLiteral("BeginSession"), 0x8004041DL}};
    p.boxes.clear();
    p.dialog->TestQBAccessClick();
    EXPECT_EQ(p.boxes.texts(), QStringList{"Your QuickBooks is not running or logged into"});
    EXPECT_EQ(p.status(), QStringLiteral("Failed QuickBooks access"));
}

TEST(QuickBooksPage, AStoppedVersionCheckKeepsTheVersionsShownAndTheRadioFollowsTheEdition)
{
    QuickBooksPage p;
    // The test starts with country 0, so the switch to the edition found can be seen.
    p.state().Country = 0;
    p.open();
    auto* country = p.control<widgets::RadioGroup>("QuickBooksEdition");
    EXPECT_EQ(country->itemIndex(), 0);
    p.control<QLineEdit>("CompanyPath")->setText(p.companyPath);
    p.dialog->TestQBAccessClick();
    // The US edition found turned the country to US, on the page too, and the check stood.
    EXPECT_EQ(country->itemIndex(), 1);
    EXPECT_EQ(p.state().Country, 1);
    EXPECT_TRUE(p.state().QuickBooksSettings.Verified);
    // The new country is stored as USCAN, as well as shown on the radio group and in the running
    // state.
    EXPECT_EQ(p.qbsetup().integer("USCAN"), 1);

    p.state().QuickBooksSettings.Verified = false;
    // The accepted versions are changed, and the status bar then shows them joined by commas while
    // a box reports an unsupported edition.
    p.sdk.host.Installation.AcceptedVersions = {QStringLiteral("1.1"), QStringLiteral("2.0")};
    p.boxes.clear();
    p.dialog->TestQBAccessClick();
    EXPECT_EQ(p.status(), QStringLiteral("1.1,2.0"));
    EXPECT_EQ(p.boxes.texts(),
              QStringList{"An edition of QuickBooks is installed that is not supported by Costrel Works"});
}

// A picture of the page for a look by eye, kept where COSTREL_SHOTS_DIR names.
TEST(QuickBooksPage, Picture)
{
    const QString folder = costrel::test::shotsFolder();
    // The application look is applied before the fixture builds the dialog, so the picture shows
    // that look.
    core::ApplyApplicationLook(*qApp);
    QuickBooksPage p;
    // Automatic access is turned off so the company file group shows as enabled.
    p.state().QuickBooksSettings.AutomaticAccessOff = true;
    p.open();
    p.control<QLineEdit>("CompanyPath")->setText(p.companyPath);
    auto* list = p.control<QListWidget>("CompanyFiles");
    list->addItems({p.companyPath, p.files.file(QStringLiteral("Archive 2025.qbw"))});
    // The access test runs so the status bar shows a result in the picture.
    p.dialog->TestQBAccessClick();
    // Pending events are processed so layout and painting finish before the grab.
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(p.dialog->grab().save(folder + QStringLiteral("/quickbooks-setup-tab.png")));
}
