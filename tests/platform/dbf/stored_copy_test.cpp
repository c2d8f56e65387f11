// Copies of many fields' stored bytes between structures, planned once.
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

TEST(DbfStoredCopy, CopiesRangesAndGivesBlankNumbersAndLogicalsTheirEmptyValue)
{
    TempFolder dir;
    // The target has the source's first three fields side by side (one range), a field of its own
    // between, and the rest in another order.
    createTable(dir.path(), "old",
                TableDef{{{"CODE", FieldType::Character, 6, 0},
                          {"QTY", FieldType::Numeric, 5, 0},
                          {"PRICE", FieldType::Numeric, 12, 2},
                          {"OK", FieldType::Logical, 1, 0},
                          {"WHEN", FieldType::Date, 8, 0}},
                         {}});
    createTable(dir.path(), "new",
                TableDef{{{"CODE", FieldType::Character, 6, 0},
                          {"QTY", FieldType::Numeric, 5, 0},
                          {"PRICE", FieldType::Numeric, 12, 2},
                          {"EXTRA", FieldType::Numeric, 3, 0},
                          {"OK", FieldType::Logical, 1, 0},
                          {"WIDE", FieldType::Character, 9, 0}},
                         {}});
    Table from, to;
    from.open(dir.path(), "old");
    to.open(dir.path(), "new");
    const std::vector<std::pair<int, int>> pairs{{0, 0}, {1, 1}, {2, 2}, {4, 3}};
    const Table::StoredCopyPlan plan = to.planStoredCopy(from, pairs);
    EXPECT_EQ(plan.ranges.size(), 2u);

    const struct {
        const char* code;
        QVariant qty, price, ok; // null: blank in the source
        std::int64_t qtyOut;
        double priceOut;
        const char* okOut;
    } cases[] = {{"AB", 7, -12.5, true, 7, -12.5, "T"},
                 {"", {}, {}, {}, 0, 0, "F"},
                 {"  x ", 0, 0.0, false, 0, 0, "F"}};
    for (const auto& c : cases) {
        from.clearBuffer();
        from.setText("CODE", QString::fromLatin1(c.code));
        from.setValue("QTY", c.qty);
        from.setValue("PRICE", c.price);
        from.setValue("OK", c.ok);
        from.append();
        to.clearBuffer();
        to.setInteger("EXTRA", 9);
        to.copyStored(from, plan);
        EXPECT_EQ(to.bytes("CODE"), from.bytes("CODE")) << c.code;
        EXPECT_FALSE(to.isBlank("QTY")) << c.code;
        EXPECT_EQ(to.integer("QTY"), c.qtyOut) << c.code;
        EXPECT_DOUBLE_EQ(to.number("PRICE"), c.priceOut) << c.code;
        EXPECT_EQ(to.text("OK"), QString::fromLatin1(c.okOut)) << c.code;
        EXPECT_EQ(to.integer("EXTRA"), 9) << c.code; // left alone
    }
    // '?' is a blank logical too.
    from.clearBuffer();
    from.setText("OK", "?");
    to.clearBuffer();
    to.copyStored(from, plan);
    EXPECT_EQ(to.text("OK"), "F");

    // Only fields stored alike: another width, a date or a memo cannot be copied as bytes.
    for (const std::pair<int, int>& bad : {std::pair{5, 0}, std::pair{3, 1}, std::pair{0, 4}})
        EXPECT_THROW(to.planStoredCopy(from, {bad}), DbfError) << bad.first << "," << bad.second;
}
