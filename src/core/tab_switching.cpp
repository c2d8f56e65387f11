// The tabs: what entering and leaving each one does, the window caption, "Refresh" and the buttons
// that open the dialogs of other subsystems.
#include "core/tab_switching.h"

#include "core/keyboard_hook.h"
#include "core/main_screen.h"
#include "core/my_company_page.h"
#include "core/window_layout.h"
#include "data/estimate_data.h"
#include "platform/widgets/building_splash.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fitted_title.h"
#include "platform/widgets/paint_once.h"
#include "platform/widgets/painting_reads_aside.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/sheet_focus.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>

#include <set>

namespace costrel::core {
namespace {

using data::MainPage;
using data::RecordKind;
using dataset::TableComponent;

// Calls a hook only when a subsystem has set it: calling an empty std::function throws
// std::bad_function_call, so an unset hook does nothing instead.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// Gives 0 when the table has no current record, and relocate treats 0 as "leave the table where it
// is", so an empty table stays put when the id is put back.
std::int64_t idOf(const TableComponent& table, const char* field)
{
    return table.hasRecord() ? table.integer(QString::fromLatin1(field)) : 0;
}

// An empty string when the table has no current record, which SelectionCaption turns into its "No
// estimate" or "No existing bid" wording.
QString trimmedText(const TableComponent& table, const char* field)
{
    return table.hasRecord() ? table.text(QString::fromLatin1(field)).trimmed() : QString();
}

// Moves a table to the record with the id; an id of 0, or one the table does not show, leaves it.
void relocate(TableComponent& table, const char* field, std::int64_t id)
{
    if (id != 0 && table.isOpen())
        table.locate(QString::fromLatin1(field), id);
}

// Tables that are not open are skipped, so the exit steps and "Refresh" can name every table
// whether or not its subsystem has opened it.
void refreshOpen(TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// Routes the main window's own events (activation, resize, focus of the tab pages) to its handlers.
class WindowEvents : public QObject {
public:
    // Parented to the window, so Qt deletes the filter together with the window.
    explicit WindowEvents(TMainScreen& screen) : QObject(&screen), screen_(screen) {}

protected:
    // Always returns false, so each event still reaches its own widget after routing. A failure in
    // a handler is shown through runShowingFailure and does not leave the event filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        widgets::runShowingFailure([&] { route(watched, event); });
        return false;
    }

private:
    // Window activation, deactivation and resize come from the window itself. Mouse releases come
    // only from the two estimate grid viewports the filter is installed on.
    void route(QObject* watched, QEvent* event)
    {
        if (watched == &screen_) {
            if (event->type() == QEvent::WindowActivate)
                screen_.FormActivate();
            else if (event->type() == QEvent::WindowDeactivate)
                screen_.FormDeactivate();
            else if (event->type() == QEvent::Resize)
                resized();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   (watched == screen_.EstimateGrid->viewport() ||
                    watched == screen_.EstimateGrid->horizontalHeader()->viewport())) {
            // The mouse reaches the grid through its cells' viewport and, for column drags, its title
            // row; the grid itself never sees a click.
            screen_.EstimateGridMouseUp();
        }
    }

    // The pages hidden while the window changed size are laid out again once shown: a hidden page's
    // controls hear of their new sizes only when shown, and the layout reads some of them back.
    void resized()
    {
        // Lays out the visible page now and marks every other page stale. For example, a resize
        // while on Estimate marks the other seven pages.
        screen_.FormResize();
        QTabWidget& tabs = *screen_.TabControl;
        for (int i = 0; i < tabs.count(); ++i)
            if (i != tabs.currentIndex())
                stalePages_.insert(tabs.widget(i));
    }

public:
    // erase returns how many entries it removed, so only a page marked stale is laid out again,
    // and only once. Switching back to the page that was current during the resize does nothing.
    void pageShown(int index)
    {
        if (stalePages_.erase(screen_.TabControl->widget(index)) > 0)
            screen_.FormResize();
    }

private:
    // The window whose events are routed; it owns this object.
    TMainScreen& screen_;
    // Pages to lay out when next shown; the pointers are only compared, never dereferenced.
    std::set<QWidget*> stalePages_;
};

// The buttons are placed again by FormResize, so bounds mainly give the design width. For example,
// a design width of 33 with a caption needing 58 gives a width of 58.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& bounds,
                    const QString& hint = {})
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(QString::fromLatin1(name));
    // Never narrower than the caption needs in the user's font.
    result->setGeometry(bounds.x(), bounds.y(), std::max(bounds.width(), result->sizeHint().width()),
                        bounds.height());
    result->setToolTip(hint);
    return result;
}

} // namespace

// The splash is repainted between the builds of the larger pages so it does not freeze while they
// are created.
void TMainScreen::createWindowBehaviour()
{
    nameSheets();
    createTopButtons();
    createOpenerButtons();
    createMyCompanyPage(*this);
    widgets::keepSplashPainted();
    createEstimatePages();
    widgets::keepSplashPainted();
    createBidPages();
    widgets::keepSplashPainted();
    createBidDocumentPage();
    widgets::keepSplashPainted();
    installGridPainters();
    // A page shown is laid out (when the window changed size while it was hidden) before its enter
    // steps run, so that it can be painted as it stands at once.
    installWindowEvents();
    // Both this and installWindowEvents connect to currentChanged, and Qt calls slots in the order
    // they were connected. A stale page is therefore laid out by pageShown before TabControlChange
    // runs its enter steps.
    installPageSteps();
}

// The two arrays are parallel: the name at index i belongs to the sheet at index i. Their eight
// entries are counted by the loop.
void TMainScreen::nameSheets()
{
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setToolTip(QStringLiteral("Labor tasks"));
    const char* const sheetNames[] = {"Customers",   "Estimate",    "Materials", "LaborRates",
                                      "BidContents", "BidDocument", "MySelf",    "Utilities"};
    QWidget* sheets[] = {Customers,   Estimate,    Materials, LaborRates,
                         BidContents, BidDocument, MySelf,    Utilities};
    for (int i = 0; i < 8; ++i)
        sheets[i]->setObjectName(QString::fromLatin1(sheetNames[i]));
    // The help level is set before ApplyHelpLevel so the tab hints are applied at level 0.
    State.HelpLevel = 0;
    ApplyHelpLevel(); // the tabs' hints
}

void TMainScreen::createTopButtons()
{
    // Each top button gets left 0 here; placeTopButtons sets the real positions on the first
    // FormResize.
    AdjustColumns = button(this, "AdjustColumns", QStringLiteral("Refresh"), {0, 2, 33, 20},
                           QStringLiteral("Refresh database.\n\nAdjust column widths to fit screen size."));
    Tutorial = button(this, "Tutorial", QStringLiteral("Tutorial"), {0, 2, 75, 20},
                      QStringLiteral("Costrel Works tutorial"));
    Help = button(this, "Help", QStringLiteral("Contents"), {0, 2, 60, 20},
                  QStringLiteral("View all help contents"));
    AllHelp = button(this, "AllHelp", QStringLiteral("Help"), {0, 2, 45, 20},
                     QStringLiteral("Help for current tab"));
    for (QPushButton* top : {AdjustColumns, Tutorial, Help, AllHelp})
        top->raise(); // over the frame that holds the page control
    // Every handler here reads or writes tables: a failure is shown with its reason, the window stays.
    connect(AdjustColumns, &QPushButton::clicked, this, widgets::guarded([this] { AdjustColumnsClick(); }));
    connect(Tutorial, &QPushButton::clicked, this, widgets::guarded([this] { TutorialClick(); }));
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
    connect(AllHelp, &QPushButton::clicked, this, widgets::guarded([this] { AllHelpClick(); }));
}

// Each button runs its hook through a pointer to a TabHooks member, so a hook set after this runs
// is still the one called. The optional after step runs in the same guarded call once the hook
// returns, even when the hook is unset.
void TMainScreen::createOpenerButtons()
{
    // Buttons that open the dialogs of other subsystems.
    auto opener = [this](QPushButton* b, std::function<void()> TabHooks::*hook,
                         std::function<void()> after = {}) {
        connect(b, &QPushButton::clicked, this, widgets::guarded([this, hook, after] {
                    call(Hooks.*hook);
                    if (after)
                        after();
                }));
    };
    // The six Utilities buttons stand in one column, each 30 below the previous one.
    opener(button(Utilities, "ReIndexDb", QStringLiteral("Pack and re-index"), {20, 20, 150, 25},
                  QStringLiteral("Regenerate table indices and pack the database")),
           &TabHooks::PackAndReindexAll);
    opener(button(Utilities, "DataBaseManagement", QStringLiteral("Manage"), {20, 50, 150, 25},
                  QStringLiteral("Duplicate, create a remote access, or create another database")),
           &TabHooks::ShowDatabaseSelection);
    opener(button(Utilities, "SetupCW", QStringLiteral("Setup"), {20, 80, 150, 25},
                  QStringLiteral("Customize Costrel Works for your business")),
           &TabHooks::ShowSetup, [this] {
               // The setup may have moved the backup folder; the chart stays as it is.
               if (State.DatabaseOpen) {
                   // BusyGuard is true only while ShowBackupFolder runs. QScopedValueRollback
                   // restores the old value even when the hook throws.
                   const QScopedValueRollback busy(State.BusyGuard, true);
                   call(Hooks.ShowBackupFolder);
               }
           });
    opener(button(Utilities, "EmptyDatabase", QStringLiteral("Empty"), {20, 110, 150, 25},
                  QStringLiteral("Remove records from the database")),
           &TabHooks::ShowEmptyDatabase, [this] {
               // After the records are removed, both catalog sort choices go back to their first
               // item.
               LaborSortBy->setItemIndex(0);
               PartsSortBy->setItemIndex(0);
           });
    opener(button(Utilities, "CallImportWizard", QStringLiteral("Import wizard"), {20, 140, 150, 25},
                  QStringLiteral("Import data from Excel or another application")),
           &TabHooks::ShowImportWizard);
    opener(button(Utilities, "CallImportQBItems", QStringLiteral("Import QuickBooks items"),
                  {20, 170, 150, 25}, QStringLiteral("Import items from QuickBooks")),
           &TabHooks::ShowImportQBItems);
    opener(button(Estimate, "DefineEstimateFields", QStringLiteral("Define fields"), {700, 400, 100, 25}),
           &TabHooks::ShowEstimateFieldsSetup);
    opener(button(Estimate, "EditNames", QStringLiteral("Edit notes"), {700, 374, 100, 25},
                  QStringLiteral("Edit work note names and content")),
           &TabHooks::ShowSectionLocationNames);
    const QString findHint = QStringLiteral("Find an assembly or group of assemblies");
    // Both Find buttons, one on each assemblies panel, open the same dialog.
    opener(button(AssyPanel, "CallFind1", QStringLiteral("Find"), {8, 300, 60, 25}, findHint),
           &TabHooks::ShowFindAssembly);
    opener(button(AssyPanel2, "CallFind2", QStringLiteral("Find"), {8, 300, 60, 25}, findHint),
           &TabHooks::ShowFindAssembly);
}

void TMainScreen::installPageSteps()
{
    // Any tab change, by click, key or code, runs TabControlChange inside a guard.
    connect(TabControl, &QTabWidget::currentChanged, this, widgets::guarded([this] { TabControlChange(); }));
    // Leaving a tab page: its exit steps; entering one: its enter steps, before the control that
    // takes the focus runs its own.
    auto step = [this](void (TMainScreen::*handler)()) { return widgets::guarded(this, handler); };
    // Sheets paired with {} have no step for that direction: Utilities has no exit step and MySelf
    // no enter step. TabControl has only an exit step.
    new widgets::SheetFocus(
        this,
        {{Materials, step(&TMainScreen::MaterialsEnter), step(&TMainScreen::MaterialsExit)},
         {LaborRates, step(&TMainScreen::LaborRatesEnter), step(&TMainScreen::LaborRatesExit)},
         {Utilities, step(&TMainScreen::UtilitiesEnter), {}},
         {MySelf, {}, step(&TMainScreen::MySelfExit)},
         {TabControl, {}, step(&TMainScreen::TabControlExit)}},
        [this](QWidget*, QWidget* now) {
            // The focus flags are reset on every focus change. Each one is true only for the
            // widget or page that now holds the focus; a focus outside every listed grid clears
            // them all.
            State.BidDocumentTabActive = BidDocument->isAncestorOf(now);
            State.EstimateGridFocused = now == EstimateGrid;
            State.PartsGridFocused = now == PartsGrid;
            State.LaborGridFocused = now == LaborItemGrid;
            State.AssemblyGridFocused = now == AssyGrid1 || now == AssyGrid2;
            State.OtherGridFocused = now == OtherGrid;
        });
}

void TMainScreen::installWindowEvents()
{
    // The keyboard hook is only created here. FormActivate and FormDeactivate install and remove
    // it.
    KeyboardHook = new core::KeyboardHook(*this);
    auto* events = new WindowEvents(*this);
    // Connected before installPageSteps connects TabControlChange, so the stale layout runs first.
    connect(TabControl, &QTabWidget::currentChanged, events,
            [events](int index) { widgets::runShowingFailure([&] { events->pageShown(index); }); });
    installEventFilter(events);
    // Mouse releases reach these two viewports, not the grid itself, so both are filtered.
    EstimateGrid->viewport()->installEventFilter(events);
    EstimateGrid->horizontalHeader()->viewport()->installEventFilter(events);
    setMinimumSize(MinimumWindowWidth, MinimumWindowHeight);
}

data::MainPage TMainScreen::activePage() const
{
    int index = TabControl->currentIndex();
    // currentIndex is -1 when there is no tab, which maps to Estimate. Any other index is cast
    // directly, so the tab order must match the MainPage enumerators.
    return index < 0 ? MainPage::Estimate : static_cast<MainPage>(index);
}

void TMainScreen::FormActivate()
{
    // Installed while the window is active and removed on deactivation, so the hook only acts
    // while this window is active.
    static_cast<core::KeyboardHook*>(KeyboardHook)->install();
}

void TMainScreen::FormDeactivate()
{
    static_cast<core::KeyboardHook*>(KeyboardHook)->remove();
}

void TMainScreen::TabControlChange()
{
    // The two tab flags are cleared before the early return, so they also stay cleared when no
    // database is open.
    State.ActivePage = activePage();
    State.CustomersTabActive = false;
    State.MyCompanyTabActive = false;
    if (!State.DatabaseOpen || !Data)
        return;
    // The page is painted at once as it stands, so the click is answered before its steps run; what
    // they change is painted once, as they leave it, and a large list's file they read (the look-up of
    // the item the tab goes to) is read on another thread while the window paints.
    if (QWidget* page = TabControl->currentWidget())
        page->repaint();
    // Both guards last until the function returns, over the shared step and the tab's own enter
    // steps.
    const widgets::PaintingReadsAside readsAside;
    const widgets::PaintOnce onePaint;
    // Runs for every tab before its own steps.
    showAllEstimatesKeepingCurrent();
    switch (State.ActivePage) {
    case MainPage::Customers:
        enterCustomersTab();
        break;
    case MainPage::BidDocument:
        enterBidDocumentTab();
        break;
    case MainPage::Estimate:
        enterEstimateTab();
        break;
    case MainPage::LaborRates:
        enterLaborTab();
        break;
    case MainPage::Materials:
        enterPartsTab();
        break;
    case MainPage::Utilities:
        enterUtilitiesTab();
        break;
    case MainPage::BidContents:
        enterBidContentsTab();
        break;
    case MainPage::MySelf:
        State.MyCompanyTabActive = true;
        // Remembers the current estimator so later steps know it; 0 when the estimator table has
        // no record.
        State.CurrentIds[RecordKind::Estimators] = idOf(Data->EstimatorTable, "PID");
        State.ScrollingFlags[RecordKind::Estimators] = false;
        break;
    }
}

// Every tab shows the estimates of all the customer's selections again, on the estimate it showed.
void TMainScreen::showAllEstimatesKeepingCurrent()
{
    // The estimate's id is read before EstimateSelectionClick runs, and the projects table is
    // moved back to it afterwards. An id of 0 leaves the table wherever the hook left it.
    const std::int64_t pid = idOf(Data->ProjectsTable, "PID");
    if (auto* selection = findChild<widgets::RadioGroup*>(QStringLiteral("EstimateSelection")))
        selection->setItemIndex(0);
    call(Hooks.EstimateSelectionClick);
    relocate(Data->ProjectsTable, "PID", pid);
}

void TMainScreen::enterCustomersTab()
{
    // Goes back to the customer remembered for the Customers tab, not to the one the estimate
    // pages show.
    relocate(Data->CompanyTable, "CID", State.CurrentIds[RecordKind::Customers]);
    State.ScrollingFlags[RecordKind::Customers] = false;
    State.CustomersTabActive = true;
    call(Hooks.CountCustomers, true);
}

void TMainScreen::enterBidDocumentTab()
{
    data::TEstimateData& d = *Data;
    if (auto* memo = findChild<QWidget*>(QStringLiteral("DBMemo1"))) {
        // SIGTOP picks the memo alignment: 0 is left, 1 is centred, any other value is right. With
        // no bid format record idOf gives 0, so the memo is left-aligned.
        const std::int64_t align = idOf(d.BidFormatTable, "SIGTOP");
        memo->setProperty("alignment", align == 0   ? int(Qt::AlignLeft)
                                       : align == 1 ? int(Qt::AlignHCenter)
                                                    : int(Qt::AlignRight));
    }
    // 0.0 stands for the bid number when the bid table has no record.
    call(Hooks.ShowBidNumber, d.BidTable.hasRecord() ? d.BidTable.number("BIDNO") : 0.0);
    showSelectionCaption();
    State.ScrollingFlags[RecordKind::Bids] = false;
}

void TMainScreen::enterEstimateTab()
{
    data::TEstimateData& d = *Data;
    auto& ids = State.CurrentIds;
    if (auto* grid = findChild<QWidget*>(QStringLiteral("ProjectGrid")))
        grid->update();
    // The customer is restored first, then its estimate, then the estimate item last shown.
    relocate(d.CompanyTable, "CID", ids[RecordKind::Customers]);
    relocate(d.ProjectsTable, "PID", ids[RecordKind::Estimates]);
    relocate(d.EstimateTable, "ESTID", State.LastEstimateItemId);
    State.ScrollingFlags[RecordKind::EstimateItems] = false;
    State.ScrollingFlags[RecordKind::Estimates] = false;
    call(Hooks.ShowEstimateCounts);
    call(Hooks.QuickTotalClick);
}

void TMainScreen::enterLaborTab()
{
    data::TEstimateData& d = *Data;
    auto& ids = State.CurrentIds;
    auto& scrolling = State.ScrollingFlags;
    // The labor item's id is read before the hooks run, so it is moved to the item that was
    // current on entering. The rate and assembly ids are read after the hooks.
    const std::int64_t labor = ids[RecordKind::LaborItems];
    call(Hooks.AssySelection2Click);
    if (auto* display = findChild<widgets::RadioGroup*>(QStringLiteral("VendorFilterPanel2")))
        display->setItemIndex(0);
    call(Hooks.VendorFilterPanel2Click);
    scrolling[RecordKind::Assemblies] = false;
    scrolling[RecordKind::LaborItems] = false;
    scrolling[RecordKind::LaborRates] = false;
    call(Hooks.LaborItemSelectionClick);
    relocate(d.RatesTable, "RATEID", ids[RecordKind::LaborRates]);
    relocate(d.AssyTable, "ASSYID", ids[RecordKind::Assemblies]);
    relocate(d.LaborTable, "LABORID", labor);
    call(Hooks.ShowEstimateCounts);
}

void TMainScreen::enterPartsTab()
{
    data::TEstimateData& d = *Data;
    auto& ids = State.CurrentIds;
    // As on the Labor tab, the part's id is kept from before the hooks, and the assembly id is
    // read after them.
    const std::int64_t part = ids[RecordKind::Parts];
    call(Hooks.AssySelection1Click);
    if (auto* display = findChild<widgets::RadioGroup*>(QStringLiteral("VendorFilterPanel1")))
        display->setItemIndex(0);
    call(Hooks.VendorFilterPanel1Click);
    State.ScrollingFlags[RecordKind::Assemblies] = false;
    State.ScrollingFlags[RecordKind::Parts] = false;
    call(Hooks.PartsSelectionClick);
    relocate(d.AssyTable, "ASSYID", ids[RecordKind::Assemblies]);
    relocate(d.PartsTable, "PARTID", part);
    call(Hooks.ShowEstimateCounts);
}

void TMainScreen::enterUtilitiesTab()
{
    // BusyGuard is held over both hooks and restored when the function returns.
    const QScopedValueRollback busy(State.BusyGuard, true);
    call(Hooks.ShowBackupFolder);
    call(Hooks.ShowDriveSpace, State.BackupFolder);
}

void TMainScreen::enterBidContentsTab()
{
    data::TEstimateData& d = *Data;
    // The customer may have been named or renamed since its bids were last listed.
    widgets::SetFittedTitle(*BidPanel,
                            QStringLiteral("Bids for customer: ") + trimmedText(d.CompanyTable, "NAME"));
    relocate(d.OtherTable, "OTHERID", State.CurrentIds[RecordKind::OtherItems]);
    relocate(d.BidTable, "BIDID", State.CurrentIds[RecordKind::Bids]);
    call(Hooks.LabelOtherItemColumns);
    call(Hooks.ShowBidCountStatus);
    State.ScrollingFlags[RecordKind::OtherItems] = false;
    State.ScrollingFlags[RecordKind::Bids] = false;
}

QString SelectionCaption(bool bidDocument, const QString& alias, const QString& estimate, const QString& bid,
                         const QString& customer)
{
    // For example, bid "B-12" for customer "North Hall" gives "B-12 bid for North Hall"; an empty
    // bid gives "No existing bid for North Hall".
    if (bidDocument)
        return bid.isEmpty() ? QStringLiteral("No existing bid for ") + customer
                             : bid + QStringLiteral(" bid for ") + customer;
    // For example, alias "Main" and estimate "Kitchen" give "Main:  Kitchen estimate", with two
    // spaces after the colon; an empty estimate gives "Main:  No estimate".
    return estimate.isEmpty() ? alias + QStringLiteral(":  No estimate")
                              : alias + QStringLiteral(":  ") + estimate + QStringLiteral(" estimate");
}

void TMainScreen::UpdateSelectionCaption()
{
    // Before start-up is done, the caption is left as it is.
    if (State.StartupDone)
        showSelectionCaption();
}

void TMainScreen::showSelectionCaption()
{
    if (!Data)
        return;
    // The bid document wording is used only while that tab is current.
    const bool bidDocument = activePage() == MainPage::BidDocument;
    const QString bid = trimmedText(Data->BidTable, "DESC");
    setWindowTitle(SelectionCaption(bidDocument, State.DataAliasName,
                                    trimmedText(Data->ProjectsTable, "DESC"), bid,
                                    trimmedText(Data->CompanyTable, "NAME")));
    // With no bid description on the Bid document tab, the number field is set to "0".
    if (bidDocument && bid.isEmpty())
        if (auto* number = findChild<QWidget*>(QStringLiteral("DBEdit23")))
            number->setProperty("text", QStringLiteral("0"));
}

void TMainScreen::CompanyGridDblClick()
{
    // setCurrentWidget emits currentChanged only when the tab actually changes. A double click
    // while already on Customers therefore runs no enter steps.
    TabControl->setCurrentWidget(Customers);
}

void TMainScreen::CustomerGrid2DblClick()
{
    TabControl->setCurrentWidget(Customers);
}

void TMainScreen::AdjustColumnsClick()
{
    if (Data) {
        data::TEstimateData& d = *Data;
        // The three ids are read before the tables are closed, since the reopened tables start
        // without them.
        const std::int64_t customer = idOf(d.CompanyTable, "CID");
        const std::int64_t estimate = idOf(d.ProjectsTable, "PID");
        const std::int64_t bid = idOf(d.BidTable, "BIDID");
        call(Hooks.CloseAllTables);
        call(Hooks.SaveWindowSettings);
        call(Hooks.OpenAndValidateDatabase);
        // The customer is relocated before the customer filters are applied, and then the estimate
        // and bid are relocated.
        relocate(d.CompanyTable, "CID", customer);
        call(Hooks.ApplyCustomerFilters);
        relocate(d.ProjectsTable, "PID", estimate);
        relocate(d.BidTable, "BIDID", bid);
        for (TableComponent* table : {&d.LaborTable, &d.PartsTable, &d.EstimateTable, &d.OtherTable})
            refreshOpen(*table);
        call(Hooks.LoadCostBasisNames);
        call(Hooks.ApplyEstimateFields);
    }
    // Runs even without data, so "Refresh" always fits the columns to the window.
    FormResize();
}

void TMainScreen::MaterialsEnter()
{
    const widgets::PaintOnce onePaint;
    // Before start-up is done, the parts filter is not applied.
    if (State.StartupDone)
        call(Hooks.ApplyPartsFilter, QStringLiteral("NOT DELETEDX"));
}

void TMainScreen::LaborRatesEnter()
{
    const widgets::PaintOnce onePaint;
    if (State.StartupDone)
        call(Hooks.ApplyLaborFilter, QStringLiteral("NOT DELETEDX"));
}

void TMainScreen::MaterialsExit()
{
    if (!State.StartupDone)
        return;
    if (Data)
        refreshOpen(Data->PartsTable);
    // Leaving either catalog sheet clears both status bar panels.
    setStatusText(0, {});
    setStatusText(1, {});
}

void TMainScreen::LaborRatesExit()
{
    if (!State.StartupDone)
        return;
    if (Data)
        refreshOpen(Data->LaborTable);
    setStatusText(0, {});
    setStatusText(1, {});
}

void TMainScreen::TabControlExit()
{
    // Both the start-up check and the data check are needed before refreshing.
    if (State.StartupDone && Data)
        refreshOpen(Data->EstimateTable);
}

void TMainScreen::UtilitiesEnter()
{
    // QApplication keeps a stack of override cursors. The loop pops each one until
    // overrideCursor() returns null, so no busy cursor is left on this page.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainScreen::EstimateGridMouseUp()
{
    // After a click or a column drag, the widths of columns 10 to 12 are recorded. A column that
    // is hidden or has zero width keeps its stored width.
    for (int column : {10, 11, 12})
        if (EstimateGrid->columnWidth(column) > 0 && !EstimateGrid->isColumnHidden(column))
            EstimateColumnWidths[static_cast<size_t>(column)] = EstimateGrid->columnWidth(column);
}

} // namespace costrel::core
