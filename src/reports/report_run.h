#pragma once

#include <QString>
#include <cstdint>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::reports {

// What a report run reads of the current records: the own company, the customer and the estimate.
struct CurrentEstimateTexts {
    std::int64_t pid = 0;
    QString company, customer, desc, estimator;
};
CurrentEstimateTexts readCurrentEstimateTexts(data::TEstimateData& data);

// One run of the estimate report or the work order: opens cest.DBF, gives EstimateTable2 the
// estimate grid's order and sets the counting flag; on every way out the copy tables are closed
// and the flag cleared.
class ReportRunScope {
public:
    ReportRunScope(data::TEstimateData& data, bool& countingPass);
    ~ReportRunScope();
    ReportRunScope(const ReportRunScope&) = delete;
    ReportRunScope& operator=(const ReportRunScope&) = delete;

private:
    data::TEstimateData& data_;
    bool& countingPass_;
};

} // namespace costrel::reports
