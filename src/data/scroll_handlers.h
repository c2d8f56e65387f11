#pragma once

#include "data/main_state.h"

#include <QString>

#include <functional>
#include <map>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

class TEstimateData;

// What the scroll handlers' follow-up steps call in the main window and its pages. The main window
// fills these in; an empty hook does nothing (a view that is not built yet), an empty query answers 0
// or false.
struct ScrollHooks {
    std::function<void(const QString&)> ShowPartsVendor, ShowLaborVendor; // VendorText1, VendorText2
    std::function<int()> AssySelection1Item, AssySelection2Item, LaborDisplayItem, EstimateSelectionItem;
    std::function<void(bool)> ShowAssembliesOfPart, ShowAssembliesOfLabor, FilterLaborByRate;
    std::function<void()> UpdateAssemblyCaptions;
    std::function<void(bool)> FilterPartsInAssembly, FilterLaborInAssembly;
    std::function<void(const QString&)> SetBidPanelTitle;
    std::function<bool()> CloneSearchesByDate; // the clone dialog is open with "Search estimates by date"
    std::function<void()> ApplyCustomerFilters, RefreshBidView, EstimateSelectionClick;
    std::function<void(bool)> FilterOtherItemsToBid, CountCustomers, BuildBidEstimatesFilter;
    std::function<void()> QuickTotalClick, UpdateSelectionCaption, ShowEstimateItems;
    std::function<void(double)> ShowBidNumber; // a bid number, held in double precision
    std::function<void()> ShowBidCountStatus, LabelOtherItemColumns;
};

// The before-move and after-move handlers of the thirteen grid tables: scrolling flags, the stray-row
// guard, the current ids and the follow-up steps. Constructing binds them to the data module's hooks.
//
// The stray-row guard removes only the row that the component itself had open as its new row when
// the move ended, identified by its record number: a record that grew the table because another
// workstation appended it meanwhile is left alone, however the counts moved and wherever the cursor
// lands.
class ScrollHandlers {
public:
    ScrollHandlers(TEstimateData& data, MainState& state, ScrollHooks hooks = {});
    ScrollHandlers(const ScrollHandlers&) = delete;
    ScrollHandlers& operator=(const ScrollHandlers&) = delete;

    ScrollHooks& hooks() { return hooks_; }

    // Writes each other item's quantity in the current bid (its live link in iother.DBF) into the
    // other item, so that the other-item grid shows and edits the quantities of that bid.
    void CopyBidQuantitiesToOtherItems();
    // After the bid list moved without its after-move handler (a customer's filter, a start): the bid
    // it stands on becomes the current bid, its number is shown and its quantities copied.
    void followCurrentBid();

private:
    enum class Counted {
        Parts,
        Labor,
        Rates,
        Assemblies,
        Customers,
        Estimates,
        EstimateItems,
        Estimators,
        Bids,
        OtherItems,
        BidTemplates
    };

    // Each binds one table's before- and after-scroll handlers (the second grid's as well, where
    // the table has one).
    void bindPartsTableScroll();
    void bindLaborTableScroll();
    void bindRatesTableScroll();
    void bindAssyTableScroll();
    void bindCompanyTableScroll();
    void bindProjectsTableScroll();
    void bindEstimateTableScroll();
    void bindEstimatorTableScroll();
    void bindBidTableScroll();
    void bindOtherTableScroll();
    void bindBidFormatTableScroll();
    void before(dataset::TableComponent& table, Counted counted);
    // Step 3 of the after-move handler: the one-shot flag, or the removal of a stray new row.
    void strayRowGuard(dataset::TableComponent& table, RecordKind kind, Counted counted, bool softDelete);
    bool guarded(bool extraBusy = false) const;

    TEstimateData& data_;
    MainState& state_;
    ScrollHooks hooks_;
    // Record counts noted before each move; parts and labor items share theirs between the two grid
    // components of each.
    std::map<Counted, int> notedRows_;
};

} // namespace costrel::data
