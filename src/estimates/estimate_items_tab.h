#pragma once

// The item half of the Estimate tab and the catalog's ways of filling it, built once the data
// module is bound: the one writer of new rows, the item grid and the add handlers, the refresh
// from the catalog, the note window, the names editor and the clone window.
#include "estimates/catalog_add_handlers.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_item_writer.h"

#include <QPointer>

#include <memory>

namespace costrel::estimates {

class EstimatePage;
class EstimateUpdater;
class TCloneProject;
class TEditSLNames;
class TUpdateNotes;

class EstimateItemsTab {
public:
    EstimateItemsTab(EstimatePage& page, EstimateGridWidgets grid, CatalogAddWidgets catalog);
    ~EstimateItemsTab();

    EstimateItemWriter& writer() { return *writer_; }
    EstimateGrid& grid() { return *grid_; }
    CatalogAddHandlers& adding() { return *adding_; }
    EstimateUpdater& updater() { return *updater_; }
    TUpdateNotes& notes();
    TEditSLNames& names();
    TCloneProject& cloneProject();

private:
    std::unique_ptr<EstimateItemWriter> writer_;
    // Windows over the main window (deleted with it, or here when the tab goes first).
    QPointer<TUpdateNotes> notes_;
    QPointer<TEditSLNames> names_;
    QPointer<TCloneProject> clone_;
    std::unique_ptr<EstimateGrid> grid_;
    std::unique_ptr<CatalogAddHandlers> adding_;
    std::unique_ptr<EstimateUpdater> updater_;
};

} // namespace costrel::estimates
