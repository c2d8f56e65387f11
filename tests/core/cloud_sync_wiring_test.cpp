/*
 * Drives the cloud sync buttons on the Utilities tab of a started program. The first test checks
 * their captions, the box shown with no server set, and the status text when the server cannot be
 * reached. The second points the sync at a server that never answers and checks that Cancel
 * appears, that Force sync is ignored meanwhile, and that Cancel ends the run. Results are read
 * from a MessageRecorder and from status texts captured by recordStatuses.
 */
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"
#include "sync/sync_login.h"
#include "sync/sync_runner.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// Keeps "panel:text" of every status text the window shows.
void recordStatuses(ProgramRun& run, QStringList& statuses)
{
    // The previous handler is copied before being replaced and is called from the wrapper, so the
    // window still shows each text; a text "x" in panel 1 is kept as "1:x".
    const auto shown = run.screen.State.ShowStatusText;
    run.screen.State.ShowStatusText = [&statuses, shown](int panel, const QString& text) {
        statuses.append(QString::number(panel) + ":" + text);
        shown(panel, text);
    };
}

} // namespace

TEST(CloudSyncWiring, TheUtilitiesTabStartsTheSyncAndSaysWhenNoServerIsSet)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    auto* sync = run.screen.Utilities->findChild<QPushButton*>("SyncToCloud");
    auto* force = run.screen.Utilities->findChild<QPushButton*>("ForceSync");
    ASSERT_TRUE(sync && force);
    EXPECT_EQ(sync->text(), QString("Sync with cloud"));
    EXPECT_EQ(sync->toolTip(), QString("Sync database with cloud"));
    EXPECT_EQ(force->text(), QString("Force sync"));
    EXPECT_EQ(force->toolTip(), QString("Force this database into cloud"));

    // Cleared so that the count below covers only boxes raised by this click.
    boxes.clear();
    sync->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("No sync server is configured"));

    // With a server that cannot be reached and a stored login, the check fails in the status bar.
    sync::SyncServerSettings{"http://127.0.0.1:1/", {}}.write();
    // With a server and a login stored, the next click gets past the server check and reports the
    // failed connection to port 1 in panel 1 rather than in a box.
    sync::StoreLogin(run.data.ParamsTable, {"user1", "secret1"});
    QStringList statuses;
    recordStatuses(run, statuses);
    boxes.clear();
    sync->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(statuses.contains("1:HTTP request failure"));
}

TEST(CloudSyncWiring, ASyncThatHangsKeepsOtherButtonsDeafAndCancelEndsIt)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    ProgramRun run;
    run.start();
    test::SilentServer silent;
    sync::SyncServerSettings{QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()), {}}.write();
    sync::StoreLogin(run.data.ParamsTable, {"user1", "secret1"});
    QStringList statuses;
    recordStatuses(run, statuses);
    auto* sync = run.screen.Utilities->findChild<QPushButton*>("SyncToCloud");
    auto* force = run.screen.Utilities->findChild<QPushButton*>("ForceSync");
    auto* cancel = run.screen.Utilities->findChild<QPushButton*>("CancelSync");
    ASSERT_TRUE(sync && force && cancel);
    EXPECT_TRUE(cancel->isHidden());
    // Clicks reach only a window on the screen, on the tab in front.
    if (auto* tabs = qobject_cast<QTabWidget*>(run.screen.Utilities->parentWidget()->parentWidget()))
        tabs->setCurrentWidget(run.screen.Utilities);
    run.screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run.screen));

    bool cancelShown = false;
    // The sync click below returns only when the run ends, so this timer fires while the run waits
    // on the silent server; it records whether Cancel is usable at that moment, then clicks Force
    // sync and Cancel in that order.
    QTimer::singleShot(200, [&] {
        cancelShown = cancel->isVisibleTo(run.screen.Utilities) && cancel->isEnabled();
        QTest::mouseClick(force, Qt::LeftButton); // ignored: no "force" box is asked for
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(statuses.contains("1:Sync cancelled")) << statuses.join(" | ").toStdString();
    // The click was answered at once, before the run wound up.
    const qsizetype cancelling = statuses.indexOf(QString::fromUtf8("0:Cancelling\u2026"));
    EXPECT_GE(cancelling, 0);
    EXPECT_LT(cancelling, statuses.indexOf("1:Sync cancelled"));
    EXPECT_FALSE(statuses.contains("1:HTTP request failure"));
    EXPECT_TRUE(cancel->isHidden());
}
