#pragma once

// What the two catalog pages show: the Display, item and assembly groups, the filters they apply,
// the captions and counts that describe the result, and the vendor rename across the catalog.
//
// Where its routines live:
//   catalog_views.cpp     the four filter routines, the catalog refresh, the Display groups, grid enter
//   assembly_views.cpp    the current assembly's parts and labor items, its counts, related assemblies
//   vendor_views.cpp      the item groups: vendor, cost basis and rate filters, vendor rename

#include "catalog/catalog_controls.h"
#include "data/main_state.h"

#include <QString>

#include <functional>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
class TEstimateData;
}

namespace costrel::catalog {

class CatalogViews {
public:
    CatalogViews(data::MainState& state, data::TEstimateData& data, CatalogControls controls = {});
    CatalogViews(const CatalogViews&) = delete;
    CatalogViews& operator=(const CatalogViews&) = delete;

    CatalogControls& controls() { return c_; }

    // The current part's (labor item's) id when the parts (labor) filter was last replaced; -1 and 0
    // force the next replacement.
    data::RecordId LastFilteredPartId = 0;
    data::RecordId LastFilteredLaborId = 0;
    QString CurrentAssemblyCode;
    bool AssemblyFindActive = false;
    // Whether the find window is open; while it is, the assembly Display groups do nothing.
    std::function<bool()> FindWindowOpen;

    // Filter routines.
    void ApplyPartsFilter(const QString& text);
    void ApplyLaborFilter(const QString& text);
    void ApplyRatesFilter(const QString& text);
    void ApplyAssemblyFilter(const QString& text);
    void RefreshCatalog();

    // Display groups of the item grids and the assembly panels.
    void PartsSelectionClick();
    void LaborItemSelectionClick();
    void AssySelection1Click();
    void AssySelection2Click();
    void LaborRateGridEnter();
    void AssyGrid1Enter();
    void AssyGrid2Enter();

    // The current assembly (assembly_views.cpp).
    int FilterPartsInAssembly(bool force, dataset::TableComponent& table);
    int FilterLaborInAssembly(bool force, dataset::TableComponent& table);
    void UpdateAssemblyCaptions();
    void ShowAssembliesOfPart(bool related);
    void ShowAssembliesOfLabor(bool related);
    // Soft-deletes every live assembly whose code and description are both empty, with its lines.
    int RemoveEmptyAssemblies();

    // Item groups, vendor and type filters, vendor rename (vendor_views.cpp).
    void VendorFilterPanel1Click();
    void VendorFilterPanel2Click();
    void FilterPartsByVendor(bool on);
    void FilterLaborBySubcontractor(bool on);
    void FilterPartsByType(bool on);
    void FilterLaborByRate(bool on);
    void ChangePartsVendorClick();
    void ChangeLaborVendorClick();

    // Sets a panel's caption; a panel the window does not have is skipped.
    static void setCaption(QGroupBox* panel, const QString& caption);
    void showStatus(const QString& text);

private:
    struct ItemView;
    ItemView partsView();
    ItemView laborView();
    void applyItemFilter(const ItemView& view, const QString& text);
    int filterItemsInAssembly(const ItemView& view, bool force, dataset::TableComponent& table);
    void itemSelectionClick(const ItemView& view);
    void assySelectionClick(bool partsPage);
    void showAssembliesOf(bool partsPage, bool related);
    void itemGroupClick(bool partsPage);
    void filterByVendor(bool partsPage, bool on);
    void changeVendorClick(bool partsFirst);
    void enableAssemblyGrids(bool enable);

    data::MainState& state_;
    data::TEstimateData& data_;
    CatalogControls c_;
};

// Replaces a component's filter with text and switches it on (one rebuild of the view).
void ReplaceFilter(dataset::TableComponent& table, const QString& text);

} // namespace costrel::catalog
