/*
 * Drives the bid summary through its dialog and checks both what it prints and what its pricing
 * stores in the bid and its estimate links. Most tests call preview(), which opens the summary,
 * runs the report into the captured output and closes the form. They then read the captured pages,
 * the stored fields, or a PDF written from the captured document and read back by pdftotext. The
 * expected figures rest on the fixture's bid: $330 of material and $80 of labor, 10 % profit to
 * $451 and $9.24 of tax to $460.24. Other tests add lines and items, or change the paper through
 * PAPERO, the grid captions or the sort choice. One holds the pricing lock and checks that the
 * summary is refused.
 */
#include "bid_summary_fixture.h"
#include "bids/bid_pricing.h"
#include "printed_money.h"
#include "printed_over.h"
#include "reports/bid_document.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

class BidSummaryTest : public BidSummaryFixture {
protected:
    // Returns whether the report was shown; the form is closed even when it was not, so the next
    // call can open it again.
    bool preview()
    {
        EXPECT_TRUE(dialog->OpenBidSummary(nullptr, true));
        const bool shown = dialog->RunReport(false);
        dialog->FormClose();
        return shown;
    }
    // The bid summary on the paper of this page format code (the program options' PAPERO).
    void setPaper(int format)
    {
        // Writes the first parameters record, the one the summary takes its paper from.
        data.ParamsTable.first();
        data.ParamsTable.edit();
        data.ParamsTable.setInteger("PAPERO", format);
        data.ParamsTable.post();
    }
    QString cents(const char* field)
    {
        // Two decimals, so a stored 451 compares as "451.00".
        return QString::number(numberOf(data.BidTable2, "BIDID", Bid, field), 'f', 2);
    }

    // Every figure a pricing stores: the bid's totals and tax slots, and each live link's costs,
    // markups and taxes, as the fields read back.
    QStringList storedFigures()
    {
        QStringList figures;
        auto record = [&](TableComponent& table, const char* key, RecordId id, const QStringList& fields) {
            // Reads the engine table record by record rather than through the view, so every row
            // with the key is seen, whatever the view's filter or position.
            dbf::Table& file = table.engineTable();
            file.refresh();
            for (int r = 1; r <= file.recordCount(); ++r) {
                file.read(r);
                // Deleted records are skipped, so only live rows contribute figures.
                if (file.isDeleted() || file.integer(key) != id)
                    continue;
                for (const QString& field : fields) {
                    const std::string name = field.toStdString();
                    figures << field + "=" +
                                   (field.startsWith("DTAX") ? file.text(name).trimmed()
                                                             : QString::number(file.number(name), 'g', 17));
                }
            }
        };
        record(data.BidTable2, "BIDID", Bid,
               {"GTOTAL", "TAX1", "TAX2", "TAX3", "TAXR1", "TAXR2", "TAXR3", "DTAX1", "DTAX2", "DTAX3",
                "TAXCODE1", "TAXCODE2", "TAXCODE3"});
        // Links 1 and 2 are the fixture's two estimates in bid 10.
        for (RecordId link : {1, 2})
            record(data.IProjectTable2, "IPID", link,
                   {"MATCOST", "LABORCOST", "MATMRKUP", "LABORMRKUP", "TAX1", "TAX2", "TAX3", "TAXCODE1",
                    "TAXCODE2", "TAXCODE3"});
        return figures;
    }
};

TEST_F(BidSummaryTest, PreviewPrintsTheBidAndStoresItsTotals)
{
    // Each line below is one text item of the single page: $190.00 is estimate A's 100 + 80 + 10,
    // "Bid total:  $390.00" is 190 + 200, and Roof's $180 plus (blank)'s $10 plus Shed's $200 make
    // the same $390.
    ASSERT_TRUE(preview());
    ASSERT_EQ(output.previews.size(), 1u);
    const QStringList texts = previewTexts();
    for (const char* expected : {"Bid Summary for Acme:  Spring works",
                                 "Estimates in this bid:",
                                 "Bid number:  17",
                                 "Roof job A",
                                 "Shed B",
                                 "$190.00",
                                 "Costs sorted by Section:",
                                 "Section total",
                                 "(blank)",
                                 "Roof",
                                 "Shed",
                                 "Bid total:  $390.00",
                                 "Costs sorted by Location:",
                                 "Location total",
                                 "North",
                                 "South",
                                 "Hours summary:",
                                 "Total Roofer @ $40.00 per hour:  $80.00",
                                 "Other items:",
                                 "2.0000",
                                 "Materials",
                                 "Paint",
                                 "$10.00000",
                                 "$20.00",
                                 "Total material cost:  $330.00",
                                 "Total labor cost:  $80.00",
                                 "Markupable amount:",
                                 "$410.00",
                                 "Profit @ 10.000 %: $41.00",
                                 "Total before taxes:",
                                 "$451.00",
                                 "Taxable amount:",
                                 "Sales tax @ 7.000 %:  $9.24",
                                 "Grand total:  $460.24",
                                 "Costrel Roofing",
                                 "Page 1",
                                 "of  1"})
        EXPECT_TRUE(texts.contains(expected)) << expected;
    // The other item's figures stand on its own row.
    const QStringList paint = lineOf(output.previews[0].pages[0], "Paint");
    // Paint's row holds its quantity to four places, its price to five, and the $20.00 that 10 × 2
    // makes.
    for (const char* text : {"2.0000", "Materials", "$10.00000", "$20.00"})
        EXPECT_TRUE(paint.contains(text)) << text << " in " << paint.join('|').toStdString();
    // Tax, markup and commission items are not listed as lines.
    EXPECT_FALSE(texts.contains("Sales tax"));
    EXPECT_FALSE(texts.contains("Profit"));
    // Sections in name order: the blank one first.
    EXPECT_LT(texts.indexOf("(blank)"), texts.indexOf("Roof"));
    EXPECT_LT(texts.indexOf("Roof"), texts.indexOf("Shed"));

    // GTOTAL stores the total before taxes, $451, not the $460.24 grand total; the sales tax lands
    // in slot 3 and slot 1 stays empty.
    EXPECT_EQ(cents("GTOTAL"), "451.00");
    EXPECT_EQ(cents("TAX3"), "9.24");
    EXPECT_EQ(cents("TAX1"), "0.00");
    EXPECT_EQ(textOf(data.BidTable2, "BIDID", Bid, "DTAX3"), "Sales tax @ 7.000 %:"); // blanks cut on reading
    // The other bid's stored total stays at 0.
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 11, "GTOTAL"), 0) << "another bid is untouched";
}

TEST_F(BidSummaryTest, APrepareWithoutOutputStoresWhatAPreviewStores)
{
    ASSERT_TRUE(preview());
    // Kept from the preview so the quiet pricing below can be checked against it.
    const QString total = cents("GTOTAL"), tax = cents("TAX3");
    // Spoil the stored figures; the quiet pricing of the line list puts them back.
    data.BidTable2.locate("BIDID", QVariant::fromValue<qint64>(Bid));
    data.BidTable2.edit();
    data.BidTable2.setNumber("GTOTAL", 1);
    data.BidTable2.setNumber("TAX3", 1);
    data.BidTable2.post();
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    // Builds the section summary line list without showing anything; the stored totals must come
    // back from this pricing alone.
    const std::optional<QStringList> lines = dialog->BuildBidLineList(bids::SectionSummary);
    dialog->FormClose();
    ASSERT_TRUE(lines.has_value());
    EXPECT_FALSE(lines->isEmpty());
    // Still the one preview from above.
    EXPECT_EQ(output.previews.size(), 1u) << "nothing shown";
    EXPECT_EQ(cents("GTOTAL"), total);
    EXPECT_EQ(cents("TAX3"), tax);

    // And the pricing every other output runs agrees to the cent.
    bids::PricingOptions options;
    options.country = 1;
    options.stamps = stamps();
    const bids::PricingResult priced = bids::PriceBid(data, index, Bid, options);
    ASSERT_TRUE(priced.ok());
    EXPECT_EQ(QString::number(priced.totals.totalBeforeTaxes, 'f', 2), total);
    // PriceBid also stores, so the tax must still match after this third pricing.
    EXPECT_EQ(cents("TAX3"), tax);
}

// One bid, one set of figures: the summary's preview, the pricing before the QuickBooks send (the
// line list built by the summary dialog) and the Bid document tab's pricing store the same bid and
// links, field by field, under each "Sort by" of the other items. The order matters here: it
// decides which tax takes the first slot and which three commissions count.
TEST_F(BidSummaryTest, EveryPathStoresTheSameFiguresUnderEachSortChoice)
{
    // A second tax and four commission fees, so the sort order decides which tax takes the first
    // slot and which three of the four fees count.
    bidItem(Bid, 2, "County tax", 0.01, 1, 2);
    for (auto [desc, amount] : {std::pair{"Z fee", 100.0}, {"A fee", 10.0}, {"B fee", 20.0}, {"C fee", 30.0}})
        bidItem(Bid, 4, desc, amount);
    // Each pass compares the three paths under one sort choice; the preview's figures are the
    // reference for the other two.
    for (int sortBy : {bids::OtherUnsorted, bids::OtherByType, bids::OtherByDesc}) {
        SCOPED_TRACE(sortBy);
        otherSortBy = sortBy;
        ASSERT_TRUE(preview());
        const QStringList summary = storedFigures();

        ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
        ASSERT_TRUE(dialog->BuildBidLineList(bids::EstimateDetails).has_value());
        dialog->FormClose();
        EXPECT_EQ(storedFigures(), summary);

        ASSERT_TRUE(bids::PriceBid(data, index, Bid, pricingOptions()).ok());
        EXPECT_EQ(storedFigures(), summary);
    }
    // By description the fees A, B and C count and the County tax takes the first slot (TAX3).
    EXPECT_TRUE(storedFigures().contains("DTAX3=County tax @ 1.000 %:"))
        << storedFigures().join(' ').toStdString();
}

// Cents of a money text ("$1,234.56").
qint64 CentsOf(const QString& money)
{
    // Keeps only digits, so "$1,234.56" becomes 123456; a text with other than two decimals is not
    // cents, and one with no digits gives 0.
    QString digits = money;
    digits.remove('$').remove(',').remove('.');
    return digits.toLongLong();
}

// The bid document with its addendum, written as a PDF and read back by pdftotext: in every mode
// each printed total is the sum of the printed figures it totals, line by line and column by
// column, although the markup makes every line round on its own.
TEST_F(BidSummaryTest, TheAddendumsTotalsAddUpInThePdf)
{
    const char* sections[] = {"Roof", "Wall", "Attic", "Porch"};
    const double prices[] = {0.35, 2.675, 10.045, 1.005, 19.99, 131072.01, 3.335, 7.125};
    // Twenty-four lines alternating between the two estimates; every third is labor, the rest
    // parts with half-cent prices such as 2.675 and 10.045, so each marked-up line rounds on its
    // own.
    for (int i = 0; i < 24; ++i) {
        const RecordId pid = i % 2 ? 200 : 100;
        if (i % 3 == 2)
            line({.pid = pid,
                  .part = false,
                  .section = sections[i % 4],
                  .location = sections[(i + 1) % 4],
                  .qty = double(1 + i % 3),
                  .hours = 1.25 + i,
                  .rate = 33.33 + i,
                  .laborId = 501});
        else
            line({.pid = pid,
                  .section = sections[i % 4],
                  .location = sections[(i + 2) % 4],
                  .qty = double(1 + i % 5),
                  .price = prices[i % 8],
                  .taxable = i % 2 == 0});
    }
    readyBidDocument(Bid);
    TBidReport bidReport(state, data, [] { return allColumns(); });

    // A money amount with exactly two decimals; the lookahead keeps it from matching inside a
    // price such as $10.04500.
    const QRegularExpression cents(R"(\$[\d,]+\.\d{2}(?!\d))");
    // A unit price of four to nine decimals: only whether a line has one is used, since CentsOf
    // would misscale it.
    const QRegularExpression price(R"(\$[\d,]+\.\d{4,9}(?!\d))");
    auto amountsOf = [&](const QString& line, const QRegularExpression& pattern) {
        std::vector<qint64> found;
        for (auto it = pattern.globalMatch(line); it.hasNext();)
            found.push_back(CentsOf(it.next().captured()));
        return found;
    };
    for (int mode : {bids::EstimateDetails, bids::SectionSummary, bids::LocationSummary}) {
        SCOPED_TRACE(mode);
        const bids::PricingResult priced = bids::PriceBid(data, index, Bid, pricingOptions());
        ASSERT_TRUE(priced.ok());
        // A positive material markup is what spreads markup into each line and makes the rounding
        // matter.
        ASSERT_GT(priced.markup.MaterialMarkupRate, 0.0f);
        const QStringList lines = bids::BidLineList(data, index)
                                      .Build(mode, Bid, priced.markup, "Section", "Location",
                                             state.CostBasisNames, bids::SpreadMarkupOf(priced.totals));
        // The bid's figure for its estimates: their costs and the markup the bid puts on them.
        const qint64 estimatesFigure = money::ToCents(numberOf(data.IProjectTable2, "IPID", 1, "MATCOST")) +
                                       money::ToCents(numberOf(data.IProjectTable2, "IPID", 1, "LABORCOST")) +
                                       money::ToCents(numberOf(data.IProjectTable2, "IPID", 2, "MATCOST")) +
                                       money::ToCents(numberOf(data.IProjectTable2, "IPID", 2, "LABORCOST")) +
                                       money::ToCents(priced.totals.estimateMaterialMarkup) +
                                       money::ToCents(priced.totals.estimateLaborMarkup);
        BidDocumentRequest request;
        request.bidId = Bid;
        request.lineItemMode = mode;
        request.sectionCaption = "Section";
        request.locationCaption = "Location";
        request.lineList = lines;
        request.includeUnits = true;
        request.pdfPath = folder.path() + QString("/addendum-%1.pdf").arg(mode);
        ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
        QStringList pages = runTool("pdftotext", {"-layout", request.pdfPath, "-"}).split('\f');
        ASSERT_GE(pages.size(), 2);
        pages.removeFirst(); // the document's own page: its totals are the stored figures

        int totalsSeen = 0;
        qint64 estimateTotals = 0;
        std::vector<qint64> items;
        std::vector<std::vector<qint64>> rows;
        for (const QString& text : pages)
            for (const QString& printed : text.split('\n')) {
                const std::vector<qint64> money = amountsOf(printed, cents);
                // In estimate details a line with one amount and a unit price is an item; a line
                // with one amount and no price is an estimate's total, which must equal the sum of
                // the items since the last total.
                if (mode == bids::EstimateDetails) {
                    if (money.size() != 1)
                        continue;
                    if (!amountsOf(printed, price).empty()) {
                        items.push_back(money[0]);
                    } else {
                        ++totalsSeen;
                        estimateTotals += money[0];
                        EXPECT_EQ(std::accumulate(items.begin(), items.end(), qint64(0)), money[0])
                            << printed.toStdString();
                        items.clear();
                    }
                } else if (money.size() == 3) {
                    rows.push_back(money);
                }
            }
        if (mode == bids::EstimateDetails) {
            // One total per estimate, together equal to the bid's figure for them.
            EXPECT_EQ(totalsSeen, 2);
            EXPECT_EQ(estimateTotals, estimatesFigure);
            continue;
        }
        ASSERT_GE(rows.size(), 3u);
        ExpectRowsAndColumnsAddUp(rows);
        // The grand row's third column is the bid's figure for its estimates.
        EXPECT_EQ(rows.back()[2], estimatesFigure);
    }
}

// Markups, commissions and taxes of 35-character names over figures of eight digits: the totals
// block moves its columns apart or gives each its own lines, and nothing prints over anything.
TEST_F(BidSummaryTest, LongNamesAndLargeFiguresPrintWhole)
{
    // 4 × $5,002,118.25 = $20,008,473.00, eight digits before the point.
    line(
        {.pid = 100, .section = "Roof", .location = "North", .qty = 4, .price = 5002118.25, .taxable = true});
    // Two markups besides the bid's "Profit" (three at most), three commissions, three taxes.
    const QString names[] = {"General overhead and administration", "Contingency for unforeseen conditio"};
    bidItem(Bid, 3, names[0], 0.1275, 1, 0, 1);
    bidItem(Bid, 3, names[1], 0.0325, 1, 0, 2);
    for (int i = 0; i < 3; ++i)
        bidItem(Bid, 4, QString("Sales commission to the field agen%1").arg(i), 0.0125 * (i + 1), 1, 0, 1);
    bidItem(Bid, 2, "State sales and use tax on material", 0.0625, 1, 2);
    bidItem(Bid, 2, "County transit district surcharge x", 0.005, 1, 1);
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 0); });
    ASSERT_TRUE(preview());
    const report::ReportDocument& document = output.previews.back();
    // Every page of the preview is checked, not just the last.
    for (const report::ReportPage& page : document.pages)
        EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();

    const QString pdf = folder.path() + "/long-names.pdf";
    QString error;
    ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // Every line of the totals block reads whole, on one line.
    const bids::BidTotals& totals = dialog->report().totals();
    // With Profit, two more markups make three; three commissions; Sales tax plus two more make
    // three taxes.
    ASSERT_EQ(totals.markups.size(), 3u);
    ASSERT_EQ(totals.commissions.size(), 3u);
    ASSERT_EQ(totals.taxes.size(), 3u);
    QStringList printed;
    for (const QString& line : text.split('\n'))
        printed << line.simplified();
    // Each totals line's text, spaces collapsed, must appear within a single printed line, so none
    // is split across two.
    for (const auto* lines : {&totals.markups, &totals.commissions, &totals.taxes})
        for (const bids::TotalsLine& line : *lines) {
            const QString whole = line.text.simplified();
            EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                                    [&](const QString& p) { return p.contains(whole); }))
                << whole.toStdString() << "\n"
                << text.toStdString();
        }
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
        // QFile::copy does not overwrite, so any earlier copy is removed first.
        QFile::remove(QString::fromLocal8Bit(shots) + "/bid-summary-long-names.pdf");
        QFile::copy(pdf, QString::fromLocal8Bit(shots) + "/bid-summary-long-names.pdf");
    }
}

// Other items of eighty characters at prices in the millions, and a section of forty: names and
// descriptions wrap at their blanks beside the figures, none cut or printed over another.
TEST_F(BidSummaryTest, LongOtherItemsWrapBesideTheirFigures)
{
    const QStringList descs = {
        "Building permit and plan review fees including the third party structural review",
        "Crane rental, two days with operator, rigging and preparation of street permit", "Dumpster"};
    line({.pid = 100,
          .section = "Electrical rough-in, panel replacement",
          .location = "North",
          .qty = 1,
          .price = 12.5});
    // The last three flags of the second item set its type label to "Freight as labor", as the
    // quantities test shows.
    bidItem(Bid, 0, descs[0], 99999999.99, 1);
    bidItem(Bid, 1, descs[1], 1250000.125, 1.333, 0, 0, false, false, true);
    bidItem(Bid, 0, descs[2], 450, 0.125);
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        setPaper(format);
        ASSERT_TRUE(preview());
        const report::ReportDocument& document = output.previews.back();
        for (const report::ReportPage& page : document.pages)
            EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
        // The section name is checked as well as the three descriptions, so no word of any of them
        // is split.
        EXPECT_EQ(BrokenWords(document, descs + QStringList{"Electrical rough-in, panel replacement"}),
                  QStringList());
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty())
            report::writePdf(document, QString::fromLocal8Bit(shots) +
                                           QStringLiteral("/bid-summary-other-items-%1.pdf").arg(format));
    }
}

// Other items' quantities print with every decimal they have, the column as wide as the widest of
// them: "1234.123456" whole beside its type, and the rows still within the page, on Letter, Letter
// landscape and A4.
TEST_F(BidSummaryTest, LongOtherQuantitiesPrintWhole)
{
    bidItem(Bid, 0, "Scaffold hire", 17.25, 1234.123456);
    bidItem(Bid, 1, "Crane crew", 1250.5, 123.123456, 0, 0, false, false, true);
    bidItem(Bid, 0, "Dumpster", 450, 2);
    for (int format : {0, 1, 4}) {
        SCOPED_TRACE(format);
        setPaper(format);
        ASSERT_TRUE(preview());
        const report::ReportDocument& document = output.previews.back();
        // The printable area's right edge, with 0.01 of slack for rounding.
        const double right = report::MarginUnits + document.setup.printableSize().width() + 0.01;
        for (const report::ReportPage& page : document.pages) {
            EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
            for (const report::PageItem& item : page.items) {
                const auto* t = std::get_if<report::TextItem>(&item);
                if (t && !t->text.trimmed().isEmpty()) {
                    // Right-aligned text is bounded by its rectangle; other text by its start plus
                    // its measured width, since its rectangle may reach past what it prints.
                    EXPECT_LE((t->alignment & Qt::AlignRight)
                                  ? t->rect.right()
                                  : t->rect.left() + report::textWidth(t->font, t->text),
                              right)
                        << t->text.toStdString();
                }
            }
        }
        const QString pdf = folder.path() + "/other-quantities.pdf";
        QString error;
        ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        for (const char* line :
             {R"(1234\.123456\s+Materials\s+Scaffold hire\s+\$17\.25000\s+\$21,288\.63)",
              R"(123\.123456\s+Freight as labor\s+Crane crew\s+\$1,250\.50000\s+\$153,965\.88)"})
            EXPECT_TRUE(text.contains(QRegularExpression(line))) << line << "\n" << text.toStdString();
    }
}

TEST_F(BidSummaryTest, APreviewLeavesEachEstimateItsTaxes)
{
    ASSERT_TRUE(preview());
    // "Tax all" on each estimate's costs with the 10 % markup: A (110 + 80) 14.63, B 200 15.40.
    EXPECT_EQ(QString::number(numberOf(data.IProjectTable2, "IPID", 1, "TAX3"), 'f', 2), "14.63");
    EXPECT_EQ(QString::number(numberOf(data.IProjectTable2, "IPID", 2, "TAX3"), 'f', 2), "15.40");
}

TEST_F(BidSummaryTest, SectionAndLocationBlocksFollowTheGridCaptions)
{
    struct Case {
        QString section, location;
        bool sectionHeading, sectionRows, locationBlock;
        const char* totalLabel;
    };
    const Case cases[] = {
        {"Section", "", true, true, false, "Section total"},
        {"", "", true, false, false, "Total"},
        {"", "Room", false, false, true, "Room total"},
        {"Area", "Room", true, true, true, "Area total"},
    };
    for (const Case& c : cases) {
        captions = {c.section, c.location};
        // Cleared so previewTexts reads this case's preview.
        output.previews.clear();
        ASSERT_TRUE(preview());
        const QStringList texts = previewTexts();
        SCOPED_TRACE((c.section + "/" + c.location).toStdString());
        // The heading is only expected where the section caption has text.
        EXPECT_EQ(texts.contains("Costs sorted by " + c.section + ":"),
                  c.sectionHeading && !c.section.isEmpty());
        EXPECT_EQ(texts.contains("(blank)"), c.sectionRows);
        EXPECT_EQ(texts.contains("Costs sorted by Room:"), c.locationBlock);
        EXPECT_EQ(texts.contains("North"), c.locationBlock);
        EXPECT_TRUE(texts.contains(c.totalLabel));
        // However the blocks show, the bid totals are complete.
        EXPECT_TRUE(texts.contains("Grand total:  $460.24"));
        EXPECT_EQ(cents("GTOTAL"), "451.00");
    }
}

TEST_F(BidSummaryTest, FootersCountThePagesOfALongSummary)
{
    // Sixty more estimates without lines, each linked under its own id, lengthen the estimates
    // list to at least three pages.
    for (RecordId pid = 1000; pid < 1060; ++pid) {
        estimate(pid, 1, QString("Extra %1").arg(pid));
        estimateLink(pid, Bid, pid);
    }
    ASSERT_TRUE(preview());
    const report::ReportDocument& document = output.previews.back();
    const int pages = document.pageCount();
    ASSERT_GE(pages, 3);
    for (int page = 0; page < pages; ++page) {
        const QStringList texts = document.pages[size_t(page)].texts();
        EXPECT_TRUE(texts.contains(QString("Page %1").arg(page + 1)));
        EXPECT_TRUE(texts.contains(QString("of  %1").arg(pages)));
    }
}

TEST_F(BidSummaryTest, BidNumbersPrintWholeOrWithFourPlaces)
{
    // Whole numbers print without decimals, others with four; 75239231 and 74807083 are odd and
    // above 2^24, so a float cannot hold them and a pass through single precision would print
    // another number.
    for (auto [number, text] : {std::pair{17.0, "Bid number:  17"},
                                {17.25, "Bid number:  17.2500"},
                                {1042.5, "Bid number:  1042.5000"},
                                {75239231.0, "Bid number:  75239231"}, // past single precision
                                {74807083.0, "Bid number:  74807083"}}) {
        data.BidTable2.locate("BIDID", QVariant::fromValue<qint64>(Bid));
        data.BidTable2.edit();
        data.BidTable2.setNumber("BIDNO", number);
        data.BidTable2.post();
        selectBid(Bid);
        output.previews.clear();
        ASSERT_TRUE(preview());
        EXPECT_TRUE(previewTexts().contains(text)) << text;
        // mid(13) drops "Bid number:  ", eleven characters and two blanks, leaving the number text
        // the dialog keeps.
        EXPECT_EQ(dialog->BidNumberText, QString(text).mid(13));
    }
}

TEST_F(BidSummaryTest, OtherItemsFollowTheSortChoiceAndTheExemption)
{
    bidItem(Bid, 1, "Delivery", 30, 1, 0, 0, false, false, true);
    // By description, Delivery sorts before Paint.
    otherSortBy = bids::OtherByDesc;
    ASSERT_TRUE(preview());
    QStringList texts = previewTexts();
    EXPECT_LT(texts.indexOf("Delivery"), texts.indexOf("Paint"));
    EXPECT_TRUE(texts.contains("Freight as labor"));

    otherSortBy = bids::OtherByType;
    // A zero-rate markup that exempts items; its flags add ", No markup" to both type labels.
    bidItem(Bid, 3, "Exempting markup", 0, 1, 0, 0, false, true);
    output.previews.clear();
    ASSERT_TRUE(preview());
    texts = previewTexts();
    // By type, Paint's materials come before Delivery's freight.
    EXPECT_LT(texts.indexOf("Paint"), texts.indexOf("Delivery"));
    EXPECT_TRUE(texts.contains("Materials, No markup"));
    EXPECT_TRUE(texts.contains("Freight as labor, No markup"));
}

TEST_F(BidSummaryTest, ABidPricedElsewhereIsNotShown)
{
    QLockFile other(QDir(data.CostrelDatabase.folder()).filePath("pricing.lck"));
    // Holding the pricing lock file stands for another pricing already running.
    ASSERT_TRUE(other.tryLock(0));
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    // No waiting, so RunReport returns at once instead of retrying.
    dialog->LockWaitMs = 0;
    EXPECT_FALSE(dialog->RunReport(false));
    dialog->FormClose();
    EXPECT_TRUE(output.previews.empty());
    EXPECT_TRUE(messages.texts().contains(bids::PricingBusyMessage));
    // Nothing was priced, so the stored total stays at its initial 0.
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", Bid, "GTOTAL"), 0);
}

TEST_F(BidSummaryTest, ThePdfReadsBackWithAnIndependentReader)
{
    // Letter portrait, then A4 landscape: the right-hand column follows the paper's edge.
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 0); });
    for (int code : {0, 5}) {
        setPaper(code);
        ASSERT_TRUE(preview());
        const QString pdf = folder.path() + QString("/summary-%1.pdf").arg(code);
        QString error;
        ASSERT_TRUE(report::writePdf(output.previews.back(), pdf, &error)) << error.toStdString();
        QProcess process;
        process.start("pdftotext", {"-layout", pdf, "-"});
        // 30-second timeout so a hung reader fails the test rather than blocking it.
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const char* expected :
             {"Bid Summary for Acme: Spring works", "Bid number: 17", "Grand total: $460.24",
              "Total Roofer @ $40.00 per hour: $80.00", "Profit @ 10.000 %: $41.00"})
            EXPECT_TRUE(text.simplified().contains(expected)) << expected << "\n" << text.toStdString();
        const report::ReportDocument& document = output.previews.back();
        const report::TextItem* grand = document.pages.back().findText("Grand total:  $460.24");
        ASSERT_NE(grand, nullptr);
        // The grand total ends at the right margin of whichever paper it prints on, within one
        // unit.
        EXPECT_NEAR(grand->rect.right(), report::MarginUnits + document.setup.printableSize().width(), 1.0)
            << code;
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
            const QString kept = QString::fromLocal8Bit(shots) + QString("/bid-summary-%1.pdf").arg(code);
            QFile::remove(kept);
            QFile::copy(pdf, kept);
        }
    }
}

// A customer's name of 76 characters and a long bid description: the centred title wraps onto a second
// line and prints whole on Letter portrait and A4 landscape, the line under it below both lines.
TEST_F(BidSummaryTest, ALongTitleWrapsAndPrintsWhole)
{
    const QString name = "Willowbrook Terrace Condominium Association of the Greater Riverside Valleys";
    // Guards the length the test is about.
    ASSERT_EQ(name.size(), 76);
    customer(2, name);
    const QString desc = "Willowbrook Terrace Condominium Association Bid 2";
    bid(12, 2, desc, 19);
    // Link 3 puts estimate 100 into bid 12 as well.
    estimateLink(3, 12, 100);
    selectBid(12);
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 0); });
    for (int code : {0, 5}) {
        SCOPED_TRACE(code);
        setPaper(code);
        ASSERT_TRUE(preview());
        const report::ReportDocument& document = output.previews.back();
        const QString pdf = folder.path() + QString("/long-title-%1.pdf").arg(code);
        QString error;
        ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        // Without -layout pdftotext reads the wrapped title in order, and simplified() joins its
        // two lines with one blank.
        const QString text = runTool("pdftotext", {pdf, "-"});
        EXPECT_TRUE(text.simplified().contains("Bid Summary for " + name + ": " + desc))
            << text.toStdString();
        for (const report::ReportPage& page : document.pages)
            EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
    }
}

// A company name as long as its field allows and the bid's date share the footer without one
// printed over the other: a 63-character name puts the date after it on Letter portrait and
// landscape, and a 100-character name wraps in the room left of the date, the page numbers apart.
TEST_F(BidSummaryTest, ALongCompanyNameAndTheDatePrintApartInTheFooter)
{
    const struct {
        const char* company;
        int pageFormat;
    } cases[] = {
        {"Northwestern Mechanical, Electrical & Plumbing Contractors, Inc", 0},
        {"Northwestern Mechanical, Electrical & Plumbing Contractors, Inc", 1},
        {"Northwestern Mechanical, Electrical & Plumbing Contractors of Greater Springfield and Lake County",
         0},
    };
    ASSERT_TRUE(data.BidTable2.locate("BIDID", Bid));
    data.BidTable2.edit();
    data.BidTable2.setDate("DATE", QDate(2026, 12, 16));
    data.BidTable2.post();
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 0); });
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 on %2").arg(c.company).arg(c.pageFormat).toStdString());
        data.MyCompanyTable.first();
        data.MyCompanyTable.edit();
        data.MyCompanyTable.setText("MYCOMPY", c.company);
        data.MyCompanyTable.post();
        setPaper(c.pageFormat);
        ASSERT_TRUE(preview());
        const report::ReportDocument& document = output.previews.back();
        const report::ReportPage& page = document.pages.back();
        // Only overlaps, the "over:" entries, fail this case.
        EXPECT_EQ(PrintedOver(page).filter("over:"), QStringList());
        const report::TextItem* date = page.findText("12/16/2026");
        ASSERT_NE(date, nullptr);
        const QString pdf = folder.path() + "/footer.pdf";
        QString error;
        ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        const QString words = text.simplified();
        EXPECT_TRUE(words.contains("12/16/2026")) << text.toStdString();
        const QString name = QString::fromLatin1(c.company);
        // Names up to 63 characters print whole on one line; the longer name wraps, so only each
        // of its words is sought.
        if (name.size() <= 63) {
            EXPECT_TRUE(words.contains(name)) << text.toStdString();
        }
        for (const QString& word : name.split(' '))
            EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
            const QString kept = QString::fromLocal8Bit(shots) +
                                 QString("/summary-footer-%1-%2.pdf").arg(c.pageFormat).arg(name.size());
            QFile::remove(kept);
            QFile::copy(pdf, kept);
        }
    }
}

// A rate prints as stored, so the hours of its line multiply out to the amount beside it: 30.625
// hours at 38.125 print "@ $38.125 per hour: $1,167.58", never $38.13.
TEST_F(BidSummaryTest, ARatePrintsWithEveryDecimalItHas)
{
    laborRecord(502, 602);
    // 30.625 hours × $38.125 = $1,167.578125, printed $1,167.58; at a printed $38.13 the hours
    // would make $1,167.73.
    rateRecord(602, "Helper & laborer", 38.125);
    line({.pid = 200,
          .part = false,
          .section = "Shed",
          .location = "South",
          .hours = 30.625,
          .rate = 38.125,
          .laborId = 502});
    ASSERT_TRUE(preview());
    const QString pdf = folder.path() + "/rates.pdf";
    QString error;
    ASSERT_TRUE(report::writePdf(output.previews.back(), pdf, &error)) << error.toStdString();
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"}).simplified();
    for (const char* expected :
         {"Total Helper & laborer @ $38.125 per hour: $1,167.58", "Total Roofer @ $40.00 per hour: $80.00"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

} // namespace
} // namespace costrel::reports::test
