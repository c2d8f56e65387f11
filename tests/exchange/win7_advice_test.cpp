#include "exchange/win7_advice.h"

#include "data/main_state.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

const QString Advice = "For this user, please restart Costrel Works and run as an administrator.";

TEST(Win7Advice, AdvisesEveryoneButAnAdministrator)
{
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
        state.IsAdministrator = !c.administrator;
        TWin7Advice::CheckAdministrator(state, Advice, [&c] { return c.test; });
        EXPECT_EQ(state.IsAdministrator, c.administrator);
        if (c.administrator) {
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, Advice);
            EXPECT_EQ(boxes.shown()[0].caption, "Windows Advisory");
            EXPECT_EQ(boxes.shown()[0].buttons, widgets::MessageButtons::Ok);
        }
    }
}

TEST(Win7Advice, OlderWindowsCountsAsAdministratorWithoutAsking)
{
    costrel::test::MessageRecorder boxes;
    data::MainState state;
    state.OlderWindows = true;
    bool asked = false;
    TWin7Advice::CheckAdministrator(state, Advice, [&asked] {
        asked = true;
        return std::optional<bool>(false);
    });
    EXPECT_TRUE(state.IsAdministrator);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(Win7Advice, ARestoreNeedsTheDataAndRestoreFoldersWritable)
{
    test::TempFolder place;
    const QString file = place.write("plain file", "x");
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
        TWin7Advice::CheckAdministrator(state, TWin7Advice::RestoreAdvice, TWin7Advice::RestoreTest(state));
        EXPECT_EQ(state.IsAdministrator, c.administrator) << c.what;
        EXPECT_EQ(boxes.texts(), c.administrator ? QStringList() : QStringList{TWin7Advice::RestoreAdvice})
            << c.what;
    }
}

} // namespace
} // namespace costrel::exchange
