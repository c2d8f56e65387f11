#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include "platform/dbf/table.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>

#include <csignal>
#include <sys/resource.h>

using namespace costrel;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(ProgramEntry, CreatesTheFormsOnceInOrderBehindTheSplash)
{
    test::ScopedHome home;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    QStringList created;
    bool splashOnScreenThroughout = true;
    entry.BeforeCreate = [&](int, const QString& name) {
        created << name;
        splashOnScreenThroughout = splashOnScreenThroughout && entry.splash() &&
                                   entry.splash()->isVisible() && entry.splash()->windowHandle()->isExposed();
    };
    entry.createForms();
    EXPECT_EQ(created, core::ProgramEntry::formOrder());
    EXPECT_EQ(entry.createdCount(), 36);
    EXPECT_TRUE(splashOnScreenThroughout);
    // It stays until the main window is on the screen.
    ASSERT_NE(entry.splash(), nullptr);
    EXPECT_TRUE(entry.splash()->isVisible());
    ASSERT_NE(entry.mainScreen(), nullptr);
    EXPECT_EQ(entry.mainScreen()->Data, entry.dataModule());
    // The table handlers are bound as soon as the data module exists, and the buttons reach the
    // database selection and the maintenance run.
    EXPECT_NE(entry.mainScreen()->Changes, nullptr);
    EXPECT_NE(entry.mainScreen()->Scrolls, nullptr);
    EXPECT_TRUE(entry.mainScreen()->Hooks.ShowDatabaseSelection);
    EXPECT_TRUE(entry.mainScreen()->Hooks.PackAndReindexAll);
    EXPECT_NE(entry.form("TDatabaseSelection"), nullptr);
    EXPECT_NE(entry.form("TFindAssy"), nullptr);
    // Nothing is opened or written before the main window's start-up runs.
    EXPECT_FALSE(entry.dataModule()->CostrelDatabase.isConnected());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(ProgramEntry, AFailedFormStopsTheCreationWithOneBox)
{
    test::ScopedHome home;
    // The box is not hidden behind the splash, which stays above every window.
    struct Boxes : test::MessageRecorder {
        QPointer<QWidget> splash;
        bool splashUpAtBox = false;
        widgets::MessageButton show(const widgets::MessageRequest& request) override
        {
            splashUpAtBox = splashUpAtBox || (splash && splash->isVisible());
            return MessageRecorder::show(request);
        }
    } boxes;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    QPointer<QWidget>& splash = boxes.splash;
    entry.BeforeCreate = [&](int number, const QString&) {
        splash = entry.splash();
        if (number == 10)
            throw std::runtime_error("cannot build");
    };
    entry.createForms();
    EXPECT_EQ(entry.createdCount(), 9);
    EXPECT_EQ(entry.form("TUpdateNotes"), nullptr);
    EXPECT_EQ(entry.form("TFindAssy"), nullptr);
    EXPECT_NE(entry.form("TAddNotes"), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "CreateForm error");
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_FALSE(boxes.splashUpAtBox);
    EXPECT_EQ(entry.splash(), nullptr);
}

// The splash goes once the main window is on the screen, before the start-up's first step (which may
// ask a question in a box the splash would cover); and at once when the start-up is called off.
TEST(ProgramEntry, TheSplashStaysUntilTheMainWindowIsOnTheScreen)
{
    for (const bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "start-up called off" : "whole start-up");
        test::ScopedHome home;
        core::StartupServices services;
        core::ProgramEntry entry(services);
        entry.createForms();
        core::TMainScreen& screen = *entry.mainScreen();
        ASSERT_NE(entry.splash(), nullptr);
        // The start-up's steps (its timer's events) until the splash is hidden, and the main window then.
        struct Watch : QObject {
            core::TMainScreen* screen = nullptr;
            int steps = 0, stepsBefore = -1;
            bool mainOnScreen = false;
            bool eventFilter(QObject* target, QEvent* event) override
            {
                if (target == screen->Start && event->type() == QEvent::Timer)
                    ++steps;
                if (target != screen->Start && event->type() == QEvent::Hide && stepsBefore < 0) {
                    mainOnScreen = screen->windowHandle() && screen->windowHandle()->isExposed();
                    stepsBefore = steps;
                }
                return false;
            }
        } watch;
        watch.screen = &screen;
        screen.Start->installEventFilter(&watch);
        entry.splash()->installEventFilter(&watch);
        QPointer<QWidget> splash = entry.splash();
        screen.State.StartAborted = aborted;
        screen.show();
        if (aborted) {
            EXPECT_EQ(entry.splash(), nullptr);
            EXPECT_FALSE(splash->isVisible());
            EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return screen.State.TrackingOn; }));
        EXPECT_EQ(entry.splash(), nullptr);
        EXPECT_FALSE(splash->isVisible());
        EXPECT_TRUE(watch.mainOnScreen);
        EXPECT_EQ(watch.stepsBefore, 0);
        EXPECT_GT(watch.steps, 0);
    }
}

// A limit on file sizes (ulimit -f) does not end the program: once it has started, a write past the
// limit fails with the system's reason, "File too large", which the step that wrote shows.
TEST(ProgramEntry, AFileSizeLimitIsToldAsAnErrorNotBySignal)
{
    test::ScopedHome home;
    std::signal(SIGXFSZ, SIG_DFL); // as a fresh process has it
    core::StartupServices services;
    core::ProgramEntry entry(services);

    test::TempFolder folder;
    dbf::createTable(folder.path(), "parts",
                     dbf::TableDef{{{"NAME", dbf::FieldType::Character, 200, 0}}, {}});
    dbf::Table parts;
    parts.open(folder.path(), "parts");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit capped = old;
    capped.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &capped);
    QString reason;
    try {
        for (int i = 0; i < 10; ++i) {
            parts.clearBuffer();
            parts.setText("NAME", QStringLiteral("part %1").arg(i));
            parts.append();
        }
    } catch (const dbf::DbfError& error) {
        reason = error.text();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(reason.contains("File too large")) << reason.toStdString();
    EXPECT_LE(parts.recordCount(), 4);
}
