// Every price the addendum and the project description print multiplies out: the figures a line
// prints (its quantity, its length or its weight, whichever the price is per) x its price give its
// printed amount to the cent, with the natural marked-up price wherever that does; every addendum
// mode ends on the bid's own figure. Quantities from 0.125 to 1,333.333, prices from $0.011 to
// $187,602.88, three markups, lengths in feet, miles, metres and kilometres shown and hidden.
#include "bid_summary_fixture.h"
#include "bids/bid_pricing.h"
#include "bids/item_description_lines.h"
#include "platform/money/exact.h"
#include "reports/bid_document.h"
#include "reports/bid_report.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace costrel::reports::test {
namespace {

// Each of the three bids links to this one estimate, so all three price the same 39 lines and
// differ only in their markup.
constexpr RecordId JobEstimate = 3; // the estimate, in one bid for each markup
// Three bids, 30 to 32, with markups of 10 %, 12.75 % and 14.5 %; each gets its markup as a bid
// item named "Profit".
const struct {
    RecordId bid;
    double markup;
} Markups[] = {{30, 0.10}, {31, 0.1275}, {32, 0.145}};

// Every quantity is paired with every price, giving 6 x 5 = 30 per-item lines; with the 8 length
// lines and 1 labor line that makes the 39 items counted by each test.
const double Quantities[] = {1333.333, 1250, 250, 100, 9.375, 0.125};
const double Prices[] = {0.011, 0.42, 1.005, 62.50, 187602.88};

// Reads printed money or figures: drops blanks, "$" and thousands commas, and reads parentheses as
// a credit, so "($1,234.50)" gives -1234.5.
double NumberIn(QString text)
{
    text = text.trimmed().remove('$').remove(',');
    const bool credit = text.startsWith('(');
    text.remove('(').remove(')');
    return credit ? -text.toDouble() : text.toDouble();
}

qint64 CentsOf(const QString& text)
{
    return money::ToCents(NumberIn(text));
}

// Figures x price rounded once to cents, every figure taken as its exact decimal.
qint64 MultipliedOut(std::initializer_list<double> figures, double price)
{
    // The product starts from the price and multiplies in each figure exactly, rounding only at
    // the end: {1.333, 12.5} at 0.42 is exactly 6.99825, which rounds to 700 cents.
    money::Exact product = money::Exact::OfFigure(price);
    for (double f : figures)
        product = product * money::Exact::OfFigure(f);
    return product.RoundedCents();
}

class LinePricesTest : public BidSummaryFixture {
protected:
    LinePricesTest()
    {
        estimate(JobEstimate, 1, "Warehouse");
        for (const auto& [bidId, markup] : Markups) {
            bid(bidId, 1, "Warehouse fit-out", 21);
            // The link id is the bid id plus 10, so links 40 to 42 stay apart from the bids' own
            // ids.
            estimateLink(bidId + 10, bidId, JobEstimate);
            bidItem(bidId, 3, "Profit", markup, 1, 0, 0);
        }
        int n = 0;
        for (double qty : Quantities)
            for (double price : Prices) {
                // Descriptions run "Item 1" to "Item 30"; the stored price and quantity are kept
                // under the description so printed lines can be matched back to them.
                const QString desc = QString("Item %1").arg(++n);
                naturalOf[desc] = price;
                quantityOf[desc] = qty;
                line({.pid = JobEstimate, .section = "Stock", .location = "Bay", .qty = qty, .price = price});
                describe(desc);
            }
        // Per length: feet and inches, miles, metres, kilometres; by weight; and labor.
        lengthLine("Conduit 12'6\"", 2, 2, 1.333, 0.42, {.feet = 12, .inches = 6});
        // The arguments are the item's TYPE, its length type, the quantity and the price; the
        // description names the unit the length is expected to print in.
        lengthLine("Cable 10\"", 2, 2, 9.375, 1.005, {.inches = 10});
        lengthLine("Feeder, miles", 2, 0, 250, 62.50, {.feet = 1320});
        lengthLine("Fence, yards", 2, 1, 0.125, 187602.88, {.feet = 100, .inches = 4});
        lengthLine("Trench, metres", 5, 1, 100, 0.011, {.meters = 2.75});
        lengthLine("Main, kilometres", 5, 0, 1.333, 62.50, {.meters = 1234.5});
        lengthLine("Beam, lb per foot", 3, 2, 9.375, 1.005, {.feet = 10, .inches = 6, .weightPer = 3.8});
        lengthLine("Rebar, kg per metre", 6, 1, 1250, 0.42, {.meters = 6.1, .weightPer = 0.888});
        // The one labor line has quantity 1.333333, 0.75 hours and a rate of 62.50; it is not a
        // part and carries no length.
        line({.pid = JobEstimate,
              .part = false,
              .section = "Crew",
              .location = "Bay",
              .qty = 1.333333,
              .hours = 0.75,
              .rate = 62.50});
        describe("Crew hours");
    }

    struct Length {
        double feet = 0, inches = 0, meters = 0, weightPer = 0;
    };
    void lengthLine(const QString& desc, int type, int lenType, double qty, double price, const Length& l)
    {
        line({.pid = JobEstimate,
              .section = "Lengths",
              .location = "Yard",
              .qty = qty,
              .price = price,
              .type = type,
              .lenType = lenType,
              .feet = l.feet,
              .inches = l.inches,
              .meters = l.meters,
              .weightPer = l.weightPer});
        describe(desc);
    }
    // Names the line last added.
    void describe(const QString& desc)
    {
        // The edit goes to the last record, so describe must be called right after the line() that
        // added the row it names.
        data.EstimateTable.last();
        data.EstimateTable.edit();
        data.EstimateTable.setText("DESC", desc);
        data.EstimateTable.setText("TYPESTR", "cw");
        data.EstimateTable.post();
    }

    std::map<QString, double> naturalOf, quantityOf; // per-item lines: the stored price and quantity
};

TEST_F(LinePricesTest, EveryPrintedPriceMultipliesOutAndEveryModeEndsOnTheBidsFigure)
{
    for (const auto& [Job, markup] : Markups) {
        SCOPED_TRACE(markup);
        selectBid(Job);
        // The bid is priced first; its stored GTOTAL is the figure that every addendum mode must
        // end on.
        const bids::PricingResult priced = bids::PriceBid(data, index, Job, pricingOptions());
        ASSERT_TRUE(priced.ok());
        const qint64 bidFigure = money::ToCents(numberOf(data.BidTable2, "BIDID", Job, "GTOTAL"));
        const bids::SpreadMarkup spread = bids::SpreadMarkupOf(priced.totals);
        bids::BidLineList list(data, index);

        std::map<QString, qint64> addendumAmounts;
        for (bool units : {true, false}) {
            SCOPED_TRACE(units ? "units and lengths shown" : "units and lengths hidden");
            const QStringList lines = list.Build(bids::EstimateDetails, Job, priced.markup, "Section",
                                                 "Location", state.CostBasisNames, spread, units);
            int items = 0;
            qint64 running = 0, total = -1;
            for (const QString& line : lines) {
                const QStringList f = line.split('\t');
                // Item lines and the total line have seven tab fields, and "eject" lines are page
                // breaks; a line with an empty first field is the total.
                if (f.size() != 7 || f[0] == "eject")
                    continue;
                if (f[0].isEmpty()) {
                    total = CentsOf(f[6]);
                    continue;
                }
                ++items;
                // Fields are read as 0 description, 1 type name, 2 quantity, 3 length, 4 weight, 5
                // price and 6 amount.
                const double qty = NumberIn(f[2]), price = NumberIn(f[5]);
                const qint64 amount = CentsOf(f[6]);
                running += amount;
                addendumAmounts[f[0]] = amount;
                // What the price is per: the weight or quantity x length shown, else the quantity.
                qint64 product = MultipliedOut({qty}, price);
                // A shown weight is what the price is per; otherwise a shown length times the
                // quantity, except on labor; otherwise the quantity alone, which is all the hidden
                // mode leaves.
                if (units && !f[4].isEmpty())
                    product = MultipliedOut({NumberIn(f[4])}, price);
                else if (units && !f[3].isEmpty() && f[1] != "Labor")
                    product = MultipliedOut({qty, NumberIn(f[3])}, price);
                EXPECT_EQ(product, amount) << line.toStdString();
                // Quantities print every decimal they have; the natural price where it works.
                if (const auto natural = naturalOf.find(f[0]); natural != naturalOf.end()) {
                    EXPECT_EQ(qty, quantityOf[f[0]]) << line.toStdString();
                    // At least four digits must follow the point, so a quantity such as 1250
                    // prints as 1250.0000 and 0.125 keeps its third decimal.
                    EXPECT_GE(f[2].size() - f[2].indexOf('.') - 1, 4) << line.toStdString();
                    // The natural marked price is the stored price times one plus the markup, e.g.
                    // 0.42 x 1.10 = 0.462; it must be the printed price only where it would give
                    // the printed amount.
                    const double marked = money::DecimalProduct(natural->second, 1 + markup);
                    if (MultipliedOut({qty}, marked) == amount) {
                        EXPECT_EQ(price, marked) << line.toStdString();
                    }
                }
            }
            // Besides the 39 lines adding up to the total line, the total must equal the bid's own
            // figure in both modes.
            EXPECT_EQ(items, 39);
            EXPECT_EQ(total, running);
            EXPECT_EQ(total, bidFigure);
        }
        EXPECT_TRUE(addendumAmounts.count("Item 1"));
        // The section and location summaries carry no item figures to check; only the figure on
        // their last line is compared with the bid's.
        for (int mode : {bids::SectionSummary, bids::LocationSummary}) {
            const QStringList lines =
                list.Build(mode, Job, priced.markup, "Section", "Location", state.CostBasisNames, spread);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(CentsOf(bids::TabField(lines.last(), 7)), bidFigure) << mode;
        }

        // The project description's item lines, with the lengths and without.
        bids::DescriptionEstimate described{JobEstimate, "Warehouse", {}};
        for (const bids::LineListItem& item : list.IndexedItems(JobEstimate))
            described.items.push_back({item, item.estId});
        for (bool units : {true, false}) {
            SCOPED_TRACE(units ? "description with lengths" : "description without lengths");
            bool headerAdded = false;
            // The lambda returns the bid's one spread whatever cents it is given, so both
            // documents mark up the same way.
            const QStringList lines = bids::ItemDescriptionLines(nullptr).Build(
                {described}, {true, units}, 0, priced.markup, state.CostBasisNames, headerAdded,
                [&](money::Cents, money::Cents) { return spread; });
            int items = 0;
            for (const QString& line : lines) {
                const QStringList f = line.split('\t');
                if (f.size() < 4 || f[0].trimmed() == "Item description")
                    continue;
                ++items;
                const QString desc = f[0].trimmed();
                // With lengths the columns are description, type, quantity, length, price and
                // amount; without them, description, quantity, price and amount.
                const double qty = NumberIn(f[units ? 2 : 1]);
                const double price = NumberIn(f[units ? 4 : 2]);
                const qint64 amount = CentsOf(f[units ? 5 : 3]);
                // A length of "." marks a line with no length to multiply in, and stands for every
                // line when lengths are hidden.
                const QString length = units ? f[3].trimmed() : QString(".");
                const qint64 product = length == "." ? MultipliedOut({qty}, price)
                                                     : MultipliedOut({qty, NumberIn(length)}, price);
                EXPECT_EQ(product, amount) << line.toStdString();
                // Addendum amounts are looked up by the first 20 characters of the description,
                // and only where such an amount was recorded.
                if (addendumAmounts.count(desc.left(20))) {
                    EXPECT_EQ(amount, addendumAmounts[desc.left(20)]) << line.toStdString();
                }
                if (const auto natural = naturalOf.find(desc); natural != naturalOf.end()) {
                    EXPECT_EQ(qty, quantityOf[desc]) << line.toStdString();
                    const double marked = money::DecimalProduct(natural->second, 1 + markup);
                    if (MultipliedOut({qty}, marked) == amount) {
                        EXPECT_EQ(price, marked) << line.toStdString();
                    }
                }
            }
            EXPECT_EQ(items, 39);
        }
    }
}

// On paper, the bid document's addendum without units and lengths: each item line reads its
// quantity, its price per quantity and its amount, and the quantity x the price gives the amount.
TEST_F(LinePricesTest, OnTheBidDocumentEachLineMultipliesOut)
{
    // The middle bid is used, whose 12.75 % markup gives prices with the most decimals of the
    // three.
    const RecordId job = Markups[1].bid; // 12.75 %
    readyBidDocument(job);
    const bids::PricingResult priced = bids::PriceBid(data, index, job, pricingOptions());
    ASSERT_TRUE(priced.ok());
    TBidReport bidReport(state, data, [] { return allColumns(); });
    BidDocumentRequest request;
    request.bidId = job;
    request.lineItemMode = bids::EstimateDetails;
    request.sectionCaption = "Section";
    request.locationCaption = "Location";
    // With units hidden, each addendum line prints only its quantity, price and amount, which is
    // what the pattern below reads.
    request.includeUnits = false;
    request.lineList = bids::BidLineList(data, index)
                           .Build(bids::EstimateDetails, job, priced.markup, "Section", "Location",
                                  state.CostBasisNames, bids::SpreadMarkupOf(priced.totals), false);
    request.pdfPath = folder.path() + "/warehouse.pdf";
    ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
    // When COSTREL_SHOTS_DIR is set, the PDF is copied there, first removing any earlier copy,
    // since the copy does not overwrite.
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
        const QString kept = QString::fromLocal8Bit(shots) + "/warehouse-addendum.pdf";
        QFile::remove(kept);
        QFile::copy(request.pdfPath, kept);
    }
    // The -layout option keeps each printed line's columns on one text line, so a single pattern
    // can read a whole item.
    const QString text = runTool("pdftotext", {"-layout", request.pdfPath, "-"});
    // An item line is a description, a decimal quantity, a dollar price with any number of
    // decimals and a dollar amount with exactly two.
    static const QRegularExpression item(
        R"(^\s*(\S.*?)\s+(\d+\.\d+)\s+(\$[\d,]+\.\d+)\s+(\$[\d,]+\.\d\d)\s*$)");
    int items = 0;
    for (const QString& line : text.split('\n')) {
        const QRegularExpressionMatch m = item.match(line);
        if (!m.hasMatch())
            continue;
        ++items;
        EXPECT_EQ(MultipliedOut({NumberIn(m.captured(2))}, NumberIn(m.captured(3))), CentsOf(m.captured(4)))
            << line.toStdString();
    }
    // The whole text is shown on failure, so lines that the pattern missed can be seen.
    EXPECT_EQ(items, 39) << text.toStdString();
}

} // namespace
} // namespace costrel::reports::test
