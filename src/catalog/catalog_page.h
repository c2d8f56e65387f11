#pragma once

#include "catalog/catalog_find.h"
#include "catalog/catalog_store.h"
#include "data/main_state.h"

#include <QObject>
#include <QScopedValueRollback>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace costrel::data {
class TEstimateData;
struct ScrollHooks;
} // namespace costrel::data

namespace costrel::widgets {
class DBGrid;
class DBNavigator;
class RadioGroup;
enum class NavigateButton;
} // namespace costrel::widgets

namespace costrel::catalog {

class THoursEdit;

// The main window's parts the catalog tabs are built into.
struct CatalogWidgets {
    QWidget* Materials = nullptr;
    QWidget* LaborRates = nullptr;
    QGroupBox* MaterialsPanel = nullptr;
    QGroupBox* LaborPanel = nullptr;
    QGroupBox* RatesPanel = nullptr;
    QGroupBox* AssyPanel = nullptr;
    widgets::DBGrid* PartsGrid = nullptr;
    widgets::DBGrid* LaborItemGrid = nullptr;
    widgets::DBGrid* LaborRateGrid = nullptr;
    widgets::RadioGroup* PartsSortBy = nullptr;
    widgets::RadioGroup* LaborSortBy = nullptr;
};

// What the catalog tabs call outside the catalog; an empty one does nothing.
struct CatalogCalls {
    // Notes an id in the pending change list of its kind.
    std::function<void(data::RecordKind, std::int64_t)> NoteChanged;
    // "Custom": the setup dialog on its cost basis tab.
    std::function<void()> ShowCostBasisSetup;
    // Shows the parts of the cost basis chosen in "Parts cost basis" (on) or all parts (off).
    std::function<void(bool)> FilterPartsByType;
    // The assembly line detail dialog is open for editing, and what a click in a grid does then.
    std::function<bool()> AssemblyDetailOpen;
    std::function<void()> EditPartInAssyClick, EditLaborInAssyClick;
    // The one vendor list of the main window (parts, labor items and the current estimate) given to
    // the grids; false while there is none, and the catalog lists its own vendors.
    std::function<bool()> FillVendorPickLists;
};

// The "Parts and materials" and "Labor" tabs: their buttons, navigators, cost basis and find groups,
// the editing of their grids, and the event handlers behind them. The rules themselves are in
// catalog_records.h, catalog_find.h and hours_split.h; the handlers call them and refresh the views.
//
// Where its handlers live:
//   catalog_page.cpp     construction, layout, views, filters, pick lists, scroll follow-ups
//   parts_handlers.cpp   the parts tab
//   labor_handlers.cpp   the labor items and the rate panel
class CatalogPage : public QObject {
    Q_OBJECT
public:
    CatalogPage(data::TEstimateData& data, data::MainState& state, CatalogWidgets widgets, CatalogCalls calls,
                QObject* parent = nullptr);
    ~CatalogPage() override;

    CatalogStore& store() { return store_; }
    // The hours dialog the Hours column opens (created with the other dialogs).
    void setHoursEditor(THoursEdit* editor) { hoursEdit_ = editor; }
    // Fills the follow-ups of the parts, labor and rate lists' scroll handlers.
    void fillScrollHooks(data::ScrollHooks& hooks);

    // Parts and materials.
    void AddPartItem(bool opened);
    bool PartsNavigatorBeforeAction(widgets::NavigateButton button);
    void PartsNavigatorClick(widgets::NavigateButton button);
    void DupPartClick();
    void ChangeCostBasisClick();
    void CostBasisClick();
    void DeletePartClick();
    void MovePartsRecordDownLeftClick();
    void MovePartsRecordUpRightClick();
    void PartsSortByClick();
    void PartsCodeIndicatorChange();
    void PartsGridTitleClick();
    void PartsGridCellClick(int column);
    void TypeSelectionClick();
    void TypeSelectionEnter();
    void LookUpPartClick();
    void ClearPartsFilterClick();

    // Labor items.
    void AddLaborItem(bool opened);
    bool LaborNavigatorBeforeAction(widgets::NavigateButton button);
    void LaborNavigatorClick(widgets::NavigateButton button);
    void DupLaborItemClick();
    void DeleteLaborItemClick();
    void MoveLaborRecordDownLeftClick();
    void MoveLaborRecordUpRightClick();
    void LaborSortByClick();
    void LaborCodeIndicatorChange();
    void LaborItemGridTitleClick();
    void LaborItemGridCellClick(int column);
    void LookUpLaborClick();
    void ClearLaborFilterClick();

    // Labor rates.
    bool RateNavigatorBeforeAction(widgets::NavigateButton button);
    void RateNavigatorClick(widgets::NavigateButton button);
    void DeleteRateClick();
    void SetRateClick();
    void RateIndicatorChange();
    void LaborRateGridTitleClick();
    void LaborRateGridCellClick(int column);

    // The views: refresh, filters and the vendor pick lists.
    void RefreshCatalog();
    // found: the find whose matches the filter shows (the view is then built from them alone).
    void ApplyPartsFilter(const QString& filter, const FindResult* found = nullptr);
    void ApplyLaborFilter(const QString& filter, const FindResult* found = nullptr);
    void ApplyRatesFilter(const QString& filter);
    // Builds the vendor drop-downs of the catalog grids (and the estimate grid's, through the
    // estimate page) from the files; a vendor drop-down calls it as it opens while the lists are stale.
    void FillVendorPickLists();
    // After a change that may add or drop a vendor: the lists are built again when next opened.
    void MarkVendorPickListsStale();

    // Controls, named as the form names them.
    widgets::DBNavigator* PartsNavigator = nullptr;
    QPushButton* DeletePart = nullptr;
    QPushButton* DupPart = nullptr;
    QPushButton* MovePartsUp = nullptr;
    QPushButton* MovePartsDown = nullptr;
    widgets::RadioGroup* TypeSelection = nullptr;
    QPushButton* ChangeCostBasis = nullptr;
    QPushButton* CostBasis = nullptr;
    QGroupBox* LookupPartByCode = nullptr;
    widgets::RadioGroup* SelectPartsLookup = nullptr;
    QLineEdit* PartCode = nullptr;
    QPushButton* LookUpPart = nullptr;
    QPushButton* ClearPartsFilter = nullptr;
    QLineEdit* VendorText1 = nullptr;
    QLabel* VendorLabel1 = nullptr;

    widgets::DBNavigator* LaborNavigator = nullptr;
    QPushButton* DeleteLaborItem = nullptr;
    QPushButton* DupLaborItem = nullptr;
    QPushButton* MoveLaborUp = nullptr;
    QPushButton* MoveLaborDown = nullptr;
    QGroupBox* LookupLaborByCode = nullptr;
    widgets::RadioGroup* SelectLaborLookup = nullptr;
    QLineEdit* LaborCode = nullptr;
    QPushButton* LookUpLabor = nullptr;
    QPushButton* ClearLaborFilter = nullptr;
    QLineEdit* VendorText2 = nullptr;
    QLabel* VendorLabel2 = nullptr;

    widgets::DBNavigator* RateNavigator = nullptr;
    QPushButton* DeleteRate = nullptr;
    QPushButton* SetRate = nullptr;

private:
    void createPartsControls();
    void createLaborControls();
    void createRateControls();
    void connectGrids();
    void placeControls();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void note(data::RecordKind kind);
    void showStatus(int panel, const QString& text);
    void showItemCount(dataset::TableComponent& items, const QString& noun);
    // Opens a new row of a catalog list (unless the navigator already did, `opened`) and fills it
    // with `fill`; the filling only reaches the file with the first value typed into the row. Once
    // stored, the list's count is shown while `page` is up, with `noun`.
    void beginNewCatalogRow(dataset::TableComponent& view, bool opened,
                            const std::function<void()>& applyLiveFilter, const std::function<void()>& fill,
                            data::MainPage page, const QString& noun);
    int selectedSlot() const;
    // The rows of the vendor display (2 while one vendor's items are shown).
    int laborDisplayItem() const;
    void cellEdited(data::RecordKind kind, const QString& field);
    void upperCaseCode(data::RecordKind kind);
    void find(data::RecordKind kind);
    void refreshLookupChoices();
    void deleteCurrent(data::RecordKind kind);
    void sortBy(data::RecordKind kind);
    static int columnOf(widgets::DBGrid* grid, const QString& field);
    static QString columnField(widgets::DBGrid* grid, int column);
    void clearFind(data::RecordKind kind);

    // Holds BusyGuard from a navigator's "+" until its click handler has filled the new row, or the
    // insert failed.
    std::optional<QScopedValueRollback<bool>> insertBusy_;
    data::TEstimateData& data_;
    data::MainState& state_;
    CatalogWidgets w_;
    CatalogCalls calls_;
    CatalogStore store_;
    THoursEdit* hoursEdit_ = nullptr;
};

} // namespace costrel::catalog
