/*
 * Each test runs the program in a scoped home folder, closes it with shutDown, and then checks
 * what that close left behind: the program options in the parameters table, the settings file, and
 * the list of service calls. storedOptions reads the options back without starting a program.
 * install does one full start and close first, so each test begins with an existing installation
 * and databases. The tests cover the stored tab, field-length cutting, the restrict box, the order
 * of the close steps, a start that failed, and a close step that fails.
 */
#include "core/first_run.h"
#include "data/change_tracking.h"
#include "platform/os/alias_store.h"
#include "platform/os/app_paths.h"
#include "platform/os/settings_store.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/temp_folder.h"

#include <QCheckBox>
#include <QFile>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// The options as the last exit left them, read without starting the program.
data::ProgramOptions storedOptions()
{
    // This run is built but never started. Its parameters database is pointed at the program
    // folder and the table is opened directly, so no start or close of its own rewrites the
    // options it reads.
    ProgramRun reader;
    reader.data.ParametersDatabase.setFolder(os::AppPaths::programFolder());
    reader.data.ParamsTable.open();
    const data::ProgramOptions options = reader.options();
    reader.data.ParamsTable.close();
    return options;
}

QByteArray settingsFile()
{
    // A file that can't be opened gives an empty array, so comparing before and after still works
    // when the file is absent.
    QFile file(os::SettingsStore().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A first start, so that the installation and its databases exist, closed again.
void install()
{
    ProgramRun run;
    run.start();
    run.shutDown();
}

} // namespace

TEST(Shutdown, WritesTheTabTheSelectionsAndTheWorkOrderChoices)
{
    test::ScopedHome home;
    install();
    struct Case {
        // A member pointer rather than a widget, because each pass builds a new screen and the tab
        // must be looked up on that screen.
        QWidget* core::TMainScreen::*page;
        double stored;
    };
    for (const Case c : {Case{&core::TMainScreen::Utilities, 7}, Case{&core::TMainScreen::Customers, 0},
                         Case{&core::TMainScreen::MySelf, 6}}) {
        {
            ProgramRun run;
            // The box is found before start() and checked after it. Here it is set after start; in
            // the next run its checked state can only come from what start loaded.
            auto* restrict = run.screen.findChild<QCheckBox*>("RestrictCustomer");
            run.start();
            run.screen.TabControl->setCurrentWidget(run.screen.*c.page);
            restrict->setChecked(true);
            data::MainState& state = run.screen.State;
            state.QuickBooksSettings.AutomaticAccessOff = true;
            state.WorkOrderOptions.RTS = true;
            state.WorkOrderOptions.SPPL = true;
            state.WorkOrderOptions.WOTITLE = "Work order";
            state.WorkOrderOptions.SUBTITLE2 = "second";
            run.shutDown();
            // The customer table is empty, so the current customer id stays 0 and the stored CID
            // is 0 as well.
            EXPECT_EQ(state.CurrentIds[data::RecordKind::Customers], 0);
        }
        const data::ProgramOptions o = storedOptions();
        EXPECT_EQ(o.PAGE, c.stored);
        // Empty customer, estimate and bid tables give 0.
        EXPECT_EQ(o.CID, 0);
        EXPECT_EQ(o.PID, 0);
        EXPECT_EQ(o.COUNT2, 0);
        // The checked restrict box is stored as USEPOSTAL; the test below shows the value is kept
        // when the box is gone.
        EXPECT_TRUE(o.USEPOSTAL);
        EXPECT_TRUE(o.SF2);
        EXPECT_TRUE(o.RTS);
        EXPECT_FALSE(o.SSN);
        EXPECT_TRUE(o.SPPL);
        EXPECT_EQ(o.WOTITLE, "Work order");
        EXPECT_EQ(o.SUBTITLE2, "second");

        // The next start takes the choices back.
        ProgramRun next;
        // Looked up before start() so that the isChecked() below reads the state start restored
        // from USEPOSTAL.
        auto* restrict = next.screen.findChild<QCheckBox*>("RestrictCustomer");
        next.start();
        EXPECT_TRUE(restrict->isChecked());
        EXPECT_TRUE(next.screen.State.WorkOrderOptions.RTS);
        EXPECT_EQ(next.screen.State.WorkOrderOptions.WOTITLE, "Work order");
        EXPECT_TRUE(next.screen.State.QuickBooksSettings.AutomaticAccessOff);
        EXPECT_EQ(next.screen.TabControl->currentWidget(), next.screen.*c.page);
    }
}

// Texts given longer than their fields are cut to the fields' size: they cost no other option.
TEST(Shutdown, TextsLongerThanTheirFieldsAreCutAndEveryOptionIsStored)
{
    test::ScopedHome home;
    install();
    test::MessageRecorder messages;
    {
        ProgramRun run;
        run.start();
        run.screen.TabControl->setCurrentWidget(run.screen.Utilities);
        data::WorkOrderChoices& w = run.screen.State.WorkOrderOptions;
        // Lengths 120, 65 and 62 are expected back as 100, 60 and 60, the sizes of the fields that
        // store them.
        w.WOTITLE = QString(120, 't');
        w.SUBTITLE1 = QString(65, 'a');
        w.SUBTITLE2 = QString(62, 'b');
        w.SMT = true;
        w.PE = true;
        run.screen.State.QuickBooksSettings.AutomaticAccessOff = true;
        run.shutDown();
    }
    const data::ProgramOptions o = storedOptions();
    EXPECT_EQ(o.WOTITLE, QString(100, 't'));
    EXPECT_EQ(o.SUBTITLE1, QString(60, 'a'));
    EXPECT_EQ(o.SUBTITLE2, QString(60, 'b'));
    EXPECT_TRUE(o.SMT);
    EXPECT_TRUE(o.PE);
    EXPECT_TRUE(o.SF2);
    EXPECT_EQ(o.PAGE, 7);
    // No message box appears, so the cutting happens without telling the user.
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST(Shutdown, WithoutTheRestrictBoxTheStoredChoiceStays)
{
    test::ScopedHome home;
    install();
    {
        ProgramRun run;
        run.start();
        run.screen.findChild<QCheckBox*>("RestrictCustomer")->setChecked(true);
        run.shutDown();
    }
    ASSERT_TRUE(storedOptions().USEPOSTAL);
    {
        ProgramRun run;
        run.start();
        // With the box deleted the close has nothing to read; the USEPOSTAL stored by the first
        // run must stay true and not be reset.
        delete run.screen.findChild<QCheckBox*>("RestrictCustomer");
        run.shutDown();
    }
    EXPECT_TRUE(storedOptions().USEPOSTAL);
}

TEST(Shutdown, RunsOnceInItsOrderAndTheBackupFollowsTheSwitch)
{
    test::ScopedHome home;
    install();
    for (const bool backupOff : {false, true}) {
        ProgramRun run;
        run.start();
        const qsizetype before = run.services.calls().size();
        run.screen.State.AutoBackupOff = backupOff;
        run.shutDown();
        // The destruction of the window after its close repeats nothing.
        run.shutDown();
        // The second shutDown must add no calls, so the slice from `before` holds exactly one
        // close. BackupDatabase is expected only when AutoBackupOff is false, and only after the
        // tables are closed.
        QStringList expected{"FlushChangeLists", "CloseAllTables"};
        if (!backupOff)
            expected << "BackupDatabase";
        EXPECT_EQ(run.services.calls().mid(before), expected) << "backup off " << backupOff;
        EXPECT_FALSE(run.screen.State.StartupDone);
        EXPECT_FALSE(run.screen.State.DatabaseOpen);
        // The window settings are written whether or not a backup follows.
        EXPECT_EQ(os::SettingsStore().readString(core::SettingsKey, "Started"), "no");
    }
}

TEST(Shutdown, AStartThatEndedOnAFailedOpenWritesNothing)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder place;
    install();
    const QString blocker = place.write("blocker", "not a folder");
    // The data alias points below a plain file, so the database can't be opened. The start then
    // asks for one close and never reaches StartupDone.
    os::AliasStore().addOrReplace(core::DefaultDataAlias, blocker + "/database");
    const QByteArray settings = settingsFile();
    const data::ProgramOptions before = storedOptions();

    ProgramRun run;
    run.start();
    ASSERT_EQ(run.closeRequests, 1);
    EXPECT_FALSE(run.screen.State.StartupDone);
    // The tab is changed after the failed start; the PAGE check below proves the close stored
    // nothing.
    run.screen.TabControl->setCurrentWidget(run.screen.Utilities);
    const qsizetype calls = run.services.calls().size();
    run.shutDown();
    EXPECT_EQ(run.services.calls().size(), calls);
    EXPECT_EQ(settingsFile(), settings);
    EXPECT_EQ(storedOptions().PAGE, before.PAGE);
}

// A step of the close that fails says which step it was and why; the later steps still run.
TEST(Shutdown, AFailingStepNamesItselfAndTheCloseGoesOn)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    install();
    ProgramRun run;
    run.start();
    const QString parts = test::AppendParts(run, 5, [](int id) { return QStringLiteral("part %1").arg(id); });
    run.data.PartsTable3.refresh();
    run.screen.TabControl->setCurrentWidget(run.screen.Materials); // a part edited there
    // Part 4 is noted as changed, then the file is cut to 3 records behind the program's back, so
    // the stamping step fails when it writes to the file.
    ASSERT_TRUE(run.screen.Changes->NotePartChanged(4));
    test::CutRecordsOff(parts, 3); // another program cuts the table while the program runs
    // With the backup switched off and the earlier boxes cleared, the single box expected can only
    // come from the failed stamping step.
    run.screen.State.AutoBackupOff = true;
    boxes.clear();
    run.shutDown();
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith("Closing Costrel Works: stamping the changed records failed.\n"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("parts.DBF: the file is shorter than its header says"))
        << boxes.texts()[0].toStdString();
    EXPECT_FALSE(run.screen.State.DatabaseOpen);
    // The settings are still written after the failure, which shows the later steps of the close
    // ran.
    EXPECT_EQ(os::SettingsStore().readString(core::SettingsKey, "Started"), "no");
}
