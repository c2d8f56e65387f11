#include "core/main_screen.h"

#include <QTabWidget>
#include <gtest/gtest.h>

using costrel::core::TMainScreen;

TEST(MainScreen, ShowsTitleAndEightTabsInOrder)
{
    TMainScreen screen;
    EXPECT_EQ(screen.windowTitle(), "Costrel Works");
    ASSERT_EQ(screen.tabs()->count(), 8);
    const QStringList expected{"Customers",    "Estimate",     "Parts and materials", "Labor",
                               "Bid contents", "Bid document", "My company",          "Utilities"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(screen.tabs()->tabText(i), expected[i]);
}
