#pragma once

#include "platform/money/exact.h"
#include "platform/report/report.h"
#include "reports/estimate_columns.h"

#include <functional>
#include <memory>

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::reports {

// The estimate report: the items of cest.DBF with quantities, lengths, prices, hours, weights and
// amounts, then the totals. Its columns follow the estimate grid, laid out before every pass.
class TEstimateReport {
public:
    using ColumnSource = std::function<EstimateGridColumns()>;

    TEstimateReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns);
    ~TEstimateReport();

    // Lays the report out for one pass; false when the description column has no room (40 units or
    // less). The texts are set either way.
    bool LayOutEstimateReport(int pageFormat, const QString& ownCompany, int pageCount,
                              const QString& estimateDesc, const QString& customerName,
                              const QString& estimatorName);

    report::Report& report() { return report_; }

    bool CountingPass = false;
    int PageCounter = 0;
    bool HoursColumnShown = false;
    // Money sums add each line as the cents it shows (money::AddShown): exact figures.
    double MaterialsTotal = 0;
    double LaborTotal = 0;
    money::Exact WeightSum;  // the sum of the weights as printed
    money::Exact TotalHours; // the sum of the hours as printed

private:
    void build();
    bool DataBandBeforePrint();
    void SummaryBandBeforePrint();
    void PageFooterBandBeforePrint();

    data::MainState& state_;
    data::TEstimateData& data_;
    ColumnSource columnSource_;
    EstimateGridColumns columns_;
    report::Report report_;
    std::unique_ptr<report::RowSource> rows_;
};

} // namespace costrel::reports
