#pragma once

#include "data/main_state.h"
#include "platform/money/exact.h"
#include "platform/report/report.h"
#include "reports/estimate_columns.h"

#include <functional>
#include <memory>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::reports {

// What the work order reads of its dialog besides the stored choices.
struct WorkOrderRun {
    data::WorkOrderChoices choices;
    bool sectionNoteEnabled = true;
    bool locationNoteEnabled = true;
    int locationListCount = 0;
    QString currentSectionName; // the section of this run; empty for all
};

// The work order: the items of cest.DBF for the crew, money totals at the user's choice, then the
// estimate's section and location notes.
class TWorkOrderReport {
public:
    using ColumnSource = std::function<EstimateGridColumns()>;

    TWorkOrderReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns);
    ~TWorkOrderReport();

    // Lays the report out for one pass; false when the description has no room (the report must
    // not run then).
    bool PrepareWorkOrder(int pageFormat, const QString& ownCompany, int pageCount, std::int64_t estimateId,
                          const QString& estimateDesc, const QString& customerName,
                          const QString& estimatorName);

    report::Report& report() { return report_; }
    WorkOrderRun Run;

    std::int64_t WorkOrderEstimateId = 0;
    int ItemCount = 0;
    int ItemsPrinted = 0;
    int PageCounter = 0;
    bool CountingPass = false;
    int HeaderHeight = 105;
    bool HoursColumnShown = false;
    double PageBottomLimit = 0;
    double MaterialsTotal = 0;
    double LaborTotal = 0;
    money::Exact TotalHours; // the sum of the hours as printed

private:
    void build();
    void QuickRepStartPage();
    bool EstimateDataBandBeforePrint();
    void EstimateDataFooterBandBeforePrint();
    bool NotesBeforePrint(report::Band& band, report::PrintContext& context, bool sections);
    // Fills the header texts and places them; returns how much a long title pushed them down.
    double layOutHeader(const QString& customerName, const QString& estimateDesc);

    data::MainState& state_;
    data::TEstimateData& data_;
    ColumnSource columnSource_;
    EstimateGridColumns columns_;
    report::Report report_;
    std::vector<std::unique_ptr<report::RowSource>> sources_;
    report::RowSource* itemRows_ = nullptr; // the estimate's items, one of sources_
};

} // namespace costrel::reports
