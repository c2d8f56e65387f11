/*
 * Checks how runReport lays bands out on pages: breaks at the footer, repeated headers and
 * footers, and suppressed bands. It also covers heights and page requests set from beforePrint,
 * bottom alignment, forced pages, sub-details without rows, text stretching across pages, strings
 * bands and label sizing. RowsReport builds a 65-unit header, 45-unit rows from a 100-row counter
 * and a 28-unit footer, and its tests swap handlers or add bands before running. Texts are located
 * with find and counted with occurrences, with tops measured from the top margin on a 960-unit
 * printable height.
 */
#include "platform/report/report_runner.h"

#include <gtest/gtest.h>

namespace costrel::report {
namespace {

// Where a text was placed: page (from 1) and top, in units below the top margin.
struct Placement {
    // Page 0 and top -1 mean the text was found on no page.
    int page = 0;
    double top = -1;
};

Placement find(const ReportDocument& document, const QString& text)
{
    for (int p = 0; p < document.pageCount(); ++p) {
        // Returns the first page that holds the text, counted from 1, with the margin subtracted
        // so that tops compare with sums of band heights.
        if (const TextItem* item = document.pages[size_t(p)].findText(text))
            return {p + 1, item->rect.top() - MarginUnits};
    }
    return {};
}

int occurrences(const ReportDocument& document, const QString& text)
{
    int n = 0;
    for (const ReportPage& page : document.pages)
        n += int(page.texts().count(text));
    return n;
}

// A report of rows of 45 units between a 65-unit page header and a 28-unit page footer.
class RowsReport : public ::testing::Test {
protected:
    // Each row's caption is set from rows.current() just before the row prints, and the footer's
    // caption from the running page number.
    RowsReport() : rows(100)
    {
        Band& header = report.createBand("Header", BandKind::PageHeader, 65);
        header.addLabel("Heading", QRectF(0, 0, 200, 17), "Heading");
        Band& detail = report.createBand("Detail", BandKind::Detail, 45);
        Label& cell = detail.addLabel("Cell", QRectF(0, 2, 200, 17));
        detail.beforePrint = [&cell, this](Band&, PrintContext&) {
            cell.setCaption(QStringLiteral("Row %1").arg(rows.current() + 1));
            return true;
        };
        Band& footer = report.createBand("Footer", BandKind::PageFooter, 28);
        Label& number = footer.addLabel("Number", QRectF(0, 8, 100, 17));
        footer.beforePrint = [&number](Band&, PrintContext& context) {
            number.setCaption(QStringLiteral("Page %1").arg(context.pageNumber()));
            return true;
        };
        report.pageHeader = &header;
        report.detail = &detail;
        report.detailRows = &rows;
        report.pageFooter = &footer;
    }

    Report report;
    CountedRows rows;
};

TEST_F(RowsReport, RowsBreakWhereTheFooterBegins)
{
    const ReportDocument document = runReport(report);
    // (960 - 28 - 65) / 45: nineteen rows a page.
    ASSERT_EQ(document.pageCount(), 6);
    for (int row = 1; row <= 100; ++row) {
        const Placement at = find(document, QStringLiteral("Row %1").arg(row));
        // Row 20 is the first on page 2: (20-1)/19+1 = 2, and its top is 65 + 0 + 2 = 67, the
        // header height plus the label's 2-unit offset.
        EXPECT_EQ(at.page, (row - 1) / 19 + 1) << row;
        EXPECT_DOUBLE_EQ(at.top, 65 + ((row - 1) % 19) * 45 + 2) << row;
    }
    for (int page = 1; page <= 6; ++page) {
        EXPECT_EQ(find(document, QStringLiteral("Page %1").arg(page)).page, page);
        // The footer label sits 8 units into a footer that starts 28 units above the bottom: 960 -
        // 28 + 8 = 940.
        EXPECT_DOUBLE_EQ(find(document, QStringLiteral("Page %1").arg(page)).top, 960 - 28 + 8);
        EXPECT_EQ(document.pages[size_t(page - 1)].texts().count("Heading"), 1);
    }
}

TEST_F(RowsReport, PrepareAndTheSecondPassBreakIdentically)
{
    // prepareReport only counts the pages; the run after it must break the same way, and a further
    // run must place every text item identically.
    const int counted = prepareReport(report);
    const ReportDocument second = runReport(report);
    ASSERT_EQ(counted, second.pageCount());
    const ReportDocument third = runReport(report);
    for (int p = 0; p < second.pageCount(); ++p) {
        const auto& a = second.pages[size_t(p)].items;
        const auto& b = third.pages[size_t(p)].items;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const auto* ta = std::get_if<TextItem>(&a[i]);
            const auto* tb = std::get_if<TextItem>(&b[i]);
            ASSERT_EQ(ta != nullptr, tb != nullptr);
            if (ta) {
                EXPECT_EQ(ta->text, tb->text);
                EXPECT_EQ(ta->rect, tb->rect);
            }
        }
    }
}

TEST_F(RowsReport, ASuppressedBandTakesNoSpaceAndItsSideEffectsStay)
{
    int seen = 0;
    Label& cell = *report.detail->label("Cell");
    // Returning false suppresses the row. seen still counts every call, and a caption set during a
    // suppressed call is never printed.
    report.detail->beforePrint = [&](Band&, PrintContext&) {
        ++seen;
        cell.setCaption(QStringLiteral("Row %1").arg(rows.current() + 1));
        return rows.current() % 2 == 0; // every second row suppressed
    };
    Band& summary = report.createBand("Summary", BandKind::Summary, 20);
    Label& total = summary.addLabel("Total", QRectF(0, 0, 200, 17));
    summary.beforePrint = [&](Band&, PrintContext&) {
        total.setCaption(QStringLiteral("Seen %1").arg(seen));
        return true;
    };
    report.summary = &summary;
    const ReportDocument document = runReport(report);
    // Row 2 (current 1) is never placed, and Row 3 takes the second slot: 65 + 45 + 2 = 112.
    EXPECT_EQ(find(document, "Row 2").page, 0);
    EXPECT_DOUBLE_EQ(find(document, "Row 3").top, 65 + 45 + 2);
    // "Seen 100" shows that the summary runs after all 100 handler calls, suppressed ones
    // included.
    EXPECT_EQ(find(document, "Seen 100").page, 3); // 50 rows: 19 + 19 + 12
}

TEST_F(RowsReport, BandEventsChangeHeightsAskForPagesAndAlignToTheBottom)
{
    Label& cell = *report.detail->label("Cell");
    // Row 1 is 100 high and later rows are 45. The call for Row 3 asks for a new page before the
    // row prints, and rows from current 4 on are suppressed, so page 2 holds Rows 3 and 4.
    report.detail->beforePrint = [&](Band& band, PrintContext& context) {
        cell.setCaption(QStringLiteral("Row %1").arg(rows.current() + 1));
        band.height = rows.current() == 0 ? 100 : 45;
        if (rows.current() == 2)
            context.newPage();
        return rows.current() < 4;
    };
    Band& summary = report.createBand("Summary", BandKind::Summary, 30);
    summary.alignToBottom = true;
    summary.addLabel("Total", QRectF(0, 0, 200, 17), "Bottom");
    Band& child = report.createBand("Child", BandKind::Child, 10);
    child.addLabel("After", QRectF(0, 0, 200, 17), "Child");
    report.summary = &summary;
    report.summary->child = &child;
    const ReportDocument document = runReport(report);
    // Row 2 follows the 100-unit Row 1: 65 + 100 + 2 = 167.
    EXPECT_DOUBLE_EQ(find(document, "Row 2").top, 65 + 100 + 2);
    EXPECT_EQ(find(document, "Row 3").page, 2);
    EXPECT_DOUBLE_EQ(find(document, "Row 3").top, 65 + 2);
    EXPECT_EQ(find(document, "Bottom").page, 2);
    // Aligned to the bottom, the 30-unit summary ends where the footer begins: 960 - 28 - 30 =
    // 902.
    EXPECT_DOUBLE_EQ(find(document, "Bottom").top, 960 - 28 - 30);
    // The child has no room left above the footer and goes to the next page.
    EXPECT_EQ(find(document, "Child").page, 3);
}

TEST_F(RowsReport, AForcedNewPageNeverLeavesAnEmptyPage)
{
    // With a forced page on each row, three rows give exactly three pages, so no blank page comes
    // before the first row.
    report.detail->forceNewPage = true;
    rows.setCount(3);
    const ReportDocument document = runReport(report);
    ASSERT_EQ(document.pageCount(), 3);
    EXPECT_EQ(find(document, "Row 1").page, 1);
    EXPECT_EQ(find(document, "Row 3").page, 3);
}

TEST(ReportRunnerTest, SubDetailWithNoRowsStillPrintsHeaderAndFooter)
{
    Report report;
    CountedRows none(0);
    Band& header = report.createBand("SubHeader", BandKind::GroupHeader, 20);
    header.addLabel("H", QRectF(0, 0, 100, 17), "Items header");
    Band& band = report.createBand("Items", BandKind::SubDetail, 45);
    band.addLabel("I", QRectF(0, 0, 100, 17), "Item");
    Band& footer = report.createBand("SubFooter", BandKind::GroupFooter, 20);
    footer.addLabel("F", QRectF(0, 0, 100, 17), "Items footer");
    // The entry lists header, band, rows and footer in that order. With no page header, the header
    // sits at 0 and the footer right under it at 20, with no rows between.
    report.subDetails.push_back({&header, &band, &none, &footer});
    const ReportDocument document = runReport(report);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_DOUBLE_EQ(find(document, "Items header").top, 0);
    EXPECT_DOUBLE_EQ(find(document, "Items footer").top, 20);
    EXPECT_EQ(occurrences(document, "Item"), 0);
}

TEST(ReportRunnerTest, AnEmptyReportStillHasAPage)
{
    Report report;
    // Even with no bands, the report has one page.
    EXPECT_EQ(prepareReport(report), 1);
}

TEST(ReportRunnerTest, StretchingTextSplitsAcrossPagesAtLineBoundaries)
{
    Report report;
    Band& footer = report.createBand("Footer", BandKind::PageFooter, 28);
    report.pageFooter = &footer;
    // The 500-unit title pushes the notes low on page 1, so the 200 memo lines must run on over
    // further pages.
    Band& lead = report.createBand("Lead", BandKind::Title, 500);
    report.titleBand = &lead;
    Band& notes = report.createBand("Notes", BandKind::Summary, 51);
    notes.addLabel("Header", QRectF(0, 0, 200, 17), "Notes header");
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Line %1\twith a tab").arg(i);
    // The memo starts 25 units into the band, below the notes header, and grows far past the
    // band's 51 units; it is split between lines, never inside one.
    TextBlock& memo = notes.addTextBlock("Memo", QRectF(48, 25, 600, 17), lines.join('\n'));
    memo.tabStops = {300};
    report.summary = &notes;

    const ReportDocument document = runReport(report);
    double lastTop = -1;
    int lastPage = 1;
    for (int i = 1; i <= 200; ++i) {
        const QString text = QStringLiteral("Line %1").arg(i);
        ASSERT_EQ(occurrences(document, text), 1) << text.toStdString();
        ASSERT_EQ(occurrences(document, "with a tab"), 200);
        const Placement at = find(document, text);
        // Each line must come strictly after the one before, in page then top order, and never
        // below the footer's top at 960 - 28.
        EXPECT_TRUE(at.page > lastPage || (at.page == lastPage && at.top > lastTop)) << text.toStdString();
        EXPECT_LE(at.top, 960 - 28) << text.toStdString();
        lastPage = at.page;
        lastTop = at.top;
    }
    EXPECT_GE(document.pageCount(), 3);
    EXPECT_EQ(find(document, "Notes header").page, 1);
    // The tab piece starts at the tab stop.
    const TextItem* tab = document.pages[0].findText("with a tab");
    ASSERT_NE(tab, nullptr);
    // Tab stops are measured from the memo's left edge: margin + 48 + 300.
    EXPECT_DOUBLE_EQ(tab->rect.left(), MarginUnits + 48 + 300);
}

TEST(ReportRunnerTest, StringsBandPrintsOneBandPerLine)
{
    Report report;
    StringRows rows({"first", "second", "third"});
    Band& band = report.createBand("Lines", BandKind::Strings, 17);
    Label& item = band.addLabel("Item", QRectF(0, 0, 300, 17));
    band.beforePrint = [&](Band&, PrintContext&) {
        item.setCaption(rows.current());
        return true;
    };
    report.detail = &band;
    report.detailRows = &rows;
    const ReportDocument document = runReport(report);
    // Three 17-unit bands stack from the top, so the third starts at 2 x 17 = 34.
    EXPECT_DOUBLE_EQ(find(document, "third").top, 34);
}

TEST(ReportRunnerTest, AutoSizedRightAlignedLabelKeepsItsRightEdge)
{
    Band band("B", BandKind::PageFooter, 28);
    // The label spans 600 to 720. With auto size and right alignment, a new caption resizes the
    // label around its text while the right edge stays at 720.
    Label& label = band.addLabel("PageOf", QRectF(600, 8, 120, 17));
    label.alignment = Qt::AlignRight;
    label.setAutoSize(true);
    label.setCaption("of  12");
    EXPECT_DOUBLE_EQ(label.geometry.right(), 720);
    EXPECT_GT(label.geometry.width(), 20);
    EXPECT_LT(label.geometry.width(), 60);
}

TEST(ReportRunnerTest, WordWrappedLabelKeepsToItsHeight)
{
    Report report;
    Band& band = report.createBand("B", BandKind::Detail, 45);
    // The 60-unit width forces wrapping, and the 35-unit height keeps only two wrapped lines; the
    // rest are not printed.
    Label& label = band.addLabel("Desc", QRectF(0, 2, 60, 35),
                                 "A description much longer than the sixty units of its cell");
    label.wordWrap = true;
    report.detail = &band;
    const ReportDocument document = runReport(report);
    const QStringList texts = document.pages[0].texts();
    EXPECT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("A"));
}

} // namespace
} // namespace costrel::report
