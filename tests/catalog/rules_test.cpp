#include "catalog/catalog_find.h"
#include "catalog/catalog_hints.h"
#include "catalog/hours_split.h"
#include "data/view_filter.h"

#include "catalog_fixture.h"

#include <cmath>

namespace costrel::catalog::test {
namespace {

struct SplitCase {
    float stored;
    int hours, minutes;
};

TEST(HoursSplit, ShowsWholeHoursThenRoundedMinutes)
{
    const SplitCase cases[] = {{1.5f, 1, 30},  {1.999f, 1, 60}, {-1.5f, -1, -30}, {0.0f, 0, 0},
                               {2.25f, 2, 15}, {0.75f, 0, 45},  {10.0f, 10, 0}};
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.stored);
        const HoursAndMinutes split = SplitHours(c.stored);
        EXPECT_EQ(split.hours, c.hours);
        EXPECT_EQ(split.minutes, c.minutes);
    }
}

struct JoinCase {
    double hours, minutes;
    float stored;
};

TEST(HoursSplit, JoinsHoursAndMinutesInSinglePrecision)
{
    const JoinCase cases[] = {{1, 30, 1.5f},  {1, 60, 2.0f},    {0, 90, 1.5f}, {-1, -30, -1.5f},
                              {2, 15, 2.25f}, {0, 7.5, 0.125f}, {0, 0, 0.0f}};
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(JoinHours(c.hours, c.minutes), c.stored);
    }
    // What the dialog shows for 1.999 goes back in as 2.
    const HoursAndMinutes shown = SplitHours(1.999f);
    EXPECT_EQ(JoinHours(shown.hours, shown.minutes), 2.0f);
}

TEST(HoursSplit, ParsesTheLocaleNumbersAndRefusesOtherText)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ParseHoursText(""), 0.0);
    EXPECT_EQ(ParseHoursText("  "), 0.0);
    EXPECT_EQ(ParseHoursText("7.5"), 7.5);
    EXPECT_EQ(ParseHoursText("-2"), -2.0);
    EXPECT_EQ(ParseHoursText("1h"), std::nullopt);
    EXPECT_EQ(ParseHoursText("abc"), std::nullopt);
    EXPECT_EQ(ParseHoursText("nan"), std::nullopt);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ParseHoursText("7,5"), 7.5);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(CatalogHints, PartsGridHintsFollowTheHelpLevel)
{
    const QString vendor = QStringLiteral("Supplier");
    EXPECT_EQ(PartsGridCellHint("PRICE", 1, vendor), "Type-in the unit price for this item");
    EXPECT_EQ(PartsGridCellHint("PRICE", 0, vendor),
              "Type-in the unit price for this item\n\nDouble-click to put this item into the estimate");
    EXPECT_EQ(PartsGridCellHint("PRICE", 2, vendor), std::nullopt);
    EXPECT_EQ(PartsGridCellHint("VENDOR", 1, vendor),
              "Type-in new or left-click and pick a Supplier from pull-down list");
    EXPECT_EQ(PartsGridCellHint("ORDER", 1, vendor), "");
    EXPECT_EQ(PartsGridCellHint("ORDER", 0, vendor), "\n\nDouble-click to put this item into the estimate");
    EXPECT_EQ(PartsGridCellHint("cBasis", 1, vendor),
              "To change, select a parts cost basis and click Change button");
    EXPECT_EQ(LaborGridCellHint("HOURS", 1, vendor),
              "Type-in the numbers of hours (whole or fractional) to do this task");
    EXPECT_EQ(
        LaborGridCellHint("SUBC", 0, vendor),
        "Type-in new or left-click and pick a Supplier from pull-down list\n\nDouble-click to put labor item "
        "into the estimate");
    EXPECT_EQ(RateGridCellHint("RATE", 2), std::nullopt);
    EXPECT_EQ(RateGridCellHint("DESC", 1), "Type-in a description for this labor rate");
    EXPECT_EQ(CostBasisGroupHint(1), "");
}

class FindTest : public CatalogFixture {};

TEST_F(FindTest, FindsLiveRecordsHoldingEveryWord)
{
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 1);
        t.setText("DESC", "Copper pipe 1/2 inch");
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 2);
        t.setText("DESC", "PIPE, copper, 3/4");
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 3);
        t.setText("DESC", "Copper pipe elbow");
        t.setBoolean("DELETEDX", true);
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 4);
        t.setText("DESC", "Steel pipe");
    });
    const FindResult found = FindByWords(data.PartsTable3, "DESC", "PARTID", "  copper,pipe ");
    EXPECT_EQ(found.matches, 2);
    EXPECT_EQ(found.filter, "((PARTID = 1) OR (PARTID = 2)) AND (NOT DELETEDX)");

    // Only a soft-deleted record matches: no match at all.
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "elbow").matches, 0);
    // A phrase of one character finds nothing.
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", " a ").matches, 0);
    // Quotes in a phrase are words like any other; the filter holds ids only.
    const FindResult quoted = FindByWords(data.PartsTable3, "DESC", "PARTID", "' OR 'x'='x");
    EXPECT_EQ(quoted.matches, 0);
    EXPECT_TRUE(quoted.filter.isEmpty());
}

TEST_F(FindTest, TextsBeyondAsciiFollowTheFullRule)
{
    const std::pair<int, const char*> rows[] = {
        {1, "Weiße Straße"}, {2, "STRASSE"}, {3, "Strasbourg"}, {4, "Crème brûlée"}};
    for (const auto& [id, desc] : rows)
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", id);
            t.setText("DESC", QString::fromUtf8(desc));
        });
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "strasse").filter,
              "((PARTID = 1) OR (PARTID = 2)) AND (NOT DELETEDX)");
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "CRÈME").matches, 1);
    EXPECT_EQ(FindByWords(data.PartsTable3, "DESC", "PARTID", "stras,bou").matches, 1);
}

TEST_F(FindTest, AVendorFilterMatchesOnlyTheVendorAsTyped)
{
    const QString sly = QStringLiteral("O'Brien' OR 'x'='x");
    add(data.PartsTable3, [&](TableComponent& t) {
        t.setInteger("PARTID", 1);
        t.setText("VENDOR", sly);
    });
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 2);
        t.setText("VENDOR", "x");
    });
    TableComponent& view = data.PartsTable;
    view.setFilter(data::LiveRecordsWithText("VENDOR", sly));
    view.setFiltered(true);
    view.refresh();
    ASSERT_EQ(view.recordCount(), 1);
    EXPECT_EQ(view.integer("PARTID"), 1);
}

TEST(FindFields, ByItemOfTheLookupGroup)
{
    EXPECT_EQ(FindField(0, "VENDOR"), "CODE");
    EXPECT_EQ(FindField(1, "VENDOR"), "DESC");
    EXPECT_EQ(FindField(2, "SUBC"), "SUBC");
}

} // namespace
} // namespace costrel::catalog::test
