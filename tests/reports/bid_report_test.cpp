/*
 * Tests the bid document report: how its bands are laid out from the template and bid records, how
 * taxes fold into the totals, the header texts, the logo, frames shown only in preview, addendum
 * pages of estimate lines, and paper sizes. It also covers PDF export, read back with pdftotext,
 * pdfinfo and pdfimages, and the email exporter and email dialog context. The fixture opens the
 * bid and format tables, ensures a default template, adds bid 5 for customer 1 and fixes the
 * document date. run() goes through RunBidDocument as the program does and returns the last
 * document the fixture's output recorded. layOut() calls LayOutBidDocument directly, so band
 * geometry and pass counts can be read.
 */
#include "reports/bid_document.h"
#include "reports/bid_pdf_exporter.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"

#include "printed_over.h"
#include "reports_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

namespace costrel::reports::test {
namespace {

using report::ImageItem;
using report::ShapeItem;

class BidReportTest : public ReportsFixture {
protected:
    // The report takes a callback for the estimate grid's columns, which reads the columns member
    // whenever it is called.
    BidReportTest() : bidReport(state, data, [this] { return columns; })
    {
        for (dataset::TableComponent* t : {&data.BidTable, &data.BidFormatTable, &data.BidFormatTable2})
            t->open();
        // EnsureDefaultTemplate writes a template record; refresh and first make the table show it
        // and stand on it.
        EnsureDefaultTemplate(state, data);
        data.BidFormatTable.refresh();
        data.BidFormatTable.first();
        // Bid 5 for customer 1, with the captions the report prints beside its figures and a grand
        // total of 1000.
        add(data.BidTable, [](dataset::TableComponent& t) {
            t.setInteger("BIDID", 5);
            t.setInteger("CID", 1);
            t.setText("DESC", "Warehouse addition");
            t.setText("TITLE", "PROPOSAL");
            t.setText("TEXT3", "Bid Number");
            t.setText("TEXT4", "Subtotal:");
            t.setText("TEXT5", "All taxes:");
            t.setText("TEXT6", "Grand total:");
            t.setText("TEXT7", "Terms:");
            t.setText("PDESC", "Supply and install the racking.");
            t.setText("TERMS", "Net 30 days.");
            t.setText("SIG1", "Pat Smith");
            t.setText("SIG2", "Estimator");
            t.setNumber("BIDNO", 42);
            t.setNumber("GTOTAL", 1000);
        });
        data.CompanyTable.first();
        // A fixed document date keeps the printed date predictable.
        bidReport.DocumentDate = QDate(2026, 3, 5);
    }

    void editTemplate(const std::function<void(dataset::TableComponent&)>& change)
    {
        // edit, change and post, so the changed record is stored before the report runs.
        data.BidFormatTable.edit();
        change(data.BidFormatTable);
        data.BidFormatTable.post();
    }
    void editBid(const std::function<void(dataset::TableComponent&)>& change)
    {
        data.BidTable.edit();
        change(data.BidTable);
        data.BidTable.post();
    }

    bool layOut(int mode = 0, const QStringList& lines = {}, int pageFormat = 0, bool preview = false)
    {
        // Arguments in order: preview flag, page format, bid 5, line item mode, section and
        // location captions, line list, 0, and units included.
        return bidReport.LayOutBidDocument(preview, pageFormat, 5, mode, "Room", "Floor", lines, 0, true);
    }

    double mainBandsHeight()
    {
        // The sum of the main bands' heights, which a single-page template has to keep within the
        // page.
        double total = 0;
        for (const char* name : {"PageHeaderBand", "ProjectHeaderBand", "BlankBand", "DataBand", "TotalsBand",
                                 "TermsBand", "SignatureBand"})
            total += bidReport.report().band(name)->height;
        return total;
    }

    report::ReportDocument run(BidDocumentOutput kind, int mode = 0, const QStringList& lines = {},
                               int pageFormat = 0)
    {
        BidDocumentRequest request;
        request.pageFormat = pageFormat;
        request.bidId = 5;
        request.lineItemMode = mode;
        request.sectionCaption = "Room";
        request.locationCaption = "Floor";
        request.lineList = lines;
        request.includeUnits = true;
        // RunBidDocument must succeed. The document returned is the last one the fixture's output
        // recorded for that kind.
        EXPECT_TRUE(RunBidDocument(bidReport, kind, request));
        return kind == BidDocumentOutput::Preview ? output.previews.back() : output.prints.back();
    }

    // The document with its estimate details (mode 1) as a PDF at path.
    static BidDocumentRequest detailsPdf(int pageFormat, const QStringList& lines, const QString& path)
    {
        BidDocumentRequest request;
        request.pageFormat = pageFormat;
        request.bidId = 5;
        request.lineItemMode = 1;
        request.lineList = lines;
        request.includeUnits = true;
        request.pdfPath = path;
        return request;
    }

    static int dashedShapes(const report::ReportPage& page)
    {
        // Counts dashed shapes, which are the preview's frames around the description and the
        // terms.
        int count = 0;
        for (const auto& item : page.items)
            if (const auto* shape = std::get_if<ShapeItem>(&item); shape && shape->dashed)
                ++count;
        return count;
    }

    // columns is declared before bidReport, so it already exists whenever the report's callback
    // reads it.
    EstimateGridColumns columns = allColumns();
    TBidReport bidReport;
};

TEST_F(BidReportTest, TotalsFoldTheHiddenMaterialsTax)
{
    // Each case gives three tax codes and amounts, the ROUNDUP flag, and the subtotal, taxes and
    // grand total expected. With codes 0, 50 and 0, the second tax's 12 joins the subtotal (1,012)
    // and 30 shows as tax. With code 3 on the first tax, its 30 joins the subtotal (1,030) and 12
    // shows. With codes 1, 2 and 10 nothing joins, and 43.50 shows. With ROUNDUP on, 234.5 prints
    // as 235.
    const struct {
        int code1, code2, code3;
        double tax1, tax2, tax3;
        bool roundUp;
        QStringList expected;
    } cases[] = {
        {0, 50, 0, 30, 12, 0, false, {"$1,012.00", "$30.00", "$1,042.00"}},
        {3, 50, 0, 30, 12, 0, false, {"$1,030.00", "$12.00", "$1,042.00"}},
        {1, 2, 10, 30, 12, 1.5, false, {"$1,000.00", "$43.50", "$1,043.50"}},
        {0, 0, 0, 0, 0, 234.5, true, {"$1,000", "$235", "$1,235"}},
        // In whole units the grand total adds the two figures printed: 1,001 + 1, not 1,001 (1,001.00).
        {0, 50, 0, 0.5, 0.5, 0, true, {"$1,001", "$1", "$1,002"}},
    };
    // Every case edits the same bid and template, and each sets all the fields it checks, so
    // nothing carries over from the case before.
    for (const auto& c : cases) {
        editBid([&](dataset::TableComponent& t) {
            t.setInteger("TAXCODE1", c.code1);
            t.setInteger("TAXCODE2", c.code2);
            t.setInteger("TAXCODE3", c.code3);
            t.setNumber("TAX1", c.tax1);
            t.setNumber("TAX2", c.tax2);
            t.setNumber("TAX3", c.tax3);
        });
        editTemplate([&](dataset::TableComponent& t) { t.setBoolean("ROUNDUP", c.roundUp); });
        const report::ReportDocument document = run(BidDocumentOutput::Print);
        // Each figure on its caption's line.
        const char* captions[] = {"Subtotal:", "All taxes:", "Grand total:"};
        for (int i = 0; i < 3; ++i) {
            // lineOf collects the texts on a caption's line, so each figure has to sit beside its
            // own caption.
            const QStringList line = lineOf(document.pages[0], captions[i]);
            EXPECT_TRUE(line.contains(c.expected[i])) << c.expected[i].toStdString() << " beside "
                                                      << captions[i] << ": " << line.join('|').toStdString();
        }
    }
}

TEST_F(BidReportTest, TotalsInTheDescriptionLeaveTheBandEmptyAndShort)
{
    // Even with a tax of 5 making 1,005, PutTotalsInDesc shrinks the totals band to 17 and prints
    // neither the captions nor the figure.
    editBid([](dataset::TableComponent& t) { t.setNumber("TAX1", 5); });
    bidReport.PutTotalsInDesc = true;
    const report::ReportDocument document = run(BidDocumentOutput::Print);
    EXPECT_EQ(bidReport.report().band("TotalsBand")->height, 17);
    EXPECT_FALSE(document.pages[0].texts().contains("Subtotal:"));
    EXPECT_FALSE(document.pages[0].texts().contains("$1,005.00"));
}

TEST_F(BidReportTest, ASinglePageTemplateShrinksToFitOrGivesUp)
{
    // The default template fits in a single pass.
    ASSERT_TRUE(layOut());
    EXPECT_EQ(bidReport.Passes, 1);
    const double first = mainBandsHeight();
    // BTHEI is raised by whatever the bands fall short of 1000, so the main bands come to 1000
    // units and a second pass must shrink them.
    const int height = int(data.BidFormatTable.integer("BTHEI") + (1000 - first));
    editTemplate([&](dataset::TableComponent& t) { t.setInteger("BTHEI", height); });
    ASSERT_TRUE(layOut());
    EXPECT_EQ(bidReport.Passes, 2);
    // (1000 - 920) / 2 + 1 = 41 off the description and off the terms.
    EXPECT_EQ(bidReport.report().band("DataBand")->find("BodyTextLine3")->geometry.height(),
              height - 41 - 42);
    // The terms box is 190 high here and loses the same 41.
    EXPECT_EQ(bidReport.report().band("TermsBand")->find("BodyTextLine7")->geometry.height(), 190 - 41);
    EXPECT_LE(mainBandsHeight(), 920);

    // A customer block far down the page cannot shrink.
    editTemplate([](dataset::TableComponent& t) { t.setInteger("CNTOP", 990); });
    // With the customer block at 990, shrinking cannot help. A third pass gives up, and
    // RunBidDocument then raises the out-of-bounds box.
    EXPECT_FALSE(layOut());
    EXPECT_EQ(bidReport.Passes, 3);
    EXPECT_FALSE(RunBidDocument(bidReport, BidDocumentOutput::Print, {}));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().back().text, "Click Reset button in bid printout formatting screen");
    EXPECT_EQ(boxes.shown().back().caption, "Bid format out of bounds");

    // Not single-page: never out of bounds, whatever its length.
    editTemplate([](dataset::TableComponent& t) { t.setBoolean("SINGLE", false); });
    EXPECT_TRUE(layOut());
    EXPECT_EQ(bidReport.Passes, 1);
}

TEST_F(BidReportTest, HeightsNeverReachTheLayerBelowZero)
{
    // A Letter template printed on A4: the description offset there is 172.
    editTemplate([](dataset::TableComponent& t) {
        t.setInteger("BTHEI", 100);
        t.setInteger("TRHEI", 40);
        t.setInteger("SIGLEFT", 20);
        t.setInteger("BTTOP", 10);
    });
    // Page format 4 is A4. Here the small template values would push heights and offsets below
    // zero, but every element's height stays at 0 or more and the offsets that would go negative
    // sit at 0.
    layOut(0, {}, 4);
    for (const char* band : {"DataBand", "TermsBand"})
        for (const auto& e : bidReport.report().band(band)->elements())
            EXPECT_GE(e->geometry.height(), 0) << e->name.toStdString();
    EXPECT_EQ(bidReport.report().band("SignatureBand")->find("SigLine1")->geometry.right(), 0);
    EXPECT_EQ(bidReport.report().band("TermsBand")->find("TermsCaption")->geometry.top(), 0);
    EXPECT_EQ(bidReport.report().band("ProjectHeaderBand")->find("TopShape")->geometry.top(), 0);
    EXPECT_EQ(bidReport.report().setup.paper, report::PaperSize::A4);
    // The top bar spans the full printable width of the A4 setup.
    EXPECT_EQ(bidReport.report().band("ProjectHeaderBand")->find("TopShape")->geometry.width(),
              bidReport.report().setup.printableSize().width());
}

TEST_F(BidReportTest, TheBidLaidOutPrintsWhateverRecordsTheWindowsShow)
{
    // Adding a record leaves its table standing on it.
    add(data.BidTable, [](dataset::TableComponent& t) {
        t.setInteger("BIDID", 6);
        t.setInteger("CID", 1);
        t.setText("DESC", "Another bid");
        t.setNumber("BIDNO", 7);
    });
    add(data.CompanyTable, [](dataset::TableComponent& t) {
        t.setInteger("CID", 3);
        t.setText("NAME", "Shown customer");
    });
    // The windows stand on bid 6 and customer 3; the document is asked for bid 5.
    const QStringList texts = run(BidDocumentOutput::Print).pages[0].texts();
    // Bid 5's name and its customer's name print; neither record the tables stand on does.
    EXPECT_TRUE(texts.contains("Warehouse addition"));
    EXPECT_TRUE(texts.contains("Acme Builders"));
    EXPECT_FALSE(texts.contains("Another bid"));
    EXPECT_FALSE(texts.contains("Shown customer"));
}

TEST_F(BidReportTest, PreviewFramesShowOnlyInThePreview)
{
    // The preview draws two dashed frames. A print draws none, and with OUTLINE set it draws one
    // unfilled rectangle instead.
    const report::ReportDocument preview = run(BidDocumentOutput::Preview);
    EXPECT_EQ(dashedShapes(preview.pages[0]), 2); // description and terms frames
    const report::ReportDocument printed = run(BidDocumentOutput::Print);
    EXPECT_EQ(dashedShapes(printed.pages[0]), 0);
    editTemplate([](dataset::TableComponent& t) { t.setBoolean("OUTLINE", true); });
    const report::ReportDocument outlined = run(BidDocumentOutput::Print);
    EXPECT_EQ(dashedShapes(outlined.pages[0]), 0);
    int solid = 0;
    for (const auto& item : outlined.pages[0].items)
        if (const auto* shape = std::get_if<ShapeItem>(&item);
            shape && shape->kind == report::ShapeKind::Rectangle && !shape->fill.isValid())
            ++solid;
    EXPECT_EQ(solid, 1);
}

TEST_F(BidReportTest, HeaderShowsTheCustomerBlockAndBidNumber)
{
    const report::ReportDocument document = run(BidDocumentOutput::Print);
    const QStringList texts = document.pages[0].texts();
    // Texts the header, project, signature and footer bands print for bid 5. The date prints as
    // month/day/year without leading zeros, and the page count reads "of" followed by two spaces.
    for (const char* text : {"To:", "Acme Builders", "Address:", "12 Main St Springfield IL 62701", "Phone:",
                             "Date:", "3/5/2026", "42", "Bid Number", "Warehouse addition", "PROPOSAL",
                             "Pat Smith", "Estimator", "Terms:", "Net 30 days.", "Page 1", "of  1"})
        EXPECT_TRUE(texts.contains(text)) << text << " in " << texts.join('|').toStdString();
    // The document title is the bid's DESC followed by " formal bid".
    EXPECT_EQ(document.title, "Warehouse addition formal bid");

    // The second address set with both lines: the place goes on a line of its own.
    add(data.CompanyTable, [](dataset::TableComponent& t) {
        t.setInteger("CID", 2);
        t.setText("NAME", "Beta");
        t.setBoolean("USEALT", true);
        t.setText("ADDR3", "PO Box 1");
        t.setText("ADDR4", "Suite 2");
        t.setText("CITY2", "Joliet");
        t.setText("STATE2", "IL");
        t.setText("PHONE2", "555-0100");
    });
    // The bid's own customer prints, whichever customer the window shows.
    data.CompanyTable.first();
    editBid([](dataset::TableComponent& t) {
        // A fractional bid number prints with four decimals, so 10234.5 becomes 10234.5000.
        t.setNumber("BIDNO", 10234.5);
        t.setInteger("CID", 2);
    });
    const QStringList alternate = run(BidDocumentOutput::Print).pages[0].texts();
    for (const char* text : {"PO Box 1", "Suite 2 Joliet IL", "555-0100", "10234.5000"})
        EXPECT_TRUE(alternate.contains(text)) << text << " in " << alternate.join('|').toStdString();
    // Bid numbers are kept in double precision: one past single precision's whole numbers.
    editBid([](dataset::TableComponent& t) { t.setNumber("BIDNO", 16777217); });
    EXPECT_TRUE(run(BidDocumentOutput::Print).pages[0].texts().contains("16777217"));
    // With the second address set, ToLine4's caption is blank, and the Phone: and Date: captions
    // are on ToLine5 and ToLine6.
    const auto& header = bidReport.report().band("PageHeaderBand");
    EXPECT_EQ(header->label("ToLine4")->caption(), "");
    EXPECT_EQ(header->label("ToLine5")->caption(), "Phone:");
    EXPECT_EQ(header->label("ToLine6")->caption(), "Date:");
}

// An address line longer than the page wraps at its blanks inside the right margin, and the lines
// under it move down rather than print over it; on either paper, with either address set.
TEST_F(BidReportTest, ALongAddressLineStaysInsideTheMargin)
{
    // A street and a town long enough that the address line cannot fit across the page.
    const QString street = "BELLWEATHER & SONS INDUSTRIAL PARK, BLDG";
    const QString town = "SPRINGFIELD TOWNSHIP MUNICIPAL DISTRICT";
    // The bid moves to customer 3; that record is added once and filled anew for each case.
    editBid([](dataset::TableComponent& t) { t.setInteger("CID", 3); });
    const struct {
        const char* name;
        bool alternate;
        int pageFormat;
    } cases[] = {{"letter, first address", false, 0}, {"A4, second address", true, 4}};
    add(data.CompanyTable, [](dataset::TableComponent& t) { t.setInteger("CID", 3); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data.CompanyTable.locate("CID", 3));
        data.CompanyTable.edit();
        // Fills either the first address set or the second, as USEALT selects.
        [&](dataset::TableComponent& t) {
            t.setText("NAME", "Bellweather & Sons Property Holding");
            t.setBoolean("USEALT", c.alternate);
            t.setText(c.alternate ? "ADDR3" : "ADDR1", "PO Box 1");
            t.setText(c.alternate ? "ADDR4" : "ADDR2", street);
            t.setText(c.alternate ? "CITY2" : "CITY", town);
            t.setText(c.alternate ? "STATE2" : "STATE", "Illinois");
            t.setText(c.alternate ? "POSTAL2" : "POSTAL", "62704-1234");
            t.setText(c.alternate ? "COUNTRY2" : "COUNTRY", "United States");
            t.setText(c.alternate ? "PHONE2" : "PHONE1", "555-0100");
        }(data.CompanyTable);
        data.CompanyTable.post();
        // The table is moved off customer 3, so the report has to find that customer through the
        // bid's CID.
        data.CompanyTable.first();
        const report::ReportDocument document = run(BidDocumentOutput::Print, 0, {}, c.pageFormat);
        const report::ReportPage& page = document.pages[0];
        // The right edge is the left margin plus the printable width. A text's start plus its
        // measured width may pass it by at most half a unit.
        const double right = report::MarginUnits + document.setup.printableSize().width();
        for (const auto& item : page.items) {
            if (const auto* text = std::get_if<report::TextItem>(&item)) {
                EXPECT_LE(text->rect.left() + report::textWidth(text->font, text->text), right + 0.5)
                    << text->text.toStdString();
            }
        }
        // PrintedOver lists texts drawn over others. An empty list shows that the lines below the
        // wrapped one were moved down.
        EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
        const QString texts = page.texts().join(' ');
        // Every word of the street and the town has to print somewhere, so wrapping loses none of
        // them.
        for (const QString& word : (street + ' ' + town).split(' '))
            EXPECT_TRUE(texts.contains(word)) << word.toStdString();
        EXPECT_TRUE(page.texts().contains("555-0100"));
        // wordWrap on ToLine4Text confirms that this case really wraps.
        EXPECT_TRUE(bidReport.report().band("PageHeaderBand")->label("ToLine4Text")->wordWrap)
            << "the line fits the page: no case to test";
    }
}

TEST_F(BidReportTest, EstimateDetailsStartEachEstimateOnANewPageTitledAfterTheSignature)
{
    // Tab-separated lines in mode 1: a "desc" line and an "eject" line come before each estimate's
    // item row, blank line and total row. The checks show each estimate printed on a page of its
    // own after the bid page.
    const QStringList lines{"desc\tFirst estimate",
                            "eject\tFirst estimate details\t\t\t\t\t",
                            "Pipe\tPer foot\t2.0000\t10.50\t\t$1.6500\t$34.65",
                            "",
                            "\t\t\t\t\t\t$34.65",
                            "desc\tSecond estimate",
                            "eject\tSecond estimate details\t\t\t\t\t",
                            "Install\tLabor\t6.0000\t6.0000\t\t$22.0000\t$132.00",
                            "",
                            "\t\t\t\t\t\t$132.00"};
    // Different faces for F1 and F2 let the test tell the headings from the values.
    editTemplate([](dataset::TableComponent& t) {
        t.setText("F1NAME", "Courier New");
        t.setText("F2NAME", "Times New Roman");
    });
    const report::ReportDocument document = run(BidDocumentOutput::Print, 1, lines);
    // One bid page plus one page per estimate gives three pages.
    ASSERT_EQ(document.pageCount(), 3);
    EXPECT_TRUE(document.pages[1].texts().contains("First estimate"));
    EXPECT_TRUE(lineOf(document.pages[1], "Pipe").contains("$34.65"));
    EXPECT_TRUE(document.pages[2].texts().contains("Second estimate"));
    EXPECT_TRUE(lineOf(document.pages[2], "Install").contains("$132.00"));
    EXPECT_FALSE(document.pages[1].texts().contains("$132.00"));
    // The page title of the addendum pages is the estimate being printed.
    const auto titleOf = [&](int page) {
        const QStringList texts = document.pages[size_t(page)].texts();
        return texts.contains("PROPOSAL");
    };
    EXPECT_TRUE(titleOf(0));
    EXPECT_EQ(document.pages[1].texts().count("First estimate"), 2);
    EXPECT_EQ(document.pages[2].texts().count("Second estimate"), 2);
    // Headings in the captions font, item lines in the values font.
    const report::TextItem* heading = document.pages[1].findText("Price per");
    const report::TextItem* value = document.pages[1].findText("$1.6500");
    ASSERT_TRUE(heading && value);
    EXPECT_NE(heading->font.family(), value->font.family());
    // Every page's footer counts all three pages.
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(document.pages[size_t(page)].texts().contains("of  3"));
    EXPECT_TRUE(document.pages[2].texts().contains("Page 3"));
}

TEST_F(BidReportTest, SummaryLinesPrintBlankNamesExceptOnTheClosingLines)
{
    // Mode 2 lines: a heading, a summary row with an empty name, a named row, a blank line and the
    // closing totals row. Only the row with the empty name prints "(blank)"; the closing row does
    // not.
    const QStringList lines{"eject\tRoom summary\t\t", "\t\t\t\t$1.00\t$2.00\t$3.00",
                            "Roof\t\t\t\t$1.00\t$2.00\t$3.00", "", "\t\t\t\t$2.00\t$4.00\t$6.00"};
    const report::ReportDocument document = run(BidDocumentOutput::Print, 2, lines);
    QStringList texts;
    for (const auto& page : document.pages)
        texts << page.texts();
    EXPECT_EQ(texts.count("(blank)"), 1);
    for (const char* text : {"Room", "Labor", "Materials", "Subtotal", "$6.00"})
        EXPECT_TRUE(texts.contains(text)) << text;
}

TEST_F(BidReportTest, TheLogoIsDecodedInMemoryAtTheTemplatesScale)
{
    // A 200 by 80 picture at SCALE 2 prints at 50 by 20, and the header band's 170 equals LOGOTOP
    // 150 plus the logo's height of 20.
    QImage picture(200, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    editTemplate([&](dataset::TableComponent& t) {
        t.setBytes("IMAGE", jpegOf(picture));
        t.setInteger("SCALE", 2);
        t.setInteger("LOGOTOP", 150);
    });
    // The working folder is noted before the run, to check that no IMAGE.JPG is written there.
    const QString workingFolder = QDir::currentPath();
    const report::ReportDocument document = run(BidDocumentOutput::Print);
    const ImageItem* logo = nullptr;
    for (const auto& item : document.pages[0].items)
        if (const auto* image = std::get_if<ImageItem>(&item))
            logo = image;
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->image.size(), QSize(50, 20));
    EXPECT_EQ(bidReport.report().band("PageHeaderBand")->height, 170);
    EXPECT_FALSE(QFile::exists(workingFolder + "/IMAGE.JPG"));

    // With USELOGO off, no image prints, and neither do the title or the signature text.
    editTemplate([](dataset::TableComponent& t) { t.setBoolean("USELOGO", false); });
    const report::ReportDocument plain = run(BidDocumentOutput::Print);
    for (const auto& item : plain.pages[0].items)
        EXPECT_FALSE(std::holds_alternative<ImageItem>(item));
    EXPECT_FALSE(plain.pages[0].texts().contains("PROPOSAL"));
    EXPECT_FALSE(plain.pages[0].texts().contains("Pat Smith"));
}

TEST_F(BidReportTest, ABarColourOfZeroBecomesTheDefaultAndIsStored)
{
    // The default template stores 0 as its bar colour. Layout replaces it with 0xFFFFCC and writes
    // that back; with red in the low byte, the fill is (204, 255, 255).
    ASSERT_EQ(data.BidFormatTable.integer("BIDFID"), 0);
    layOut();
    EXPECT_EQ(data.BidFormatTable.integer("BIDFID"), 0xFFFFCC);
    const auto* bar =
        dynamic_cast<report::Shape*>(bidReport.report().band("ProjectHeaderBand")->find("TopShape"));
    EXPECT_EQ(bar->fill, QColor(204, 255, 255));
}

TEST_F(BidReportTest, AddendumColumnsFollowTheEstimateGrid)
{
    report::Band* band = bidReport.report().band("LineItemsBand");
    // The band's seven columns are named LineItem1 to LineItem7.
    auto geometry = [&](int n) { return band->find(QStringLiteral("LineItem%1").arg(n))->geometry; };
    // Estimate details with units: the weight column from the grid's "T. Weight" width.
    bidReport.LayOutBidDocument(false, 0, 5, 1, "Room", "Floor", {}, 0, true);
    // With units included, the weight heading comes from the estimate grid's column.
    EXPECT_EQ(bidReport.WeightHeading, "T. Weight");
    EXPECT_EQ(geometry(5).width(), 54 + 10);
    EXPECT_EQ(geometry(6).width(), 54 + 50);
    EXPECT_EQ(geometry(7).left(), 641);
    // Neighbouring columns are 5 units apart.
    EXPECT_EQ(geometry(6).right(), geometry(7).left() - 5);
    EXPECT_EQ(geometry(1).right(), geometry(2).left() - 5);
    // Without units the weight column has no width and no heading.
    bidReport.LayOutBidDocument(false, 0, 5, 1, "Room", "Floor", {}, 0, false);
    EXPECT_EQ(bidReport.WeightHeading, "");
    EXPECT_EQ(geometry(5).width(), 0);
    EXPECT_EQ(geometry(5).left(), geometry(6).left());
    // Location summaries arrange their columns like section summaries.
    bidReport.LayOutBidDocument(false, 0, 5, 2, "Room", "Floor", {}, 0, true);
    // The rectangles of mode 2 are kept so they can be compared with those of mode 3.
    QList<QRectF> sections;
    for (int n = 1; n <= 7; ++n)
        sections << geometry(n);
    bidReport.LayOutBidDocument(false, 0, 5, 3, "Room", "Floor", {}, 0, true);
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(geometry(n), sections[n - 1]) << n;
    EXPECT_EQ(geometry(2).width(), 95);
    // The summary modes give the band a height of 24; mode 0 hides it with a height of 0.
    EXPECT_EQ(band->height, 24);
    bidReport.LayOutBidDocument(false, 0, 5, 0, "Room", "Floor", {}, 0, true);
    EXPECT_EQ(band->height, 0);
}

TEST_F(BidReportTest, PageFormatsLayOutPortraitOnTheirPaper)
{
    // Page format codes 0 and 1 give Letter, 3 gives Legal and 5 gives A4, all in portrait.
    const struct {
        int code;
        report::PaperSize paper;
    } cases[] = {{0, report::PaperSize::Letter},
                 {1, report::PaperSize::Letter},
                 {3, report::PaperSize::Legal},
                 {5, report::PaperSize::A4}};
    for (const auto& c : cases) {
        layOut(0, {}, c.code);
        EXPECT_EQ(bidReport.report().setup.paper, c.paper) << c.code;
        EXPECT_EQ(bidReport.report().setup.orientation, report::Orientation::Portrait) << c.code;
    }
}

} // namespace
} // namespace costrel::reports::test

namespace costrel::reports::test {
namespace {

// The PDF of a document with a logo, on each paper, read back by poppler. With COSTREL_BID_PDF_DIR
// set, the files are kept there for a look.
TEST_F(BidReportTest, PdfOnEachPaperReadsBackWithItsTextsAndSize)
{
    // A blue picture with an orange block, so the embedded image is not one flat colour.
    QImage picture(240, 90, QImage::Format_RGB32);
    picture.fill(QColor(20, 60, 160));
    QPainter painter(&picture);
    painter.fillRect(20, 20, 60, 50, QColor(240, 180, 0));
    painter.end();
    editTemplate([&](dataset::TableComponent& t) {
        t.setBytes("IMAGE", jpegOf(picture));
        t.setInteger("SCALE", 1);
        t.setBoolean("INCTOPL", true);
        t.setBoolean("INCBOTL", true);
    });
    editBid([](dataset::TableComponent& t) {
        // Tax code 1 with 82.5 shows as tax, so the grand total 1,082.50 must appear in the text.
        t.setInteger("TAXCODE1", 1);
        t.setNumber("TAX1", 82.5);
        t.setText("TEXT1", "Prefix line one");
    });
    const QStringList lines{"desc\tWarehouse", "eject\tWarehouse details\t\t\t\t\t",
                            "Pipe\tPer foot\t2.0000\t10.50\t\t$1.6500\t$34.65", "", "\t\t\t\t\t\t$34.65"};
    const QString keep = qEnvironmentVariable("COSTREL_BID_PDF_DIR");
    const struct {
        int code;
        const char* name;
        const char* size;
    } papers[] = {{0, "letter", "612 x 792"}, {2, "legal", "612 x 1008"}, {4, "a4", "595"}};
    for (const auto& paper : papers) {
        const QString path = (keep.isEmpty() ? folder.path() : keep) + "/bid-" + paper.name + ".pdf";
        editTemplate([&](dataset::TableComponent& t) {
            // The positions are reset for each paper before exporting, as the editor's Reset
            // button would do.
            WriteTemplatePositions(t, ResetTemplatePositions(paper.code));
        });
        const BidDocumentRequest request = detailsPdf(paper.code, lines, path);
        ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
        const QString text = runTool("pdftotext", {"-layout", path, "-"});
        for (const char* expected : {"PROPOSAL", "Grand total:", "$1,082.50", "Acme Builders", "Page 2"})
            EXPECT_TRUE(text.contains(expected)) << paper.name << ": " << expected;
        // Matches "Page 2 of 2" with any run of spaces, since -layout keeps the gaps between
        // texts.
        EXPECT_TRUE(text.contains(QRegularExpression("Page 2 +of +2"))) << paper.name;
        EXPECT_TRUE(runTool("pdfinfo", {path}).contains(paper.size)) << paper.name;
        // pdfimages -list prints a row of type image for the embedded logo.
        EXPECT_TRUE(runTool("pdfimages", {"-list", path}).contains("image")) << paper.name;
    }
}

TEST_F(BidReportTest, TheEmailExporterWritesThePdfOrGivesItsWriteError)
{
    int asked = 0;
    bool validated = true;
    // The exporter asks its callback for a request on every export; nullopt stands for a dialog
    // whose values were refused.
    const BidPdfExporter exporter =
        BidDocumentPdfExporter(bidReport, [&]() -> std::optional<BidDocumentRequest> {
            ++asked;
            if (!validated)
                return std::nullopt;
            BidDocumentRequest request;
            request.bidId = 5;
            return request;
        });
    const QString path = folder.file("PROPOSAL.pdf");
    const PdfExport written = exporter(path);
    EXPECT_TRUE(written.ok) << written.error.toStdString();
    EXPECT_TRUE(runTool("pdftotext", {path, "-"}).contains("PROPOSAL"));

    // Writing into a folder that does not exist fails. ok and reported are both false, and the
    // error text is returned for the dialog to show.
    const PdfExport unwritable = exporter(folder.file("missing/PROPOSAL.pdf"));
    EXPECT_FALSE(unwritable.ok);
    EXPECT_FALSE(unwritable.reported);
    EXPECT_FALSE(unwritable.error.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty()) << "the dialog shows the reason, not a box";

    validated = false;
    // A refused request counts as reported by the exporter itself. The callback was asked once for
    // each of the three exports.
    const PdfExport refused = exporter(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.reported);
    EXPECT_EQ(asked, 3);
}

TEST_F(BidReportTest, TheEmailDialogReadsTheCurrentBidAndCustomer)
{
    // Sets a contact and two email addresses on the current company, which SendEmailContextFor
    // reads along with the bid's title.
    data.CompanyTable.edit();
    data.CompanyTable.setText("CONTACT1", "Ann Lee");
    data.CompanyTable.setText("EMAIL1", "ann@example.test");
    data.CompanyTable.setText("EMAIL2", "bob@example.test");
    data.CompanyTable.post();
    const SendEmailContext context = SendEmailContextFor(state, data, {});
    EXPECT_EQ(context.BidTitle().trimmed(), "PROPOSAL");
    const CustomerAddresses customer = context.Customer();
    EXPECT_EQ(customer.contact1.trimmed(), "Ann Lee");
    EXPECT_EQ(customer.email1.trimmed(), "ann@example.test");
    EXPECT_EQ(customer.email2.trimmed(), "bob@example.test");
    // The context holds a pointer to the very same main state.
    EXPECT_EQ(context.State, &state);
}

// The default template (laid out for Letter) on Legal, Letter and A4 paper with an estimate's details:
// the project description's box takes its height from the page it is on, so the description prints
// on every paper and no box is shown. A description longer than its box prints as far as the box
// goes and a box names the words left out.
TEST_F(BidReportTest, TheDescriptionIsOnThePageOnEveryPaper)
{
    const QStringList lines{"desc\tWarehouse", "eject\tWarehouse details\t\t\t\t\t",
                            "Pipe\tPer foot\t2.0000\t10.50\t\t$1.6500\t$34.65", "", "\t\t\t\t\t\t$34.65"};
    // A description of three lines, each of which must appear in the PDF on every paper.
    editBid([](dataset::TableComponent& t) {
        t.setText("PDESC", "Supply and install the pallet racking.\nAnchor every upright to the slab.\n"
                           "Remove the crates and sweep the floor.");
    });
    const struct {
        int code;
        const char* name;
    } papers[] = {{2, "legal"}, {0, "letter"}, {4, "a4"}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        boxes.clear();
        const BidDocumentRequest request =
            detailsPdf(paper.code, lines, folder.path() + "/description-" + paper.name + ".pdf");
        ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
        // No box on any paper, because the description fitted its box.
        EXPECT_EQ(boxes.texts(), QStringList());
        const QString text = runTool("pdftotext", {"-layout", request.pdfPath, "-"});
        for (const char* expected :
             {"Supply and install the pallet racking.", "Anchor every upright to the slab.",
              "Remove the crates and sweep the floor.", "Net 30 days.", "Pat Smith"})
            EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
        // With COSTREL_SHOTS_DIR set, each PDF is copied there, replacing any older copy.
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
            const QString kept = QString::fromLocal8Bit(shots) + "/bid-description-" + paper.name + ".pdf";
            QFile::remove(kept);
            QFile::copy(request.pdfPath, kept);
        }
    }

    // Sixty numbered lines do not fit the Letter box of the default template.
    QStringList many;
    for (int i = 1; i <= 60; ++i)
        many << QString("Step %1 of the work.").arg(i);
    editBid([&](dataset::TableComponent& t) { t.setText("PDESC", many.join('\n')); });
    boxes.clear();
    // Only the bid and the path are set; every other field keeps its default.
    BidDocumentRequest request;
    request.bidId = 5;
    request.pdfPath = folder.path() + "/description-long.pdf";
    ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
    const QString text = runTool("pdftotext", {"-layout", request.pdfPath, "-"});
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString box = boxes.texts().front();
    // The highest step found in the text is the last one printed, and it must lie strictly between
    // 1 and 60.
    int lastPrinted = 0;
    for (int i = 1; i <= 60; ++i)
        if (text.contains(QString("Step %1 of the work.").arg(i)))
            lastPrinted = i;
    ASSERT_GT(lastPrinted, 1);
    ASSERT_LT(lastPrinted, 60);
    // The box names the first line left out, and none that printed.
    EXPECT_TRUE(box.contains(QString("\"Step %1 of the work.").arg(lastPrinted + 1))) << box.toStdString();
    EXPECT_FALSE(box.contains(QString("Step %1 of").arg(lastPrinted) + " ")) << box.toStdString();
}

// The words of `words` appear in text in their order, each whole.
void expectWordsInOrder(const QString& text, const QString& words)
{
    // Each word is searched from the end of the previous match, so the words must occur in the
    // given order. Splitting on spaces skips empty parts.
    qsizetype at = 0;
    for (const QString& word : words.split(' ', Qt::SkipEmptyParts)) {
        // "Bid" of the name, not of the heading "Bid Number" beside it.
        const QRegularExpression whole("\\b" + QRegularExpression::escape(word) + "\\b(?! Number)");
        const QRegularExpressionMatch m = whole.match(text, at);
        ASSERT_TRUE(m.hasMatch()) << word.toStdString() << "\n" << text.toStdString();
        at = m.capturedEnd();
    }
}

// "Desc, line 2" and "Desc, line 3" are the bid's own: what the user typed over the template's
// copy prints, the template's text only while the bid still holds it. A bid name of 80 characters
// prints every word on its project line, wrapping under itself, on Letter, Legal and A4.
TEST_F(BidReportTest, TheBidsOwnPrefixLinesAndItsWholeNamePrintOnEveryPaper)
{
    const QString name = "The Northern Regional Water and Sewer Treatment Plant Upgrade Authority Dist Bid";
    // The name is exactly 80 characters long.
    ASSERT_EQ(name.size(), 80);
    editTemplate([](dataset::TableComponent& t) {
        t.setText("TEXT1", "Template line one");
        t.setText("TEXT2", "Template line two");
    });
    // The first case leaves the template's text in the bid. In the second the user has typed over
    // it, so the template's text must not print. In the third TEXT1 is empty and only TEXT2
    // prints.
    const struct {
        const char *text1, *text2;
        QStringList printed, notPrinted;
    } cases[] = {
        {"Template line one", "Template line two", {"Template line one", "Template line two"}, {}},
        {"Roof over the north wing",
         "Work in two phases",
         {"Roof over the north wing", "Work in two phases"},
         {"Template line"}},
        {"", "Only the third line", {"Only the third line"}, {"Template line"}},
    };
    const struct {
        int code;
        const char* name;
    } papers[] = {{0, "letter"}, {2, "legal"}, {4, "a4"}};
    for (const auto& paper : papers) {
        editTemplate([&](dataset::TableComponent& t) {
            WriteTemplatePositions(t, ResetTemplatePositions(paper.code));
        });
        for (const auto& c : cases) {
            // A long heading beside the name leaves it less than a line.
            const QString heading = c.text1[0] == 'R' ? "Proposal reference number" : "Bid Number";
            SCOPED_TRACE(QString("%1: %2 / %3").arg(paper.name, c.text1, c.text2).toStdString());
            editBid([&](dataset::TableComponent& t) {
                t.setText("DESC", name);
                t.setText("TEXT3", heading);
                t.setText("TEXT1", c.text1);
                t.setText("TEXT2", c.text2);
            });
            BidDocumentRequest request;
            request.pageFormat = paper.code;
            request.bidId = 5;
            // All cases on one paper write to the same file, each replacing the last.
            request.pdfPath = folder.path() + "/prefix-" + paper.name + ".pdf";
            ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
            const QString text = runTool("pdftotext", {"-layout", request.pdfPath, "-"});
            for (const QString& line : c.printed)
                EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
            for (const QString& line : c.notPrinted)
                EXPECT_FALSE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
            // The name first, the prefix lines under it.
            expectWordsInOrder(text, name + " " + c.printed.join(' '));
            // The preview is laid out as well, and PrintedOver must give no entry containing
            // "over:".
            const report::ReportDocument document = run(BidDocumentOutput::Preview, 0, {}, paper.code);
            EXPECT_EQ(PrintedOver(document.pages.front()).filter("over:"), QStringList());
        }
    }
}

} // namespace
} // namespace costrel::reports::test
