/*
 * Tests the program's start-up from outside: each test gives itself a private home with
 * ScopedHome, builds one or more ProgramRun objects whose start() drives the start-up, and then
 * checks the window, the flags in screen.State, the options stored in the parameters table, the
 * settings store, the names of the services called and the message boxes shown. Most tests first
 * make a start that creates the databases, change a stored option, a setting or a file, and start
 * again to see what a later start makes of it. MessageRecorder captures boxes and can answer the
 * next one, and TestClock fixes the current date. PipeInPlace, a forked child and a separate
 * crashing process leave behind the hostile files and half-written output that the later start
 * must handle.
 */
#include "core/first_run.h"
#include "core/main_window_controls.h"
#include "core/window_layout.h"
#include "exchange/backup_archive.h"
#include "exchange/win7_advice.h"
#include "platform/os/alias_store.h"
#include "platform/os/app_paths.h"
#include "platform/os/background_tasks.h"
#include "platform/os/file_locks.h"
#include "platform/os/published_file.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// Read once from core::InstallKey. completed() reads the "Completed" value under this key: "Yes"
// after a first run whose steps all succeeded, "No" after one that failed part-way.
const QString installKey = core::InstallKey;

QString completed()
{
    // A new SettingsStore on each call, so the value read is what the last run left after its
    // scope ended, not anything cached in an earlier store.
    return os::SettingsStore().readString(installKey, "Completed");
}

// A first start in the test's home, left with its tables open for the test to change.
std::unique_ptr<ProgramRun> firstStart()
{
    // Held by unique_ptr so a caller can keep the run inside a block or drop it at once. Either
    // way, the next ProgramRun in the same home is no longer a first run.
    auto run = std::make_unique<ProgramRun>();
    run->start();
    return run;
}

// Opens the mail table on its own, reads EMAILPRT from its first record and closes it again. The
// value checked is therefore what the table holds after the start, not the copy in MailSettings,
// and the table is left closed as the start left it.
int mailPort(ProgramRun& run)
{
    dataset::TableComponent& mail = run.data.ETable;
    mail.open();
    mail.first();
    const int port = static_cast<int>(mail.integer("EMAILPRT"));
    mail.close();
    return port;
}

} // namespace

// The home starts empty, so this start is a first run. It must create the database and parameter
// tables, the backup and restore folders and the default alias, all without showing a box.
TEST(Startup, FromAnEmptyRootCreatesTheDatabasesAndShowsTheEstimateTab)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    {
        auto run = firstStart();
        EXPECT_TRUE(run->screen.State.FirstRun);
        EXPECT_TRUE(run->screen.State.DatabaseOpen);
        EXPECT_TRUE(run->screen.State.StartupDone);
        EXPECT_TRUE(run->screen.State.TrackingOn);
        EXPECT_EQ(run->closeRequests, 0);
        EXPECT_EQ(run->screen.TabControl->tabText(run->screen.TabControl->currentIndex()), "Estimate");
        EXPECT_TRUE(QFile::exists(os::AppPaths::defaultDatabaseFolder() + "/estimate.dbf"));
        EXPECT_TRUE(QFile::exists(os::AppPaths::programFolder() + "/params.dbf"));
        EXPECT_TRUE(QDir(os::AppPaths::backupFolder()).exists());
        EXPECT_TRUE(QDir(os::AppPaths::restoreFolder()).exists());
        // A first run packs and reindexes twice and stamps the tables once. The second start below
        // must do neither.
        EXPECT_EQ(run->services.callCount("PackAndReindexAll"), 2);
        EXPECT_EQ(run->services.callCount("StampAllTables"), 1);
        const data::ProgramOptions options = run->options();
        EXPECT_EQ(options.BUDIR, os::AppPaths::backupFolder());
        EXPECT_EQ(options.RSDIR, os::AppPaths::restoreFolder());
        EXPECT_TRUE(options.SF6);
        EXPECT_GE(options.ORGID, 0);
        // ORGID is generated on the first run, and only its range [0, 86400000) is fixed, so the
        // test checks the bounds and not the value.
        EXPECT_LT(options.ORGID, 86400000);
        run->shutDown();
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    // Written only once the first run has finished, after the run's scope has ended.
    EXPECT_EQ(completed(), "Yes");
    EXPECT_EQ(os::AliasStore().path(core::DefaultDataAlias), os::AppPaths::defaultDatabaseFolder());

    ProgramRun second;
    second.start();
    EXPECT_FALSE(second.screen.State.FirstRun);
    EXPECT_TRUE(second.screen.State.DatabaseOpen);
    EXPECT_EQ(second.services.callCount("StampAllTables"), 0);
    EXPECT_EQ(second.services.callCount("PackAndReindexAll"), 0);
    EXPECT_EQ(second.screen.State.BackupFolder, os::AppPaths::backupFolder());
}

// The database path is set under a plain file, so the folder can never be made. The first run
// fails, the program asks to close once and "Completed" stays "No". When the path is then made
// creatable, the next start is again a first run and completes.
TEST(Startup, AFailedFirstRunIsRunAgainAtTheNextStart)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder place;
    const QString blocker = place.write("blocker", "not a folder");
    {
        os::SettingsStore settings;
        // Gives the store a fresh installation's values before Database_path is overwritten. The
        // braces drop the store before the run reads the settings.
        core::PrepareFreshInstallation(settings);
        settings.writeString(installKey, "Database_path", blocker + "/database");
    }
    {
        ProgramRun run;
        run.start();
        EXPECT_FALSE(run.screen.State.DatabaseOpen);
        EXPECT_EQ(run.closeRequests, 1);
        EXPECT_TRUE(boxes.texts().contains("The CWXData database could not be opened\nThe folder " + blocker +
                                           "/database cannot be opened: Not a directory"))
            << boxes.texts().join(" | ").toStdString();
    }
    EXPECT_EQ(completed(), "No");

    os::SettingsStore().writeString(installKey, "Database_path", place.file("database"));
    ProgramRun again;
    again.start();
    EXPECT_TRUE(again.screen.State.FirstRun);
    EXPECT_TRUE(again.screen.State.DatabaseOpen);
    EXPECT_EQ(completed(), "Yes");
}

// A user who may not write where the database is gets the advice at start-up. The restore folder is
// read from the options later, so the advice names the database's folder alone.
TEST(Startup, TheAdviceOnADatabaseThatDoesNotOpenNamesItsFolderOnly)
{
    // Overrides only CheckAdministrator, passing a probe that reports "not an administrator", so
    // the advice path is taken while every other service keeps its default behaviour.
    struct NoAdministrator : core::StartupServices {
        void CheckAdministrator(core::TMainScreen& screen, const QString& message) override
        {
            exchange::TWin7Advice::CheckAdministrator(screen.State, message,
                                                      [] { return std::optional<bool>(false); });
        }
    };
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder place;
    // A first start creates everything, so the start below is not a first run. Only then is the
    // default alias pointed under a plain file, where no database can open.
    firstStart()->shutDown();
    const QString unreachable = place.write("blocker", "not a folder") + "/database";
    ASSERT_TRUE(os::AliasStore().addOrReplace(core::DefaultDataAlias, unreachable));
    // Drops any box from the first start, so the single box counted below comes from the failed
    // open alone.
    boxes.clear();

    ProgramRun run;
    NoAdministrator services;
    // The custom services must be set before the sequence runs. The window settings are loaded,
    // then the sequence is run directly with these services instead of calling start().
    run.screen.Services = &services;
    core::LoadWindowSettings(run.screen);
    core::StartupSequence(run.screen, services).runAll();
    EXPECT_FALSE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.closeRequests, 1);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown()[0].text.toStdString(),
              "For this user, please restart Costrel Works and run as an administrator.");
    // The note names the database's folder alone, the unreachable path ending in "/database", with
    // no restore folder in it.
    EXPECT_EQ(boxes.shown()[0].note.toStdString(),
              ("(Run Costrel Works as a user who may write to " + unreachable + ")").toStdString());
}

// Leaves the program on the bid document with customer 1234 and bid 99 current. The next start
// must restore the stored page (5), the customer, the bid and the tab.
TEST(Startup, ExitOnBidDocumentBringsPageCustomerAndBidBack)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    {
        auto run = firstStart();
        data::TEstimateData& d = run->data;
        // As the program's add operations do, each new row is announced to the stray-row guard.
        data::MainState& state = run->screen.State;
        // NewRowExpected is set again before each append, because each new row must be announced
        // on its own for the stray-row guard to accept it.
        for (std::int64_t cid : {1111, 1234}) {
            state.NewRowExpected[data::RecordKind::Customers] = true;
            d.CompanyTable.append();
            d.CompanyTable.setInteger("CID", cid);
            d.CompanyTable.post();
        }
        for (std::int64_t bid : {99, 100}) {
            state.NewRowExpected[data::RecordKind::Bids] = true;
            d.BidTable.append();
            d.BidTable.setInteger("BIDID", bid);
            d.BidTable.setInteger("CID", 1234);
            d.BidTable.post();
        }
        // Both tables are refreshed and then located, so the rows just posted are the current ones
        // when shutDown records them as CID and COUNT2.
        d.CompanyTable.refresh();
        d.BidTable.refresh();
        ASSERT_TRUE(d.CompanyTable.locate("CID", std::int64_t{1234}));
        ASSERT_TRUE(d.BidTable.locate("BIDID", std::int64_t{99}));
        run->screen.TabControl->setCurrentWidget(run->screen.BidDocument);
        run->shutDown();
        EXPECT_FALSE(run->screen.State.DatabaseOpen);
    }
    ProgramRun next;
    next.start();
    const data::ProgramOptions options = next.options();
    EXPECT_EQ(options.PAGE, 5);
    EXPECT_EQ(options.CID, 1234);
    EXPECT_EQ(options.COUNT2, 99);
    EXPECT_EQ(next.screen.TabControl->currentWidget(), next.screen.BidDocument);
    EXPECT_EQ(next.screen.State.CurrentIds[data::RecordKind::Customers], 1234);
    EXPECT_EQ(next.screen.State.CurrentIds[data::RecordKind::Bids], 99);
    EXPECT_EQ(next.data.BidTable.integer("BIDID"), 99);
}

// Position, size and two column widths set before the close must come back exactly. The
// description column, however, is recomputed at every start.
TEST(Startup, WindowGeometryAndColumnWidthsComeBack)
{
    test::ScopedHome home;
    {
        auto run = firstStart();
        run->screen.move(120, 90);
        run->screen.resize(900, 640);
        core::MainWindowControls controls = core::controlsOf(run->screen);
        ASSERT_NE(controls.grids[core::MainWindowControls::EstimateGrid], nullptr);
        controls.grids[core::MainWindowControls::EstimateGrid]->setColumnWidth(9, 77);
        controls.grids[core::MainWindowControls::PartsGrid]->setColumnWidth(5, 96);
        run->shutDown();
    }
    ProgramRun next;
    next.start();
    EXPECT_EQ(next.screen.pos(), QPoint(120, 90));
    EXPECT_EQ(next.screen.size(), QSize(900, 640));
    core::MainWindowControls controls = core::controlsOf(next.screen);
    QTableView* estimate = controls.grids[core::MainWindowControls::EstimateGrid];
    EXPECT_EQ(estimate->columnWidth(9), 77);
    EXPECT_EQ(controls.grids[core::MainWindowControls::PartsGrid]->columnWidth(5), 96);
    // The description column is fitted again at start-up: it takes what the others leave.
    int others = 0;
    // Adds the widths of the visible columns out of 17, leaving out column 7. FillColumnWidth then
    // gets the grid's width, that sum and 48, and the description column must match its result.
    for (int c = 0; c < 17; ++c)
        if (c != 7 && !estimate->isColumnHidden(c))
            others += estimate->columnWidth(c);
    EXPECT_EQ(estimate->columnWidth(7), core::FillColumnWidth(estimate->width(), {others}, 48));
}

// Two cases. A stored port of 0 must become 25, in the running state and in the table itself; 587
// must stay 587.
TEST(Startup, MailPortZeroBecomes25AndAnyOtherPortStays)
{
    test::ScopedHome home;
    {
        // The block only creates the databases; the run is destroyed on leaving it.
        auto run = firstStart();
    }
    for (int stored : {0, 587}) {
        {
            ProgramRun run;
            dataset::TableComponent& mail = run.data.ETable;
            // This run is never started, so the parameters database's folder is set by hand before
            // the mail table is opened and its EMAILPRT value overwritten.
            run.data.ParametersDatabase.setFolder(os::AppPaths::programFolder());
            mail.open();
            mail.first();
            mail.edit();
            mail.setInteger("EMAILPRT", stored);
            mail.post();
            mail.close();
        }
        ProgramRun run;
        run.start();
        const int expected = stored == 0 ? 25 : stored;
        EXPECT_EQ(run.screen.State.MailSettings.Port, expected);
        // The start closes the mail table after reading it. mailPort then reopens it and reads 25
        // back, which shows the corrected port was written to the file.
        EXPECT_FALSE(run.data.ETable.isOpen());
        EXPECT_EQ(mailPort(run), expected);
    }
}

// MYZIP6 is the mode and MYZIP5 the stored count. In mode 0 a stored 12 becomes 4; in modes 1 and
// 2 the stored count is kept (12 and 7).
TEST(Startup, SectionFillModeZeroCopiesFourCharacters)
{
    test::ScopedHome home;
    struct Case {
        double mode, count;
        int expectedCount;
    };
    for (const Case c : {Case{0, 12, 4}, Case{1, 12, 12}, Case{2, 7, 7}}) {
        {
            auto run = firstStart();
            data::ProgramOptions options;
            options.MYZIP5 = c.count;
            options.MYZIP6 = c.mode;
            // writeOptions writes only the fields named, so the other options from the first start
            // stay as they were.
            run->writeOptions(options, {"MYZIP5", "MYZIP6"});
        }
        ProgramRun run;
        run.start();
        EXPECT_EQ(run.screen.State.SectionFillMode.mode, c.mode);
        EXPECT_EQ(run.screen.State.SectionFillMode.SectionCopyCount, c.expectedCount) << "mode " << c.mode;
    }
}

// ESB is stored as -1 and PSB as 2. The estimate group is set to item 1 before the start, so the
// check that it ends on item 0 shows the start chose the first item for the negative value.
TEST(Startup, StoredSortChoicesSelectTheirItemAndNegativeOnesTheFirst)
{
    test::ScopedHome home;
    {
        auto run = firstStart();
    }
    os::SettingsStore settings;
    settings.writeInt(core::SettingsKey, "ESB", -1);
    settings.writeInt(core::SettingsKey, "PSB", 2);
    ProgramRun run;
    core::MainWindowControls controls = core::controlsOf(run.screen);
    ASSERT_NE(controls.sortGroups[core::MainWindowControls::EstimateSortBy], nullptr);
    controls.sortGroups[core::MainWindowControls::EstimateSortBy]->setItemIndex(1);
    run.start();
    EXPECT_EQ(controls.sortGroups[core::MainWindowControls::EstimateSortBy]->itemIndex(), 0);
    EXPECT_EQ(controls.sortGroups[core::MainWindowControls::PartsSortBy]->itemIndex(), 2);
}

// The last pack date is set relative to the fixed clock. 5 days ago and today skip the pack, 6
// days ago packs, and an unset date (never packed) packs.
TEST(Startup, PackRunsWhenTheLastOneIsMoreThanFiveDaysOld)
{
    test::ScopedHome home;
    test::TestClock clock(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    {
        auto run = firstStart();
    }
    struct Case {
        int daysAgo; // -1: never packed
        int packs;
    };
    for (const Case c : {Case{5, 0}, Case{6, 1}, Case{-1, 1}, Case{0, 0}}) {
        {
            ProgramRun run;
            run.start();
            data::ProgramOptions options;
            if (c.daysAgo >= 0)
                options.RIDATE1 = clock.now().date().addDays(-c.daysAgo);
            // Writes RIDATE1 after this run's own start, which may itself have packed, so the next
            // start sees exactly the date under test. A default-constructed options object writes
            // it unset.
            run.writeOptions(options, {"RIDATE1"});
        }
        ProgramRun run;
        run.start();
        EXPECT_EQ(run.services.callCount("PackAndReindexAll"), c.packs) << c.daysAgo << " days ago";
    }
}

// An empty folder as the data alias gives two boxes but no close request. The window stays open
// with every grid empty and StartupDone set.
TEST(Startup, AnInvalidDataFolderLeavesTheWindowOpenWithEmptyGrids)
{
    test::ScopedHome home;
    test::TempFolder empty;
    {
        auto run = firstStart();
    }
    os::AliasStore().addOrReplace(core::DefaultDataAlias, empty.path());
    test::MessageRecorder boxes;
    ProgramRun run;
    run.start();
    EXPECT_FALSE(run.screen.State.DatabaseOpen);
    EXPECT_TRUE(run.screen.State.StartupDone);
    EXPECT_EQ(run.closeRequests, 0);
    EXPECT_EQ(boxes.texts(),
              QStringList({"Invalid Costrel Works database", "Find the correct Costrel Works database"}));
    for (QTableView* grid : core::controlsOf(run.screen).grids) {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model() ? grid->model()->rowCount() : 0, 0) << grid->objectName().toStdString();
    }
    // Nothing of the options is written at exit without a database, but the backup still runs.
    run.shutDown();
    // The backup still runs once at shutdown even though the database never opened.
    EXPECT_EQ(run.services.callCount("BackupDatabase"), 1);
}

// With AnotherCopyRunning set, the start stops at once. Neither database is connected, no backup
// is made at shutdown and the home folder stays empty.
TEST(Startup, ASecondCopyOpensNothingAndWritesNothing)
{
    test::ScopedHome home;
    ProgramRun run;
    run.services.AnotherCopyRunning = true;
    run.start();
    EXPECT_TRUE(run.screen.State.StartAborted);
    EXPECT_EQ(run.closeRequests, 1);
    EXPECT_FALSE(run.screen.State.StartupDone);
    EXPECT_FALSE(run.data.ParametersDatabase.isConnected());
    EXPECT_FALSE(run.data.CostrelDatabase.isConnected());
    run.shutDown();
    EXPECT_EQ(run.services.callCount("BackupDatabase"), 0);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The expected order of service calls. A first run adds two packs after the opening steps and its
// three first-run writes after the views; a later start has only opening, views and closing.
// OtherSortByClick appears twice in closing.
TEST(Startup, CallsTheOtherPartsInTheOrderOfItsSteps)
{
    test::ScopedHome home;
    const QStringList opening = {"IsAnotherInstanceRunning",
                                 "CloseAllTables",
                                 "CheckAndUpgradeTable",
                                 "OpenAndValidateDatabase",
                                 "LoadColors",
                                 "ApplyColorSettings",
                                 "ApplyHelpLevel",
                                 "HelpLevelSelectionClick",
                                 "LoadCostBasisNames",
                                 "ApplyEstimateFields"};
    const QStringList views = {"RefreshCatalog",        "FillSectionPickList",      "FillLocationPickList",
                               "FillEstimatorPickList", "MarkVendorPickListsStale", "LoadBidFonts"};
    const QStringList firstRunWrites = {"SetDefaultNamesClick", "StampAllTables", "UpdateAllEstimates"};
    const QStringList closing = {
        "ShowDriveSpace",   "PartsSelectionClick",    "LaborItemSelectionClick", "EstimateSelectionClick",
        "OtherSortByClick", "UpdateSelectionCaption", "ApplyCustomerFilters",    "FormResize",
        "TabControlChange", "RestrictCustomerClick",  "CountCustomers",          "EstimateSortByClick",
        "PartsSortByClick", "LaborSortByClick",       "OtherSortByClick",        "ApplyEstimatorFilter"};
    {
        ProgramRun first;
        first.start();
        const QStringList packs{"PackAndReindexAll", "PackAndReindexAll"};
        EXPECT_EQ(first.services.calls(), opening + packs + views + firstRunWrites + closing);
    }
    ProgramRun second;
    second.start();
    EXPECT_EQ(second.services.calls(), opening + views + closing);
}

// Runs the sequence one step at a time after a first run, so each flag can be checked at the step
// that sets it.
TEST(Startup, StepByStepTheFlagsChangeWhereTheirStepsSay)
{
    test::ScopedHome home;
    {
        auto run = firstStart();
    }
    ProgramRun run;
    core::LoadWindowSettings(run.screen);
    core::StartupSequence sequence(run.screen, run.services);
    const data::MainState& state = run.screen.State;
    auto runThrough = [&](int step) {
        // Runs every step numbered up to `step`. A step may return false only once the sequence
        // has passed StepCount.
        while (sequence.nextStep() <= step)
            ASSERT_TRUE(sequence.runNextStep() || sequence.nextStep() > core::StartupSequence::StepCount);
    };
    // The database is still closed after step 12 and open after step 13.
    runThrough(12);
    EXPECT_FALSE(state.DatabaseOpen);
    runThrough(13);
    EXPECT_TRUE(state.DatabaseOpen);
    runThrough(26);
    // Showing the estimate items moves the item view, whose handler opens its own gates; the
    // estimator list has not moved yet.
    EXPECT_FALSE(state.PickListGates.Estimator);
    // All four pick-list gates are open after step 27. Step 26 leaves the estimator gate shut even
    // though the item view has already opened its own gates.
    runThrough(27);
    EXPECT_TRUE(state.PickListGates.Estimator && state.PickListGates.Section &&
                state.PickListGates.Location && state.PickListGates.Vendor);
    EXPECT_FALSE(state.StartupDone);
    runThrough(28);
    EXPECT_TRUE(state.StartupDone);
    runThrough(32);
    EXPECT_FALSE(state.TrackingOn);
    runThrough(33);
    EXPECT_TRUE(state.TrackingOn);
    runThrough(35);
    // After step 35 the sequence has ended, and a further runNextStep does nothing and returns
    // false.
    EXPECT_TRUE(sequence.ended());
    EXPECT_FALSE(sequence.runNextStep());
}

// Stored pages 0, 6 and 7 choose their tabs. Stored 9 and -1 match none, so the start stays on the
// Estimate tab.
TEST(Startup, TheStoredPageChoosesTheTabAndAnUnknownOneLeavesEstimate)
{
    test::ScopedHome home;
    {
        auto run = firstStart();
    }
    struct Case {
        double page;
        const char* tab;
    };
    for (const Case c : {Case{0, "Customers"}, Case{6, "My company"}, Case{7, "Utilities"},
                         Case{9, "Estimate"}, Case{-1, "Estimate"}}) {
        {
            ProgramRun run;
            // The run is not started, so the folder is set and the params table opened by hand
            // before PAGE is written, then closed again.
            run.data.ParametersDatabase.setFolder(os::AppPaths::programFolder());
            run.data.ParamsTable.open();
            data::ProgramOptions options;
            options.PAGE = c.page;
            run.writeOptions(options, {"PAGE"});
            run.data.ParamsTable.close();
        }
        ProgramRun run;
        run.start();
        EXPECT_EQ(run.screen.TabControl->tabText(run.screen.TabControl->currentIndex()), c.tab) << c.page;
    }
}

// The first-run hook that sets the default names throws. The exception's text becomes the only
// box, yet the start still finishes. "Completed" stays "No", so the next start repeats the first
// run, stamps once and completes.
TEST(Startup, AFirstRunWhoseWritesFailIsNotMarkedCompleted)
{
    test::ScopedHome home;
    {
        test::MessageRecorder boxes;
        ProgramRun run;
        run.screen.Hooks.SetDefaultNamesClick = [] { throw std::runtime_error("fields.dbf is read-only"); };
        run.start();
        EXPECT_TRUE(run.screen.State.FirstRun);
        EXPECT_TRUE(run.screen.State.StartupDone);
        EXPECT_EQ(boxes.texts(), QStringList{"fields.dbf is read-only"});
    }
    EXPECT_EQ(completed(), "No");
    ProgramRun again;
    again.start();
    EXPECT_TRUE(again.screen.State.FirstRun);
    EXPECT_EQ(again.services.callCount("StampAllTables"), 1);
    EXPECT_EQ(completed(), "Yes");
}

// A remembered bid that is gone leaves the bid the list stands on current: the boxes show its
// choices, as the bid document does, and nothing is written.
TEST(Startup, TheStoredBidGivesTheAddendumChoiceAndAMissingOneThatOfTheBidShown)
{
    test::ScopedHome home;
    {
        auto run = firstStart();
        run->screen.State.NewRowExpected[data::RecordKind::Bids] = true;
        dataset::TableComponent& bids = run->data.BidTable;
        bids.append();
        bids.setInteger("BIDID", 99);
        bids.setInteger("BDPF", 2);
        bids.setBoolean("NEW", true);
        bids.setBoolean("S4", true);
        bids.post();
    }
    struct Case {
        double storedBid;
        int addendum;
        bool boxes;
        std::int64_t current;
    };
    // Bid 99, stored with BDPF 2, exists; 555 does not. In both cases the addendum choice ends on
    // 2 with both boxes checked and bid 99 current, because 99 is the bid the list stands on when
    // the stored one is missing.
    for (const Case c : {Case{99, 2, true, 99}, Case{555, 2, true, 99}}) {
        {
            ProgramRun run;
            run.data.ParametersDatabase.setFolder(os::AppPaths::programFolder());
            run.data.ParamsTable.open();
            data::ProgramOptions options;
            options.COUNT2 = c.storedBid;
            run.writeOptions(options, {"COUNT2"});
            run.data.ParamsTable.close();
        }
        ProgramRun run;
        // The start finds these widgets by object name. The addendum is set to item 1 first, so a
        // move to item 2 can only come from the start.
        auto* addendum = new widgets::RadioGroup("Addendum", &run.screen);
        addendum->setObjectName("LineItemsSelection");
        addendum->setItems({"a", "b", "c"});
        addendum->setItemIndex(1);
        auto* totals = new QCheckBox(&run.screen);
        totals->setObjectName("PutTotalsInDesc");
        auto* summary = new QCheckBox(&run.screen);
        summary->setObjectName("PutEstimateSummaryInDesc");
        run.start();
        EXPECT_EQ(addendum->itemIndex(), c.addendum) << c.storedBid;
        EXPECT_EQ(totals->isChecked(), c.boxes) << c.storedBid;
        EXPECT_EQ(summary->isChecked(), c.boxes) << c.storedBid;
        EXPECT_EQ(run.screen.State.CurrentIds[data::RecordKind::Bids], c.current);
    }
}

// A second sequence on a window that has already started only restores it from minimized. It ends
// with nextStep() at 6 after calling just IsAnotherInstanceRunning, and the database stays open.
TEST(Startup, ALaterTickOnlyPutsTheWindowBackToNormal)
{
    test::ScopedHome home;
    auto run = firstStart();
    const qsizetype before = run->services.calls().size();
    run->screen.showMinimized();
    core::StartupSequence later(run->screen, run->services);
    later.runAll();
    EXPECT_TRUE(later.ended());
    EXPECT_EQ(later.nextStep(), 6);
    EXPECT_FALSE(run->screen.isMinimized());
    EXPECT_EQ(run->services.calls().mid(before), QStringList{"IsAnotherInstanceRunning"});
    EXPECT_TRUE(run->screen.State.DatabaseOpen);
}

TEST(Startup, ClicksWhileTheStartUpRunsDoNothing)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    firstStart()->shutDown();
    // The user clicks the Customers tab while the start-up opens the database, and while it packs
    // it when a pack is due. The start-up runs as the window's timer runs it.
    struct Case {
        bool packDue;
        QString clickAt; // the status text at which the user clicks
    };
    // Two moments for the click. "0 total estimates" is shown while the database opens;
    // "Re-indexing" appears only when a pack is due, which the first case sets up by storing an
    // unset RIDATE1.
    for (const Case& c : {Case{false, "0 total estimates"}, Case{true, "Re-indexing"}}) {
        if (c.packDue) {
            ProgramRun run;
            run.start();
            run.writeOptions(data::ProgramOptions(), {"RIDATE1"}); // never packed
            run.shutDown();
        }
        ProgramRun run;
        QTabWidget& tabs = *run.screen.TabControl;
        QTabBar& bar = *tabs.tabBar();
        int customers = -1;
        // Finds the Customers tab by its text; if no tab matches, customers stays -1 and the
        // assert below stops the case.
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.tabText(i) == "Customers")
                customers = i;
        ASSERT_GE(customers, 0);
        const auto shown = run.screen.State.ShowStatusText;
        int clicks = 0;
        // Queued as the window system queues them, delivered when the events are next read.
        auto clickCustomers = [&] {
            const QPoint at = bar.tabRect(customers).center();
            const QPoint global = bar.mapToGlobal(at);
            QCoreApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                              Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                              Qt::LeftButton, Qt::NoButton, {}));
        };
        // Wraps the status-text callback. When the chosen text appears while the window is
        // visible, two mouse events are posted on the Customers tab. They are only delivered when
        // events are next processed, which is during the start.
        run.screen.State.ShowStatusText = [&](int panel, const QString& text) {
            shown(panel, text);
            if (text != c.clickAt || !run.screen.isVisible())
                return;
            clickCustomers();
            ++clicks;
        };
        run.screen.show();
        // Waits until tracking is on, the end of the start, then processes events once more so any
        // click still queued is delivered before the tab is checked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.screen.State.TrackingOn; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, 1) << c.clickAt.toStdString();
        EXPECT_EQ(run.services.callCount("PackAndReindexAll"), c.packDue ? 1 : 0);
        // Exactly one click was posted, yet the tab is still Estimate: the start ignored the
        // click.
        EXPECT_EQ(tabs.tabText(tabs.currentIndex()), "Estimate") << c.clickAt.toStdString();

        // Once started, the same click changes the tab.
        clickCustomers();
        QCoreApplication::processEvents();
        EXPECT_EQ(tabs.currentIndex(), customers);
        // Puts the Estimate tab back before shutDown, because the page at close is the one the
        // next case's start shows.
        tabs.setCurrentIndex(tabs.indexOf(run.screen.Estimate)); // the page the next start shows
        run.screen.hide();
        run.shutDown();
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// A table cut short that the user keeps as it is (No to shortening it) while a pack is due: the start
// asks and names the damage once each, the pack passes the table over without a box of its own and
// notes its date, so the next start asks again but packs nothing; the table's file is never changed.
TEST(Startup, ATableLeftShortIsPassedOverByTheStartsPack)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TestClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    QString parts;
    {
        ProgramRun run;
        run.start();
        // Blanks a pack would trim.
        parts = test::AppendParts(run, 50, [](int id) { return QStringLiteral("  part %1  ").arg(id); });
        run.writeOptions(data::ProgramOptions(), {"RIDATE1"}); // never packed
        run.screen.State.AutoBackupOff = true;
        run.shutDown();
    }
    // 50 records less 21 cut off gives the 29 that the question text names.
    test::CutRecordsOff(parts, 21);
    QByteArray cut;
    {
        QFile file(parts);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        cut = file.readAll();
    }
    const QString question = "Table parts.DBF is shorter than its header says: its header counts 50 records, "
                             "its file holds 29.";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        boxes.clear();
        boxes.answerNext(widgets::MessageButton::No);
        ProgramRun run;
        run.start();
        EXPECT_EQ(run.services.callCount("PackAndReindexAll"), start == 1 ? 1 : 0);
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(" | ").toStdString();
        EXPECT_TRUE(boxes.texts()[0].startsWith(question)) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(boxes.texts()[1].contains("may be damaged")) << boxes.texts()[1].toStdString();
        EXPECT_TRUE(run.screen.State.TrackingOn);
        EXPECT_EQ(run.options().RIDATE1, clock.now().date());
        run.screen.State.AutoBackupOff = true;
        run.shutDown();
        QFile file(parts);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), cut);
    }
}

// A backup killed part-way (another process here, as another workstation's) leaves its hidden partial
// archive, and an index write its new side file; the next start removes both. A backup still running
// (its file held) keeps its file, and so does another program's file of a like name.
TEST(Startup, WhatAWriterKilledPartWayLeftIsGoneAfterTheNextStart)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    QString dataFolder, backupFolder, alias;
    {
        auto run = firstStart();
        dataFolder = run->screen.State.DataFolder;
        backupFolder = run->screen.State.BackupFolder;
        alias = run->screen.State.DataAliasName;
        run->shutDown();
    }
    ASSERT_FALSE(alias.isEmpty());
    const QDateTime when(QDate(2026, 12, 13), QTime(14, 48, 55));
    const QString killedArchive = exchange::BackupArchiveName(alias, backupFolder, when) + ".zip";
    const pid_t child = ::fork();
    // The child reaches _exit(3) only if the write returns or throws before the callback runs.
    // WIFSIGNALED below checks that SIGKILL ended it.
    if (child == 0) {
        try {
            exchange::WriteBackupArchive(killedArchive, dataFolder,
                                         exchange::FilesToBackUp(dataFolder, alias),
                                         [](const QString&) { ::kill(::getpid(), SIGKILL); });
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    // Retries waitpid when a signal interrupts it, so status is always the child's real end.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList killed = QDir(backupFolder).entryList({".*.writing"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(killed.size(), 1);
    EXPECT_TRUE(killed[0].startsWith("." + QFileInfo(killedArchive).fileName()));

    os::PublishedFile running(exchange::BackupArchiveName(alias, backupFolder, when.addSecs(1)) + ".zip",
                              os::PublishedFile::Naming::Hidden);
    ASSERT_TRUE(running.create());
    for (const QString& path :
         {backupFolder + "/.other.zip.Ab12Cd.writing", dataFolder + "/parts.PORD.Ab12Cd.writing"}) {
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }

    ProgramRun next;
    next.start();
    os::waitForBackgroundTasks();
    // The only hidden .writing files left are the unrelated .other.zip file and the held running
    // backup's temporary file. The killed archive's file is no longer there.
    QStringList kept{".other.zip.Ab12Cd.writing", QFileInfo(running.temporaryPath()).fileName()};
    kept.sort();
    EXPECT_EQ(QDir(backupFolder).entryList({".*.writing"}, QDir::Files | QDir::Hidden, QDir::Name), kept);
    EXPECT_FALSE(QFile::exists(dataFolder + "/parts.PORD.Ab12Cd.writing"));
    next.shutDown();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// Named pipes where the program looks for files it finds in its folders (a change's marker, a new file
// a killed writer left, the side files of the orders and of the estimate items, a memo file, an
// archive in the backup folder): the program starts, tells of the marker it could not carry out once,
// and closes with its backup made, waiting on none of the pipes.
TEST(Startup, NamedPipesInTheFoldersAreNeverWaitedOn)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    QString dataFolder, backupFolder;
    {
        auto run = firstStart();
        dataFolder = run->screen.State.DataFolder;
        backupFolder = run->screen.State.BackupFolder;
        run->shutDown();
    }
    // The first start's side files are written in the background, and only for a table that had
    // settled before its read (as it has on a slow machine): each is in place, or never comes, before
    // a pipe takes its place.
    os::waitForBackgroundTasks();
    boxes.clear();
    std::vector<std::unique_ptr<test::PipeInPlace>> pipes;
    for (const QString& path : {dataFolder + "/parts.DBF.commit", dataFolder + "/labor.dbf.Ab12Cd.writing",
                                dataFolder + "/parts.PORD", dataFolder + "/estimate.pidx",
                                dataFolder + "/notes.dbt", backupFolder + "/CWXData-pipe.lzh"}) {
        // The existing file must go before a pipe can be made at its path.
        QFile::remove(path);
        pipes.push_back(std::make_unique<test::PipeInPlace>(path));
        ASSERT_TRUE(pipes.back()->made()) << path.toStdString();
    }

    ProgramRun next;
    next.start();
    os::waitForBackgroundTasks();
    EXPECT_TRUE(next.screen.State.DatabaseOpen);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Unfinished change not carried out");
    EXPECT_TRUE(boxes.shown()[0].text.contains(dataFolder + "/parts.DBF.commit: a named pipe, not a file"))
        << boxes.shown()[0].text.toStdString();
    // Only checks that reading the parts count returns despite the parts.PORD pipe.
    EXPECT_GT(next.data.PartsTable.recordCount(), -1);
    boxes.clear();
    next.shutDown();
    os::waitForBackgroundTasks();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    for (const auto& pipe : pipes)
        EXPECT_FALSE(pipe->waitedOn());
}

// The aliases, then the settings, a named pipe at a start after the first: every step that reads the
// file meets it again, and its box comes once, naming the file and what it is; the close adds no box
// for a cause already told.
TEST(Startup, AnUnreadableAliasOrSettingsFileIsToldOnceARun)
{
    // One pass each for the alias file and the settings file, each in a fresh home. The getter is
    // called inside the pass because the path depends on that pass's home.
    for (const auto path : {&os::AppPaths::aliasFile, &os::AppPaths::settingsFile}) {
        test::ScopedHome home;
        test::MessageRecorder boxes;
        firstStart()->shutDown();
        os::waitForBackgroundTasks();
        const QString file = path();
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::remove(file));
        test::PipeInPlace pipe(file);
        ASSERT_TRUE(pipe.made());
        boxes.clear();

        {
            ProgramRun next;
            next.start();
            os::waitForBackgroundTasks();
            next.shutDown();
            os::waitForBackgroundTasks();
        }
        // Counts only the boxes naming this file: it must be told exactly once across start,
        // background tasks and close.
        const QStringList told = boxes.texts().filter(file);
        ASSERT_EQ(told.size(), 1) << boxes.texts().join(" | ").toStdString();
        EXPECT_TRUE(told[0].contains(file + ": a named pipe, not a file")) << told[0].toStdString();
        EXPECT_FALSE(pipe.waitedOn());
    }
}

namespace {

QStringList stagedFilesIn(const QString& folder)
{
    // Lists the names ending in ".writing" in the folder, hidden files included.
    return QDir(folder).entryList({"*.writing"}, QDir::Files | QDir::Hidden);
}

} // namespace

// A data folder on a file system without byte-range locks (a share mounted without them), where every
// lock fails with ENOLCK: one plain box names the folder; nothing is written there unless the user
// says no other workstation uses it, and then the files a killed writer left are cleared away.
TEST(Startup, AFolderWithoutLocksIsUsedOnlyOnceTheUserSaysNoOtherWorkstationUsesIt)
{
    // Three parts are written straight into the table, then a helper process copies parts onto
    // labor and crashes before putting its new files in place. With locks made unavailable in the
    // folder, answering No must leave every file byte for byte as it was. Answering Yes clears the
    // staged files, leaves labor.dbf untouched and lets a customer be written.
    test::ScopedHome home;
    test::MessageRecorder boxes;
    firstStart()->shutDown();
    const QString folder = os::AppPaths::defaultDatabaseFolder();
    {
        dbf::Table parts;
        parts.open(folder, "parts.DBF");
        for (int id = 1; id <= 3; ++id) {
            parts.clearBuffer();
            parts.setInteger("PARTID", id);
            parts.setText("DESC", QString("part %1").arg(id));
            parts.append();
        }
    }
    // A copy onto the labor table, killed with its new files written and not yet put in place.
    QProcess writer;
    writer.start(QStringLiteral(DBF_PEER_PROCESS),
                 {"killed-before-commit", "copy", folder, "parts.DBF", "labor.dbf"});
    ASSERT_TRUE(writer.waitForFinished(30000));
    // The helper must end by crashing, which leaves staged files behind; the error text is shown
    // if it did not.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
    ASSERT_FALSE(stagedFilesIn(folder).isEmpty());
    const QMap<QString, QByteArray> before = test::FilesIn(folder);

    // Every lock in this folder fails from here on. The empty folder at the end turns this off
    // again.
    os::SetLocksUnavailableIn(folder);
    struct Case {
        widgets::MessageButton answer;
        bool goesOn;
    };
    for (const Case& c : {Case{widgets::MessageButton::No, false}, Case{widgets::MessageButton::Yes, true}}) {
        SCOPED_TRACE(c.goesOn);
        boxes.clear();
        boxes.answerNext(c.answer);
        ProgramRun run;
        run.start();
        ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
        const widgets::MessageRequest& box = boxes.shown()[0];
        EXPECT_EQ(box.caption, "Folder without locks");
        // The box's second line is the folder in native separators, and no table's file is named
        // in it.
        EXPECT_EQ(box.text.section('\n', 1, 1), QDir::toNativeSeparators(folder));
        EXPECT_TRUE(box.text.contains("cannot lock files")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("only if no other workstation uses this folder"));
        EXPECT_FALSE(box.text.contains(".dbf", Qt::CaseInsensitive)) << "no table's file is named";
        EXPECT_EQ(run.closeRequests, c.goesOn ? 0 : 1);
        EXPECT_EQ(run.screen.State.DatabaseOpen, c.goesOn);
        if (!c.goesOn) {
            EXPECT_TRUE(test::FilesIn(folder) == before) << "nothing written before the answer";
            continue;
        }
        EXPECT_TRUE(stagedFilesIn(folder).isEmpty()) << stagedFilesIn(folder).join(' ').toStdString();
        EXPECT_EQ(test::FilesIn(folder).value("labor.dbf"), before.value("labor.dbf"));
        // And the tables take writes.
        test::AppendCustomer(run, 41, "Without locks");
        run.shutDown();
        dbf::Table customers;
        customers.open(folder, "company.dbf");
        ASSERT_GE(customers.recordCount(), 1);
        // Reads the last record directly from company.dbf, which is where the customer appended
        // through the program must be.
        customers.read(customers.recordCount());
        EXPECT_EQ(customers.text("NAME"), "Without locks");
    }
    os::SetLocksUnavailableIn({});
}

// A start on the Estimate tab leaves the catalog lists unread, whatever sort they keep: the Parts tab,
// clicked, shows its parts in the kept sort from the first of them.
TEST(Startup, TheCatalogListsAreReadWhenTheirTabIsFirstShown)
{
    test::ScopedHome home;
    test::TestClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    int byDescription = -1;
    {
        ProgramRun run;
        run.start();
        // The position of "DESC" among the parts' sort index names is the value PSB stores for a
        // sort by description.
        byDescription = static_cast<int>(run.screen.State.SortIndexNames.Parts.indexOf("DESC"));
        // Descriptions that sort the other way round from the file's order.
        test::AppendParts(run, 30, [](int id) { return QStringLiteral("item %1").arg(100 - id); });
        run.screen.State.AutoBackupOff = true;
        run.shutDown();
    }
    ASSERT_GE(byDescription, 0);
    os::SettingsStore().writeInt(core::SettingsKey, "PSB", byDescription);
    ProgramRun run;
    run.screen.show();
    run.start();
    ASSERT_EQ(run.screen.TabControl->currentWidget(), run.screen.Estimate);
    EXPECT_EQ(run.data.PartsTable.rowBuilds(), 0);
    EXPECT_EQ(run.data.LaborTable.rowBuilds(), 0);

    QTabBar& bar = *run.screen.TabControl->tabBar();
    QTest::mouseClick(&bar, Qt::LeftButton, {},
                      bar.tabRect(run.screen.TabControl->indexOf(run.screen.Materials)).center());
    ASSERT_EQ(run.screen.TabControl->currentWidget(), run.screen.Materials);
    dataset::TableComponent& parts = run.data.PartsTable;
    ASSERT_EQ(parts.recordCount(), 30) << parts.indexName().toStdString();
    EXPECT_EQ(parts.currentRow(), 0);
    EXPECT_EQ(parts.text("DESC"), "item 70");
    EXPECT_EQ(run.screen.State.CurrentIds[data::RecordKind::Parts], 30);
    QStringList shown;
    // Collects the descriptions in row order, and they must already be sorted.
    for (int row = 0; row < parts.recordCount(); ++row)
        shown << parts.rowValues(row)[static_cast<size_t>(parts.field("DESC"))].toString();
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    run.screen.State.AutoBackupOff = true;
    run.shutDown();
}
