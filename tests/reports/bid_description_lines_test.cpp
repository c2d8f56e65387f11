// Item lines in the project description, padded in the template's description font, printed in
// the bid document: the columns start at the same place on every line, in the PDF as read back.
#include "bids/item_description_lines.h"
#include "platform/report/text_measure.h"
#include "reports/bid_document.h"
#include "reports/bid_fonts.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"

#include "reports_fixture.h"

#include <QProcess>
#include <QRegularExpression>

namespace costrel::reports::test {
namespace {

bids::DescriptionItem item(std::int64_t estId, const QString& desc, double qty, double price)
{
    bids::DescriptionItem d;
    d.estId = estId;
    d.item.row.pid = 100;
    d.item.row.line.isPart = true;
    d.item.row.line.type = 4;
    d.item.row.line.qty = qty;
    d.item.row.line.price = price;
    d.item.desc = desc;
    d.item.typeStr = "Each";
    return d;
}

class BidDescriptionLinesTest : public ReportsFixture {
protected:
    BidDescriptionLinesTest() : bidReport(state, data, [] { return allColumns(); })
    {
        for (dataset::TableComponent* t : {&data.BidTable, &data.BidFormatTable, &data.BidFormatTable2})
            t->open();
        EnsureDefaultTemplate(state, data);
        data.BidFormatTable.refresh();
        data.BidFormatTable.first();
        data.CompanyTable.first();
        bidReport.DocumentDate = QDate(2026, 3, 5);
    }
    TBidReport bidReport;
};

TEST_F(BidDescriptionLinesTest, PrintedItemColumnsLineUp)
{
    BidFont f3;
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F3", f3);
    const bids::TextMeasurer measure = [&](const QString& s) {
        return static_cast<int>(std::ceil(report::textWidth(f3.font, s)));
    };
    bids::DescriptionEstimate estimate{100, "Kitchen", {}};
    estimate.items.push_back(item(1, "Sink", 2, 240));
    estimate.items.push_back(item(2, "Wall cabinet, maple finish", 6, 1234.5f));
    estimate.items.push_back(item(3, "Faucet", 1, 12345.67));
    {
        bids::DescriptionItem labor;
        labor.estId = 4;
        labor.item.row.pid = 100;
        labor.item.row.line.qty = 2;
        labor.item.row.line.hours = 1.5f;
        labor.item.row.line.rate = 45;
        labor.item.desc = "Install";
        estimate.items.push_back(labor);
    }
    bool headerAdded = false;
    const QStringList lines =
        bids::ItemDescriptionLines(measure).Build({estimate}, {true, true}, 0, {}, {}, headerAdded);
    add(data.BidTable, [&](dataset::TableComponent& t) {
        t.setInteger("BIDID", 5);
        t.setInteger("CID", 1);
        t.setText("DESC", "Kitchen remodel");
        t.setText("TITLE", "PROPOSAL");
        t.setText("PDESC", "Supply and install:\n" + lines.join('\n'));
        t.setNumber("BIDNO", 42);
        t.setNumber("GTOTAL", 1000);
    });
    const QString keep = qEnvironmentVariable("COSTREL_BID_PDF_DIR");
    BidDocumentRequest request;
    request.bidId = 5;
    request.pdfPath = (keep.isEmpty() ? folder.path() : keep) + "/bid-item-lines.pdf";
    ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));

    // Where each column's text starts on the page, from poppler's word boxes.
    const QString boxes = runTool("pdftotext", {"-bbox", request.pdfPath, "-"});
    auto leftOf = [&](const QString& word) {
        const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) +
                                    "</word>");
        const QRegularExpressionMatch m = re.match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    auto rightOf = [&](const QString& word) {
        const QRegularExpression re("xMax=\"([0-9.]+)\"[^>]*>" + QRegularExpression::escape(word) +
                                    "</word>");
        const QRegularExpressionMatch m = re.match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    // The unit column starts at one place; the right-justified subtotals end close together
    // (blanks are a few pixels wide, tabs put the next column on the same stop).
    EXPECT_NEAR(leftOf("Each"), leftOf("Labor"), 0.5);
    EXPECT_NEAR(leftOf("Unit"), leftOf("Labor"), 0.5);
    EXPECT_NEAR(rightOf("$480.00"), rightOf("$7,407.00"), 3.5);
    EXPECT_NEAR(rightOf("$12,345.67"), rightOf("$240.00"), 3.5);                // prices per unit
    EXPECT_GT(leftOf("$12,345.67"), 0);                                         // a wide price stays whole
    EXPECT_TRUE(runTool("pdftotext", {request.pdfPath, "-"}).contains("3.00")); // 2 x 1.5 hours
}

// In a description box narrower than the item lines would be (a template of 600 units), the lines
// give up description width: each lays out on one line of the box in the description font, its
// subtotal with it, and a description too long for its column continues on a line of its own.
// On paper every item line holds its quantity, length, price and subtotal.
TEST_F(BidDescriptionLinesTest, ItemLinesFitTheTemplatesDescriptionBox)
{
    data.BidFormatTable.edit();
    data.BidFormatTable.setInteger("BTWEI", 600);
    data.BidFormatTable.post();
    BidFont f3;
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F3", f3);
    const bids::TextMeasurer measure = [&](const QString& s) {
        return static_cast<int>(std::ceil(report::textWidth(f3.font, s)));
    };
    const int box = DescriptionTextWidth(data.BidFormatTable);
    ASSERT_EQ(box, 596);
    const QStringList descs{"Crane crew", "Superstructuralworks", "Crane crew and rigging of steel"};
    bids::DescriptionEstimate estimate{100, "Steel frame", {}};
    const double quantities[] = {1234.123456, 1345.234567, 1456.345678, 1567.456789, 1678.5679, 1789.679011};
    for (int i = 0; i < 6; ++i) {
        bids::DescriptionItem d = item(i + 1, descs[i % 3], quantities[i], 12.345678);
        d.item.row.line.type = 2;
        d.item.row.line.lenType = 2;
        d.item.row.line.feet = 137;
        d.item.row.line.inches = 11;
        d.item.typeStr = "Per foot";
        estimate.items.push_back(d);
    }
    bool headerAdded = false;
    const QStringList wide =
        bids::ItemDescriptionLines(measure).Build({estimate}, {true, true}, 0, {}, {}, headerAdded);
    const QStringList lines =
        bids::ItemDescriptionLines(measure).Build({estimate}, {true, true, box}, 0, {}, {}, headerAdded);
    auto laidOut = [&](const QString& line) {
        return report::layOutText(f3.font, line, box, {}, bids::ProjectDescriptionTabStop).size();
    };
    // Without the box the lines are wider than it: the case is one that needs fitting.
    EXPECT_GT(laidOut(wide.at(1)), 1u);
    for (const QString& line : lines)
        EXPECT_EQ(laidOut(line), 1u) << line.toStdString();

    add(data.BidTable, [&](dataset::TableComponent& t) {
        t.setInteger("BIDID", 5);
        t.setInteger("CID", 1);
        t.setText("DESC", "Steel frame");
        t.setText("PDESC", lines.join('\n'));
        t.setNumber("BIDNO", 42);
    });
    BidDocumentRequest request;
    request.bidId = 5;
    request.pdfPath = folder.path() + "/bid-item-lines-box.pdf";
    ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
    const QString text = runTool("pdftotext", {"-layout", request.pdfPath, "-"});
    static const QRegularExpression itemLine(
        R"(Per foot\s+\d+\.\d+\s+137\.916667\s+\$[\d,]+\.\d{2,}\s+\$[\d,]+\.\d{2}\s*$)");
    int items = 0;
    for (const QString& line : text.split('\n')) {
        if (line.contains("137.916667") || line.contains("Per foot")) {
            EXPECT_TRUE(line.contains(itemLine)) << line.toStdString() << "\n" << text.toStdString();
            ++items;
        }
    }
    EXPECT_EQ(items, 6) << text.toStdString();
    // The words the descriptions keep in their twenty characters; one wider than the narrowed column
    // continues on the line under it.
    for (const char* word : {"Crane", "crew", "and"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString("\\b") + word + "\\b"))) << word;
    EXPECT_EQ(text.count(QRegularExpression(R"(\bSuperstruct\w*\s+Per foot[^\n]*\n\s*\w*works\s*\n)")), 2)
        << text.toStdString();
}

} // namespace
} // namespace costrel::reports::test
