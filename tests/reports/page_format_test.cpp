/*
 * Drives TPageFormat::SelectPageFormat through its modal loop, setting the radio groups and
 * clicking from a zero-delay timer, then checks the code it returns. The expectations pair a code
 * with a size index and an orientation index: code 3 shows size 1 and orientation 1, and size 2
 * with orientation 1 returns 5. Closing without Ok returns the code passed in, and a code the
 * groups cannot show leaves them as the last call set them.
 */
#include "reports/page_format.h"

#include "platform/widgets/radio_group.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <functional>

namespace costrel::reports {
namespace {

// Runs SelectPageFormat with user steps taken once the modal dialog is up.
int select(TPageFormat& dialog, int code, bool orientationAllowed, std::function<void()> steps)
{
    // The zero-delay timer fires only once the event loop runs, which is inside the modal
    // SelectPageFormat; closing a still-visible dialog makes the call return even when the steps
    // clicked nothing.
    QTimer::singleShot(0, &dialog, [&dialog, steps] {
        steps();
        if (dialog.isVisible())
            dialog.close();
    });
    return dialog.SelectPageFormat(code, orientationAllowed);
}

TEST(PageFormatTest, ShowsTheCodeAndReturnsTheChoice)
{
    TPageFormat dialog;
    EXPECT_EQ(dialog.windowTitle(), "Page format");
    const int code = select(dialog, 3, true, [&] {
        EXPECT_EQ(dialog.SizeGroup->itemIndex(), 1);
        EXPECT_EQ(dialog.OrientationGroup->itemIndex(), 1);
        EXPECT_TRUE(dialog.OrientationGroup->isEnabled());
        dialog.SizeGroup->setItemIndex(2);
        dialog.Ok->click();
    });
    EXPECT_EQ(code, 5);
}

TEST(PageFormatTest, DisabledOrientationStillCounts)
{
    TPageFormat dialog;
    const int code = select(dialog, 1, false, [&] {
        EXPECT_FALSE(dialog.OrientationGroup->isEnabled());
        EXPECT_EQ(dialog.OrientationGroup->itemIndex(), 1);
        dialog.Ok->click();
    });
    EXPECT_EQ(code, 1);
}

TEST(PageFormatTest, CloseBoxReturnsTheCodePassedIn)
{
    TPageFormat dialog;
    const int code = select(dialog, 2, true, [&] { dialog.SizeGroup->setItemIndex(0); });
    EXPECT_EQ(code, 2);
}

TEST(PageFormatTest, InvalidCodesKeepTheGroupsOfTheLastCall)
{
    TPageFormat dialog;
    // First call of the run: nothing selected, "Ok" keeps the code.
    EXPECT_EQ(select(dialog, 9, true,
                     [&] {
                         EXPECT_EQ(dialog.SizeGroup->itemIndex(), -1);
                         EXPECT_EQ(dialog.OrientationGroup->itemIndex(), -1);
                         dialog.Ok->click();
                     }),
              9);
    // A size with no orientation chosen counts as landscape.
    EXPECT_EQ(select(dialog, 9, true,
                     [&] {
                         dialog.SizeGroup->setItemIndex(1);
                         dialog.Ok->click();
                     }),
              3);
    // Sets the groups to size 2 and orientation 0, so the following call with -1 can show that
    // they stay so.
    select(dialog, 4, true, [&] { dialog.Ok->click(); });
    EXPECT_EQ(select(dialog, -1, true,
                     [&] {
                         EXPECT_EQ(dialog.SizeGroup->itemIndex(), 2);
                         EXPECT_EQ(dialog.OrientationGroup->itemIndex(), 0);
                         dialog.Ok->click();
                     }),
              4);
}

} // namespace
} // namespace costrel::reports
