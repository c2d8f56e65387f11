/*
 * Builds the item half of the Estimate tab from the page's context. The writer comes first,
 * because the grid and the add handlers take it by reference. Next come the notes, names and clone
 * windows, parented to the grid's top-level window, and finally the grid, the add handlers and the
 * updater. The note callbacks hold a QPointer to the notes window, so they do nothing once that
 * window is gone.
 */
#include "estimates/estimate_items_tab.h"

#include "data/estimate_data.h"
#include "estimates/clone_project.h"
#include "estimates/edit_sl_names.h"
#include "estimates/estimate_page.h"
#include "estimates/estimate_updater.h"
#include "estimates/update_notes.h"
#include "platform/widgets/db_grid.h"

namespace costrel::estimates {

EstimateItemsTab::EstimateItemsTab(EstimatePage& page, EstimateGridWidgets grid, CatalogAddWidgets catalog)
{
    EstimatesContext& context = page.context();
    writer_ = std::make_unique<EstimateItemWriter>(*context.State, *context.Data, page.items().index());
    // Without a grid widget, the windows get no parent and the updater gets a null item panel.
    QWidget* window = grid.EstimateGrid ? grid.EstimateGrid->window() : nullptr;
    QWidget* itemPanel = grid.EstimateGrid ? grid.EstimateGrid->parentWidget() : nullptr;
    notes_ = new TUpdateNotes(context, window);
    data::TEstimateData* data = context.Data;
    // Gives the item view's current SECTION or LOCATION, or an empty string when the view is
    // closed or has no current row.
    notes_->CurrentItemName = [data](bool section) {
        dataset::TableComponent& items = data->EstimateTable;
        return items.isOpen() && items.currentRow() >= 0
                   ? items.text(section ? QStringLiteral("SECTION") : QStringLiteral("LOCATION"))
                   : QString();
    };
    QPointer<TUpdateNotes> notes = notes_;
    // A callback the caller already supplied is kept; only a missing one is filled in here.
    if (!grid.OpenSectionOrLocationNote)
        grid.OpenSectionOrLocationNote = [notes](const QString& title, bool section, RecordId pid) {
            if (notes)
                notes->OpenSectionOrLocationNote(title, section, pid);
        };
    if (!grid.CloseNotesWindow)
        grid.CloseNotesWindow = [notes] {
            if (notes && notes->isOpen())
                notes->close();
        };
    names_ = new TEditSLNames(context, page.items().index(), window);
    // Copied before grid is moved into EstimateGrid below, which would leave these callbacks
    // empty.
    names_->CloseNotesWindow = grid.CloseNotesWindow;
    clone_ = new TCloneProject(context, page.items().index(), window);
    grid_ = std::make_unique<EstimateGrid>(context, page.items(), *writer_, std::move(grid));
    adding_ = std::make_unique<CatalogAddHandlers>(context, page.items(), *writer_, std::move(catalog));
    updater_ = std::make_unique<EstimateUpdater>(context, page.items(), itemPanel);
}

TUpdateNotes& EstimateItemsTab::notes()
{
    return *notes_;
}

TEditSLNames& EstimateItemsTab::names()
{
    return *names_;
}

TCloneProject& EstimateItemsTab::cloneProject()
{
    return *clone_;
}

EstimateItemsTab::~EstimateItemsTab()
{
    // A window the main window has already deleted reads back as null here, and deleting null does
    // nothing.
    delete clone_;
    delete names_;
    delete notes_;
}

} // namespace costrel::estimates
