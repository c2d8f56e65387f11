// Columns that share a grid's room: the widest give way first, none below its floor.
#include "platform/widgets/column_fit.h"

#include <gtest/gtest.h>

using costrel::widgets::SharedWidths;

// Each case expects the widest columns to shrink toward one common width until the sum fits the
// room; e.g. wanted {200, 300} in 300 gives {150, 150}, but a floor of 180 on the first holds it
// there, leaving 120 for the second.
TEST(ColumnFit, TheWidestColumnsGiveWayFirstDownToTheirFloors)
{
    const struct {
        const char* what;
        // The wanted widths and their floors line up by column; a floor caps how far that column
        // may be cut.
        std::vector<int> wanted, floors;
        int room;
        // The expected widths; where the floors together exceed the room, as in {180, 200} against
        // 300, the wanted widths come back uncut.
        std::vector<int> shared;
    } cases[] = {
        {"room for all", {60, 300, 50}, {60, 50, 50}, 500, {60, 300, 50}},
        {"room exactly", {60, 300, 50}, {60, 50, 50}, 410, {60, 300, 50}},
        {"one long name cut to the room left", {60, 300, 50}, {60, 50, 50}, 300, {60, 190, 50}},
        {"the wider of two gives way alone", {200, 300}, {40, 40}, 450, {200, 250}},
        {"both cut to a common width", {200, 300}, {40, 40}, 300, {150, 150}},
        {"a floor above the common width stands", {200, 300}, {180, 40}, 300, {180, 120}},
        {"floors wider than the room: nothing cut, the grid scrolls",
         {200, 300},
         {180, 200},
         300,
         {200, 300}},
        {"floors that just fit", {200, 300}, {180, 120}, 300, {180, 120}},
        {"a wanted width under its floor's share stays", {30, 300}, {40, 40}, 200, {30, 170}},
        {"an odd pixel left over", {100, 100}, {0, 0}, 101, {50, 50}},
        {"no columns", {}, {}, 0, {}},
    };
    // The whole vector is compared, so a result of the wrong length fails too; the case's name
    // labels any failure.
    for (const auto& c : cases)
        EXPECT_EQ(SharedWidths(c.wanted, c.floors, c.room), c.shared) << c.what;
}
