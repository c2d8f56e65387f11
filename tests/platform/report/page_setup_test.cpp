/*
 * Checks that page format codes 0 to 5 each give a known printable size, and that other codes are
 * refused with the setup unchanged.
 */
#include "platform/report/page_setup.h"

#include <gtest/gtest.h>

namespace costrel::report {
namespace {

TEST(PageSetupTest, PrintableSizesOfEveryFormat)
{
    struct Case {
        int code;
        QSizeF printable;
    };
    // Each odd code is the even code before it with width and height swapped.
    const Case cases[] = {{0, {720, 960}},  {1, {960, 720}},  {2, {720, 1248}},
                          {3, {1248, 720}}, {4, {697, 1027}}, {5, {1027, 697}}};
    for (const Case& c : cases) {
        PageSetup setup;
        ASSERT_TRUE(applyPageFormatCode(c.code, setup));
        EXPECT_EQ(setup.printableSize(), c.printable) << c.code;
    }
}

TEST(PageSetupTest, CodesOutsideTheTableLeaveTheSetupAsItWas)
{
    PageSetup setup;
    applyPageFormatCode(3, setup);
    for (int code : {-1, 6, 7, 9}) {
        EXPECT_FALSE(applyPageFormatCode(code, setup));
        // Code 3, applied above, is Legal landscape, and each refused code must leave both fields
        // as they were.
        EXPECT_EQ(setup.paper, PaperSize::Legal);
        EXPECT_EQ(setup.orientation, Orientation::Landscape);
    }
}

} // namespace
} // namespace costrel::report
