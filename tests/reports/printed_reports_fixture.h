#pragma once

// The estimate report and the work order of one estimate, printed with the given fields, for tests
// that read the paper back with pdftotext.
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/work_order_report.h"
#include "reports_fixture.h"

#include <functional>

namespace costrel::reports::test {

class PrintedReportsFixture : public ReportsFixture {
protected:
    explicit PrintedReportsFixture(const std::function<EstimateGridColumns()>& columns)
        : copy(state, data), estimateReport(state, data, columns),
          estimateDialog(state, data, copy, estimateReport, pageFormat), workOrder(state, data, columns),
          workOrderDialog(state, data, copy, workOrder, pageFormat)
    {
        workOrderDialog.setColumns(columns);
        state.WorkOrderOptions.SMT = true;
        state.WorkOrderOptions.SLT = true;
        state.WorkOrderOptions.SPPL = true;
        state.WorkOrderOptions.SPPM = true;
        state.WorkOrderOptions.WOTITLE = "Job";
    }

    // Previews the estimate report and then the work order: the two documents, in that order, are
    // output.previews. Called through ASSERT_NO_FATAL_FAILURE, a missing one stops the test.
    void previewBoth()
    {
        estimateDialog.PreviewEstimateClick();
        workOrderDialog.prepare(QString(), QString());
        ASSERT_EQ(workOrderDialog.RunWorkOrders(false), 1) << boxes.texts().join('|').toStdString();
        ASSERT_EQ(output.previews.size(), 2u) << boxes.texts().join('|').toStdString();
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

} // namespace costrel::reports::test
