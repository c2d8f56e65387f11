// Hours printed beside a rate: on the estimate report and the work order every labor line's
// printed hours x its printed rate rounds to its printed amount, and "Total hours" is the sum of
// the hours printed above it. The paper is read back with pdftotext.
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/work_order_report.h"
#include "reports_fixture.h"

#include <QRegularExpression>

namespace costrel::reports::test {
namespace {

// A printed figure ("30.625", "$1,167.58") in millionths.
__int128 millionths(QString text)
{
    text.remove('$').remove(',');
    const qsizetype point = text.indexOf('.');
    const QString whole = point < 0 ? text : text.left(point);
    QString decimals = point < 0 ? QString() : text.mid(point + 1);
    EXPECT_LE(decimals.size(), 6) << text.toStdString();
    decimals = decimals.leftJustified(6, '0');
    return __int128(whole.toLongLong()) * 1000000 + decimals.toLongLong();
}

// Hours x rate in cents, rounded half away from zero (both positive here).
long long centsOf(__int128 hours, __int128 rate)
{
    const __int128 product = hours * rate; // in 10^-12
    return static_cast<long long>((product + 5000000000) / 10000000000);
}

struct LaborLine {
    QString hours, rate, amount;
};

// The labor lines of a page as pdftotext lays them out: after "Labor" come the quantity, the rate,
// the hours and the amount.
std::vector<LaborLine> laborLines(const QString& text)
{
    std::vector<LaborLine> lines;
    for (const QString& line : text.split('\n')) {
        const qsizetype at = line.indexOf(" Labor ");
        if (at < 0 || line.contains("Labor Total"))
            continue;
        const QStringList fields = line.mid(at + 7).simplified().split(' ');
        if (fields.size() != 4) {
            ADD_FAILURE() << line.toStdString();
            continue;
        }
        lines.push_back({fields[2], fields[1], fields[3]});
    }
    return lines;
}

class PrintedHoursTest : public ReportsFixture {
protected:
    PrintedHoursTest()
        : copy(state, data), estimateReport(state, data, [] { return defaultColumns(); }),
          estimateDialog(state, data, copy, estimateReport, pageFormat),
          workOrder(state, data, [] { return defaultColumns(); }),
          workOrderDialog(state, data, copy, workOrder, pageFormat)
    {
        workOrderDialog.setColumns([] { return defaultColumns(); });
        state.WorkOrderOptions.SMT = true;
        state.WorkOrderOptions.SLT = true;
        state.WorkOrderOptions.SPPL = true;
        state.WorkOrderOptions.WOTITLE = "Job";
    }

    QString pdfText(const report::ReportDocument& document, const QString& name)
    {
        const QString pdf = folder.path() + "/" + name + ".pdf";
        QString error;
        EXPECT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        return runTool("pdftotext", {"-layout", pdf, "-"});
    }

    EstimateCopy copy;
    TEstimateReport estimateReport;
    TPageFormat pageFormat;
    TPrintPreviewEstimate estimateDialog;
    TWorkOrderReport workOrder;
    TPrintPreviewWO workOrderDialog;
};

TEST_F(PrintedHoursTest, EveryPrintedHoursTimesRateGivesItsAmountAndTheTotalAddsUp)
{
    // Quantity, hours per unit, rate; the hours each line must print.
    const struct {
        double qty, hours, rate;
        const char* printedHours;
    } lines[] = {
        {1, 30.625, 38.125, "30.625"}, // $1,167.578125
        {1, 30.625, 45.5, "30.625"},   // $1,393.4375: 30.63 x 45.50 would be $1,393.67
        {2.5, 12.345, 38.125, "30.8625"}, {0.125, 7.3, 45.5, "0.9125"}, {3, 1.5, 40, "4.50"},
    };
    QStringList expectedHours;
    for (const auto& l : lines) {
        Item item = laborItem(Item{}, l.hours, l.rate);
        item.qty = l.qty;
        item.code = "CREW";
        item.desc = "Crew work";
        addItem(item);
        expectedHours << l.printedHours;
    }
    Item anchors;
    anchors.code = "P7";
    anchors.qty = 2;
    anchors.price = 9.99;
    anchors.desc = "Anchors";
    addItem(anchors);

    estimateDialog.PreviewEstimateClick();
    workOrderDialog.prepare(QString(), QString());
    ASSERT_EQ(workOrderDialog.RunWorkOrders(false), 1);
    ASSERT_EQ(output.previews.size(), 2u) << boxes.texts().join('|').toStdString();
    const char* names[] = {"estimate report", "work order"};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(names[r]);
        const QString text = pdfText(output.previews[size_t(r)], QString("hours-%1").arg(r));
        const std::vector<LaborLine> printed = laborLines(text);
        ASSERT_EQ(printed.size(), std::size(lines)) << text.toStdString();
        __int128 sum = 0;
        for (size_t i = 0; i < printed.size(); ++i) {
            const LaborLine& p = printed[i];
            EXPECT_EQ(p.hours, expectedHours[qsizetype(i)]);
            EXPECT_EQ(centsOf(millionths(p.hours), millionths(p.rate)), millionths(p.amount) / 10000)
                << p.hours.toStdString() << " x " << p.rate.toStdString() << " = " << p.amount.toStdString();
            sum += millionths(p.hours);
        }
        const QRegularExpressionMatch total = QRegularExpression("Total hours:\\s+([0-9.]+)").match(text);
        ASSERT_TRUE(total.hasMatch()) << text.toStdString();
        EXPECT_EQ(total.captured(1), "97.525");
        EXPECT_TRUE(millionths(total.captured(1)) == sum);
    }
}

} // namespace
} // namespace costrel::reports::test
