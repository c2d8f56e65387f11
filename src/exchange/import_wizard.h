#pragma once

#include "exchange/import_mapping.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::widgets {
class RadioGroup;
}

namespace costrel::exchange {

class SourceGridModel;

// What the wizard calls of the main window; empty hooks do nothing.
struct ImportWizardHooks {
    // Puts the parts, labor and assembly views back on all live items.
    std::function<void()> ResetCatalogViews;
    // The main window's "Refresh": reopens the tables and brings every view up to date.
    std::function<void()> AdjustColumns;
    std::function<void(const QString&)> ApplyAssemblyFilter;
};

// The "Import wizard": the destination and delimiter, the source rows (read into memory), the lists
// that map source columns to fields, "Do import" and "Add assemblies". Made once per run, so the
// choices carry over from one opening to the next; the source rows do not.
class TImportWizard : public QDialog {
    Q_OBJECT
public:
    TImportWizard(data::MainState& state, data::TEstimateData& data, QWidget* parent = nullptr);
    ~TImportWizard() override;

    ImportWizardHooks Hooks;

    // Opens the wizard modally (or brings it back when it is open already).
    void ShowDialog();
    // What ShowDialog does before the modal loop.
    void OpenSteps();

    void DestTableSelectionClick();
    void CombineZipClick();
    void FormResize();
    void HelpClick();
    void OpenSourceClick();
    void DoImportClick();
    void AddAssysClick();
    // Closing: frees the source rows and runs the main window's "Refresh"; nothing when not open.
    void FormClose();

    CustomerMapping customerMapping() const;
    CatalogMapping catalogMapping() const;
    const SourceRows& sourceRows() const;

    bool WizardOpen = false;
    int PartsAdded = 0, LaborAdded = 0, CustomersAdded = 0;

    QTabWidget* PageControl = nullptr;
    QWidget *InputTab = nullptr, *OptionsTab = nullptr, *AssignFieldsTab = nullptr;
    QTableView* dBaseGrid = nullptr;
    widgets::RadioGroup *DestTableSelection = nullptr, *Type = nullptr;
    QPushButton *OpenSource = nullptr, *DoImport = nullptr, *AddAssys = nullptr, *Help = nullptr;
    QWidget* Navigator = nullptr;
    std::array<QToolButton*, 4> NavigatorButtons{}; // first, prior, next, last
    QCheckBox *IncludeBlankFields = nullptr, *CombineZip = nullptr;
    QLineEdit* InputFile = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    QGroupBox *CustomerNamePanel = nullptr, *PLFieldsPanel = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox *CustomerName = nullptr, *ContactName = nullptr, *ContactPhone = nullptr,
              *ContactEmail = nullptr, *Addr1 = nullptr, *Addr2 = nullptr, *City = nullptr, *Zip5 = nullptr,
              *Zip4 = nullptr, *Country = nullptr, *State = nullptr;
    QComboBox *CodeField = nullptr, *CostBasisField = nullptr, *DescField = nullptr,
              *MaterialUnitPriceField = nullptr, *OtherRateField = nullptr, *LaborHourValueField = nullptr,
              *LaborRateField = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void createControls();
    QWidget* createInputTab();
    QWidget* createCustomerTab();
    QWidget* createPartsTab();
    void navigate(int button);
    void updateNavigator();
    void setStatus(const QString& first, const QString& second);
    void refreshViews(std::initializer_list<const char*> tables);
    void fillLists(const std::vector<QComboBox*>& lists);
    std::vector<QComboBox*> customerLists() const;
    std::vector<QComboBox*> partLists() const;

    data::MainState& state_;
    data::TEstimateData& data_;
    SourceGridModel* model_ = nullptr;
};

} // namespace costrel::exchange
