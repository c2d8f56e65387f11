// Generated bids with hours of up to ten decimals, lengths that are no binary fractions (6 ft 1 in,
// 2.2 m, 30 cm) and prices of up to six decimals or eight digits, marked up so that natural prices
// run to many decimals and past $100 million: the bid summary, the bid document's addendum, the
// item lines of its project description and its estimate summaries, written as PDFs and read back
// with pdftotext. Every line multiplies out from what it prints and every total is the sum of the
// printed figures above it.
#include "bid_summary_fixture.h"
#include "bids/bid_pricing.h"
#include "bids/estimate_summaries.h"
#include "bids/item_description_lines.h"
#include "generated_lines.h"
#include "platform/report/text_measure.h"
#include "printed_decimal.h"
#include "printed_money.h"
#include "reports/bid_document.h"
#include "reports/bid_fonts.h"
#include "reports/bid_report.h"

#include <QRegularExpression>

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

const char* const Sections[] = {"Roof", "Wall", "Attic", "Porch"};
const char* const Locations[] = {"North", "South", "East"};

// The numbers a printed line shows, left to right: money, prices, quantities, lengths ("." and
// words are not numbers).
QStringList numbersIn(const QString& line)
{
    static const QRegularExpression number(R"(^\$?[\d,]*\.?\d+$)");
    QStringList found;
    for (const QString& word : line.simplified().split(' '))
        if (number.match(word).hasMatch())
            found << word;
    return found;
}

// The money figures of a line (a "$" and two decimals), in cents.
std::vector<long long> moneyIn(const QString& line)
{
    static const QRegularExpression money(R"(\$[\d,]+\.\d{2}(?!\d))");
    std::vector<long long> found;
    for (auto it = money.globalMatch(line); it.hasNext();)
        found.push_back(cents(decimalOf(it.next().captured())));
    return found;
}

// The cents of the money figure after caption on the page.
long long after(const QString& page, const QString& caption)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(caption) + R"(\s+(\$[\d,]+\.\d{2}))").match(page);
    EXPECT_TRUE(m.hasMatch()) << caption.toStdString() << "\n" << page.toStdString();
    return m.hasMatch() ? cents(decimalOf(m.captured(1))) : -1;
}

// The amount a printed item line gives: its last figure, and the product of the figures before it.
// A labor line is hours x rate; with the unit columns a line of four numbers is quantity x length
// x price and one of five weight x price.
void expectMultipliesOut(const QString& line, bool unitColumns, int& lines)
{
    SCOPED_TRACE(line.toStdString());
    const QStringList f = numbersIn(line);
    ASSERT_GE(f.size(), 3);
    const long long amount = cents(decimalOf(f.last()));
    const Decimal price = decimalOf(f[f.size() - 2]);
    Decimal product = times(decimalOf(f[0]), price);
    if (line.contains("Labor"))
        product = times(decimalOf(f[f.size() - 3]), price);
    else if (unitColumns && f.size() == 5)
        product = times(decimalOf(f[2]), price);
    else if (unitColumns && f.size() == 4)
        product = times(product, decimalOf(f[1]));
    EXPECT_EQ(cents(product), amount);
    ++lines;
}

class GeneratedBidPagesTest : public BidSummaryFixture {
protected:
    // One generated estimate line as stored, with the unit it prints.
    struct Generated {
        Line line;
        QString type;
    };

    // Rates of three decimals, each with its rate record.
    void rates()
    {
        const double values[] = {42.375, 66.665, 125.75, 38.125};
        for (int i = 0; i < 4; ++i) {
            laborRecord(510 + i, 610 + i);
            rateRecord(610 + i, QString("Rate %1").arg(i), values[i]);
            rateValues[i] = values[i];
        }
    }

    std::vector<Generated> generate(unsigned seed, int count)
    {
        Generator g(seed);
        std::vector<Generated> lines;
        for (int i = 0; i < count; ++i) {
            Generated e;
            Line& l = e.line;
            l.pid = g.pick(2) ? 200 : 100;
            l.section = Sections[g.pick(4)];
            l.location = Locations[g.pick(3)];
            l.taxable = g.pick(2) == 0;
            l.desc = QString("G%1").arg(i, 3, 10, QChar('0'));
            const DrawnLine d = drawLine(g, true);
            if (d.kind == DrawnLine::Labor) {
                l.part = false;
                l.hours = d.hours.value;
                l.rate = rateValues[d.rateIndex];
                l.laborId = 510 + d.rateIndex;
            }
            storeFigures(d, l);
            e.type = d.typeName;
            line(l);
            lines.push_back(e);
        }
        return lines;
    }

    QString pdfText(const report::ReportDocument& document, const QString& name)
    {
        const QString pdf = folder.path() + "/" + name + ".pdf";
        QString error;
        EXPECT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        return runTool("pdftotext", {"-layout", pdf, "-"});
    }

    // The item lines "Add estimate details" appends for every item of the bid, measured in the
    // template's description font.
    QStringList descriptionLines(bool units, int boxWidth = 0, RecordId only = 0)
    {
        BidFont f3;
        TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F3", f3);
        const bids::TextMeasurer measure = [&](const QString& s) {
            return static_cast<int>(std::ceil(report::textWidth(f3.font, s)));
        };
        bids::BidLineList list(data, index);
        std::vector<bids::DescriptionEstimate> estimates;
        for (const auto& [pid, desc] : list.BidEstimates(Bid)) {
            if (only != 0 && pid != only)
                continue;
            bids::DescriptionEstimate e{pid, desc, {}};
            for (const bids::LineListItem& item : list.IndexedItems(pid))
                e.items.push_back({item, item.estId});
            estimates.push_back(e);
        }
        bool headerAdded = false;
        const bids::SpreadFor spreadFor = [this](money::Cents material, money::Cents labor) {
            return bids::BidEstimateMarkup(data, Bid, material, labor);
        };
        return bids::ItemDescriptionLines(measure).Build(
            estimates, {true, units, boxWidth}, 0,
            bids::ComputeMarkupRates(bids::ReadBidOtherItems(data, Bid)), state.CostBasisNames, headerAdded,
            spreadFor);
    }

    // The bid summary: estimates, sections and locations add across and down, the rates add to
    // the labor, other items multiply out and the totals block adds up from its printed figures.
    // Gives the total before taxes and the taxes printed.
    std::pair<long long, long long> checkSummary(const QString& page)
    {
        enum Block { None, Estimates, Sections, Locations, Hours, Others } block = None;
        long long estimates = 0, rates = 0, otherLabor = 0, otherMaterial = 0;
        std::vector<long long> sections(4, 0), locations(3, 0), sectionFooter, locationFooter;
        static const QRegularExpression rate(R"(@ (\$[\d,.]+) per hour:\s+(\$[\d,]+\.\d{2})$)");
        int others = 0;
        for (const QString& line : page.split('\n')) {
            const QString t = line.trimmed();
            if (t.startsWith("Estimates in this bid:"))
                block = Estimates;
            else if (t.startsWith("Costs sorted by Section:"))
                block = Sections;
            else if (t.startsWith("Costs sorted by Location:"))
                block = Locations;
            else if (t.startsWith("Hours summary:"))
                block = Hours;
            else if (t.startsWith("Other items:"))
                block = Others;
            else if (t.startsWith("Total labor cost:"))
                block = None;
            const std::vector<long long> m = moneyIn(t);
            SCOPED_TRACE(t.toStdString());
            if (block == Estimates && m.size() == 3) {
                EXPECT_EQ(m[0] + m[1], m[2]);
                estimates += m[2];
            } else if (block == Sections && m.size() == 4) {
                if (t.contains("Bid total:")) {
                    sectionFooter = m;
                    continue;
                }
                EXPECT_EQ(m[0] + m[1], m[3]);
                for (size_t c = 0; c < 4; ++c)
                    sections[c] += m[c];
            } else if (block == Locations && m.size() == 3) {
                if (t.contains("Bid total:")) {
                    locationFooter = m;
                    continue;
                }
                EXPECT_EQ(m[0] + m[1], m[2]);
                for (size_t c = 0; c < 3; ++c)
                    locations[c] += m[c];
            } else if (block == Hours && t.startsWith("Total ")) {
                const QRegularExpressionMatch r = rate.match(t);
                EXPECT_TRUE(r.hasMatch());
                rates += cents(decimalOf(r.captured(2)));
            } else if (block == Others && !m.empty() && numbersIn(t).size() == 3) {
                int counted = 0;
                expectMultipliesOut(t, false, counted);
                ++others;
                (t.contains("labor") ? otherLabor : otherMaterial) += m.back();
            }
        }
        EXPECT_EQ(others, 3);
        EXPECT_EQ(sectionFooter, sections);
        EXPECT_EQ(sectionFooter.at(3), estimates);
        EXPECT_EQ(locationFooter, (std::vector<long long>{sections[0], sections[1], sections[3]}));
        EXPECT_EQ(locationFooter, locations);
        EXPECT_EQ(rates, sections[0]); // every labor line has a rate record

        const long long labor = after(page, "Total labor cost:"),
                        material = after(page, "Total material cost:");
        EXPECT_EQ(labor, sections[0] + otherLabor);
        EXPECT_EQ(material, sections[1] + otherMaterial);
        // One markup on labor and materials: its amount is its rate of the markupable amount shown.
        const long long markupable = moneyIn(page.section("Markupable amount:", 1).section('\n', 1, 1)).at(0);
        EXPECT_EQ(markupable, labor + material);
        const long long markup = after(page, "Profit @ 10.000 %:");
        EXPECT_EQ(markup, cents(times(Decimal{markupable, 2}, Decimal{10, 2})));
        const long long commission = after(page, "Agent @ 3.000 %:");
        EXPECT_EQ(commission, cents(times(Decimal{labor + material + markup, 2}, Decimal{3, 2})));
        const long long beforeTaxes = after(page, "Total before taxes:");
        EXPECT_EQ(beforeTaxes, labor + material + markup + commission);
        const long long taxable = moneyIn(page.section("Taxable amount:", 1).section('\n', 1, 1)).at(0);
        const long long tax = after(page, "Sales tax @ 7.000 %:");
        EXPECT_EQ(tax, cents(times(Decimal{taxable, 2}, Decimal{7, 2})));
        EXPECT_EQ(after(page, "Grand total:"), beforeTaxes + tax);
        return {beforeTaxes, tax};
    }

    // The document's own page: the subtotal, the taxes and their sum, as the bid summary gave them.
    void checkTotals(const QString& page, std::pair<long long, long long> summary)
    {
        std::vector<long long> totals;
        for (const QString& line : page.split('\n'))
            if (const std::vector<long long> m = moneyIn(line); m.size() == 1 && numbersIn(line).size() == 1)
                totals.push_back(m[0]);
        ASSERT_EQ(totals.size(), 3u) << page.toStdString();
        EXPECT_EQ(totals[0], summary.first);
        EXPECT_EQ(totals[1], summary.second);
        EXPECT_EQ(totals[2], totals[0] + totals[1]);
    }

    // The document with the project description text, as pdftotext reads it back.
    QString printDescription(TBidReport& bidReport, const QString& text, const QString& name)
    {
        data.BidTable.edit();
        data.BidTable.setText("PDESC", text);
        data.BidTable.post();
        BidDocumentRequest request;
        request.pageFormat = paperCode;
        request.bidId = Bid;
        request.pdfPath = folder.path() + "/" + name + ".pdf";
        EXPECT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
        return runTool("pdftotext", {"-layout", request.pdfPath, "-"});
    }

    // The addendum's estimate details, with the unit columns and without: every item line multiplies
    // out and each estimate's total adds its lines. Gives the estimate totals printed.
    std::vector<long long> checkAddendum(TBidReport& bidReport, const bids::PricingResult& priced, int count,
                                         std::pair<long long, long long> summary)
    {
        std::vector<long long> estimateTotals;
        for (bool units : {true, false}) {
            SCOPED_TRACE(units ? "addendum with units" : "addendum without units");
            QStringList pages = addendumPdfPages(bidReport, Bid, priced, bids::EstimateDetails, units,
                                                 QString("addendum-%1").arg(units));
            checkTotals(pages.takeFirst(), summary);
            int items = 0, totals = 0;
            for (const QString& page : pages) {
                long long sum = 0;
                bool listed = false;
                for (const QString& line : page.split('\n')) {
                    if (line.contains("Subtotal")) {
                        listed = true;
                        continue;
                    }
                    const std::vector<long long> m = moneyIn(line);
                    if (!listed || !line.contains('$'))
                        continue;
                    if (numbersIn(line).size() >= 3) {
                        expectMultipliesOut(line, units, items);
                        sum += m.empty() ? 0 : m.back();
                    } else if (m.size() == 1) {
                        EXPECT_EQ(m[0], sum) << line.toStdString();
                        if (units)
                            estimateTotals.push_back(m[0]);
                        ++totals;
                        listed = false;
                    }
                }
            }
            EXPECT_EQ(items, count + 4); // the fixture's own four lines too
            EXPECT_EQ(totals, 2);
        }
        return estimateTotals;
    }

    // The addendum by section and by location: each row's total is its labor and material, each
    // column's total the sum of the column, and the whole the estimates' totals in estimate details.
    void checkSummaryModes(TBidReport& bidReport, const bids::PricingResult& priced,
                           const std::vector<long long>& estimateTotals)
    {
        for (int mode : {bids::SectionSummary, bids::LocationSummary}) {
            SCOPED_TRACE(mode == bids::SectionSummary ? "by section" : "by location");
            QStringList pages =
                addendumPdfPages(bidReport, Bid, priced, mode, true, QString("summary-mode-%1").arg(mode));
            pages.removeFirst(); // the document's own totals
            std::vector<std::vector<qint64>> rows;
            for (const QString& line : pages.join('\n').split('\n'))
                if (const std::vector<long long> m = moneyIn(line); m.size() == 3)
                    rows.push_back({m[0], m[1], m[2]});
            ASSERT_GE(rows.size(), 3u);
            ExpectRowsAndColumnsAddUp(rows);
            EXPECT_EQ(rows.back()[2], std::accumulate(estimateTotals.begin(), estimateTotals.end(), 0LL));
        }
    }

    // The item lines of "Add estimate details" in the project description, with units and
    // without: each line that prints multiplies out.
    void checkItemLines(TBidReport& bidReport, std::pair<long long, long long> summary)
    {
        for (bool units : {true, false}) {
            SCOPED_TRACE(units ? "description with units" : "description without units");
            const QString page = printDescription(bidReport, descriptionLines(units).join('\n'),
                                                  QString("description-%1").arg(units));
            int items = 0;
            for (const QString& line : page.section("Item description", 1).split('\n'))
                if (line.contains('$') && numbersIn(line).size() >= 3)
                    expectMultipliesOut(line, units, items);
            EXPECT_GE(items, 10) << page.toStdString();
            checkTotals(page.section("Item description", 1), summary);
        }
    }

    // "Add estimate desc" with prices and totals: each estimate's price is its total in the
    // addendum; the totals are the bid summary's and add up, in the description and in the
    // document's own totals beneath it.
    void checkEstimateSummaries(TBidReport& bidReport, const bids::PricingResult& priced,
                                const std::vector<long long>& estimateTotals,
                                std::pair<long long, long long> summary)
    {
        SCOPED_TRACE("estimate summaries");
        const QString page = printDescription(
            bidReport, estimateSummaries(priced.markup, bids::SpreadMarkupOf(priced.totals)), "summaries");
        ASSERT_EQ(estimateTotals.size(), 2u);
        EXPECT_EQ(after(page, "Roof job A:"), estimateTotals[0]);
        EXPECT_EQ(after(page, "Shed B:"), estimateTotals[1]);
        std::vector<long long> subtotals, taxes, grandTotals;
        for (const QString& line : page.split('\n')) {
            const std::vector<long long> m = moneyIn(line);
            if (m.size() != 1)
                continue;
            if (line.contains("Subtotal:"))
                subtotals.push_back(m[0]);
            else if (line.contains("All taxes:"))
                taxes.push_back(m[0]);
            else if (line.contains("Grand total:"))
                grandTotals.push_back(m[0]);
        }
        EXPECT_EQ(subtotals, std::vector<long long>(2, summary.first));
        EXPECT_EQ(taxes, std::vector<long long>(2, summary.second));
        EXPECT_EQ(grandTotals, std::vector<long long>(2, summary.first + summary.second));
    }

    void checkBid(unsigned seed)
    {
        rates();
        const int count = int(generate(seed, 30).size());
        bidItem(Bid, 1, "Crane hire", 1234.56789, 2.5, 0, 0, false, false, true);
        bidItem(Bid, 0, "Scaffold", 17.03125, 3.3333);
        bidItem(Bid, 4, "Agent", 0.03, 1, 0, 1);
        ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
        ASSERT_TRUE(dialog->RunReport(false));
        dialog->FormClose();
        std::pair<long long, long long> summary;
        {
            SCOPED_TRACE("bid summary");
            summary = checkSummary(pdfText(output.previews.back(), "summary"));
        }
        readyBidDocument(Bid);
        TBidReport bidReport(state, data, [] { return allColumns(); });
        const bids::PricingResult priced = bids::PriceBid(data, index, Bid, pricingOptions());
        ASSERT_TRUE(priced.ok());
        const std::vector<long long> estimateTotals = checkAddendum(bidReport, priced, count, summary);
        checkSummaryModes(bidReport, priced, estimateTotals);
        checkItemLines(bidReport, summary);
        checkEstimateSummaries(bidReport, priced, estimateTotals, summary);
    }

    // The text "Add estimate desc" writes with prices and totals: each estimate as the addendum
    // prints it, then the bid's subtotal, taxes and grand total.
    QString estimateSummaries(const estimates::MarkupFractions& markup, const bids::SpreadMarkup& spread,
                              const QString& description = {})
    {
        std::vector<bids::EstimateSummary> estimates = bids::ReadEstimateSummaries(data, Bid);
        for (const auto& t : bids::BidLineList(data, index).EstimateTotals(Bid, markup, spread))
            for (bids::EstimateSummary& e : estimates)
                if (e.pid == t.pid) {
                    e.addendumTotal = money::FromCents(t.total);
                    e.taxableMaterial = money::FromCents(t.taxableMaterial);
                }
        data.BidTable.edit();
        data.BidTable.setText("TEXT4", "Subtotal:");
        data.BidTable.setText("TEXT5", "All taxes:");
        data.BidTable.setText("TEXT6", "Grand total:");
        data.BidTable.post();
        bids::DescriptionTotals totals = bids::DescriptionTotalsOf(data.BidTable);
        bids::AddEstimateMarkup(totals, estimates, data, Bid);
        return bids::AddEstimateDescText(description, estimates, totals, {true, true, false});
    }

    double rateValues[4] = {};
    int paperCode = 0; // the page format the project description prints on
};

// An 80-character bid name, six items of 137 ft 11 in with quantities of six decimals at prices that
// make lines of billions, descriptions and sections of long words, on Letter, Legal and A4: the project line
// prints every word; the item lines "Add estimate details" writes fit the template's description box, each
// subtotal on its line, and with the totals inserted after them the description still fits and prints its
// totals; the addendum keeps its words whole in every mode. Every item line multiplies out.
TEST_F(GeneratedBidPagesTest, LongNamesAndFiguresFitEveryPaper)
{
    const QString name = "The Northern Regional Water and Sewer Treatment Plant Upgrade Authority Dist Bid";
    ASSERT_EQ(name.size(), 80);
    const QStringList descs{"Crane crew", "Superstructuralworks", "Crane crew and rigging of steel"};
    const double quantities[] = {1234.123456, 1345.234567, 1456.345678, 1567.456789, 1678.5679, 1789.679011};
    for (int i = 0; i < 6; ++i)
        line({.pid = 300,
              .section = "Superstructuralworks",
              .location = "Northeasternmostwing",
              .qty = quantities[i],
              .price = 123456.789012,
              .type = 2,
              .lenType = 2,
              .feet = 137,
              .inches = 11,
              .desc = descs[i % 3]});
    estimate(300, 1, "Steel frame");
    estimateLink(3, Bid, 300);
    data.BidTable.edit();
    data.BidTable.setText("DESC", name);
    data.BidTable.setText("TEXT3", "Bid Number");
    data.BidTable.post();

    const struct {
        int code;
        const char* name;
    } papers[] = {{0, "letter"}, {2, "legal"}, {4, "a4"}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        paperCode = paper.code;
        readyBidDocument(Bid);
        data.BidFormatTable.edit();
        WriteTemplatePositions(data.BidFormatTable, ResetTemplatePositions(paper.code));
        data.BidFormatTable.post();
        TBidReport bidReport(state, data, [] { return allColumns(); });
        bidReport.PutTotalsInDesc = true;
        const bids::PricingResult priced = bids::PriceBid(data, index, Bid, pricingOptions());
        ASSERT_TRUE(priced.ok());

        // The item lines with the estimates and totals put before and after them.
        const QString items =
            descriptionLines(true, DescriptionTextWidth(data.BidFormatTable), 300).join('\n');
        messages.clear();
        const QString page =
            printDescription(bidReport,
                             estimateSummaries(priced.markup, bids::SpreadMarkupOf(priced.totals), items),
                             QString("fit-%1").arg(paper.name))
                .section('\f', 0, 0);
        EXPECT_EQ(messages.texts(), QStringList()) << page.toStdString();
        qsizetype at = 0;
        for (const QString& word : name.split(' ')) {
            at = page.indexOf(QRegularExpression("\\b" + word + "\\b(?! Number)"), at);
            ASSERT_GE(at, 0) << word.toStdString() << "\n" << page.toStdString();
        }
        int lines = 0;
        for (const QString& l : page.section("Item description", 1).split('\n')) {
            const QStringList numbers = numbersIn(l);
            if (numbers.size() >= 3 && l.contains('$'))
                expectMultipliesOut(l, true, lines);
            else if (l.contains("137.916667") || l.contains("123,456"))
                ADD_FAILURE() << "a figure apart from its line: " << l.toStdString();
        }
        EXPECT_EQ(lines, 6) << page.toStdString();
        for (const char* total : {"Subtotal:", "All taxes:", "Grand total:"})
            EXPECT_TRUE(page.contains(QRegularExpression(QString(total) + R"(\s+\$[\d,]+\.\d{2})")))
                << total << "\n"
                << page.toStdString();

        // The addendum in each mode: whole words of up to twenty characters, lines that multiply out.
        for (int mode : {bids::EstimateDetails, bids::SectionSummary, bids::LocationSummary}) {
            SCOPED_TRACE(mode);
            const QString text = addendumPdfPages(bidReport, Bid, priced, mode, true,
                                                  QString("fit-%1-%2").arg(paper.name).arg(mode), paper.code)
                                     .mid(1)
                                     .join('\n');
            const QStringList words = mode == bids::EstimateDetails  ? descs
                                      : mode == bids::SectionSummary ? QStringList{"Superstructuralworks"}
                                                                     : QStringList{"Northeasternmostwing"};
            for (const QString& value : words)
                for (const QString& word : value.split(' '))
                    EXPECT_TRUE(text.contains(QRegularExpression("\\b" + word + "\\b")))
                        << word.toStdString() << "\n"
                        << text.toStdString();
            if (mode != bids::EstimateDetails)
                continue;
            int items = 0;
            for (const QString& l : text.split('\n'))
                if (l.contains('$') && numbersIn(l).size() >= 3)
                    expectMultipliesOut(l, true, items);
            EXPECT_GE(items, 6);
        }
    }
}

TEST_F(GeneratedBidPagesTest, FirstBidMultipliesOut)
{
    checkBid(1);
}

TEST_F(GeneratedBidPagesTest, SecondBidMultipliesOut)
{
    checkBid(2);
}

TEST_F(GeneratedBidPagesTest, ThirdBidMultipliesOut)
{
    checkBid(3);
}

} // namespace
} // namespace costrel::reports::test
