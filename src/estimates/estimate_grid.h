#pragma once

// The estimate item grid of the "Estimate" tab: counts, the length columns, the hints, the double
// clicks (price override, taxable, notes), the duplicate button, the pick lists behind their gates
// and the editing of the cells in place.
#include "estimates/estimates_context.h"

#include <QObject>

#include <array>

class QPushButton;
class QTableView;

namespace costrel::widgets {
class DBGrid;
}

namespace costrel::estimates {

class EstimateItemsView;
class EstimateItemWriter;
class TEnterPrice;

// The main window's parts the grid handlers work with.
struct EstimateGridWidgets {
    widgets::DBGrid* EstimateGrid = nullptr;
    widgets::DBGrid* ProjectGrid = nullptr;
    widgets::DBGrid* PartsGrid = nullptr;
    widgets::DBGrid* LaborItemGrid = nullptr;
    QTableView* AssyGrid = nullptr; // the assemblies view, for its count
    // The remembered widths of the grid's columns (the Meters, Feet and Inches columns come back to
    // these when they are needed).
    std::array<int, 17>* EstimateColumnWidths = nullptr;
    // The notes window of a section or location (built with the notes); empty does nothing.
    std::function<void(const QString& title, bool section, RecordId pid)> OpenSectionOrLocationNote;
    std::function<void()> CloseNotesWindow;
};

class EstimateGrid : public QObject {
    Q_OBJECT
public:
    // Column indexes of the grid, fixed: the rest of the program addresses the columns by them.
    enum Column {
        CodeColumn,
        IndexColumn,
        AssyColumn,
        VendorColumn,
        SectionColumn,
        LocationColumn,
        TaxableColumn,
        DescColumn,
        TypeColumn,
        QtyColumn,
        MetersColumn,
        FeetColumn,
        InchesColumn,
        PriceColumn,
        HoursColumn,
        WeightColumn,
        AmountColumn,
        ColumnCount
    };

    EstimateGrid(EstimatesContext& context, EstimateItemsView& items, EstimateItemWriter& writer,
                 EstimateGridWidgets widgets, QObject* parent = nullptr);
    ~EstimateGrid() override;

    void ShowEstimateCounts();
    void AdjustLengthColumns();
    void FillEstimatorPickList();
    void FillSectionPickList();
    void FillLocationPickList();
    void FillVendorPickLists();
    // As the vendor drop-down opens: builds the lists when a change has marked them stale.
    void FillVendorPickListsIfStale();

    void EstimateGridCellClick(int column);
    void EstimateGridTitleClick();
    void EstimateGridDblClick(int column);
    void EstimateGridEnter();
    void EstimateGridExit();
    void DupEstItemClick();
    // A typed value in a watched field of the item view: rebuilds that field's list.
    void ItemFieldEdited(const QString& field);

    TEnterPrice& enterPrice() { return *enterPrice_; }
    QPushButton* DupEstItem = nullptr;
    // Called after a duplicate: sort by code and the quick total (the page's routines).
    std::function<void()> SortByCodeAndTotal;

private:
    RecordId currentPid() const;
    QString columnField(int column) const;
    void setPickList(widgets::DBGrid* grid, const char* field, const QStringList& values);
    bool ready() const;

    EstimatesContext& ctx_;
    EstimateItemsView& items_;
    EstimateItemWriter& writer_;
    EstimateGridWidgets w_;
    TEnterPrice* enterPrice_ = nullptr;
};

} // namespace costrel::estimates
