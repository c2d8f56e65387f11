// Binds the catalog pages' assembly panels, Display groups and vendor controls to the main window:
// the tab steps and keys that call them, and the scroll follow-ups of the catalog tables.
#include "catalog/catalog_assemblies.h"
#include "core/main_screen.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/scroll_handlers.h"
#include "platform/widgets/radio_group.h"

#include <QLineEdit>

namespace costrel::core {

// Names the catalog panels, builds the catalog assemblies from State and Data, and points the
// window's tab and key hooks and the catalog tables' scroll hooks at its views and operations.
// Data and Scrolls must exist before this runs. The hooks hold references into Assemblies, so they
// stay valid only while that object is not replaced.
void TMainScreen::attachAssemblies()
{
    // The catalog finds its panels by name.
    const std::pair<QWidget*, const char*> panels[] = {{MaterialsPanel, "MaterialsPanel"},
                                                       {LaborPanel, "LaborPanel"},
                                                       {AssyPanel, "AssyPanel"},
                                                       {AssyPanel2, "AssyPanel2"},
                                                       {RatesPanel, "RatesPanel"}};
    // Null panels are skipped, and a panel that already has a name keeps it, so the catalog only
    // sees these names where the design left the name empty.
    for (const auto& [panel, name] : panels)
        if (panel && panel->objectName().isEmpty())
            panel->setObjectName(QString::fromLatin1(name));
    // Made after the naming loop, because the catalog looks its panels up by these names.
    Assemblies = std::make_unique<catalog::CatalogAssemblies>(State, *Data, this);
    catalog::CatalogViews& views = Assemblies->Views;
    catalog::AssemblyOperations& operations = Assemblies->Operations;
    // Changes is checked at each call, not here, so an assembly edit made while no change tracker
    // exists is simply not noted.
    Assemblies->NoteAssemblyChanged = [this](data::RecordId id) {
        if (Changes)
            Changes->NoteAssemblyChanged(id);
    };

    Hooks.AssySelection1Click = [&views] { views.AssySelection1Click(); };
    Hooks.AssySelection2Click = [&views] { views.AssySelection2Click(); };
    Hooks.VendorFilterPanel1Click = [&views] { views.VendorFilterPanel1Click(); };
    Hooks.VendorFilterPanel2Click = [&views] { views.VendorFilterPanel2Click(); };
    Hooks.PartsSelectionClick = [&views] { views.PartsSelectionClick(); };
    Hooks.LaborItemSelectionClick = [&views] { views.LaborItemSelectionClick(); };
    Hooks.ApplyPartsFilter = [&views](const QString& text) { views.ApplyPartsFilter(text); };
    Hooks.ApplyLaborFilter = [&views](const QString& text) { views.ApplyLaborFilter(text); };
    Hooks.RefreshCatalog = [&views] { views.RefreshCatalog(); };
    Hooks.AddEstimateItemToAssembly = [&operations] { operations.AddEstimateItemToAssembly(); };
    Hooks.ShowFindAssembly = [this] { Assemblies->ShowFindAssembly(); };

    data::ScrollHooks& scroll = Scrolls->hooks();
    // A group the views do not have reads as item 0, the first choice.
    auto item = [](widgets::RadioGroup* group) { return group ? group->itemIndex() : 0; };
    scroll.AssySelection1Item = [&views, item] { return item(views.controls().AssySelection1); };
    scroll.AssySelection2Item = [&views, item] { return item(views.controls().AssySelection2); };
    // The labor display choice is read from the VendorFilterPanel2 group, not from a group of its
    // own.
    scroll.LaborDisplayItem = [&views, item] { return item(views.controls().VendorFilterPanel2); };
    scroll.ShowAssembliesOfPart = [&views](bool related) { views.ShowAssembliesOfPart(related); };
    scroll.ShowAssembliesOfLabor = [&views](bool related) { views.ShowAssembliesOfLabor(related); };
    scroll.FilterLaborByRate = [&views](bool on) { views.FilterLaborByRate(on); };
    scroll.UpdateAssemblyCaptions = [&views] { views.UpdateAssemblyCaptions(); };
    // Data is read through this at each call, so the filter always works on the parts table Data
    // holds at that moment; the labor filter below does the same.
    scroll.FilterPartsInAssembly = [this, &views](bool force) {
        views.FilterPartsInAssembly(force, Data->PartsTable);
    };
    scroll.FilterLaborInAssembly = [this, &views](bool force) {
        views.FilterLaborInAssembly(force, Data->LaborTable);
    };
    auto showVendor = [](QLineEdit* edit, const QString& text) {
        if (edit)
            edit->setText(text);
    };
    // Only set when nothing has set it yet, so a vendor handler bound earlier is kept. A missing
    // vendor edit box turns the call into nothing.
    if (!scroll.ShowPartsVendor)
        scroll.ShowPartsVendor = [&views, showVendor](const QString& text) {
            showVendor(views.controls().VendorText1, text);
        };
    if (!scroll.ShowLaborVendor)
        scroll.ShowLaborVendor = [&views, showVendor](const QString& text) {
            showVendor(views.controls().VendorText2, text);
        };
}

} // namespace costrel::core
