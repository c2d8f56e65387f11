/*
 * Tests how TWin7Advice::CheckAdministrator turns a yes, no or unknown answer from a supplied test
 * into MainState::IsAdministrator and, unless the answer is yes, shows one advisory message.
 * MessageRecorder captures the boxes that would be shown so their text, caption, buttons and look
 * can be compared. The last test instead lets the real dialog open and inspects it from a
 * zero-delay timer. The other tests cover the restore test built from the data and restore
 * folders, and the note naming the folders that must be writable.
 */
#include "exchange/win7_advice.h"

#include "data/main_state.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

const QString Advice = "For this user, please restart Costrel Works and run as an administrator.";

TEST(Win7Advice, AdvisesEveryoneButAnAdministrator)
{
    // Each case gives the test's answer; std::nullopt stands for a test that could not be made,
    // and it is expected to be treated like a no.
    const struct {
        const char* who;
        std::optional<bool> test;
        bool administrator;
    } cases[] = {
        {"administrator", true, true},
        {"ordinary user", false, false},
        {"test could not be made", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        costrel::test::MessageRecorder boxes;
        data::MainState state;
        // Starting from the opposite of the expected flag proves the check writes IsAdministrator
        // rather than leaving the old value.
        state.IsAdministrator = !c.administrator;
        TWin7Advice::CheckAdministrator(state, Advice, [&c] { return c.test; });
        EXPECT_EQ(state.IsAdministrator, c.administrator);
        if (c.administrator) {
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            // ASSERT rather than EXPECT so that indexing the first box below never runs on an
            // empty list.
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, Advice);
            EXPECT_EQ(boxes.shown()[0].caption, "Windows Advisory");
            EXPECT_EQ(boxes.shown()[0].buttons, widgets::MessageButtons::Ok);
            EXPECT_EQ(boxes.shown()[0].look, widgets::MessageLook::Advisory);
        }
    }
}

TEST(Win7Advice, ARestoreNeedsTheDataAndRestoreFoldersWritable)
{
    test::TempFolder place;
    // A path under this plain file, such as file + "/data", cannot become a folder, which gives an
    // unwritable folder without changing permissions.
    const QString file = place.write("plain file", "x");
    // The first case's restore folder does not exist yet and still counts as writable; an empty
    // restore folder counts as not writable.
    const struct {
        const char* what;
        QString data, restore;
        bool administrator;
    } cases[] = {
        {"both writable", place.path(), place.file("restore"), true}, // restore folder not made yet
        {"data folder under a file", file + "/data", place.path(), false},
        {"restore folder under a file", place.path(), file + "/restore", false},
        {"no restore folder set", place.path(), QString(), false},
    };
    for (const auto& c : cases) {
        costrel::test::MessageRecorder boxes;
        data::MainState state;
        state.DataFolder = c.data;
        state.RestoreFolder = c.restore;
        // The folders are set on state first, since the test passed here is made from state.
        TWin7Advice::CheckAdministrator(state, TWin7Advice::RestoreAdvice, TWin7Advice::RestoreTest(state));
        EXPECT_EQ(state.IsAdministrator, c.administrator) << c.what;
        EXPECT_EQ(boxes.texts(), c.administrator ? QStringList() : QStringList{TWin7Advice::RestoreAdvice})
            << c.what;
    }
}

// The note joins the known folders with "and", names a folder given twice only once, treats an
// empty or all-space folder as unknown, and falls back to "its data folder" when neither is known.
TEST(Win7Advice, TheNoteNamesOnlyTheFoldersKnown)
{
    const struct {
        const char* what;
        QString data, restore, note;
    } cases[] = {
        {"both", "/srv/data", "/srv/restore",
         "(Run Costrel Works as a user who may write to /srv/data and /srv/restore)"},
        {"restore folder not read yet", "/srv/data", "",
         "(Run Costrel Works as a user who may write to /srv/data)"},
        {"data folder unknown", "", "/srv/restore",
         "(Run Costrel Works as a user who may write to /srv/restore)"},
        {"one folder for both", "/srv/data", "/srv/data",
         "(Run Costrel Works as a user who may write to /srv/data)"},
        {"neither", "", " ", "(Run Costrel Works as a user who may write to its data folder)"},
    };
    for (const auto& c : cases) {
        data::MainState state;
        state.DataFolder = c.data;
        state.RestoreFolder = c.restore;
        EXPECT_EQ(TWin7Advice::WriteAccessNote(state), c.note) << c.what;
    }
}

TEST(Win7Advice, TheWindowShowsTheAdviceBoldAndCentredAndTheFoldersToWrite)
{
    data::MainState state;
    state.DataFolder = "/srv/costrel/data";
    state.RestoreFolder = "/srv/costrel/restore";
    struct Seen {
        QString caption, first, second;
        // borderIcons starts true so that a callback that never ran cannot pass the EXPECT_FALSE
        // below; the flags expected true start false for the same reason.
        bool bold = false, centred = false, onTop = false, borderIcons = true, closedByOk = false;
    } seen;
    // CheckAdministrator blocks in the modal dialog, so this zero-delay timer runs inside its
    // event loop, reads the window and then clicks Ok to let the call return.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog the callback returns early, leaving the defaults in seen so the
        // expectations below fail.
        if (!window)
            return;
        auto* first = window->findChild<QLabel*>("Label1");
        auto* second = window->findChild<QLabel*>("Label2");
        seen.caption = window->windowTitle();
        seen.first = first->text();
        seen.second = second->text();
        seen.bold = first->font().bold();
        seen.centred = first->alignment().testFlag(Qt::AlignHCenter);
        const Qt::WindowFlags flags = window->windowFlags();
        seen.onTop = flags.testFlag(Qt::WindowStaysOnTopHint);
        seen.borderIcons = flags.testAnyFlags(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                              Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        QTest::mouseClick(window->findChild<QPushButton*>("Ok"), Qt::LeftButton);
        // Read straight after the click, so the window must already be hidden when Ok's click
        // handling returns.
        seen.closedByOk = !window->isVisible();
    });
    TWin7Advice::CheckAdministrator(state, TWin7Advice::RestoreAdvice,
                                    [] { return std::optional<bool>(false); });
    EXPECT_FALSE(state.IsAdministrator);
    EXPECT_EQ(seen.caption, "Windows Advisory");
    EXPECT_EQ(seen.first,
              "Please restart Costrel Works and run as an administrator before restoring a backup.");
    EXPECT_EQ(seen.second,
              "(Run Costrel Works as a user who may write to /srv/costrel/data and /srv/costrel/restore)");
    EXPECT_TRUE(seen.bold);
    EXPECT_TRUE(seen.centred);
    EXPECT_TRUE(seen.onTop);
    EXPECT_FALSE(seen.borderIcons);
    EXPECT_TRUE(seen.closedByOk);
}

} // namespace
} // namespace costrel::exchange
