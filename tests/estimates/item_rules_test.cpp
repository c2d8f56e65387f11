// Pick lists, the typed quantities and prices, the price override and the duplicate of a row.
#include "adding_fixture.h"
#include "estimates/entry_rules.h"
#include "estimates/grid_hints.h"
#include "estimates/item_edits.h"
#include "estimates/pick_lists.h"
#include "platform/money/cents.h"

#include <QLocale>

#include <cmath>

namespace costrel::estimates::test {
namespace {

constexpr RecordId Estimate = 600;

// Values get four decimals, ties to even: 0.03125f is an exact tie and goes down to 0.0312, while
// 0.03135f goes up to 0.0314. Trailing zeros are dropped, so 13 gives "13", and no group separator
// appears in 1234567.
TEST(PriceEntryText, FourDecimalsTiesToEvenWithoutTrailingZeros)
{
    const std::pair<float, const char*> cases[] = {
        {12.5f, "12.5"},      {12.50f, "12.5"},  {0.03125f, "0.0312"}, {0.03135f, "0.0314"},
        {1.23456f, "1.2346"}, {0.1f, "0.1"},     {13, "13"},           {0, "0"},
        {1234567, "1234567"}, {-2.25f, "-2.25"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PriceEntryText(value), QString::fromLatin1(text)) << value;
}

TEST(PriceEntryText, UsesTheLocaleSeparatorBothWays)
{
    // Under the German locale the comma is both written and accepted as the decimal separator,
    // still with no group separator. The default goes back to US English afterwards.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PriceEntryText(1234.5f), "1234,5");
    EXPECT_EQ(ParsePriceEntry("12,5"), 12.5f);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ParsePriceEntry, TakesNumbersOnly)
{
    // The locale is set here because the rejections below depend on the point being the separator:
    // under US English "12,5" fails.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ParsePriceEntry("13"), 13.0f);
    EXPECT_EQ(ParsePriceEntry(" 1.2346 "), 1.2346);
    // Kept as typed, however large: no cent is lost to single precision.
    EXPECT_EQ(ParsePriceEntry("372239.65"), 372239.65);
    // The text is made from the value as given, so 3333333.33 keeps both its decimals.
    EXPECT_EQ(PriceEntryText(3333333.33), "3333333.33");
    // Each of these gives an empty optional: a comma, letters, empty input, an overflowing
    // exponent, nan and a second point.
    for (const char* bad : {"12,5", "abc", "", "1e400", "nan", "12.5.1"})
        EXPECT_FALSE(ParsePriceEntry(QString::fromLatin1(bad))) << bad;
}

TEST(ParseAssemblyQuantity, AboveZeroAndWithinTheQuantityField)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Only values above zero and below 10^13 are accepted, after trimming spaces. 9999999999999
    // passes and 10000000000000 fails, as do zero, negatives, "1e-50" and "inf".
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1", 1.0},
        {" 2.5 ", 2.5},
        {"0.125", 0.125},
        {"32767", 32767.0},
        // The box's arrows stop at 32767; typing does not.
        {"32767.5", 32767.5},
        {"9999999999999", 9999999999999.0},
        {"10000000000000", std::nullopt},
        {"-0.5", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"seven", std::nullopt},
        {"1e-50", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& [text, quantity] : cases)
        EXPECT_EQ(ParseAssemblyQuantity(QString::fromLatin1(text)), quantity) << text;
}

TEST(EstimateCellText, ByColumnAndRowKind)
{
    struct Case {
        const char* field;
        bool isPart;
        int type;
        const char* text;
    };
    // Field names match in any case (FEET, Feet, meters, METERS), and the text depends on the part
    // flag and type. Feet are editable for type 2, meters for type 6, and the amount text names
    // the inputs used by types 3, 5 and 9, with none for type 1. Labor rows get labor texts and
    // N/A for weight and length.
    const Case cases[] = {
        {"cPrice", true, 4, "Double-click to edit Price per"},
        {"cPrice", false, 1, "Double-click to edit individual item labor rate"},
        {"S3", false, 1, "Double-click to change taxable status"},
        {"VENDOR", true, 4, "Type-in new or left-click and pick a Supplier from pull-down list"},
        {"cType", false, 1, "Labor item"},
        {"cWeight", false, 1, "N/A"},
        {"cHours", true, 4, "N/A"},
        {"cAmount", true, 3, "Calculated from qty, Price per, weight and length"},
        {"cAmount", true, 5, "Calculated from qty, Price per and length"},
        {"cAmount", true, 9, "Calculated from qty and Price per"},
        {"cAmount", true, 1, ""},
        {"cAmount", false, 1, "Calcuated from qty, T. Hours and labor rate"},
        {"FEET", true, 2, "Type-in the number of feet"},
        {"Feet", true, 5, "Feet N/A"},
        {"INCHES", false, 1, "N/A"},
        {"meters", true, 6, "Type-in whole or fractional length in meters"},
        {"METERS", true, 3, "Meters N/A"},
        {"ASSY", true, 4, ""},
        {"ORDER", true, 4, ""},
    };
    for (const Case& c : cases) {
        // HintCell holds field, title, current value, part flag and type; the second argument of
        // EstimateCellText names the list in the VENDOR text.
        HintCell cell{c.field, "Title", "", c.isPart, c.type};
        EXPECT_EQ(EstimateCellText(cell, "Supplier"), QString::fromLatin1(c.text))
            << c.field << " " << c.type;
    }
    // The SECTION text uses the cell's value and title, "North" and "Section".
    HintCell section{"SECTION", "Section", "North", true, 4};
    EXPECT_EQ(EstimateCellText(section, {}), "Double-click to edit North Section notes");
}

TEST(EstimateCellHint, TheHelpLevelAddsOrRemovesSentences)
{
    const HintCell assy{"ASSY", "Assembly", "", true, 4};
    // Level 1 gives an empty but non-null string and level 2 a null one. Level 0 joins the cell
    // text, the pick-list sentence and the add-item sentence with blank lines, so with no cell
    // text for ASSY the result starts with the separator.
    EXPECT_EQ(EstimateCellHint(assy, {}, 1), "");
    EXPECT_FALSE(EstimateCellHint(assy, {}, 1).isNull());
    EXPECT_EQ(EstimateCellHint(assy, {}, 0),
              "\n\nAdd an estimate item by Double-clicking on a part / material or labor item");
    EXPECT_TRUE(EstimateCellHint(assy, {}, 2).isNull());
    const HintCell location{"LOCATION", "Room", "Attic", true, 4};
    EXPECT_EQ(
        EstimateCellHint(location, {}, 0),
        "Double-click to edit Attic Room notes\n\nType-in new or left-click and pick a Room from pull-down "
        "list\n\nAdd an estimate item by Double-clicking on a part / material or labor item");
}

TEST(RoundCents, HalfAwayFromZeroOnTheShortestText)
{
    // Halves are judged on the shortest decimal text of the value: 2.675 and 1.005 are stored a
    // little below the half yet still round up, and negatives round away from zero.
    const std::pair<double, double> cases[] = {
        {0.125, 0.13},
        {-0.125, -0.13},
        {2.675, 2.68},
        {1.005, 1.01},
        {10.0, 10.0},
        {1234567.125, 1234567.13},
        {1e9 + 0.015, 1e9 + 0.02},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_DOUBLE_EQ(costrel::money::RoundCents(value), rounded) << value;
}

TEST(PickListBuilder, TrimsDropsBlanksKeepsCaseAndFirstOccurrence)
{
    PickListBuilder list;
    // Values are trimmed, blanks are dropped and later duplicates ignored, with case significant:
    // "ann" and "Ann" both stay, in first-seen order.
    for (const char* value : {"  North ", "ann", "", "   ", "Ann", "North", "ann", "South", " North"})
        list.add(QString::fromLatin1(value));
    EXPECT_EQ(list.values(), (QStringList{"North", "ann", "Ann", "South"}));
}

class ItemRulesTest : public AddingFixture {
protected:
    // Appends an item of the test estimate with the given section, location and vendor, clearing
    // s4 for a hidden member. A soft-deleted row is made by setting DELETEDX directly on the
    // engine table, at the record FindEstimateRecord finds.
    RecordId row(const QString& section, const QString& location, const QString& vendor, bool deleted = false,
                 bool member = false)
    {
        EstimateItemValues v;
        v.pid = Estimate;
        v.code = "C";
        v.section = section;
        v.location = location;
        v.vendor = vendor;
        v.keepSection = true;
        v.s4 = !member;
        const RecordId estid = writer.AppendEstimateItem(v);
        if (deleted) {
            dbf::Table& f = data.EstimateTable2.engineTable();
            f.read(FindEstimateRecord(index, Estimate, estid));
            f.setBoolean("DELETEDX", true);
            f.write();
        }
        return estid;
    }
    // Adds one estimator record with the given PID, name and DELETEDX flag, stamped 1.
    void estimator(RecordId pid, const char* name, bool deleted = false)
    {
        add(data.EstimatorTable2, [&](TableComponent& t) {
            t.setInteger("PID", pid);
            t.setText("NAME", name);
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1);
        });
    }
};

TEST_F(ItemRulesTest, EstimatorListHasAnnAndAnnButNoRemovedName)
{
    estimator(1, "Ann");
    estimator(2, "Zed", true);
    estimator(3, "ann");
    estimator(4, " Ann ");
    // "Zed" is removed and left out, " Ann " trims to a duplicate of "Ann", and "ann" differs by
    // case so it stays.
    EXPECT_EQ(EstimatorPickList(data.EstimatorTable2), (QStringList{"Ann", "ann"}));
}

TEST_F(ItemRulesTest, SectionAndLocationListsReadEveryRowOfTheEstimate)
{
    row("  North ", "Roof", "V1");
    row("Basement", "", "V2", true);        // soft-deleted rows still count
    row("North", "Attic", "", false, true); // and hidden members
    writer.AppendEstimateItem([] {
        EstimateItemValues other;
        other.pid = Estimate + 1;
        other.section = "Elsewhere";
        other.keepSection = true;
        return other;
    }());
    // Soft-deleted rows and hidden members count, but the row of the next estimate does not. The
    // empty location is dropped, and " North " merges with "North".
    EXPECT_EQ(EstimateRowPickList(index, Estimate, "SECTION"), (QStringList{"North", "Basement"}));
    EXPECT_EQ(EstimateRowPickList(index, Estimate, "LOCATION"), (QStringList{"Roof", "Attic"}));
}

TEST_F(ItemRulesTest, VendorListTakesPartsThenLaborThenTheEstimate)
{
    part({1, "A", 2, 1, 1, 0, 0, false, "Bolt Co"});
    part({2, "B", 2, 1, 1, 0, 0, true, "Gone Co"});
    part({3, "C", 2, 1, 1, 0, 0, false, "bolt co"});
    labor(4, "L", 1, 1, "Crew");
    labor(5, "M", 1, 1, "Bolt Co");
    row("", "", "Local");
    row("", "", "Crew");
    // Part vendors come first in record order, with case variants kept. Labor adds only "Crew",
    // since "Bolt Co" is already listed, and the estimate's rows add "Local", with "Crew" a
    // duplicate.
    EXPECT_EQ(VendorPickList(data.PartsTable2, data.LaborTable2, index, Estimate),
              (QStringList{"Bolt Co", "Gone Co", "bolt co", "Crew", "Local"}));
}

// The catalog's part of the list is kept between fillings while its files stay as they were; any
// write to them, by this program or another, is seen at the next filling.
TEST_F(ItemRulesTest, VendorListFollowsTheCatalogAsItChanges)
{
    part({1, "A", 2, 1, 1, 0, 0, false, "Bolt Co"});
    part({2, "B", 2, 1, 1, 0, 0, false, "Acme"});
    // Repeated calls give the same list, and a part appended through the fixture appears at the
    // next call.
    auto vendors = [&] { return VendorPickList(data.PartsTable2, data.LaborTable2, index, Estimate); };
    EXPECT_EQ(vendors(), (QStringList{"Bolt Co", "Acme"}));
    EXPECT_EQ(vendors(), (QStringList{"Bolt Co", "Acme"}));
    part({3, "C", 2, 1, 1, 0, 0, false, "Zinc Ltd"});
    EXPECT_EQ(vendors(), (QStringList{"Bolt Co", "Acme", "Zinc Ltd"}));
    {
        // Another handle, as another program would: the vendor of part 1 written in place, part 2
        // deletion-flagged.
        dbf::Table parts;
        // A separate handle on parts.dbf writes record 1's vendor in place and marks record 2
        // deleted. It goes out of scope at the end of the block, before the next filling, after
        // which "Anchor" replaces "Bolt Co" and "Acme" is gone.
        parts.open(folder.path(), "parts.dbf");
        parts.read(1);
        parts.setText("VENDOR", "Anchor");
        parts.write();
        parts.markDeleted(2);
    }
    EXPECT_EQ(vendors(), (QStringList{"Anchor", "Zinc Ltd"}));
}

TEST_F(ItemRulesTest, PriceOverrideWritesTheRememberedRow)
{
    const RecordId first = row("S", "", "");
    const RecordId second = row("S", "", "");
    // A part row takes the value as its price and leaves the rate at 0, a labor row takes it as
    // the rate and leaves the price at 0, and UPDATE takes the stamp.
    ASSERT_TRUE(WritePriceOverride(index, Estimate, first, true, 13, 4242));
    ASSERT_TRUE(WritePriceOverride(index, Estimate, second, false, 55.5f, 4343));
    const auto rows = rowsOf(Estimate);
    EXPECT_EQ(rows[0].price, 13);
    EXPECT_EQ(rows[0].rate, 0);
    EXPECT_EQ(rows[1].rate, 55.5);
    EXPECT_EQ(rows[1].price, 0);
    dbf::Table& f = data.EstimateTable2.engineTable();
    f.read(FindEstimateRecord(index, Estimate, first));
    EXPECT_DOUBLE_EQ(f.number("UPDATE"), 4242);
    // A row removed meanwhile is not written.
    EXPECT_FALSE(WritePriceOverride(index, Estimate, 123456, true, 1, 1));
    // The row is found by estimate and ESTID together, so a valid ESTID under another estimate is
    // refused as well.
    EXPECT_FALSE(WritePriceOverride(index, Estimate + 5, first, true, 1, 1));
}

TEST_F(ItemRulesTest, DuplicateCopiesAFreeRowAndRefusesAHeader)
{
    EstimateItemValues v;
    v.pid = Estimate;
    v.code = "PIPE";
    v.section = "Kept";
    v.assy = "WALL";
    v.assyId = 77;
    v.qty = 2.5;
    v.price = 3.25;
    v.isPart = true;
    v.type = 4;
    v.keepSection = true;
    writer.AppendEstimateItem(v);
    TableComponent& items = data.EstimateTable;
    items.refresh();
    items.first();
    // The free row passes CanDuplicate. DuplicateItemValues copies it under a new ESTID, keeping
    // the section despite the fill mode, the assembly id, qty and price, while the ASSY text is
    // cleared.
    ASSERT_EQ(CanDuplicate(items), DuplicateRefusal::None);
    state.SectionFillMode = {0, 4}; // a default section would be "SECT"
    writer.AppendEstimateItem(DuplicateItemValues(items, Estimate));
    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].estid, rows[0].estid);
    EXPECT_EQ(rows[1].section, "Kept");
    EXPECT_TRUE(rows[1].assy.isEmpty());
    EXPECT_EQ(rows[1].assyId, 77);
    EXPECT_DOUBLE_EQ(rows[1].qty, 2.5);
    EXPECT_DOUBLE_EQ(rows[1].price, 3.25);

    v.s5 = false; // a header
    v.code = "HEAD";
    writer.AppendEstimateItem(v);
    items.refresh();
    ASSERT_TRUE(items.locate("CODE", QVariant("HEAD")));
    // CanDuplicate refuses the header with AssemblyHeader rather than None.
    EXPECT_EQ(CanDuplicate(items), DuplicateRefusal::AssemblyHeader);
}

} // namespace
} // namespace costrel::estimates::test
