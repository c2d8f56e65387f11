#pragma once

#include <QString>

#include <functional>

namespace costrel::core {

// Handlers of other subsystems that the main window's tab steps, buttons and keys call. Each
// subsystem fills in its own when it is built; an empty hook does nothing, so a tab whose subsystem
// is not there yet still switches cleanly.
struct TabHooks {
    // Customers and estimates.
    std::function<void(bool)> CountCustomers;
    std::function<void()> ShowEstimateCounts, QuickTotalClick, ApplyCustomerFilters, ShowEstimateItems,
        AdjustLengthColumns;
    // Catalog views.
    std::function<void()> AssySelection1Click, AssySelection2Click, VendorFilterPanel1Click,
        VendorFilterPanel2Click, PartsSelectionClick, LaborItemSelectionClick;
    std::function<void(const QString&)> ApplyPartsFilter, ApplyLaborFilter;
    // Adds a new catalog row; opensRow false: the routine opens the row itself (Insert key).
    std::function<void(bool)> AddPartItem, AddLaborItem;
    std::function<void()> AddEstimateItemToAssembly;
    // Bids.
    std::function<void()> EstimateSelectionClick, LabelOtherItemColumns, ShowBidCountStatus;
    std::function<void(double)> ShowBidNumber; // a bid number (bids::BidNumber)
    // Utilities: the drive box, folder tree and backup status bar show BackupFolder; the drive-space
    // chart of a path's drive.
    std::function<void()> ShowBackupFolder;
    std::function<void(const QString&)> ShowDriveSpace;
    // Dialogs of other subsystems.
    std::function<void()> PackAndReindexAll, ShowDatabaseSelection, ShowSetup, ShowEstimateFieldsSetup,
        ShowEmptyDatabase, ShowImportWizard, ShowImportQBItems, ShowSectionLocationNames, ShowFindAssembly,
        ShowCloneProject, ShowPrintEstimate;
    // The setup dialog on its QuickBooks tab, on its parts / materials cost basis tab.
    std::function<void()> ShowQuickBooksSetup, ShowCostBasisSetup;
    // The work order dialog with the titles of the item grid's section and location columns.
    std::function<void(const QString&, const QString&)> ShowPrintWorkOrder;
    // Database and settings, for "Refresh".
    std::function<void()> CloseAllTables, SaveWindowSettings, OpenAndValidateDatabase, LoadCostBasisNames,
        ApplyEstimateFields;
    // What start-up, shut-down and the maintenance run call in the subsystems that own the views, the
    // setup dialog, the reports and the backup.
    std::function<void()> RefreshCatalog, EstimateSortByClick, PartsSortByClick, LaborSortByClick,
        OtherSortByClick, RestrictCustomerClick, ApplyEstimatorFilter;
    std::function<void()> FillSectionPickList, FillLocationPickList, FillEstimatorPickList,
        FillVendorPickLists;
    // The vendor lists are built as a vendor drop-down opens; this marks them to be built again then.
    std::function<void()> MarkVendorPickListsStale;
    std::function<void()> LoadColors, HelpLevelSelectionClick, SetDefaultNamesClick, UpdateAllEstimates,
        BackupDatabase;
};

} // namespace costrel::core
