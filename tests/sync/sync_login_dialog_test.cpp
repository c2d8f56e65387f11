/*
 * Tests the sync login dialog and the sync trace window by driving them directly. The fixture
 * gives the dialog a fresh parameters table and types into it from a zero-delay timer, so the
 * typing runs inside the dialog's modal loop. Each test then checks the message boxes recorded and
 * the login stored afterwards.
 */
#include "sync/sync_login_dialog.h"
#include "sync/sync_store_fixture.h"
#include "sync/sync_trace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace costrel::sync {
namespace {

class LoginDialog : public ::testing::Test {
protected:
    costrel::test::ScopedHome home;
    test::SyncStore store;
    costrel::test::MessageRecorder boxes;
    TSyncLogin dialog{store.data.ParamsTable};

    // Types into the dialog and presses OK while it runs modally; returns what it gave.
    bool typeAndPress(const QString& user, const QString& password, SyncLogin& login)
    {
        // A zero-delay timer fires only after AskForLogin has entered its modal loop, so the
        // fields are filled and OK pressed while the dialog is running.
        QTimer::singleShot(0, [&] {
            dialog.UserName->setText(user);
            dialog.Password->setText(password);
            dialog.DoneClick();
            // DoneClick leaves the dialog visible when it refuses the login; cancelling then ends
            // the modal run so AskForLogin returns false instead of waiting.
            if (dialog.isVisible())
                dialog.CancelClick();
        });
        return dialog.AskForLogin(login);
    }
};

TEST_F(LoginDialog, AcceptsATrimmedLoginAndStoresIt)
{
    EXPECT_EQ(dialog.windowTitle(), QString("Sync login"));
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    SyncLogin login;
    // The spaces around " builder " are dropped before the name is checked and stored.
    ASSERT_TRUE(typeAndPress(" builder ", "secret1", login));
    EXPECT_EQ(login.UserName, QString("builder"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    const SyncLogin stored = ReadStoredLogin(store.data.ParamsTable);
    EXPECT_EQ(stored.UserName, QString("builder"));
    EXPECT_EQ(stored.Password, QString("secret1"));
}

TEST_F(LoginDialog, RefusesShortOrForbiddenLoginsAndStoresNothing)
{
    struct Case {
        const char* user;
        const char* password;
        const char* box;
    };
    for (const Case& c :
         {Case{"abc", "secret1", "Sync user name and password must be at least 4 characters long"},
          Case{"my user", "secret1", "Characters , &, \" or spaces not allowed in login"},
          Case{"user", "a&b&c", "Characters , &, \" or spaces not allowed in login"}}) {
        boxes.clear();
        SyncLogin login;
        EXPECT_FALSE(typeAndPress(c.user, c.password, login));
        // Exactly one advisory is expected for each refused login; the recorder is cleared at the
        // start of each case.
        ASSERT_EQ(boxes.shown().size(), 1) << c.user;
        EXPECT_EQ(boxes.shown()[0].text, QString(c.box));
        EXPECT_EQ(boxes.shown()[0].caption, QString("Sync advisory"));
        // A refused login leaves no user name in the parameters table.
        EXPECT_TRUE(ReadStoredLogin(store.data.ParamsTable).UserName.isEmpty());
    }
}

TEST(TraceWindow, HasItsFixedSizeAndMemo)
{
    TSyncDb window;
    EXPECT_EQ(window.windowTitle(), QString("Sync trace"));
    EXPECT_EQ(window.size(), QSize(682, 502));
    window.appendLine("Start sync: Initiate connection");
    EXPECT_EQ(window.Memo->toPlainText(), QString("Start sync: Initiate connection"));
    window.clearTrace();
    EXPECT_TRUE(window.Memo->toPlainText().isEmpty());
}

} // namespace
} // namespace costrel::sync
