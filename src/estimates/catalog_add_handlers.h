#pragma once

// The catalog tabs filling the current estimate: a double click on a part, a labor item or an
// assembly, and the two "Add all" buttons.
#include "estimates/assembly_insertion.h"
#include "estimates/estimates_context.h"

#include <QObject>

class QGroupBox;
class QPushButton;

namespace costrel::widgets {
class DBGrid;
}

namespace costrel::estimates {

class EstimateItemsView;
class EstimateItemWriter;
class TEditAssyDetail;

struct CatalogAddWidgets {
    widgets::DBGrid* PartsGrid = nullptr;
    widgets::DBGrid* LaborItemGrid = nullptr;
    widgets::DBGrid* AssyGrid1 = nullptr;
    widgets::DBGrid* AssyGrid2 = nullptr;
    QGroupBox* MaterialsPanel = nullptr;
    QGroupBox* LaborPanel = nullptr;
    // The assembly grids' colour for the quantity dialog's fields.
    std::function<QColor()> AssyColor;
};

class CatalogAddHandlers : public QObject {
    Q_OBJECT
public:
    CatalogAddHandlers(EstimatesContext& context, EstimateItemsView& items, EstimateItemWriter& writer,
                       CatalogAddWidgets widgets, QObject* parent = nullptr);

    void PartsGridDblClick();
    void AddAllPartsClick();
    void LaborItemGridDblClick();
    void AddAllLaborClick();
    // The same for both assembly grids.
    void AssyGridDblClick();

    TEditAssyDetail& quantityDialog() { return *quantity_; }
    AssemblyRecordIndexes& assemblyIndexes() { return assemblyIndexes_; }
    QPushButton* AddAllParts = nullptr;
    QPushButton* AddAllLabor = nullptr;

private:
    bool estimateDefined(bool clearPanel0);
    RecordId currentPid() const;
    void afterAdding();

    EstimatesContext& ctx_;
    EstimateItemsView& items_;
    EstimateItemWriter& writer_;
    CatalogAddWidgets w_;
    TEditAssyDetail* quantity_ = nullptr;
    AssemblyRecordIndexes assemblyIndexes_;
};

} // namespace costrel::estimates
