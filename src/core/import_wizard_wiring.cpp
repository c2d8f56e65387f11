/*
 * Builds the import wizard over the main window's state and data module, then wires its hooks back
 * into the window: reset the catalog filters, apply an assembly filter and run Refresh. The main
 * window's ShowImportWizard hook is pointed at the wizard, so the returned owner must outlive that
 * hook.
 */
#include "core/import_wizard_wiring.h"

#include "catalog/catalog_assemblies.h"
#include "core/main_screen.h"
#include "exchange/import_wizard.h"

namespace costrel::core {

std::unique_ptr<QObject> CreateImportWizard(TMainScreen& screen)
{
    auto wizard = std::make_unique<exchange::TImportWizard>(screen.State, *screen.Data);
    wizard->setObjectName(QStringLiteral("TImportWizard"));
    TMainScreen* s = &screen;
    wizard->Hooks.ResetCatalogViews = [s] {
        // Assemblies is made only when the data module is attached, so the catalog hooks check it
        // first.
        if (!s->Assemblies)
            return;
        catalog::CatalogViews& views = s->Assemblies->Views;
        views.FilterPartsByVendor(false);
        views.FilterPartsByType(false);
        views.FilterLaborBySubcontractor(false);
        views.FilterLaborByRate(false);
        views.ShowAssembliesOfLabor(false);
        views.ShowAssembliesOfPart(false);
    };
    wizard->Hooks.ApplyAssemblyFilter = [s](const QString& text) {
        if (s->Assemblies)
            s->Assemblies->Views.ApplyAssemblyFilter(text);
    };
    // Without an open database there is nothing to bring up to date.
    wizard->Hooks.AdjustColumns = [s] {
        if (s->State.DatabaseOpen)
            s->AdjustColumnsClick();
    };
    screen.Hooks.ShowImportWizard = [form = wizard.get()] { form->ShowDialog(); };
    return wizard;
}

} // namespace costrel::core
