/*
 * Installs before- and after-scroll handlers on the data module's table components. Before
 * handlers note the component's record count and, for most main tables, raise a scrolling flag for
 * the record kind. After handlers clear that flag and run strayRowGuard to drop a new row the
 * scroll left behind. They then record the current id in the shared state and call the window's
 * optional hooks to refresh the dependent views. Some pick-list gates are lowered in before and
 * raised again at the end of after. BusyGuard, per-table busy flags and a closed database cut the
 * after-work short.
 */
#include "data/scroll_handlers.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"

#include <QScopedValueRollback>

namespace costrel::data {
namespace {

using dataset::TableComponent;

// Hooks are optional; an unset one is skipped instead of called.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// An unset query answers T{}, which is zero or false, so the "== 1" selection checks fail and
// CloneSearchesByDate reads as off.
template <typename T> T ask(const std::function<T()>& query)
{
    return query ? query() : T{};
}

// Gives 0 when the component has no current record, so the id stored in state then falls back to
// 0.
std::int64_t idOf(const TableComponent& table, const char* field)
{
    return table.hasRecord() ? table.integer(QString::fromLatin1(field)) : 0;
}

QString textOf(const TableComponent& table, const char* field)
{
    return table.hasRecord() ? table.text(QString::fromLatin1(field)) : QString();
}

} // namespace

// The handlers capture this, so this object must outlive every scroll of the components it binds.
ScrollHandlers::ScrollHandlers(TEstimateData& data, MainState& state, ScrollHooks hooks)
    : data_(data), state_(state), hooks_(std::move(hooks))
{
    bindPartsTableScroll();
    bindLaborTableScroll();
    bindRatesTableScroll();
    bindAssyTableScroll();
    bindCompanyTableScroll();
    bindProjectsTableScroll();
    bindEstimateTableScroll();
    bindEstimatorTableScroll();
    bindBidTableScroll();
    bindOtherTableScroll();
    bindBidFormatTableScroll();
}

void ScrollHandlers::bindPartsTableScroll()
{
    MainState& s = state_;
    auto& g = s.PickListGates;
    data_.PartsTableBeforeScroll = [this, &s, &g](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Parts);
        // The Vendor gate stays down from here until the after handler's last line raises it
        // again.
        g.Vendor = false;
        s.ScrollingFlags[RecordKind::Parts] = true;
    };
    data_.PartsTableAfterScroll = [this, &s, &g](TableComponent& t) {
        // Cleared before any early return, so a guarded scroll never leaves Parts marked as
        // scrolling.
        s.ScrollingFlags[RecordKind::Parts] = false;
        if (s.BusyGuard || s.PartsFilterBusy || !s.DatabaseOpen)
            return;
        // Parts rows are soft-deleted (true): a stray row gets DELETEDX, an empty ITEMLID and a
        // fresh UPDATE instead of being removed.
        strayRowGuard(t, RecordKind::Parts, Counted::Parts, true);
        s.CurrentIds[RecordKind::Parts] = idOf(t, "PARTID");
        s.CurrentVendorText = textOf(t, "VENDOR");
        call(hooks_.ShowPartsVendor, s.CurrentVendorText);
        if (ask(hooks_.AssySelection1Item) == 1 && s.ActivePage == MainPage::Materials)
            call(hooks_.ShowAssembliesOfPart, true);
        g.Vendor = true;
    };
    // The second Parts component only notes the count and guards against its own stray row; it
    // records no id and raises no flag.
    data_.PartsTable2BeforeScroll = [this, &s](TableComponent& t) {
        if (s.DatabaseOpen)
            before(t, Counted::Parts);
    };
    data_.PartsTable2AfterScroll = [this, &s](TableComponent& t) {
        if (s.BusyGuard || !s.DatabaseOpen)
            return;
        strayRowGuard(t, RecordKind::Parts, Counted::Parts, true);
    };
}

void ScrollHandlers::bindLaborTableScroll()
{
    MainState& s = state_;
    auto& g = s.PickListGates;
    data_.LaborTableBeforeScroll = [this, &s, &g](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Labor);
        g.Vendor = false;
        s.ScrollingFlags[RecordKind::LaborItems] = true;
    };
    // Mirrors the Parts handler, using LABORID, SUBC as the vendor text, the Labor counters and
    // the LaborRates page.
    data_.LaborTableAfterScroll = [this, &s, &g](TableComponent& t) {
        s.ScrollingFlags[RecordKind::LaborItems] = false;
        if (s.BusyGuard || s.LaborFilterBusy || !s.DatabaseOpen)
            return;
        strayRowGuard(t, RecordKind::LaborItems, Counted::Labor, true);
        s.CurrentIds[RecordKind::LaborItems] = idOf(t, "LABORID");
        s.CurrentVendorText = textOf(t, "SUBC");
        call(hooks_.ShowLaborVendor, s.CurrentVendorText);
        if (ask(hooks_.AssySelection2Item) == 1 && s.ActivePage == MainPage::LaborRates)
            call(hooks_.ShowAssembliesOfLabor, true);
        g.Vendor = true;
    };
    data_.LaborTable2BeforeScroll = [this, &s](TableComponent& t) {
        if (s.DatabaseOpen)
            before(t, Counted::Labor);
    };
    data_.LaborTable2AfterScroll = [this, &s](TableComponent& t) {
        if (s.BusyGuard || !s.DatabaseOpen)
            return;
        strayRowGuard(t, RecordKind::LaborItems, Counted::Labor, true);
    };
}

void ScrollHandlers::bindRatesTableScroll()
{
    MainState& s = state_;
    data_.RatesTableBeforeScroll = [this, &s](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Rates);
        s.ScrollingFlags[RecordKind::LaborRates] = true;
    };
    data_.RatesTableAfterScroll = [this, &s](TableComponent& t) {
        s.ScrollingFlags[RecordKind::LaborRates] = false;
        if (guarded())
            return;
        strayRowGuard(t, RecordKind::LaborRates, Counted::Rates, false);
        s.CurrentIds[RecordKind::LaborRates] = idOf(t, "RATEID");
        if (ask(hooks_.LaborDisplayItem) == 1)
            call(hooks_.FilterLaborByRate, true);
    };
}

void ScrollHandlers::bindAssyTableScroll()
{
    MainState& s = state_;
    auto& g = s.PickListGates;
    data_.AssyTableBeforeScroll = [this, &s, &g](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Assemblies);
        g.Vendor = false;
        // Raised only while tracking is on, but the after handler clears it either way.
        if (s.TrackingOn)
            s.ScrollingFlags[RecordKind::Assemblies] = true;
    };
    data_.AssyTableAfterScroll = [this, &s, &g](TableComponent& t) {
        s.ScrollingFlags[RecordKind::Assemblies] = false;
        if (!guarded()) {
            strayRowGuard(t, RecordKind::Assemblies, Counted::Assemblies, false);
            s.CurrentIds[RecordKind::Assemblies] = idOf(t, "ASSYID");
        }
        // Captions and the parts and labor filters are refreshed whenever the database is open,
        // even while BusyGuard is set; only the stray-row check and the id wait for guarded() to
        // be false.
        if (s.DatabaseOpen) {
            call(hooks_.UpdateAssemblyCaptions);
            call(hooks_.FilterPartsInAssembly, false);
            call(hooks_.FilterLaborInAssembly, false);
        }
        g.Vendor = true;
    };
}

void ScrollHandlers::bindCompanyTableScroll()
{
    MainState& s = state_;
    data_.CompanyTableBeforeScroll = [this, &s](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Customers);
        s.ScrollingFlags[RecordKind::Customers] = true;
    };
    data_.CompanyTableAfterScroll = [this, &s](TableComponent& t) {
        s.ScrollingFlags[RecordKind::Customers] = false;
        // The stray-row check and id honour guarded(); the work below only needs the database
        // open, so it also runs while BusyGuard is set.
        if (!guarded()) {
            strayRowGuard(t, RecordKind::Customers, Counted::Customers, false);
            s.CurrentIds[RecordKind::Customers] = idOf(t, "CID");
        }
        if (!s.DatabaseOpen)
            return;
        call(hooks_.SetBidPanelTitle, QStringLiteral("Bids for customer: ") + textOf(t, "NAME").trimmed());
        // With clone searches by date on, the customer filters are not applied and none of the
        // refresh below runs.
        if (ask(hooks_.CloneSearchesByDate))
            return;
        call(hooks_.ApplyCustomerFilters);
        // The customer's filter moved the bid list quietly: its bid is now the current one. (A start
        // restores the remembered bid itself, after this.)
        if (s.TrackingOn)
            followCurrentBid();
        call(hooks_.FilterOtherItemsToBid, false);
        call(hooks_.RefreshBidView);
        call(hooks_.CountCustomers, true);
        if (s.ActivePage == MainPage::BidContents && ask(hooks_.EstimateSelectionItem) == 1)
            call(hooks_.EstimateSelectionClick);
        call(hooks_.ShowBidCountStatus);
        call(hooks_.LabelOtherItemColumns);
    };
}

void ScrollHandlers::bindProjectsTableScroll()
{
    MainState& s = state_;
    data_.ProjectsTableBeforeScroll = [this, &s](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Estimates);
        s.ScrollingFlags[RecordKind::Estimates] = true;
    };
    data_.ProjectsTableAfterScroll = [this, &s](TableComponent& t) {
        s.ScrollingFlags[RecordKind::Estimates] = false;
        // EstimateItemsBusy also blocks the stray-row check here, but the estimate id below is
        // recorded whatever the guards say.
        if (!guarded(s.EstimateItemsBusy))
            strayRowGuard(t, RecordKind::Estimates, Counted::Estimates, false);
        std::int64_t pid = idOf(t, "PID");
        s.CurrentIds[RecordKind::Estimates] = pid;
        if (!s.DatabaseOpen)
            return;
        call(hooks_.QuickTotalClick);
        call(hooks_.UpdateSelectionCaption);
        // Items are reloaded only when the estimate changed; a scroll that ends on the same PID
        // skips ShowEstimateItems.
        if (pid != s.LastShownEstimateId) {
            call(hooks_.ShowEstimateItems);
            s.LastShownEstimateId = pid;
        }
    };
}

void ScrollHandlers::bindEstimateTableScroll()
{
    MainState& s = state_;
    auto& g = s.PickListGates;
    data_.EstimateTableBeforeScroll = [this, &s, &g](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::EstimateItems);
        if (s.TrackingOn)
            s.ScrollingFlags[RecordKind::EstimateItems] = true;
        // All three gates drop together, and the after handler raises them only when the database
        // is open.
        g.Section = g.Location = g.Vendor = false;
    };
    data_.EstimateTableAfterScroll = [this, &s, &g](TableComponent& t) {
        s.ScrollingFlags[RecordKind::EstimateItems] = false;
        if (!guarded()) {
            strayRowGuard(t, RecordKind::EstimateItems, Counted::EstimateItems, false);
            s.CurrentIds[RecordKind::EstimateItems] = idOf(t, "ESTID");
        }
        if (s.DatabaseOpen)
            g.Section = g.Location = g.Vendor = true;
    };
}

void ScrollHandlers::bindEstimatorTableScroll()
{
    MainState& s = state_;
    auto& g = s.PickListGates;
    data_.EstimatorTableBeforeScroll = [this, &s, &g](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        g.Estimator = false;
        s.ScrollingFlags[RecordKind::Estimators] = true;
        before(t, Counted::Estimators);
    };
    data_.EstimatorTableAfterScroll = [this, &s, &g](TableComponent& t) {
        s.ScrollingFlags[RecordKind::Estimators] = false;
        if (guarded())
            return;
        strayRowGuard(t, RecordKind::Estimators, Counted::Estimators, false);
        s.CurrentIds[RecordKind::Estimators] = idOf(t, "PID");
        g.Estimator = true;
    };
}

void ScrollHandlers::bindBidTableScroll()
{
    MainState& s = state_;
    data_.BidTableBeforeScroll = [this, &s](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::Bids);
        s.ScrollingFlags[RecordKind::Bids] = true;
    };
    data_.BidTableAfterScroll = [this, &s](TableComponent& t) {
        s.ScrollingFlags[RecordKind::Bids] = false;
        if (!guarded()) {
            strayRowGuard(t, RecordKind::Bids, Counted::Bids, false);
            s.CurrentIds[RecordKind::Bids] = idOf(t, "BIDID");
            // A component with no bid shows bid number 0.
            call(hooks_.ShowBidNumber, t.hasRecord() ? t.number(QStringLiteral("BIDNO")) : 0.0);
        }
        // The id above was taken when not guarded; copying and refreshing also need BusyGuard
        // clear.
        if (!s.DatabaseOpen || s.BusyGuard)
            return;
        // The quantities are copied first, so the refreshes and filters that follow read them.
        CopyBidQuantitiesToOtherItems();
        call(hooks_.ShowBidCountStatus);
        call(hooks_.RefreshBidView);
        call(hooks_.FilterOtherItemsToBid, false);
        call(hooks_.BuildBidEstimatesFilter, false);
    };
}

void ScrollHandlers::bindOtherTableScroll()
{
    MainState& s = state_;
    data_.OtherTableBeforeScroll = [this, &s](TableComponent& t) {
        if (!s.DatabaseOpen)
            return;
        before(t, Counted::OtherItems);
        s.ScrollingFlags[RecordKind::OtherItems] = true;
    };
    data_.OtherTableAfterScroll = [this, &s](TableComponent& t) {
        s.ScrollingFlags[RecordKind::OtherItems] = false;
        if (guarded())
            return;
        strayRowGuard(t, RecordKind::OtherItems, Counted::OtherItems, false);
        s.CurrentIds[RecordKind::OtherItems] = idOf(t, "OTHERID");
        call(hooks_.RefreshBidView);
        call(hooks_.LabelOtherItemColumns);
    };
}

void ScrollHandlers::bindBidFormatTableScroll()
{
    MainState& s = state_;
    data_.BidFormatTableBeforeScroll = [this, &s](TableComponent& t) {
        if (s.DatabaseOpen)
            before(t, Counted::BidTemplates);
    };
    // Only the stray-row check runs for bid templates: no id, flag or gate is kept for them.
    data_.BidFormatTableAfterScroll = [this](TableComponent& t) {
        if (guarded())
            return;
        strayRowGuard(t, RecordKind::BidTemplates, Counted::BidTemplates, false);
    };
}

// extraBusy lets a handler add a busy flag of its own, as the estimate handler does with
// EstimateItemsBusy.
bool ScrollHandlers::guarded(bool extraBusy) const
{
    return state_.BusyGuard || extraBusy || !state_.DatabaseOpen;
}

void ScrollHandlers::before(TableComponent& table, Counted counted)
{
    // Keyed by Counted, not by component: the Parts and second Parts handlers share one noted
    // count, and the latest before-scroll sets it.
    notedRows_[counted] = table.recordCount();
}

void ScrollHandlers::strayRowGuard(TableComponent& table, RecordKind kind, Counted counted, bool softDelete)
{
    // One expected new row is let through: the flag is consumed and this scroll skips the check.
    if (state_.NewRowExpected[kind]) {
        state_.NewRowExpected[kind] = false;
        return;
    }
    // Only a new row this component holds open can be its own stray row. An untouched one is dropped
    // by the refresh; a changed one is stored first, so that its record number is known: the count
    // may also grow by a record another workstation appended meanwhile, and the cursor may land on
    // that record, which must stay.
    int ownRecord = 0;
    if (table.state() == TableComponent::State::Insert && table.modified()) {
        table.post();
        ownRecord = table.physicalRecord();
    }
    table.refresh();
    // Example: 120 rows are noted, the changed new row is posted as record 121, the refresh shows
    // 121 and the cursor is on 121, so it is removed. With nothing posted, or with the cursor on
    // another workstation's record 122, the row stays.
    if (ownRecord == 0 || table.recordCount() <= notedRows_[counted] || table.physicalRecord() != ownRecord)
        return;
    if (softDelete) {
        table.edit();
        table.setBoolean(QStringLiteral("DELETEDX"), true);
        table.setText(QStringLiteral("ITEMLID"), QString());
        table.setNumber(QStringLiteral("UPDATE"), CurrentUpdateStamp(state_.NoDaylightSaving));
        table.post();
    } else {
        table.deleteRecord();
    }
    // Reads the file again after the change.
    table.refresh();
}

// Takes the bid the customer filter left current: records its id and shows its number only when it
// changed, then copies its quantities either way.
void ScrollHandlers::followCurrentBid()
{
    const TableComponent& bids = data_.BidTable;
    if (state_.BusyGuard || !bids.isOpen())
        return;
    const std::int64_t bid = idOf(bids, "BIDID");
    if (bid != state_.CurrentIds[RecordKind::Bids]) {
        state_.CurrentIds[RecordKind::Bids] = bid;
        call(hooks_.ShowBidNumber, bids.hasRecord() ? bids.number(QStringLiteral("BIDNO")) : 0.0);
    }
    CopyBidQuantitiesToOtherItems();
}

void ScrollHandlers::CopyBidQuantitiesToOtherItems()
{
    // Skipped while the other-items grid is itself scrolling or BusyGuard is set, so the copy does
    // not write under a moving cursor.
    if (state_.BusyGuard || state_.ScrollingFlags[RecordKind::OtherItems])
        return;
    TableComponent& links = data_.IOtherTable2;
    TableComponent& items = data_.OtherTable2;
    if (!links.isOpen() || !items.isOpen())
        return;
    const std::int64_t bid = state_.CurrentIds[RecordKind::Bids];
    const QString qtyField = QStringLiteral("QTY");
    const QString idField = QStringLiteral("OTHERID");
    bool copied = false;
    // Both as the files hold them now: the grid's own view may have written a quantity meanwhile.
    links.refresh();
    items.refresh();
    // Walks every link row and keeps those of the current bid; hasRecord ends the loop on an empty
    // component.
    for (links.first(); !links.eof() && links.hasRecord(); links.next()) {
        if (links.integer(QStringLiteral("BIDID")) != bid)
            continue;
        const double qty = links.number(qtyField);
        const std::int64_t otherId = links.integer(idField);
        // An item that has no match, or already holds the bid's quantity, is not written, so a bid
        // whose quantities all match posts nothing and skips the refresh below.
        if (!items.locate(idField, otherId) || items.number(qtyField) == qty)
            continue;
        // Holds BusyGuard for this iteration so handlers that check it return early; the rollback
        // restores the earlier value when the iteration ends, also on an exception.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        copied = true;
        try {
            items.edit();
            items.setNumber(qtyField, qty);
            items.post();
        } catch (const std::exception&) {
            if (items.isEditing())
                items.cancel();
            items.refresh();
            // The grid's cursor goes back to its record afterwards: with BusyGuard set its handlers
            // record no id, and a grid left elsewhere would have later edits noted under the wrong one.
            TableComponent& shown = data_.OtherTable;
            const std::int64_t shownId = idOf(shown, "OTHERID");
            if (shown.isOpen() && shown.locate(idField, otherId)) {
                shown.edit();
                shown.setNumber(qtyField, qty);
                shown.post();
                // Moves back only when the grid was on another record; 0 means it had none.
                if (shownId != otherId && shownId != 0)
                    shown.locate(idField, shownId);
            }
        }
    }
    // The other-item grid shows the quantities of this bid from now on.
    TableComponent& shown = data_.OtherTable;
    // Refreshed only when something was written, and under BusyGuard so the scroll it causes skips
    // the other-item after-work.
    if (copied && shown.isOpen()) {
        const QScopedValueRollback busy(state_.BusyGuard, true);
        shown.refresh();
    }
}

} // namespace costrel::data
