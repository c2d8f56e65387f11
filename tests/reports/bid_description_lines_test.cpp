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

} // namespace
} // namespace costrel::reports::test
