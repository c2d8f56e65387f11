#include "exchange/win7_advice.h"

#include "data/main_state.h"
#include "support/message_recorder.h"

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

} // namespace
} // namespace costrel::exchange
