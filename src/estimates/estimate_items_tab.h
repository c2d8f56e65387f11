#pragma once

// The item half of the Estimate tab and the catalog's ways of filling it, built once the data
// module is bound: the one writer of new rows, the item grid and the add handlers.
#include "estimates/catalog_add_handlers.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_item_writer.h"

#include <memory>

namespace costrel::estimates {

class EstimatePage;

class EstimateItemsTab {
public:
    EstimateItemsTab(EstimatePage& page, EstimateGridWidgets grid, CatalogAddWidgets catalog);
    ~EstimateItemsTab();

    EstimateItemWriter& writer() { return *writer_; }
    EstimateGrid& grid() { return *grid_; }
    CatalogAddHandlers& adding() { return *adding_; }

private:
    std::unique_ptr<EstimateItemWriter> writer_;
    std::unique_ptr<EstimateGrid> grid_;
    std::unique_ptr<CatalogAddHandlers> adding_;
};

} // namespace costrel::estimates
