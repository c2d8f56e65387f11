/*
 * Gathers the current project's texts for a report, and scopes the table state a report run needs.
 * readCurrentEstimateTexts gives a 0 pid and empty texts for any table that is closed or has no
 * current record. ReportRunScope sets the counting flag, then opens CestTable, refreshes
 * EstimateTable and gives EstimateTable2 its index. Its destructor clears the flag and closes both
 * copy tables, so an early return or exception still restores them.
 */
#include "reports/report_run.h"

#include "data/estimate_data.h"

namespace costrel::reports {
namespace {

QString currentText(dataset::TableComponent& table, const char* field)
{
    return table.isOpen() && !table.isEmpty() ? table.text(QLatin1String(field)) : QString();
}

} // namespace

CurrentEstimateTexts readCurrentEstimateTexts(data::TEstimateData& data)
{
    CurrentEstimateTexts texts;
    dataset::TableComponent& estimate = data.ProjectsTable;
    texts.pid = estimate.isOpen() && !estimate.isEmpty() ? estimate.integer(QStringLiteral("PID")) : 0;
    texts.company = currentText(data.MyCompanyTable, "MYCOMPY");
    texts.customer = currentText(data.CompanyTable, "NAME");
    texts.desc = currentText(estimate, "DESC");
    texts.estimator = currentText(estimate, "ESTNAME");
    return texts;
}

ReportRunScope::ReportRunScope(data::TEstimateData& data, bool& countingPass)
    : data_(data), countingPass_(countingPass)
{
    countingPass_ = true;
    if (!data_.CestTable.isOpen())
        data_.CestTable.open();
    if (data_.EstimateTable.isOpen())
        data_.EstimateTable.refresh();
    // The index name is set whether or not EstimateTable2 is already open, so a reused table also
    // takes the grid's current order.
    data_.EstimateTable2.setIndexName(data_.EstimateTable.indexName());
    if (!data_.EstimateTable2.isOpen())
        data_.EstimateTable2.open();
}

ReportRunScope::~ReportRunScope()
{
    countingPass_ = false;
    data_.CestTable2.close();
    data_.CestTable.close();
}

} // namespace costrel::reports
