#include "estimates/estimate_items_view.h"
#include "estimates/estimate_row_reader.h"
#include "estimates/estimate_rules.h"

#include "costing/line_cost.h"
#include "data/calculated_fields.h"
#include "data/estimate_data.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/money/cents.h"
#include "platform/widgets/fitted_title.h"

#include <QGroupBox>
#include <QScopedValueRollback>

namespace costrel::estimates {

std::vector<EstimateItemRow> ReadEstimateRows(EstimateItemIndex& index, RecordId pid)
{
    std::vector<EstimateItemRow> rows;
    const std::vector<int> records = index.recordsOf(pid);
    if (records.empty())
        return rows;
    dbf::Table& file = index.walker()->engineTable();
    const std::vector<int> fields = EstimateRowFields(file);
    std::vector<dbf::FieldValue> v;
    rows.reserve(records.size());
    for (int recno : records) {
        file.read(recno);
        if (file.isDeleted())
            continue;
        file.readValues(fields, v);
        rows.push_back(EstimateRowFrom(v));
    }
    return rows;
}

QString EstimateItemsView::VisibleRowsFilter(RecordId pid)
{
    return QStringLiteral("(S4) AND (NOT DELETEDX) AND (") + data::IdTerm(QStringLiteral("PID"), pid) +
           QLatin1Char(')');
}

void EstimateItemsView::attach()
{
    if (!ctx_.Data)
        return;
    index_.attach(&ctx_.Data->EstimateTable2);
    // While the item view is filtered to one estimate, it is built from that estimate's rows only.
    dataset::TableComponent& items = ctx_.Data->EstimateTable;
    // No estimate shown: no record can pass, and the index is not read for it.
    items.setRecordSource(
        [this] { return shownPid_ == data::NoMatchId ? std::vector<int>{} : index_.recordsOf(shownPid_); });
    // A start reads the index on another thread while the tables open: the view waits for it here, the
    // window painting, rather than when its rows are first asked for (by a paint, which cannot wait so).
    items.setBeforeOpen([this](dataset::TableComponent&) { index_.awaitPrefetch(); });
    // Until an estimate is shown the view shows none: opened unfiltered, it would list every item of
    // the file only to be filtered to one estimate moments later.
    if (!items.isOpen() && !items.filtered()) {
        items.setFilter(VisibleRowsFilter(shownPid_));
        items.setFiltered(true);
    }
}

void EstimateItemsView::ShowEstimateItems()
{
    if (!ctx_.State || !ctx_.Data)
        return;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // The items may have changed since the last copy: the estimate report copies them again.
    state.EstimateCopyCurrent = false;
    if (!state.DatabaseOpen || !d.EstimateTable.isOpen())
        return;
    const bool estimate = d.ProjectsTable.hasRecord();
    const QString description = estimate ? d.ProjectsTable.text(QStringLiteral("DESC")) : QString();
    if (auto* panel = qobject_cast<QGroupBox*>(ctx_.ItemsPanel))
        widgets::SetFittedTitle(*panel, EstimateItemsTitle(description));
    shownPid_ = estimate ? d.ProjectsTable.integer(QStringLiteral("PID")) : data::NoMatchId;
    {
        const QScopedValueRollback busy(state.EstimateItemsBusy, true);
        d.EstimateTable.setFilter(VisibleRowsFilter(shownPid_));
        d.EstimateTable.setFiltered(true);
        const int position = ctx_.EstimateSortItem ? ctx_.EstimateSortItem() : 0;
        const QStringList& tags = state.SortIndexNames.EstimateItems;
        if (position >= 0 && position <= 9)
            d.EstimateTable.setIndexName(position < tags.size() ? tags.at(position) : QString());
    }
    d.EstimateTable.refresh();
    EstimatesContext::call(ctx_.RepaintItemGrid);
    EstimatesContext::call(ctx_.ShowEstimateCounts);
    EstimatesContext::call(ctx_.AdjustLengthColumns);
}

EstimateItemsView::Totals EstimateItemsView::QuickTotals()
{
    CostAndWeight sums;
    if (ctx_.Data && ctx_.Data->ProjectsTable.hasRecord()) {
        const std::vector<EstimateItemRow> rows =
            ReadEstimateRows(index_, ctx_.Data->ProjectsTable.integer(QStringLiteral("PID")));
        try {
            sums = SumQuickTotal(rows);
        } catch (const money::OutOfRange& e) {
            // A line or a sum beyond what cents hold (figures typed at their fields' limits).
            const QString name = ctx_.Data->ProjectsTable.text(QStringLiteral("DESC")).trimmed();
            return {QStringLiteral("too large"), QString(),
                    QString::fromStdString(e.In("Estimate \"" + name.toStdString() + "\"").what())};
        }
    }
    return {data::FormatMoney(money::RoundCents(sums.cost), 2),
            QString::number(money::RoundDecimals(sums.weight, 2), 'f', 2), QString()};
}

} // namespace costrel::estimates
