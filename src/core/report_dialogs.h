#pragma once

#include "reports/estimate_columns.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace costrel::reports {
class EstimateCopy;
class TEstimateReport;
class TWorkOrderReport;
class TPageFormat;
class TPrintPreviewEstimate;
class TPrintPreviewWO;
class TBidSummaryReport;
class TPrintPreviewBidSummary;
} // namespace costrel::reports

namespace costrel::widgets {
class DBGrid;
}

namespace costrel::core {

class TMainScreen;

// The title of an item grid column; empty when the field is not in use.
QString estimateColumnTitle(const widgets::DBGrid& grid, int column);

// The estimate report and the work order with their dialogs, as the Estimate tab's "Print
// estimate" and "Print W.O." open them. Made at the first use and kept for the run; the reports
// take their columns from the estimate grid each time they lay out.
class ReportDialogs : public QObject {
public:
    explicit ReportDialogs(TMainScreen& screen);
    ~ReportDialogs() override;

    void ShowPrintEstimate();
    void ShowPrintWorkOrder(const QString& sectionName, const QString& locationName);
    // The bid summary dialog for the current bid; it lives for the run and other bid operations
    // open it quietly to price the bid.
    void ShowBidSummary();
    reports::TPrintPreviewBidSummary* bidSummary();

    // The estimate grid's titles and widths by column; a hidden column counts as not in use.
    reports::EstimateGridColumns gridColumns() const;

private:
    bool make();
    bool estimateSelected() const;

    TMainScreen& screen_;
    std::unique_ptr<reports::EstimateCopy> copy_;
    std::unique_ptr<reports::TEstimateReport> estimateReport_;
    std::unique_ptr<reports::TWorkOrderReport> workOrderReport_;
    std::unique_ptr<reports::TBidSummaryReport> bidSummaryReport_;
    // Children of the main window, so they open over it; deleted here before what they use.
    QPointer<reports::TPageFormat> pageFormat_;
    QPointer<reports::TPrintPreviewEstimate> estimateDialog_;
    QPointer<reports::TPrintPreviewWO> workOrderDialog_;
    QPointer<reports::TPrintPreviewBidSummary> bidSummaryDialog_;
};

} // namespace costrel::core
