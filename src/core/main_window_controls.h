#pragma once

#include <array>

class QCheckBox;
class QDateEdit;
class QTableView;
class QWidget;

namespace costrel::widgets {
class RadioGroup;
}

namespace costrel::core {

class TMainScreen;

// The controls of the main window that start-up, shut-down and the window settings read and set.
// A control the window does not have (yet) is nullptr and is left out.
struct MainWindowControls {
    enum Grid {
        EstimateGrid,
        PartsGrid,
        LaborItemGrid,
        AssyGrid1,
        AssyGrid2,
        LaborRateGrid,
        OtherGrid,
        BidGrid
    };
    enum SortGroup { EstimateSortBy, PartsSortBy, LaborSortBy, OtherSortBy };

    QWidget* window = nullptr;
    // The estimate grid's remembered column widths (a hidden length column keeps its width here).
    std::array<int, 17>* EstimateColumnWidths = nullptr;
    std::array<QTableView*, 8> grids{};
    std::array<widgets::RadioGroup*, 4> sortGroups{};
    QCheckBox* RestrictCustomer = nullptr;
    widgets::RadioGroup* LineItemsSelection = nullptr;
    QCheckBox* PutTotalsInDesc = nullptr;
    QCheckBox* PutEstimateSummaryInDesc = nullptr;
    QDateEdit* DatePicker = nullptr;
};

// The controls of the given main window, looked up by their object names.
MainWindowControls controlsOf(TMainScreen& screen);

} // namespace costrel::core
