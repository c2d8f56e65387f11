// Generated estimates with hours of up to twelve decimals, lengths that are no binary fractions
// (6 ft 1 in, 2.2 m, 30 cm) and prices of up to six decimals: on the estimate report and the work
// order, read back with pdftotext, every line multiplies out from what it prints (hours x rate,
// quantity [x length] x price, weight x price), hours are the whole product QTY x HOURS and every
// total is the sum of the figures above it.
#include "bids/bid_line_list.h"
#include "generated_lines.h"
#include "printed_decimal.h"
#include "printed_reports_fixture.h"

#include <QRegularExpression>

namespace costrel::reports::test {
namespace {

struct Expected {
    Item item;
    QString type;          // the type name the line prints
    Decimal hours;         // labor: QTY x HOURS
    Decimal rate;          // labor: as entered
    bool length = false;   // the line prints a length
    bool byWeight = false; // weight x price gives the amount
};

// The default fields with the weight in place of the assembly and the location.
EstimateGridColumns weightColumns()
{
    EstimateGridColumns c = defaultColumns();
    c.titles[EstimateGridColumns::Assembly] = c.titles[EstimateGridColumns::Location] = QString();
    c.widths[EstimateGridColumns::Assembly] = c.widths[EstimateGridColumns::Location] = 0;
    c.titles[EstimateGridColumns::TotalWeight] = "Wgt";
    c.widths[EstimateGridColumns::TotalWeight] = 54;
    return c;
}

class GeneratedBidsTest : public PrintedReportsFixture {
protected:
    GeneratedBidsTest() : PrintedReportsFixture([] { return weightColumns(); }) {}

    // An estimate of generated lines, each with what its printed line must show.
    std::vector<Expected> generate(unsigned seed, int count)
    {
        Generator g(seed);
        std::vector<Expected> lines;
        for (int i = 0; i < count; ++i) {
            Expected e;
            Item& item = e.item;
            item.code = QString("G%1").arg(i, 3, 10, QChar('0'));
            item.desc = item.code; // the work order prints no code
            const DrawnLine d = drawLine(g, false);
            if (d.kind == DrawnLine::Labor) {
                item = laborItem(item, d.hours.value, d.rate.value);
                e.hours = times(d.qty.exact, d.hours.exact);
                e.rate = d.rate.exact;
            }
            storeFigures(d, item);
            e.type = d.typeName;
            e.length = d.byLength();
            e.byWeight = d.kind == DrawnLine::WeightByLength;
            lines.push_back(e);
        }
        return lines;
    }

    void check(unsigned seed)
    {
        const std::vector<Expected> lines = generate(seed, 40);
        for (const Expected& e : lines)
            addItem(e.item);
        ASSERT_NO_FATAL_FAILURE(previewBoth());
        const char* names[] = {"estimate report", "work order"};
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(names[r]);
            checkPage(pdfText(output.previews[size_t(r)], QString("bid-%1-%2").arg(seed).arg(r)), lines,
                      r == 0);
        }
    }

    void checkPage(const QString& page, const std::vector<Expected>& lines, bool weightTotal)
    {
        long long material = 0, labor = 0;
        Decimal hoursSum, weightSum;
        for (const Expected& e : lines) {
            SCOPED_TRACE(e.item.code.toStdString());
            const QRegularExpression row("\\s" + e.item.desc + "\\s+" + e.type + "\\s+(.*)$",
                                         QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = row.match(page);
            ASSERT_TRUE(m.hasMatch()) << page.toStdString();
            const QStringList f = m.captured(1).simplified().split(' ');
            const long long total = cents(decimalOf(f.last()));
            if (e.type == "Labor") {
                ASSERT_EQ(f.size(), 4) << m.captured(0).toStdString();
                const Decimal rate = decimalOf(f[1]), hours = decimalOf(f[2]);
                EXPECT_TRUE(same(rate, e.rate)) << f[1].toStdString();
                EXPECT_TRUE(same(hours, e.hours)) << f[2].toStdString() << " for " << text(e.hours);
                EXPECT_EQ(cents(times(hours, rate)), total) << m.captured(0).toStdString();
                labor += total;
                hoursSum = plus(hoursSum, hours);
                continue;
            }
            // Quantity, the length if any, the price, the weight, the total.
            ASSERT_EQ(f.size(), e.length ? 5 : 4) << m.captured(0).toStdString();
            const Decimal qty = decimalOf(f[0]);
            const Decimal price = decimalOf(f[e.length ? 2 : 1]);
            const Decimal weight = decimalOf(f[f.size() - 2]);
            Decimal product = times(qty, price);
            if (e.byWeight)
                product = times(weight, price);
            else if (e.length)
                product = times(product, decimalOf(f[1]));
            EXPECT_EQ(cents(product), total) << m.captured(0).toStdString();
            material += total;
            weightSum = plus(weightSum, weight);
        }
        auto captured = [&](const char* caption) {
            const QRegularExpressionMatch m =
                QRegularExpression(QString(caption) + ":\\s+\\$?([0-9.,]+)").match(page);
            EXPECT_TRUE(m.hasMatch()) << caption;
            return decimalOf(m.captured(1));
        };
        EXPECT_EQ(cents(captured("Parts and Material total")), material);
        EXPECT_EQ(cents(captured("Labor Total")), labor);
        EXPECT_EQ(cents(captured("Grand total")), material + labor);
        EXPECT_TRUE(same(captured("Total hours"), hoursSum)) << text(hoursSum);
        if (weightTotal) { // the work order prints none
            EXPECT_TRUE(same(captured("Total weight"), weightSum)) << text(weightSum);
        }
    }
};

// The same lines in the addendum of the bid document, marked up, with units and lengths and without:
// every line's printed figures x its price give its amount, hours are whole, and the estimate's
// total adds the amounts.
TEST_F(GeneratedBidsTest, AddendumLinesMultiplyOut)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::vector<bids::LineListItem> items;
        const std::vector<Expected> lines = generate(seed, 40);
        for (const Expected& e : lines) {
            bids::LineListItem item;
            item.row.pid = 100;
            estimates::LineInputs& l = item.row.line;
            l.isPart = e.item.isPart;
            l.type = e.item.type;
            l.hours = e.item.hours;
            l.rate = e.item.rate;
            l.qty = e.item.qty;
            l.price = e.item.price;
            l.weightPer = e.item.weightPer;
            l.lenType = e.item.lenType;
            l.inches = e.item.inches;
            l.feet = e.item.feet;
            l.meters = e.item.meters;
            item.desc = e.item.desc;
            item.typeStr = e.type;
            items.push_back(item);
        }
        for (bool unitsShown : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (unitsShown ? ", units" : ", no units"));
            const QStringList printed = bids::EstimateDetailLines("Warehouse", 100, items, {0.125, 0.0875},
                                                                  state.CostBasisNames, unitsShown);
            ASSERT_EQ(printed.size(), qsizetype(lines.size()) + 4);
            long long sum = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                const Expected& e = lines[i];
                const QStringList f = printed[qsizetype(i) + 2].split('\t');
                SCOPED_TRACE(printed[qsizetype(i) + 2].toStdString());
                ASSERT_EQ(f.size(), 7);
                const Decimal qty = decimalOf(f[2]), price = decimalOf(f[5]);
                Decimal product = times(qty, price);
                if (e.type == "Labor")
                    EXPECT_TRUE(same(qty, e.hours)) << text(e.hours);
                else if (unitsShown && e.byWeight)
                    product = times(decimalOf(f[4]), price);
                else if (unitsShown && e.length)
                    product = times(product, decimalOf(f[3]));
                const long long amount = cents(decimalOf(f[6]));
                EXPECT_EQ(cents(product), amount);
                sum += amount;
            }
            EXPECT_EQ(cents(decimalOf(printed.last().split('\t').last())), sum);
        }
    }
}

TEST_F(GeneratedBidsTest, FirstBidMultipliesOut)
{
    check(1);
}

TEST_F(GeneratedBidsTest, SecondBidMultipliesOut)
{
    check(2);
}

TEST_F(GeneratedBidsTest, ThirdBidMultipliesOut)
{
    check(3);
}

} // namespace
} // namespace costrel::reports::test
