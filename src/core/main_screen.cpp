#include "core/main_screen.h"
#include "bids/add_notes.h"
#include "catalog/catalog_assemblies.h"
#include "catalog/catalog_page.h"
#include "core/shutdown.h"
#include "core/startup_sequence.h"
#include "core/window_settings.h"
#include "data/calculated_fields.h"
#include "data/change_tracking.h"
#include "data/scroll_handlers.h"
#include "estimates/estimate_items_tab.h"
#include "platform/widgets/application_handlers.h"
#include "platform/widgets/building_splash.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/paint_once.h"
#include "platform/widgets/pending_edits.h"
#include "platform/widgets/radio_group.h"
#include "reports/bid_report.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace costrel::core {

namespace {

void tellOnScreen(TMainScreen& screen)
{
    if (const std::function<void()> told = std::exchange(screen.WhenOnScreen, {}))
        told();
}

// The start-up begins once the window is on the screen, or a fifth of a second after it was shown at
// the latest (a window shown minimised is not on the screen): the window's first paint then comes
// before the start-up's first step, not at the end of that step's slice. The event loop runs
// meanwhile, which puts the window on the screen. WhenOnScreen is told either way, so whoever waits
// for the window (the splash) waits no longer than that.
constexpr int StartAtTheLatestMilliseconds = 200;

void startWhenOnScreen(TMainScreen& screen, QDeadlineTimer latest)
{
    if (screen.State.StartAborted) {
        tellOnScreen(screen);
        return;
    }
    const QWindow* window = screen.windowHandle();
    if ((window && window->isExposed()) || latest.hasExpired()) {
        tellOnScreen(screen);
        screen.Start->start();
        return;
    }
    QTimer::singleShot(2, &screen, [&screen, latest] { startWhenOnScreen(screen, latest); });
}

} // namespace

const QStringList& TMainScreen::tabCaptions()
{
    static const QStringList captions{"Customers",    "Estimate",     "Parts and materials", "Labor",
                                      "Bid contents", "Bid document", "My company",          "Utilities"};
    return captions;
}

TMainScreen::TMainScreen(QWidget* parent) : QMainWindow(parent), TabControl(new QTabWidget(this))
{
    setWindowTitle("Costrel Works");
    QWidget** sheets[] = {&Customers,   &Estimate,    &Materials, &LaborRates,
                          &BidContents, &BidDocument, &MySelf,    &Utilities};
    for (int i = 0; i < tabCaptions().size(); ++i) {
        *sheets[i] = new QWidget(TabControl);
        TabControl->addTab(*sheets[i], tabCaptions().at(i));
    }
    TabControl->setCurrentWidget(Estimate);
    // The page control is placed by FormResize, not by a layout, so the frame around it is plain.
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("MainFrame"));
    TabControl->setParent(frame);
    setCentralWidget(frame);
    // Built in parts, with the splash painted between them (see keepSplashPainted).
    createMainGrids();
    widgets::keepSplashPainted();
    createWindowBehaviour();
    widgets::keepSplashPainted();
    widgets::installPendingEditsGate();

    const int designWidths[] = {350, 372}; // FormResize gives them their share of the bar
    for (int i = 0; i < 2; ++i) {
        statusPanels_[i] = new QLabel(this);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusPanels_[i]->setFixedWidth(designWidths[i]);
        statusBar()->addWidget(statusPanels_[i], 1);
    }

    Start = new QTimer(this);
    Start->setSingleShot(true);
    Start->setInterval(2);
    connect(Start, &QTimer::timeout, this, widgets::guarded(this, &TMainScreen::StartTimer));

    State.ShowStatusText = [this](int panel, const QString& text) { setStatusText(panel, text); };
    State.CloseMainWindow = [this] { CloseWhenWorkEnds(); };

    resize(890, 612); // the design size
    FormCreate();
}

TMainScreen::~TMainScreen()
{
    // Hidden while still whole: the focus leaving its control runs handlers (a grid's exit) that
    // read the window's members, which the destruction of the child widgets would come too late for.
    hide();
    // From here on a focus change (a child window dying with the focus) must run none of the window's
    // handlers: they read pages that die before the handlers' own objects.
    widgets::detachFromApplication(*this);
    if (Catalog)
        widgets::detachFromApplication(*Catalog);
}

void TMainScreen::CloseWhenWorkEnds()
{
    // While a long work runs, looked at again every 50 ms.
    constexpr int RetryMilliseconds = 50;
    QTimer::singleShot(widgets::LongWork::current() ? RetryMilliseconds : 0, this, [this] {
        if (widgets::LongWork::current())
            CloseWhenWorkEnds();
        else
            close();
    });
}

void TMainScreen::setStatusText(int panel, const QString& text)
{
    if (panel == 0 || panel == 1) {
        statusPanels_[panel]->setText(text);
        fitStatusPanels();
        // Shown at once, unless long work runs (it paints every slice) or a whole page is being
        // changed: a repaint here would paint everything else waiting too (grids in the middle of a
        // change) at every text. An emptied panel announces nothing: it is painted with whatever the
        // handler changes next, in one paint (a find empties it before its list changes).
        if (text.isEmpty())
            statusPanels_[panel]->update();
        else
            widgets::showNow(*statusPanels_[panel]);
    }
}

QString TMainScreen::statusText(int panel) const
{
    return panel == 0 || panel == 1 ? statusPanels_[panel]->text() : QString();
}

bool TMainScreen::statusTextShowsWhole(int panel) const
{
    if (panel != 0 && panel != 1)
        return true;
    const StatusNeed& need = statusNeeds_[static_cast<size_t>(panel)];
    return need.width < 0 || need.text != statusPanels_[panel]->text() ||
           need.width <= statusPanels_[panel]->width();
}

void TMainScreen::FormCreate()
{
    State.StartFolder = QDir::currentPath();
    State.StartDrive = State.StartFolder.left(1);

    // Every view choice shows its first item and the bid boxes are clear, whatever the last run
    // chose; the start-up applies the stored choices later. A choice whose page is not there is
    // skipped.
    static const char* const firstItem[] = {"TypeSelection",      "PartsSelection",    "VendorFilterPanel1",
                                            "VendorFilterPanel2", "AssySelection1",    "AssySelection2",
                                            "SelectPartsLookup",  "SelectLaborLookup", "LaborItemSelection",
                                            "EstimateSelection",  "OtherType",         "BidSortGroup",
                                            "ProjectSortBy",      "ProjectSortBy2",    "LineItemsSelection"};
    for (const char* name : firstItem)
        if (auto* group = findChild<widgets::RadioGroup*>(QString::fromLatin1(name)))
            group->setItemIndex(0);
    for (const char* name : {"PutTotalsInDesc", "PutEstimateSummaryInDesc", "RestrictToApproved"})
        if (auto* box = findChild<QCheckBox*>(QString::fromLatin1(name)))
            box->setChecked(false);
}

void TMainScreen::FormShow()
{
    if (State.StartAborted) {
        tellOnScreen(*this);
        return;
    }
    startWhenOnScreen(*this, QDeadlineTimer(StartAtTheLatestMilliseconds));
}

void TMainScreen::setVisible(bool visible)
{
    // The window settings are read when the window is first shown, before the start-up. The stored
    // corner is the frame's: given before the native window exists, the window manager puts the frame
    // there. Given in the show event, the native window exists but has no frame yet, and the corner
    // would go to the window's inside: the window would come back a title bar higher at every start.
    if (visible && !windowSettingsRead_ && !State.StartAborted) {
        windowSettingsRead_ = true;
        LoadWindowSettings(*this);
    }
    QMainWindow::setVisible(visible);
}

void TMainScreen::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The settings load and the start-up belong to the first showing of the run. A window restored
    // from minimised, or shown again, keeps its size, its state and the user's sort choices.
    if (shownBefore_)
        return;
    shownBefore_ = true;
    widgets::runShowingFailure([this] { FormShow(); });
}

void TMainScreen::closeEvent(QCloseEvent* event)
{
    // What was typed is stored before the shut-down; a refused value keeps the window open.
    if (!widgets::postPendingEdits(
            this, QStringLiteral("Costrel Works stays open so that nothing typed is lost. Close it again "
                                 "once the value is put right or dropped."))) {
        event->ignore();
        return;
    }
    widgets::runShowingFailure([this] { FormClose(); });
    event->accept();
}

// The start-up sequence and the shut-down arrive with their own files.
void TMainScreen::StartTimer()
{
    RunStartTimer(*this);
}

void TMainScreen::FormClose()
{
    FormDestroy();
}

void TMainScreen::FormDestroy()
{
    RunFormDestroy(*this);
}

} // namespace costrel::core
