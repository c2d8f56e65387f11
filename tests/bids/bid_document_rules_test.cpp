/*
 * Checks the rules behind the bid documents: how the third addendum choice is numbered, which
 * fields the addendum list offers, how tax slots fold into a price, how AddEstimateDescText puts
 * estimate lines and totals around earlier text, and how lines are padded and laid out in
 * tab-separated columns. Widths come from a measuring function passed in (monospace, proportional,
 * fractional), so layout is checked without a font. The part, labor and kitchen helpers build one
 * four-row estimate shared by the ItemDescriptionLines tests.
 */
#include "bids/bid_document_rules.h"
#include "bids/item_description_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace costrel::bids {
namespace {

TEST(MapAddendumType, ThirdItemFollowsTheFieldItIsNamedAfter)
{
    struct Case {
        QString caption, section, location;
        int expected;
    };
    // Item 2 becomes 3 only when its caption equals the location name and differs from the section
    // name; the comparison is case-sensitive, so lowercase area stays 2.
    const Case cases[] = {
        {"Area", "Section", "Area", 3},                                        // only the location's name
        {"Area", "Area", "Area", 2},                                           // both
        {"Area", "Section", "Location", 2},                                    // neither
        {"Section", "Section", "Location", 2}, {"area", "Section", "Area", 2}, // case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapAddendumType(2, {"None", "Estimate details", c.caption}, c.section, c.location),
                  c.expected)
            << c.caption.toStdString();
    for (int i : {0, 1, 3})
        EXPECT_EQ(MapAddendumType(i, {"None", "Estimate details", "Area"}, "Section", "Area"), i);
}

TEST(AddendumItems, AFieldNotInUseHasNoItem)
{
    EXPECT_EQ(AddendumItems("Section", "Location"),
              (QStringList{"None", "Estimate details", "Section", "Location"}));
    EXPECT_EQ(AddendumItems("Do not use", "Area"), (QStringList{"None", "Estimate details", "Area"}));
    EXPECT_EQ(AddendumItems("Do not use", "Do not use"), (QStringList{"None", "Estimate details"}));
}

TEST(FoldTaxes, OnlyTheFirstFoldedSlotGoesIntoThePrice)
{
    struct Case {
        std::array<int, 3> codes;
        double price, tax;
    };
    // Price 100 with slot amounts 10, 20 and 30: a slot coded 3 or 50 moves into the price, any
    // other code stays as tax. So {0,50,0} gives 100 + 20 = 120 and 10 + 30 = 40 tax, while with
    // two coded slots, {3,3,0}, only the first one's 10 moves.
    const Case cases[] = {
        {{0, 50, 0}, 120, 40}, {{3, 3, 0}, 110, 50},  {{1, 2, 70}, 100, 60},
        {{0, 0, 3}, 130, 30},  {{50, 0, 0}, 110, 50}, {{4, 0, 0}, 100, 60},
    };
    for (const Case& c : cases) {
        const FoldedAmount folded = FoldTaxes(100, {{10, 20, 30}, c.codes});
        EXPECT_DOUBLE_EQ(folded.price, c.price);
        EXPECT_DOUBLE_EQ(folded.tax, c.tax);
    }
}

EstimateSummary estimate(const QString& desc, double mat, double matMarkup, double labor, double laborMarkup)
{
    EstimateSummary e;
    e.desc = desc;
    e.matCost = mat;
    e.matMarkup = matMarkup;
    e.laborCost = labor;
    e.laborMarkup = laborMarkup;
    return e;
}

DescriptionTotals totalsOf(double grandTotalBeforeTaxes, const TaxSlots& taxes)
{
    DescriptionTotals totals;
    totals.grandTotalBeforeTaxes = grandTotalBeforeTaxes;
    totals.taxes = taxes;
    totals.subtotalCaption = "Subtotal ";
    totals.taxesCaption = "Taxes";
    totals.grandTotalCaption = "Grand total";
    return totals;
}

TEST(AddEstimateDescText, EstimateLinesGoInFrontAndTotalsAtTheEnd)
{
    const std::vector<EstimateSummary> estimates{estimate(" Kitchen ", 1000, 0.10, 500, 0.20),
                                                 estimate("Bath", 200, 0, 0, 0)};
    const DescriptionTotals totals = totalsOf(1000, {{70, 50, 0}, {3, 1, 0}});
    // Kitchen is 1000 x 1.10 + 500 x 1.20 = 1,700. The subtotal 1,070 is the 1,000 before taxes
    // plus the 70 in the slot coded 3, which leaves 50 as taxes. The first flag prints amounts,
    // the second the totals, the third whole units; names are trimmed.
    EXPECT_EQ(AddEstimateDescText("", estimates, totals, {true, true, false}),
              "Kitchen: $1,700.00\nBath: $200.00\n\n\nSubtotal    $1,070.00\nTaxes    $50.00\n"
              "Grand total    $1,120.00");
    // Without amounts only the names remain, and the earlier text follows after an empty line.
    EXPECT_EQ(AddEstimateDescText("Old text", estimates, totals, {false, false, false}),
              "Kitchen\nBath\n\nOld text");
    // With no estimates and no totals shown, only a line break is left, with any old text after
    // it.
    EXPECT_EQ(AddEstimateDescText("", {}, totals, {true, false, false}), "\n");
    EXPECT_EQ(AddEstimateDescText("Old", {}, totals, {true, false, false}), "\n\nOld");
}

TEST(AddEstimateDescText, FoldsTheLinkTaxAndRoundsUpToWholeUnits)
{
    EstimateSummary folded = estimate("Deck", 100, 0, 0, 0);
    folded.taxes = {{10, 20, 30}, {0, 50, 0}};
    // The link's slot coded 50 moves its 20 into the Deck line: 100 + 20.
    EXPECT_EQ(AddEstimateDescText("", {folded}, {}, {true, false, false}), "Deck: $120.00\n");
    EXPECT_EQ(DescriptionMoney(1234.60, true), "$1,235");
    EXPECT_EQ(DescriptionMoney(1234.60, false), "$1,234.60");
    EstimateSummary whole = estimate("Porch", 1234.6f, 0, 0, 0);
    // The third flag prints whole units, so 1,234.60 shows as 1,235.
    EXPECT_EQ(AddEstimateDescText("", {whole}, {}, {true, false, true}), "Porch: $1,235\n");
}

// The stored figures print as stored: single precision would print 1,138,145.35 as 1,138,145.38
// or .32. Each total is the sum of the figures printed above it, whole units included.
TEST(AddEstimateDescText, StoredFiguresPrintAsStoredAndTotalsAddUp)
{
    // Taxes in a slot coded 1 stay unfolded: 1,138,145.35 + 79,670.17 = 1,217,815.52.
    DescriptionTotals totals = totalsOf(1138145.35, {{0, 0, 79670.17}, {0, 0, 1}});
    const std::vector<EstimateSummary> estimates{estimate("Tower", 1138145.35, 0, 0, 0),
                                                 estimate("Marked", 195.62, 0.1, 77.04, 0.1)};
    // Each cost marked up and rounded once, as the line list prints it: 195.62 + 19.56 (19.562)
    // and 77.04 + 7.70 (7.704) make 299.92.
    EXPECT_EQ(AddEstimateDescText("", estimates, totals, {true, true, false}),
              "Tower: $1,138,145.35\nMarked: $299.92\n\n\nSubtotal    $1,138,145.35\nTaxes    $79,670.17\n"
              "Grand total    $1,217,815.52");

    totals.grandTotalBeforeTaxes = 100.5;
    totals.taxes = {{0, 0, 10.5}, {0, 0, 1}};
    // In whole units 100.50 prints as 101 and 10.50 as 11, and the grand total is their sum, 112,
    // not 111.00 rounded.
    const QString whole = AddEstimateDescText("", {}, totals, {false, true, true});
    EXPECT_TRUE(whole.endsWith("Subtotal    $101\nTaxes    $11\nGrand total    $112")) << whole.toStdString();
}

// Every character 7 pixels wide.
int monospace(const QString& s)
{
    return 7 * static_cast<int>(s.size());
}

// With the addendum's figures each estimate line is its addendum total and its share of the bid's
// folded materials tax by its taxable material: an estimate without taxable rows gets none, and
// the lines add to the subtotal printed under them.
TEST(AddEstimateDescText, AddendumTotalsTakeTheFoldedTaxByTaxableMaterial)
{
    EstimateSummary house = estimate("House", 0, 0, 0, 0), yard = estimate("Yard", 0, 0, 0, 0);
    house.addendumTotal = 1000.00;
    house.taxableMaterial = 400;
    yard.addendumTotal = 880.27;
    yard.taxableMaterial = 0;
    // Both links carry a folded tax on all their material; the bid's is on its taxable material.
    house.taxes = {{28, 0, 0}, {3, 0, 0}};
    yard.taxes = {{2.50, 0, 0}, {3, 0, 0}};
    // The bid's 28 of folded tax falls entirely on House, the only estimate with taxable material.
    // So House prints 1,000 + 28 and Yard 880.27, although Yard's own link carries 2.50. The
    // subtotal is 1,880.27 + 28, and no tax is left unfolded.
    const DescriptionTotals totals = totalsOf(1880.27, {{28, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(AddEstimateDescText("", {house, yard}, totals, {true, true, false}),
              "House: $1,028.00\nYard: $880.27\n\n\nSubtotal    $1,908.27\nTaxes    $0.00\n"
              "Grand total    $1,908.27");
}

TEST(PadToPixelWidth, PadsCutsAndWidens)
{
    // The second argument is a width in characters and the fourth a width in pixels; true puts the
    // blanks after the text, false before it.
    EXPECT_EQ(PadToPixelWidth("abc", 5, true, 0, monospace), "abc  ");
    EXPECT_EQ(PadToPixelWidth("abc", 5, false, 0, monospace), "  abc");
    EXPECT_EQ(PadToPixelWidth("abcdefg", 5, true, 0, monospace), "abcde");
    EXPECT_EQ(PadToPixelWidth("abcdefg", 5, true, 0, monospace, false), "abcdefg");
    EXPECT_EQ(PadToPixelWidth("abc", 5, false, 50, monospace), "     abc"); // 7 x 8 = 56 is the first >= 50
    // The pixel width only widens: 70 pixels of text are still cut to five characters.
    EXPECT_EQ(PadToPixelWidth("abcdefghij", 5, true, 20, monospace), "abcde");
}

// The padding is the fewest blanks that reach the width, as adding one blank at a time would give,
// also where a blank's width in pixels is fractional and the text's width rounded.
TEST(PadToPixelWidth, FewestBlanksThatReachTheWidth)
{
    auto fractional = [](const QString& s) {
        // Blanks count 2.6, digits 6.3 and other characters 7.45 pixels, summed and then rounded,
        // so each added blank may raise the rounded width by 2 or 3.
        double w = 0;
        for (QChar c : s)
            w += c == ' ' ? 2.6 : c.isDigit() ? 6.3 : 7.45;
        return static_cast<int>(std::lround(w));
    };
    // The reference adds one blank at a time until the rounded width reaches the target.
    auto oneAtATime = [&](QString text, bool left, int pixels) {
        while (fractional(text) < pixels)
            text = left ? text + ' ' : ' ' + text;
        return text;
    };
    for (const QString& text :
         {QString(), QStringLiteral("a"), QStringLiteral("$12,345.67"), QStringLiteral("Per item   ")})
        for (bool left : {true, false})
            for (int pixels = 0; pixels <= 160; ++pixels)
                EXPECT_EQ(PadToPixelWidth(text, 0, left, pixels, fractional, false),
                          oneAtATime(text, left, pixels))
                    << text.toStdString() << " " << left << " " << pixels;
}

DescriptionItem part(std::int64_t estId, const QString& desc, int type, double qty, double price)
{
    DescriptionItem d;
    d.estId = estId;
    d.item.row.pid = 7;
    d.item.row.line.isPart = true;
    d.item.row.line.type = type;
    d.item.row.line.qty = qty;
    d.item.row.line.price = price;
    d.item.row.line.lenType = 2;
    d.item.desc = desc;
    d.item.typeStr = "cw";
    return d;
}

DescriptionItem labor(std::int64_t estId, float qty, float hours, float rate)
{
    DescriptionItem d;
    d.estId = estId;
    d.item.row.pid = 7;
    d.item.row.line.qty = qty;
    d.item.row.line.hours = hours;
    d.item.row.line.rate = rate;
    d.item.desc = "Install";
    return d;
}

const QStringList Names{"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo", "N6",  "N7", "N8",
                        "N9",       "N10",         "N11",      "N12",       "N13",         "N14", "N15"};

DescriptionEstimate kitchen()
{
    DescriptionEstimate e{7, "Kitchen", {}};
    // The sink's amount is 2 x 12,345.67 = 24,691.34; its description is longer than the column,
    // so it is cut to twenty characters.
    e.items.push_back(part(1, "Sink with a very long description", 4, 2, 12345.67));
    DescriptionItem pipe = part(2, "Pipe", 2, 3, 1.5f);
    pipe.item.row.line.feet = 10;
    e.items.push_back(pipe);
    e.items.push_back(labor(3, 2, 1.5f, 40));
    DescriptionItem member = part(4, "Hidden member", 4, 1, 5);
    // S4 false hides the row; none of the tests below finds a line for it.
    member.item.row.s4 = false;
    e.items.push_back(member);
    return e;
}

TEST(ItemDescriptionLines, ColumnsLineUpInPixelsAndNumbersStayWhole)
{
    bool headerAdded = false;
    const QStringList lines =
        ItemDescriptionLines(monospace).Build({kitchen()}, {true, true}, 0, {}, Names, headerAdded);
    ASSERT_EQ(lines.size(), 5); // header, three visible rows, the empty line after
    EXPECT_TRUE(lines[0].startsWith("Item description"));
    EXPECT_TRUE(lines[1].startsWith("Sink with a very lon"));
    EXPECT_TRUE(lines[1].contains("$24,691.34"));
    EXPECT_TRUE(lines[1].contains("$12,345.67"));
    EXPECT_TRUE(lines[2].contains("$45.00")); // 3 x 10 feet at 1.50
    EXPECT_TRUE(lines[2].contains("10.00"));
    EXPECT_TRUE(lines[3].contains("3.00")); // labor QTY 2 x HOURS 1.5
    EXPECT_TRUE(lines[3].contains("Labor"));
    EXPECT_EQ(lines[4], QString());
    // Every line's columns are equally wide with a fixed-width font.
    for (int column = 0; column < 6; ++column) {
        // The header's field sets the expected character width of that column on the three row
        // lines.
        const int w = static_cast<int>(lines[0].split('\t')[column].size());
        for (int l = 1; l < 4; ++l)
            EXPECT_EQ(lines[l].split('\t')[column].size(), w) << "line " << l << " column " << column;
    }
}

TEST(ColumnPixelWidth, JustPastATabStop)
{
    const int t = ProjectDescriptionTabStop;
    // The result is the least k x t + 1 not below the width: 0 or 1 gives 1, 2 up to t + 1 gives t
    // + 1, and t + 2 gives 2t + 1.
    for (auto [width, expected] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, t + 1}, {t + 1, t + 1}, {t + 2, 2 * t + 1}})
        EXPECT_EQ(ColumnPixelWidth(width), expected) << width;
}

// With blanks of any width below the tab distance, the tab after a padded column lands on one stop.
TEST(ItemDescriptionLines, TabsLandOnOneStopWithAProportionalFont)
{
    auto proportional = [](const QString& s) {
        // Blanks 3 pixels, digits 6, capitals 9 and others 7, so the columns can line up only
        // through padding and tabs.
        int w = 0;
        for (QChar c : s)
            w += c == ' ' ? 3 : c.isDigit() ? 6 : c.isUpper() ? 9 : 7;
        return w;
    };
    bool headerAdded = false;
    const QStringList lines =
        ItemDescriptionLines(proportional).Build({kitchen()}, {true, true}, 0, {}, Names, headerAdded);
    const int t = ProjectDescriptionTabStop;
    for (int column = 0; column < 5; ++column) {
        std::set<int> stops;
        for (int l = 0; l < 4; ++l) {
            int x = 0;
            const QStringList fields = lines[l].split('\t');
            for (int c = 0; c <= column; ++c)
                x = (x + proportional(fields[c]) + t) / t * t; // the tab after the column
            stops.insert(x);
        }
        EXPECT_EQ(stops.size(), 1u) << "column " << column;
    }
}

TEST(ItemDescriptionLines, TheCheckBoxesChooseTheColumns)
{
    struct Case {
        bool subtotals, units;
        QStringList headers;
    };
    // Subtotals add Price per and Subtotal, units add Unit and Length; Item description and Qty
    // appear in all four cases.
    const Case cases[] = {
        {true, true, {"Item description", "Unit", "Qty", "Length", "Price per", "Subtotal"}},
        {true, false, {"Item description", "Qty", "Price per", "Subtotal"}},
        {false, true, {"Item description", "Unit", "Qty", "Length"}},
        {false, false, {"Item description", "Qty"}},
    };
    for (const Case& c : cases) {
        bool headerAdded = false;
        const QStringList lines = ItemDescriptionLines(monospace).Build({kitchen()}, {c.subtotals, c.units},
                                                                        0, {}, Names, headerAdded);
        QStringList headers;
        for (const QString& field : lines[0].split('\t'))
            headers << field.trimmed();
        EXPECT_EQ(headers, c.headers);
    }
}

TEST(ItemDescriptionLines, OneItemAtATimeGetsOneHeaderPerOpening)
{
    bool headerAdded = false;
    ItemDescriptionLines builder(monospace);
    // A nonzero index asks for one item, counted from 1 (1 is the sink). headerAdded, shared
    // between the calls, lets only the first call emit the header.
    const QStringList first = builder.Build({kitchen()}, {}, 3, {}, Names, headerAdded);
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[0].startsWith("Item description"));
    EXPECT_TRUE(headerAdded);
    const QStringList second = builder.Build({kitchen()}, {}, 1, {}, Names, headerAdded);
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].startsWith("Sink"));
    // Index 4 is the hidden member, so nothing is built.
    EXPECT_TRUE(builder.Build({kitchen()}, {}, 4, {}, Names, headerAdded).isEmpty()); // a hidden member
}

TEST(ItemDescriptionLines, EstimateNamesOnlyWithMoreThanOneEstimate)
{
    bool headerAdded = false;
    DescriptionEstimate empty{8, "Empty", {}};
    const QStringList lines =
        ItemDescriptionLines(monospace).Build({kitchen(), empty}, {}, 0, {}, Names, headerAdded);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"", "Kitchen", ""}));
    // Kitchen takes eight lines: a blank, its name, a blank, the header, three rows and an empty
    // line. Empty gets its name between blanks plus a trailing blank, but no header.
    EXPECT_EQ(lines.mid(8), (QStringList{"", "Empty", "", ""})); // no header for no lines
}

} // namespace
} // namespace costrel::bids
