/*
 * Runs the catalog refresh for the estimate the item grid shows, or for every estimate, and then
 * shows again what the rewritten rows affect. A click on "Update" goes through UpdateEstimateClick
 * to UpdateEstimateFromCatalog. That method finds the shown estimate's PID and its record in the
 * estimate list, lets the kept CatalogRefresher rewrite its rows, clears the record's refresh-all
 * flag and redraws the grid. UpdateAllEstimates hands only file paths to RefreshAllEstimates,
 * which runs aside while progress is reported. Both methods hold the state's BusyGuard true while
 * rows are rewritten and afterwards copy the section copy count back into the state.
 */
#include "estimates/estimate_updater.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "estimates/all_estimates_refresh.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_items_view.h"
#include "platform/dbf/table.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QEvent>
#include <QPushButton>
#include <QScopedValueRollback>

#include <optional>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;

// Keeps "Update" on the duplicate button's row, right-aligned with the item navigator below it:
// the two buttons sit over the delete button and the navigator. It follows the duplicate button,
// which is placed after every resize of the panel.
class BesideDuplicate : public QObject {
public:
    // The filter is parented to the button, so it goes away with it; when there is no DupEstItem
    // sibling nothing is watched and the button stays where the constructor put it.
    explicit BesideDuplicate(QWidget* button) : QObject(button), button_(button)
    {
        if (QWidget* dup = sibling("DupEstItem")) {
            dup->installEventFilter(this);
            place();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        // Returning false lets the duplicate button still handle its own move and resize events.
        return false;
    }

private:
    QWidget* sibling(const char* name) const
    {
        return button_->parentWidget()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    void place()
    {
        QWidget* dup = sibling("DupEstItem");
        QWidget* navigator = sibling("EstimateNavigator");
        if (!dup)
            return;
        // The right edge to align with is the navigator's, or without one, two duplicate widths
        // plus the gap past the duplicate's left edge. Example: a duplicate at x 10 and 70 wide,
        // an Update button 70 wide and a navigator ending at 300 give max(86, 230) = 230. A
        // navigator ending at 120 gives max(86, 50) = 86, so the button never goes left of the gap
        // after the duplicate.
        const int right = navigator ? navigator->x() + navigator->width() : dup->x() + dup->width() * 2 + 6;
        button_->move(std::max(dup->x() + dup->width() + 6, right - button_->width()), dup->y());
    }

    QWidget* button_;
};

// The file of an open component; empty when it is closed.
QString pathOf(TableComponent& table)
{
    return table.isOpen() ? table.engineTable().filePath() : QString();
}

QString updatedText(int rows)
{
    return QString::number(rows) + QStringLiteral(" estimate items were updated");
}

} // namespace

EstimateUpdater::EstimateUpdater(EstimatesContext& context, EstimateItemsView& items, QWidget* itemPanel)
    : ctx_(context), items_(items)
{
    // Without a panel no button is made and UpdateEstimate stays null; the refresh methods still
    // work.
    if (!itemPanel)
        return;
    UpdateEstimate = new QPushButton(QStringLiteral("Update"), itemPanel);
    UpdateEstimate->setObjectName(QStringLiteral("UpdateEstimate"));
    UpdateEstimate->setToolTip(QStringLiteral("Update this estimate from latest part and labor data"));
    UpdateEstimate->resize(std::max(70, UpdateEstimate->sizeHint().width()), 25);
    connect(UpdateEstimate, &QPushButton::clicked, this, widgets::guarded([this] { UpdateEstimateClick(); }));
    // The placer is owned by the button through its QObject parent, so no pointer to it is kept.
    new BesideDuplicate(UpdateEstimate);
}

EstimateUpdater::~EstimateUpdater() = default;

bool EstimateUpdater::ready() const
{
    // Both refreshes check this first. They need the state and data set, the database open and the
    // item index's walker open, because the item file is read through that walker.
    return ctx_.State && ctx_.Data && ctx_.State->DatabaseOpen && items_.index().walker() &&
           items_.index().walker()->isOpen();
}

CatalogRefresher* EstimateUpdater::refresher()
{
    data::TEstimateData& d = *ctx_.Data;
    // Another database (or the same one opened again) gets a refresher of its own: the kept keys
    // belong to the files they were read from.
    const QString folder = d.CostrelDatabase.folder();
    // The refresher is rebuilt only when none exists yet or the database folder has changed;
    // otherwise the same one and its kept keys serve every click.
    if (!refresher_ || folder != refresherFolder_) {
        // Each pair prefers the numbered component when it is open, the same choice
        // UpdateAllEstimates makes for its paths.
        TableComponent& parts = d.PartsTable3.isOpen() ? d.PartsTable3 : d.PartsTable;
        TableComponent& labor = d.LaborTable3.isOpen() ? d.LaborTable3 : d.LaborTable;
        TableComponent& rates = d.RatesTable2.isOpen() ? d.RatesTable2 : d.RatesTable;
        RefreshFiles files{&items_.index(), &parts.engineTable(), &labor.engineTable(), &rates.engineTable()};
        data::MainState* state = ctx_.State;
        // The stamp lambda keeps the state pointer and reads NoDaylightSaving each time a stamp is
        // asked for, not once at creation.
        refresher_ = std::make_unique<CatalogRefresher>(
            files, sections_, [state] { return data::CurrentUpdateStamp(state->NoDaylightSaving); });
        refresherFolder_ = folder;
    }
    // This is read again from the state on every call, so each refresh starts from the current
    // fill mode and copy count.
    sections_ = {ctx_.State->SectionFillMode.mode, ctx_.State->SectionFillMode.SectionCopyCount};
    return refresher_.get();
}

void EstimateUpdater::UpdateEstimateClick()
{
    widgets::BusyCursor hourglass;
    UpdateEstimateFromCatalog(false);
    // The quick total is taken after the refresh so that it counts the rewritten rows; the busy
    // cursor lasts through both steps.
    EstimatesContext::call(ctx_.QuickTotalClick);
}

int EstimateUpdater::UpdateEstimateFromCatalog(bool refreshAll)
{
    if (!ready())
        return 0;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    // The estimate the grid shows: the PID of its first row (none when the grid is empty).
    RecordId pid = 0;
    // pid stays 0 when the list is closed or empty; then no rows are refreshed, but the flag step
    // and the status text still run.
    if (d.EstimateTable.isOpen() && !d.EstimateTable.visibleRecords().empty()) {
        dbf::Table& file = items_.index().walker()->engineTable();
        file.refresh();
        file.read(d.EstimateTable.visibleRecords().front());
        pid = file.integer("PID");
    }
    CatalogRefresher& refresh = *refresher();
    TableComponent& projects = d.ProjectsTable4.isOpen() ? d.ProjectsTable4 : d.ProjectsTable;
    int recno = 0;
    // recno stays 0 when there is no estimate, the estimate list is closed or no record has this
    // PID. The flag calls below receive it anyway.
    if (pid != 0 && projects.isOpen()) {
        dbf::Table& file = projects.engineTable();
        file.refresh();
        const auto records = EstimateRecordsByPid(file);
        if (const auto found = records.find(pid); found != records.end())
            recno = found->second;
    }
    // Refresh-all mode is used when the caller asks for it or when the estimate's record asks for
    // it.
    const bool mode = refreshAll || RefreshAllAsked(projects.engineTable(), recno);
    int rows = 0;
    {
        // BusyGuard is true only for this block and gets its earlier value back even if the
        // refresh throws.
        const QScopedValueRollback busy(state.BusyGuard, true);
        rows = pid != 0 ? refresh.RefreshEstimate(pid, mode) : 0;
    }
    ClearRefreshAllFlag(projects.engineTable(), recno, data::CurrentUpdateStamp(state.NoDaylightSaving));
    // sections_ holds the copy count after the refresh, and it is written back so later refreshes
    // continue from it.
    state.SectionFillMode.SectionCopyCount = sections_.SectionCopyCount;
    if (recno)
        projects.refresh();
    if (rows > 0)
        showRewrittenRows();
    // The count is shown even when it is 0.
    ctx_.status(1, updatedText(rows));
    return rows;
}

void EstimateUpdater::showRewrittenRows()
{
    data::TEstimateData& d = *ctx_.Data;
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    EstimatesContext::call(ctx_.FillSectionPickList);
    if (ctx_.ItemsPanel)
        if (auto* sortBy = ctx_.ItemsPanel->findChild<widgets::RadioGroup*>(QStringLiteral("EstimateSortBy")))
            sortBy->setItemIndex(ctx_.State->SavedSortChoices[0]);
    items_.ShowEstimateItems();
    EstimatesContext::call(ctx_.AdjustLengthColumns);
}

int EstimateUpdater::UpdateAllEstimates(const widgets::WorkProgress& progress)
{
    if (!ready())
        return 0;
    data::MainState& state = *ctx_.State;
    data::TEstimateData& d = *ctx_.Data;
    TableComponent& projects = d.ProjectsTable4.isOpen() ? d.ProjectsTable4 : d.ProjectsTable;
    TableComponent& customers = d.CompanyTable3.isOpen() ? d.CompanyTable3 : d.CompanyTable;
    // If either list is closed, nothing is refreshed and no progress is reported.
    if (!projects.isOpen() || !customers.isOpen())
        return 0;
    widgets::BusyCursor hourglass;
    // The refresh reads the customers, estimates and items whole and rewrites the items: it runs
    // aside, on handles of its own, while the window paints its progress and ignores input (in long
    // work of its own when the caller runs none).
    std::optional<widgets::LongWork> ownWork;
    // When the caller gives no progress, a LongWork of this method's own supplies one; the
    // optional keeps it alive until the method returns.
    if (!progress)
        ownWork.emplace();
    const widgets::WorkProgress step = progress ? progress : ownWork->progress();
    const AllEstimatesFiles files{pathOf(customers),
                                  pathOf(projects),
                                  items_.index().walker()->engineTable().filePath(),
                                  pathOf(d.PartsTable3.isOpen() ? d.PartsTable3 : d.PartsTable),
                                  pathOf(d.LaborTable3.isOpen() ? d.LaborTable3 : d.LaborTable),
                                  pathOf(d.RatesTable2.isOpen() ? d.RatesTable2 : d.RatesTable)};
    sections_ = {state.SectionFillMode.mode, state.SectionFillMode.SectionCopyCount};
    // The aside work fills this local copy, and sections_ is set from it only after the work ends.
    SectionFillMode sections = sections_;
    // This is read once here, so the aside work's stamps never read the state.
    const bool noDaylightSaving = state.NoDaylightSaving;
    int rows = 0;
    std::int64_t shownPercent = -1;
    {
        const QScopedValueRollback busy(state.BusyGuard, true);
        os::runAside(
            [&](const os::AsideProgress& tell) {
                rows = RefreshAllEstimates(
                    files, sections,
                    [noDaylightSaving] { return data::CurrentUpdateStamp(noDaylightSaving); }, tell);
            },
            [&](std::int64_t done, std::int64_t total) {
                // The percent is whole: 3 done of 7 gives 300 / 7 = 42. A total of 0 counts as 1,
                // so there is never a division by zero.
                const std::int64_t percent = done * 100 / std::max<std::int64_t>(total, 1);
                // The status text changes only when the percent changes, but step is told of every
                // report.
                if (percent != shownPercent)
                    ctx_.status(1, QStringLiteral("Updating estimate items: %1%").arg(percent));
                shownPercent = percent;
                step(done, total);
            });
    }
    sections_ = sections;
    state.SectionFillMode.SectionCopyCount = sections_.SectionCopyCount;
    projects.refresh();
    if (rows > 0)
        showRewrittenRows();
    ctx_.status(1, updatedText(rows));
    return rows;
}

} // namespace costrel::estimates
