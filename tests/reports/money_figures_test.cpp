// Figures a contractor checks by hand, each worked out below from the figures typed: other items'
// prices in full, rates applied to amounts at an exact half cent, the taxable share of markups,
// the order of "Sort by" Desc, assembly headers on the bid side, a stored rate read back, large
// figures on paper, the company file's cents and lengths through sync.
#include "bid_summary_fixture.h"
#include "bids/bid_summary_rows.h"
#include "bids/bid_totals.h"
#include "platform/qbsdk/company_simulator.h"
#include "platform/qbsdk/sample_company.h"
#include "platform/report/text_measure.h"
#include "sync/sync_conversions.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

using bids::BidOtherItem;
using estimates::EstimateItemRow;

using bids::test::Other;

// The totals of a bid of one section row (labor, material, all taxable when asked) and items.
bids::BidTotals Totals(double labor, double material, bool taxable, const std::vector<BidOtherItem>& items)
{
    bids::BidTotalsCollector collector;
    collector.begin({}, 1);
    collector.noteExemptions(items);
    collector.addSectionRow(labor, material, taxable ? material : 0, taxable ? labor : 0);
    for (const BidOtherItem& item : items)
        collector.addOtherItem(item);
    return collector.summary();
}

EstimateItemRow Part(bool header, bool member, int type, float qty, float price, float feet = 0)
{
    EstimateItemRow row;
    row.pid = 300;
    row.assyId = 9;
    row.s4 = !member;
    row.s5 = !header;
    row.line.isPart = true;
    row.line.type = type;
    row.line.qty = qty;
    row.line.price = price;
    row.line.feet = feet;
    row.line.lenType = 2;
    return row;
}

// The bid side's line of an assembly header over its members.
bids::LineFigures HeaderLine(const std::vector<EstimateItemRow>& rows, double markup)
{
    bids::LineListItem header;
    header.row = rows.front();
    header.typeStr = "cw";
    return bids::LineFiguresOf(header, rows, {markup, markup});
}

struct FigureCase {
    const char* item;
    const char* what;
    std::function<QString()> printed;
    QString expected;
};

class MoneyFiguresTest : public BidSummaryFixture {
protected:
    QStringList previewed()
    {
        EXPECT_TRUE(dialog->OpenBidSummary(nullptr, true));
        EXPECT_TRUE(dialog->RunReport(false));
        dialog->FormClose();
        return previewTexts();
    }
};

TEST_F(MoneyFiguresTest, HandWorkedFiguresAsPrinted)
{
    using report::moneyText;
    const std::vector<FigureCase> cases = {
        // 2. Prices and fixed commissions are the fields' decimals; a float holds 100,000.0078,
        // 123,456.78125 and 12,345,679.
        {"2", "a general item of 100,000.01",
         [] { return moneyText(Totals(0, 0, false, {Other(0, "Crane", 100000.01)}).materialTotal); },
         "$100,000.01"},
        {"2", "a general item of 123,456.78",
         [] { return moneyText(Totals(0, 0, false, {Other(0, "Crane", 123456.78)}).materialTotal); },
         "$123,456.78"},
        {"2", "a fixed commission of 12,345,678.91",
         [] { return Totals(0, 0, false, {Other(4, "Finder", 12345678.91)}).commissions.at(0).text; },
         "Finder  $12,345,678.91"},
        {"2", "the total before taxes with it: 12,345,678.91 + 0.09 of material",
         [] { return moneyText(Totals(0, 0.09, false, {Other(4, "Finder", 12345678.91)}).totalBeforeTaxes); },
         "$12,345,679.00"},
        {"2", "a price read back from other.dbf",
         [this] {
             bidItem(Bid, 0, "Crane", 12345678.91);
             for (const BidOtherItem& item : bids::ReadBidOtherItems(data, Bid))
                 if (item.desc == "Crane")
                     return moneyText(item.price);
             return QString();
         },
         "$12,345,678.91"},
        // 3. 503.50 x 0.15 = 75.525 exactly: half a cent up. 2,430.64 x 0.085 = 206.6044.
        {"3", "a material markup of 15 % on $503.50",
         [] { return Totals(0, 503.50, false, {Other(3, "Profit", 0.15, 1, 2)}).markups.at(0).text; },
         "Profit @ 15.000 %:  $75.53"},
        {"3", "a tax of 8.5 % on $2,430.64",
         [] { return Totals(0, 2430.64, true, {Other(2, "Sales tax", 0.085, 1, 0, 1)}).taxes.at(0).text; },
         "Sales tax @ 8.500 %:  $206.60"},
        // 4. Markup 10 % of 100.10 = 10.01; everything taxable, so the taxable amount is
        // 100.05 + 0.05 + 10.01 = 110.11, the total before taxes.
        {"4", "the markup shown",
         [] {
             return Totals(0.05, 100.05, true, {Other(3, "Profit", 0.1), Other(2, "Tax", 0.05, 1, 0, 1)})
                 .markups.at(0)
                 .text;
         },
         "Profit @ 10.000 %: $10.01"},
        {"4", "the taxable amount beside the tax",
         [] {
             return moneyText(
                 Totals(0.05, 100.05, true, {Other(3, "Profit", 0.1), Other(2, "Tax", 0.05, 1, 0, 1)})
                     .taxes.at(0)
                     .shown);
         },
         "$110.11"},
        {"4", "the total before taxes",
         [] {
             return moneyText(
                 Totals(0.05, 100.05, true, {Other(3, "Profit", 0.1), Other(2, "Tax", 0.05, 1, 0, 1)})
                     .totalBeforeTaxes);
         },
         "$110.11"},
        // 5. The DESC tag orders UPPER(DESC) as stored: a leading blank sorts before letters.
        {"5", "the first item by Desc",
         [this] {
             bidItem(Bid, 0, "Bond", 5); // before "COUNTY TAX" were the blank trimmed
             bidItem(Bid, 2, " County tax", 0.01, 1, 1);
             std::vector<BidOtherItem> items = bids::ReadBidOtherItems(data, Bid);
             bids::OrderOtherItems(items, bids::OtherByDesc);
             return items.front().desc;
         },
         "County tax"},
        // 6. One member of 155,610.67 marked up 10 %: 15,561,067 cents + 1,556,106.7 rounds to
        // 17,117,174 cents; a single-precision sum held 171,171.734375.
        {"6", "an assembly header of one marked-up member",
         [] {
             return moneyText(
                 HeaderLine({Part(true, false, 4, 1, 0), Part(false, true, 4, 1, 155610.67f)}, 0.1).amount);
         },
         "$171,171.74"},
        // A header priced by length (150 ft) counts quantity 1 x the members' 39.60, as the bid does.
        {"6", "a length-priced assembly header",
         [] {
             return moneyText(
                 HeaderLine({Part(true, false, 2, 1, 0, 150), Part(false, true, 4, 2, 19.8f)}, 0).amount);
         },
         "$39.60"},
        {"6", "its length text",
         [] {
             const bids::LineFigures f =
                 HeaderLine({Part(true, false, 2, 1, 0, 150), Part(false, true, 4, 2, 19.8f)}, 0);
             return QString(f.hasLength || f.hasWeight ? "shown" : "empty");
         },
         "empty"},
        // 7. RATE 20.005 is read as the float 20.0049991...; the rate prints as its shortest text
        // reads, with every decimal, and 1 hour at it rounds up.
        {"7", "the hours summary of a rate of 20.005",
         [this] {
             line({.pid = 200, .part = false, .section = "Shed", .hours = 1, .rate = 20.005, .laborId = 501});
             for (const QString& text : previewed())
                 if (text.startsWith("Total Roofer @ $20"))
                     return text;
             return QString();
         },
         "Total Roofer @ $20.005 per hour:  $20.01"},
        // 8. $99,999,999.99 each on the bid summary: "Price each" and "Total" both hold their
        // whole text, and the price ends before the total begins.
        {"8", "the widest other item's price and total",
         [this] {
             bidItem(Bid, 0, "Tower", 99999999.99);
             previewed();
             const report::TextItem *price = nullptr, *total = nullptr;
             for (const report::PageItem& item : output.previews.back().pages.at(0).items)
                 if (const auto* text = std::get_if<report::TextItem>(&item)) {
                     if (text->text == "$99,999,999.99000")
                         price = text;
                     if (text->text == "$99,999,999.99")
                         total = text;
                 }
             if (!price || !total)
                 return QString("missing");
             auto whole = [](const report::TextItem* t) {
                 return t->rect.width() + 0.5 >= report::textWidth(t->font, t->text);
             };
             if (!whole(price) || !whole(total))
                 return QString("clipped");
             return price->rect.right() <= total->rect.left() ? QString("whole, apart")
                                                              : QString("overlapping");
         },
         "whole, apart"},
        // 9. The company file's line of 1 x 1.005 is $1.01 and of 1 x 0.285 is $0.29.
        {"9", "company file lines of 1.005 and 0.285",
         [] {
             qbsdk::CompanyFile file = costrel::test::SampleCompany();
             qbsdk::CompanySimulator simulator(file);
             qbsdk::EstimateAddRq add;
             add.CustomerListID = *file.Customers[0].ListID;
             for (double rate : {1.005, 0.285}) {
                 qbsdk::EstimateLineAdd line;
                 line.ItemListID = *file.Items[0].ListID;
                 line.Quantity = 1;
                 line.Rate = rate;
                 add.Lines.push_back(line);
             }
             const qbsdk::Response r = simulator.execute(add);
             if (!r.Detail.Estimate)
                 return r.StatusMessage;
             QStringList amounts;
             for (const qbsdk::EstimateLineRet& l : r.Detail.Estimate->Lines)
                 amounts << report::moneyText(l.Amount) +
                                (l.Amount == money::RoundCents(l.Amount) ? "" : "~");
             return amounts.join(' ');
         },
         "$1.01 $0.29"},
        // 10. 8 ft 4 in travels as 8.333333 (six decimals); 0.3333330 x 12 = 3.999996,
        // which is 4 to four decimals.
        {"10", "inches received for 8 ft 4 in",
         [] {
             double feet = 0, inches = 0;
             sync::SyncConversions::SplitFeet(sync::SyncConversions::TravellingLength(false, 8, 4, 0), feet,
                                              inches);
             return QString::number(feet, 'g', 17) + " ft " + QString::number(inches, 'g', 17) + " in";
         },
         "8 ft 4 in"},
    };
    for (const FigureCase& c : cases)
        EXPECT_EQ(c.printed(), c.expected) << c.item << ": " << c.what;
}

// ZONE1 inserted three times as a single item: per assembly a helper's 2.5 x 1.5 h at $42.00 and
// the crew's 8 x 0.25 h and 0.75 h at $58.50, with a part of $0.335. The header rounds once:
// material 3 x 0.335 = 1.005 -> $1.01, the line 3 x 318.71 = 956.13, labor $955.12. The helper's
// 3 x 157.50 = $472.50 is exact, so the cent the header dropped comes off the crew's $482.625.
TEST_F(MoneyFiguresTest, AnAssemblysHoursSummaryKeepsItsExactLines)
{
    laborRecord(502, 602);
    rateRecord(602, "Helper", 42);
    laborRecord(503, 603);
    rateRecord(603, "Crew", 58.5);
    const struct {
        bool part;
        double qty, price, hours, rate;
        RecordId laborId;
    } members[] = {
        {false, 2.5, 0, 1.5, 42, 502},
        {false, 8, 0, 0.25, 58.5, 503},
        {false, 1, 0, 0.75, 58.5, 503},
        {true, 1, 0.335, 0, 0, 0},
    };
    for (const auto& m : members)
        line({.pid = 200,
              .kind = Row::Member,
              .part = m.part,
              .section = "Zone",
              .qty = m.qty,
              .price = m.price,
              .assyId = 31,
              .hours = m.hours,
              .rate = m.rate,
              .laborId = m.laborId});
    line({.pid = 200, .kind = Row::Header, .section = "Zone", .qty = 3, .price = 318.71, .assyId = 31});

    const QStringList texts = previewed();
    EXPECT_TRUE(texts.contains("Total Helper @ $42.00 per hour:  $472.50")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Total Crew @ $58.50 per hour:  $482.62")) << texts.join('|').toStdString();
    using Row = PricingFixture::SumRow;
    const std::vector<Row> sections = sumRows(data.MatssumTable, Bid);
    const auto zone =
        std::find_if(sections.begin(), sections.end(), [](const Row& r) { return std::get<0>(r) == "Zone"; });
    ASSERT_NE(zone, sections.end());
    EXPECT_EQ(money::ToCents(std::get<2>(*zone)), 95512) << "the header's labor, 472.50 + 482.62";
    EXPECT_EQ(money::ToCents(std::get<1>(*zone)), 101);
}

} // namespace
} // namespace costrel::reports::test
