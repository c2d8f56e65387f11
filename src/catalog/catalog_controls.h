#pragma once

// The controls of the two catalog pages that the views and the assembly operations read and set.
// Each is looked up by its object name; one the window does not have is nullptr and is left alone.

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace costrel::widgets {
class DBNavigator;
class RadioGroup;
} // namespace costrel::widgets

namespace costrel::catalog {

struct CatalogControls {
    // Display, item and assembly groups.
    widgets::RadioGroup* PartsSelection = nullptr;
    widgets::RadioGroup* LaborItemSelection = nullptr;
    widgets::RadioGroup* AssySelection1 = nullptr;
    widgets::RadioGroup* AssySelection2 = nullptr;
    widgets::RadioGroup* VendorFilterPanel1 = nullptr;
    widgets::RadioGroup* VendorFilterPanel2 = nullptr;
    widgets::RadioGroup* TypeSelection = nullptr;
    QLineEdit* VendorText1 = nullptr;
    QLineEdit* VendorText2 = nullptr;
    QWidget* ChangePartsVendor = nullptr;
    QWidget* ChangeLaborVendor = nullptr;
    // Panels and their captions.
    QGroupBox* MaterialsPanel = nullptr;
    QGroupBox* LaborPanel = nullptr;
    QGroupBox* AssyPanel = nullptr;
    QGroupBox* AssyPanel2 = nullptr;
    QLabel* AssyStatusBar1 = nullptr;
    QLabel* AssyStatusBar2 = nullptr;
    QLabel* AssyStatusBar3 = nullptr;
    QLabel* AssyStatusBar4 = nullptr;
    // Grids and navigators.
    QWidget* PartsGrid = nullptr;
    QWidget* LaborItemGrid = nullptr;
    QWidget* AssyGrid1 = nullptr;
    QWidget* AssyGrid2 = nullptr;
    widgets::DBNavigator* PartsNavigator = nullptr;
    widgets::DBNavigator* LaborNavigator = nullptr;
    widgets::DBNavigator* AssyNavigator1 = nullptr;
    widgets::DBNavigator* AssyNavigator2 = nullptr;
    // Buttons that the Display groups enable and disable.
    QWidget* DeletePart = nullptr;
    QWidget* DupPart = nullptr;
    QWidget* AddPartToAssy = nullptr;
    QWidget* EditPartInAssy = nullptr;
    QWidget* RemovePartFromThisAssy = nullptr;
    QWidget* PartsSortBy = nullptr;
    QWidget* ChangeCostBasis = nullptr;
    QWidget* AddAllParts = nullptr;
    QWidget* DeleteLaborItem = nullptr;
    QWidget* AddLaborToAssy = nullptr;
    QWidget* EditLaborInAssy = nullptr;
    QWidget* RemoveLaborFromAssy = nullptr;
    QWidget* LaborSortBy = nullptr;
    QWidget* SetRate = nullptr;
    QWidget* AddAllLabor = nullptr;
    QWidget* DeleteAssy1 = nullptr;
    QWidget* DeleteAssy2 = nullptr;

    // The controls below root, by their object names.
    static CatalogControls find(QWidget* root);
};

} // namespace costrel::catalog
