// The estimate's building blocks: four-decimal rounding, the tax codes of both countries, the line
// builders, the CW items table's rows and the last segment of a full name.
#include "quickbooks_fixture.h"

#include "quickbooks/estimate_lines.h"
#include "quickbooks/field_text.h"

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::QuickBooksFixture;

// Rounding to four decimals sends exact halves to the even neighbour. 0.03125 becomes 0.0312 and
// 0.09375 becomes 0.0938, with negatives mirrored. 0.00004 falls to 0.
TEST(RoundToFourDecimals, HalvesGoToTheEvenNeighbour)
{
    const std::pair<float, double> cases[] = {
        {12.345678f, 12.3457}, {12.34567f, 12.3457}, {0.00004f, 0.0},      {2.5f, 2.5},       {3.0f, 3.0},
        {0.03125f, 0.0312},    {0.09375f, 0.0938},   {-0.03125f, -0.0312}, {1000000.0f, 1e6}, {0.0f, 0.0},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_DOUBLE_EQ(RoundToFourDecimals(value), rounded) << value;
}

// "Tax" comes from UsLineTaxEtaxi 1 on any taxable line and from 2 on non-labor lines only. The
// cases with 0, 3 and 4, and not-taxable lines, give "Non".
TEST(UsSalesTaxCode, ByTheLastTaxKindAndTheLine)
{
    struct Case {
        int etaxi;
        bool labor, notTaxable;
        const char* code;
    };
    const Case cases[] = {
        {1, false, false, "Tax"}, {1, true, false, "Tax"}, {1, false, true, "Non"},
        {2, false, false, "Tax"}, {2, true, false, "Non"}, {0, false, false, "Non"},
        {3, false, false, "Non"}, {4, true, false, "Non"},
    };
    for (const Case& c : cases) {
        EstimateTaxState taxes;
        // Each case counts a single tax item.
        taxes.TaxItemCount = 1;
        taxes.UsLineTaxEtaxi = c.etaxi;
        EXPECT_EQ(UsSalesTaxCode(taxes, c.labor, c.notTaxable), QLatin1String(c.code))
            << c.etaxi << c.labor << c.notTaxable;
    }
}

// The code depends on how many taxes are counted. Three or four counted taxes give "E", and a
// not-taxable line gives "Z".
TEST(CanadianTaxCode, ByTheCountedTaxesAndTheLine)
{
    // Flags as ETAXI values: 0 exempt, 1 GST, 2 PST on all, 3 HST, 4 PST on markup and materials,
    // 5 PST on materials, 6 zero rated.
    struct Case {
        std::vector<int> taxes;
        bool labor, notTaxable;
        const char* code;
    };
    const Case cases[] = {
        {{}, false, false, "E"},     {{1, 2}, false, true, "Z"},     {{1, 0}, false, false, "E"},
        {{6}, false, false, "Z"},    {{1}, true, false, "G"},        {{3}, false, false, "H"},
        {{2}, false, false, "E"},    {{1, 2}, true, false, "S"},     {{1, 2}, false, false, "S"},
        {{1, 4}, false, false, "S"}, {{1, 4}, true, false, "G"},     {{1, 5}, false, false, "G"},
        {{1, 5}, true, false, "G"},  {{1, 2, 4}, false, false, "E"}, {{1, 2, 4, 5}, true, false, "E"},
    };
    for (const Case& c : cases) {
        EstimateTaxState taxes;
        // The counted taxes are the case's list size, so {1, 0} counts two taxes with exempt among
        // them.
        taxes.TaxItemCount = static_cast<int>(c.taxes.size());
        CanadianTaxFlags& f = taxes.CanadianTaxes;
        for (int t : c.taxes) {
            f.exempt |= t == 0;
            f.gst |= t == 1;
            f.pstOnAll |= t == 2;
            f.hst |= t == 3;
            f.pstOnMarkupMaterial |= t == 4;
            // ETAXI 7 also sets pstOnMaterial, though no case uses it.
            f.pstOnMaterial |= t == 5 || t == 7;
            f.zeroRated |= t == 6;
        }
        EXPECT_EQ(CanadianTaxCode(taxes, c.labor, c.notTaxable), QLatin1String(c.code))
            << c.taxes.size() << " labor " << c.labor;
    }
}

TEST(EstimateLines, RoundedFieldsAndOneTaxCodeReferenceByCountry)
{
    EstimateTaxState taxes;
    taxes.TaxItemCount = 1;
    taxes.UsLineTaxEtaxi = 1;
    taxes.CanadianTaxes.gst = true;
    qbsdk::EstimateAddRq us, ca;
    // Field order as the asserts bear out: 2.5 becomes Quantity, 0.00004 the Rate that rounds to
    // 0, and 12.34567 the markup percent that rounds to 12.3457.
    const EstimateLine line{"I1", "Pipe as materials", 1, false, 2.5f, 0.00004f, 12.34567f};
    AddMaterialLine(taxes, true, line, us);
    // A US line fills only SalesTaxCodeFullName and a Canadian line only TaxCodeFullName.
    AddLaborLine(taxes, false, line, ca);
    // A taxable amount of exactly 0 makes the line not taxable, whatever the flag says.
    AddMaterialLine(taxes, true, {"I2", "Zero", 0, false, 1, 1, 0}, us);
    // The group quantity is passed through unrounded.
    AddGroupLine("G1", 1.23456789, us);
    ASSERT_EQ(us.Lines.size(), 3u);
    const auto& first = std::get<qbsdk::EstimateLineAdd>(us.Lines[0]);
    EXPECT_EQ(first.ItemListID, QStringLiteral("I1"));
    EXPECT_EQ(first.Desc, QStringLiteral("Pipe as materials"));
    EXPECT_EQ(first.Quantity, 2.5);
    EXPECT_EQ(first.Rate, 0.0);
    EXPECT_DOUBLE_EQ(*first.MarkupRatePercent, 12.3457);
    EXPECT_EQ(first.SalesTaxCodeFullName, QStringLiteral("Tax"));
    EXPECT_TRUE(first.TaxCodeFullName.isEmpty());
    EXPECT_EQ(std::get<qbsdk::EstimateLineAdd>(us.Lines[1]).SalesTaxCodeFullName, QStringLiteral("Non"));
    const auto& group = std::get<qbsdk::EstimateGroupLineAdd>(us.Lines[2]);
    EXPECT_EQ(group.ItemGroupListID, QStringLiteral("G1"));
    EXPECT_EQ(group.Quantity, 1.23456789);
    const auto& canadian = std::get<qbsdk::EstimateLineAdd>(ca.Lines[0]);
    EXPECT_EQ(canadian.TaxCodeFullName, QStringLiteral("G"));
    EXPECT_TRUE(canadian.SalesTaxCodeFullName.isEmpty());
}

TEST(LastNameSegment, TheTextAfterTheLastColon)
{
    // Text after the last colon keeps its leading space. Text with no colon is trimmed. A trailing
    // colon leaves the whole text as it stands, and empty gives empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Parent:Child", "Child"},  {"A:B:C", "C"}, {"Pipe: Copper", " Copper"}, {"  Plain \t", "Plain"},
        {"Trailing:", "Trailing:"}, {"", ""},
    };
    for (const auto& [full, last] : cases)
        EXPECT_EQ(LastNameSegment(QString::fromLatin1(full)), QString::fromLatin1(last)) << full;
}

class ItemRowTest : public QuickBooksFixture {};

TEST_F(ItemRowTest, ZeroTaxFollowsTheFlagOrAnExactlyZeroTaxableAmount)
{
    TableComponent& items = data.CWItemsTable;
    items.open();
    // In the item rows, the first flag sets ZEROTAX, the float after it is the taxable amount, the
    // next flag sets ISLABOR, and the quantity and amount follow.
    AppendItemRow(items, "A", false, 0.0f, true, 1, 12.345678f, 10);
    AppendItemRow(items, "B", false, 0.01f, false, 2.5f, 3, 0);
    AppendItemRow(items, "C", true, 5.0f, false, 1, 1, 0);
    const auto r = rows(items);
    ASSERT_EQ(r.size(), 3u);
    // Row A is zero tax because its taxable amount is exactly 0, and row C because of its flag.
    // Row B, taxed on 0.01, is not.
    EXPECT_EQ(r[0].at("ZEROTAX").toBool(), true);
    EXPECT_EQ(r[0].at("ISLABOR").toBool(), true);
    // AMOUNT is stored without four-decimal rounding: narrowed back to float, it equals the value
    // given.
    EXPECT_EQ(static_cast<float>(r[0].at("AMOUNT").toDouble()), 12.345678f);
    EXPECT_EQ(r[0].at("MATCHED").toBool(), false);
    // New rows start unmatched, with GMATCH left null.
    EXPECT_TRUE(r[0].at("GMATCH").isNull());
    EXPECT_EQ(r[1].at("ZEROTAX").toBool(), false);
    EXPECT_EQ(r[1].at("QTY").toDouble(), 2.5);
    EXPECT_EQ(r[2].at("ZEROTAX").toBool(), true);
}
