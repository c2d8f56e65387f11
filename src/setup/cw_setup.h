#pragma once

// The setup dialog: the program's settings on one page control, opened modally on a given tab.

#include "setup/setup_services.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QTabWidget;
class QStatusBar;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeView;
class QListView;
class QFileSystemModel;
class QColorDialog;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QProgressDialog;

namespace costrel::widgets {
class RadioGroup;
class SteppedSpinBox;
} // namespace costrel::widgets
namespace costrel::exchange {
class DriveSpaceChart;
}
namespace costrel::quickbooks {
class QuickBooksLink;
}

namespace costrel::setup {

class EmailSettingsPage;
class WrappingTabRow;

class TCWSetup : public QDialog {
    Q_OBJECT

public:
    explicit TCWSetup(SetupContext context, QWidget* parent = nullptr);
    ~TCWSetup() override;

    // The pages in LastSetupTab's numbering; the Organization ID page has no number.
    enum Page {
        General,
        EstimateFields,
        SectionUpdate,
        ReportSorts,
        CostBasis,
        EMail,
        QuickBooks,
        Colors,
        Backup
    };
    QWidget* page(Page page) const;
    QWidget* OrgIDTab() const { return orgIdTab_; }
    EmailSettingsPage* emailPage() const { return emailPage_; }

    // Loads every page and shows the dialog modally on tab (null: the tab used last).
    void ShowSetup(QWidget* tab = nullptr);
    // The opening steps without the modal loop: what ShowSetup does before it waits.
    void PrepareToShow(QWidget* tab);
    bool SetupOpen() const { return setupOpen_; }
    bool CountryClicksLive = true;

    // Entry points the rest of the program calls.
    void LoadColors();
    void HelpLevelSelectionClick();
    SetupServices& services() { return services_; }
    // The fourteen colours the samples show, as stored values (see ColourSettings()).
    const std::array<std::int64_t, 14>& ColourSamples() const { return samples_; }

    // Handlers, also driven by the tests.
    void GeneralSettingsOKClick();
    void SetDefaultColorsClick();
    void SaveColorsClick();
    void AssignColour(int setting, const QColor& colour);
    void ChangeIdClick();
    void CreateNewIDClick();
    void SetDefaultNamesClick();
    void SetNewNamesClick();
    void SectionTextSelectClick();
    void SectionUpDownClick();
    void SectionFieldOkClick();
    void SetDefaultSortsClick();
    void SetCustomSortsClick();
    void DefaultCostBasisClick();
    void CustomCostBasisClick();
    void EnableAutoBackupClick();
    void ChooseBackupFolder(const QString& folder, bool withPrefix = true);
    void DriveComboBox2Change();
    void ShowDriveSpace(const QString& path);
    void UpClick();
    void SaveBackupFolderClick();
    // QuickBooks page.
    void CompanyPathChange();
    void BrowseForCompanyFileClick();
    void BrowseToQBWFileClick();
    void FindQBWFilesClick();
    void CompanyFilesClick();
    void UseGroupsClick();
    void EnableAutoAccessClick();
    void QBOkClick();
    void QuickBooksHelpClick();
    void TestQBAccessClick();
    void InstallQBAccessClick();
    void RunQuickBooksInstaller(const QString& installer);
    // What the QuickBooks operations share for the run (the item lists among them).
    quickbooks::QuickBooksLink& quickBooks();
    // Hears the company file search's progress window after each folder (tests press Cancel).
    std::function<void(QProgressDialog&)> SearchProgress;

    // Hooks the main window fills in: the colours applied, the main window's "Refresh".
    std::function<void()> ApplyColorSettings, AdjustColumns;

    void done(int result) override;

private:
    void buildGeneralPage(QWidget* page);
    void buildFieldsPage(QWidget* page);
    void buildSectionPage(QWidget* page);
    void buildSortsPage(QWidget* page);
    void buildCostBasisPage(QWidget* page);
    void buildColorsPage(QWidget* page);
    void buildBackupPage(QWidget* page);
    void buildOrgIdPage(QWidget* page);
    void buildQuickBooksPage(QWidget* page);
    QGroupBox* buildCompanyFileGroup(QWidget* page);
    QGroupBox* buildQuickBooksOptions(QWidget* page);
    QHBoxLayout* buildQuickBooksButtons(QWidget* page);
    void hearQuickBooksLink(); // the link's status and country reports
    void loadQuickBooksPage();
    void chooseCompanyFile(const QString& file);
    void FormClose();
    void loadBackupPage();
    void loadFieldControls();
    void loadSortsGrid();
    void sortCellChanged(int row, int column, const QString& text);
    void paintSample(int setting);
    void status(const QString& text);
    void paintEditColour();
    void openHelp(const QString& page);

    static const QString SortsGridHint;

    SetupContext c_;
    SetupServices services_;
    bool setupOpen_ = false;
    bool busyGuard_ = false;
    bool loadingSorts_ = false;
    int sectionModeAtOpen_ = 0, sectionCountAtOpen_ = 0;
    std::array<std::int64_t, 14> samples_{};

    QTabWidget* tabs_ = nullptr;
    WrappingTabRow* tabRow_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QWidget* orgIdTab_ = nullptr;
    EmailSettingsPage* emailPage_ = nullptr;
    // General.
    widgets::RadioGroup *country_ = nullptr, *helpLevel_ = nullptr, *syncTrace_ = nullptr;
    QCheckBox* arizona_ = nullptr;
    // Colors.
    // The picker is made when the dialog is first shown: made with the window at the start, its
    // buttons' icons would read image files and list Qt's image and icon plugins for nothing.
    QColorDialog* colourPicker();
    QColorDialog* picker_ = nullptr;
    QWidget* pickerRoom_ = nullptr;
    std::array<QLineEdit*, 14> sampleEdits_{};
    // Organization ID.
    widgets::SteppedSpinBox* orgId_ = nullptr;
    // Estimate fields: the drop-downs by slot (null for slots without one).
    std::array<QComboBox*, 16> fieldBoxes_{};
    // Section field.
    QGroupBox* sectionPanel_ = nullptr;
    widgets::RadioGroup* sectionTextSelect_ = nullptr;
    QSpinBox* sectionUpDown_ = nullptr;
    QLabel* sectionCountLabel_ = nullptr;
    // Sort orders.
    QTableWidget* sortsGrid_ = nullptr;
    // Cost basis.
    std::array<QComboBox*, 10> customBoxes_{};
    // Auto backup.
    QCheckBox* enableBackup_ = nullptr;
    QGroupBox* backupGroup_ = nullptr;
    QComboBox* drives_ = nullptr;
    QTreeView* folders_ = nullptr;
    QListView* files_ = nullptr;
    QFileSystemModel *folderModel_ = nullptr, *fileModel_ = nullptr;
    bool foldersListed_ = false;
    exchange::DriveSpaceChart* chart_ = nullptr;
    QLabel* freeLabel_ = nullptr;
    QString shownFolder_;
    // QuickBooks.
    QGroupBox* companyFileGroup_ = nullptr;
    QListWidget* companyFiles_ = nullptr;
    QComboBox* qbDrives_ = nullptr;
    QLineEdit* companyPath_ = nullptr;
    QCheckBox *enableAutoAccess_ = nullptr, *useGroups_ = nullptr;
    widgets::SteppedSpinBox* matching_ = nullptr;
    QPushButton* installQBAccess_ = nullptr;
};

} // namespace costrel::setup
