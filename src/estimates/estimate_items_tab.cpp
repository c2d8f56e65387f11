#include "estimates/estimate_items_tab.h"

#include "estimates/estimate_page.h"

namespace costrel::estimates {

EstimateItemsTab::EstimateItemsTab(EstimatePage& page, EstimateGridWidgets grid, CatalogAddWidgets catalog)
{
    EstimatesContext& context = page.context();
    writer_ = std::make_unique<EstimateItemWriter>(*context.State, *context.Data, page.items().index());
    grid_ = std::make_unique<EstimateGrid>(context, page.items(), *writer_, std::move(grid));
    adding_ = std::make_unique<CatalogAddHandlers>(context, page.items(), *writer_, std::move(catalog));
}

EstimateItemsTab::~EstimateItemsTab() = default;

} // namespace costrel::estimates
