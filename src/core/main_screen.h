#pragma once

#include "core/colours.h"
#include "core/tab_hooks.h"
#include "data/main_state.h"

#include <QFont>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace costrel::data {
class TEstimateData;
class CalculatedFields;
class ScrollHandlers;
class ChangeTracking;
struct ScrollHooks;
} // namespace costrel::data

namespace costrel::estimates {
class CustomersPage;
class EstimatePage;
class EstimateItemsTab;
} // namespace costrel::estimates
namespace costrel::bids {
class BidContentsPage;
class BidDocumentPage;
class TAddNotes;
struct PricingOptions;
struct LineListItem;
} // namespace costrel::bids
namespace costrel::reports {
class TBidFormat;
class TBidReport;
class TSendEmail;
} // namespace costrel::reports
namespace costrel::catalog {
class CatalogAssemblies;
class CatalogPage;
} // namespace costrel::catalog

namespace costrel::widgets {
class DBGrid;
class RadioGroup;
} // namespace costrel::widgets

namespace costrel::core {

// The main window: the frame with the eight tabs, the status bar and the start-up timer. The
// tabs' contents come from the subsystems' page classes; the shared state lives in State.
//
// Where its handlers live:
//   main_screen.cpp         construction, FormCreate, FormShow, the status bar
//   startup_sequence.cpp    StartTimer and its steps
//   shutdown.cpp            FormClose, FormDestroy
class TMainScreen : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainScreen(QWidget* parent = nullptr);
    ~TMainScreen() override;

    static const QStringList& tabCaptions();

    data::MainState State;

    // The data module; set by the program entry right after it creates it.
    data::TEstimateData* Data = nullptr;
    // What start-up and shut-down call in the rest of the program; set by the program entry.
    class StartupServices* Services = nullptr;

    QTabWidget* TabControl = nullptr;
    QTimer* Start = nullptr;
    // Called once, when the window is first on the screen, or when the start-up goes on without that (a
    // fifth of a second after the show at the latest, or a start-up called off), before the start-up's
    // first step: the program entry takes its splash away there.
    std::function<void()> WhenOnScreen;

    // Tab sheets, in tab order.
    QWidget* Customers = nullptr;
    QWidget* Estimate = nullptr;
    QWidget* Materials = nullptr;
    QWidget* LaborRates = nullptr;
    QWidget* BidContents = nullptr;
    QWidget* BidDocument = nullptr;
    QWidget* MySelf = nullptr;
    QWidget* Utilities = nullptr;

    QTabWidget* tabs() const { return TabControl; }

    // The main grids with their panels, and the sort groups (main_grids.cpp).
    QGroupBox* EstimatePanel = nullptr;
    widgets::DBGrid* EstimateGrid = nullptr;
    QGroupBox* MaterialsPanel = nullptr;
    widgets::DBGrid* PartsGrid = nullptr;
    QGroupBox* AssyPanel = nullptr;
    widgets::DBGrid* AssyGrid1 = nullptr;
    QGroupBox* LaborPanel = nullptr;
    widgets::DBGrid* LaborItemGrid = nullptr;
    QGroupBox* RatesPanel = nullptr;
    widgets::DBGrid* LaborRateGrid = nullptr;
    QGroupBox* AssyPanel2 = nullptr;
    widgets::DBGrid* AssyGrid2 = nullptr;
    QGroupBox* SelectOtherPanel = nullptr;
    widgets::DBGrid* OtherGrid = nullptr;
    QGroupBox* BidPanel = nullptr;
    widgets::DBGrid* BidGrid = nullptr;
    widgets::RadioGroup* EstimateSortBy = nullptr;
    widgets::RadioGroup* PartsSortBy = nullptr;
    widgets::RadioGroup* LaborSortBy = nullptr;
    widgets::RadioGroup* OtherSortBy = nullptr;

    // Remembered widths of the estimate grid's 17 columns; a hidden length column keeps its width here.
    static constexpr std::array<int, 17> DefaultEstimateColumnWidths{47, 31, 52, 60, 50, 60, 43, 155, 30,
                                                                     52, 43, 53, 47, 54, 54, 54, 54};
    std::array<int, 17> EstimateColumnWidths = DefaultEstimateColumnWidths;

    // Tabs, caption, layout, colours, keys, help and the data module's handlers (tab_switching.cpp,
    // window_layout.cpp, colours.cpp, keyboard_hook.cpp, help_topics.cpp, my_company_page.cpp,
    // data_binding.cpp).
    QPushButton* AdjustColumns = nullptr; // "Refresh"
    QPushButton* Tutorial = nullptr;
    QPushButton* Help = nullptr;    // "Contents"
    QPushButton* AllHelp = nullptr; // "Help"
    TabHooks Hooks;
    GridColorSet GridColors;
    // Where ApplyColorSettings takes the colours from (the setup's samples); empty: the defaults.
    std::function<GridColorSet()> ColorSamples;
    std::unique_ptr<data::CalculatedFields> CalcFields;
    std::unique_ptr<data::ScrollHandlers> Scrolls;
    std::unique_ptr<data::ChangeTracking> Changes;
    // The "Parts and materials" and "Labor" tabs' controls and handlers.
    std::unique_ptr<catalog::CatalogPage> Catalog;
    QObject* KeyboardHook = nullptr;
    // The Customers tab and the estimate list of the Estimate tab (estimates_binding.cpp).
    estimates::CustomersPage* CustomersTab = nullptr;
    estimates::EstimatePage* EstimateTab = nullptr;
    // The item grid of the Estimate tab and the catalog's adds to it; made when the data module is
    // attached.
    std::unique_ptr<estimates::EstimateItemsTab> EstimateItems;
    // The assembly panels, Display groups and item groups of the two catalog pages
    // (catalog_binding.cpp); made when the data module is attached.
    std::unique_ptr<catalog::CatalogAssemblies> Assemblies;
    // The Bid contents tab (bids_binding.cpp).
    bids::BidContentsPage* BidsTab = nullptr;
    // The print dialogs of the Estimate tab (report_dialogs.cpp).
    class ReportDialogs* Reports = nullptr;
    // The Bid document tab (bid_document_binding.cpp).
    bids::BidDocumentPage* BidDocumentTab = nullptr;

    // Binds the calculated fields, scroll handlers and change tracking to data (before any table opens).
    void AttachData(data::TEstimateData* data);
    void TabControlChange();
    void UpdateSelectionCaption();
    void AdjustColumnsClick();
    // A double-click in the customer grid of the Estimate or the Bid contents tab.
    void CompanyGridDblClick();
    void CustomerGrid2DblClick();
    // "Print / export bid summary" on the Bid contents tab.
    void CallPrintPreviewBidSummaryClick();
    void MaterialsEnter();
    void MaterialsExit();
    void LaborRatesEnter();
    void LaborRatesExit();
    void UtilitiesEnter();
    void TabControlExit();
    void MySelfExit();
    void FormResize();
    void FitGridColumns();
    void ApplyColorSettings();
    void ApplyHelpLevel();
    void FormActivate();
    void FormDeactivate();
    void EstimateGridMouseUp();
    void HelpClick();
    void AllHelpClick();
    void TutorialClick();
    void FlushChangeLists();
    // The page name of each tab sheet, for the change tracking and the keyboard rules.
    data::MainPage activePage() const;

    // Panel 0 and 1 of the main status bar.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;
    // Whether the panel shows its text whole (rather than cut, whole only in its hint).
    bool statusTextShowsWhole(int panel) const;

    // What State.CloseMainWindow does: closes the window once no long work runs. A close that comes
    // while one runs is taken for the user's close box and waits, so it would be lost.
    void CloseWhenWorkEnds();

    void FormCreate();
    void FormShow();
    void StartTimer();
    void FormClose();
    void FormDestroy();

    // The options every pricing of a bid takes, whichever output runs it: the country, the program's
    // stamps and the Bid contents tab's "Sort by" of the other items.
    bids::PricingOptions BidPricingOptions();
    // Each estimate's items in the order chosen on the main form (the Estimate tab's "Sort by"), as
    // the bid side lists them: the estimate report, the line list and the estimate details.
    std::function<std::vector<bids::LineListItem>(std::int64_t pid)> SortedEstimateItems();

    // The first showing reads the window settings before the native window is made (see the .cpp).
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMainGrids();
    void createWindowBehaviour();
    // The steps of createWindowBehaviour.
    void nameSheets();
    void createTopButtons();
    void createOpenerButtons();
    void installPageSteps();
    void installWindowEvents();
    void showSelectionCaption();
    // The steps of a switch of tabs: the estimates shown again, then the entered tab's own.
    void showAllEstimatesKeepingCurrent();
    void enterCustomersTab();
    void enterBidDocumentTab();
    void enterEstimateTab();
    void enterLaborTab();
    void enterPartsTab();
    void enterUtilitiesTab();
    void enterBidContentsTab();
    void installGridPainters();
    void createEstimatePages();
    void attachEstimatePages();
    void attachEstimateItems();
    void createBidPages();
    void attachBidPages(data::ScrollHooks& scroll);
    void createBidDocumentPage();
    void attachBidDocumentPage(data::ScrollHooks& scroll);
    reports::TBidFormat* bidFormat();
    bids::TAddNotes* addNotes();
    std::unique_ptr<bids::TAddNotes> addNotes_;
    reports::TBidFormat* bidFormat_ = nullptr;
    std::unique_ptr<reports::TBidReport> bidReport_;
    reports::TBidReport& bidReport();
    void openSendEmail();
    reports::TSendEmail* sendEmail_ = nullptr;
    void attachCatalog(data::ScrollHooks& scroll);
    void attachAssemblies();

    // The two panels' widths by their texts (FormResize and every new text).
    void fitStatusPanels();
    // The parts and labor panels, their grids (below the vendor box while it is in use) and sort
    // choices (as large as their items need).
    void placeCatalogItemPanels();
    void placeEstimateLists();
    // The steps of FormResize, each for one part of the window.
    void placeTopButtons(int W);
    void placePageControl(int W, int H);
    void placeEstimatePage(int TW, int estimateHeight, int listHeight);
    void placeCatalogPages(int TW, int TH);
    void placeBidContentsPage(int TW, int estimateHeight, int listHeight);
    void placeSizedPanels(int TW, int TH);
    QLabel* statusPanels_[2] = {nullptr, nullptr};
    // The width each panel's text last needed, with that text and font: most new texts change one panel.
    struct StatusNeed {
        QString text;
        QFont font;
        int width = -1;
    };
    std::array<StatusNeed, 2> statusNeeds_;
    bool shownBefore_ = false;
    bool windowSettingsRead_ = false;
};

} // namespace costrel::core
