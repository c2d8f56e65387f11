#include "core/main_screen.h"
#include "data/calculated_fields.h"
#include "data/change_tracking.h"
#include "data/scroll_handlers.h"
#include "core/shutdown.h"
#include "core/startup_sequence.h"
#include "core/window_settings.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace costrel::core {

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
    setCentralWidget(TabControl);
    createMainGrids();
    createWindowBehaviour();

    for (QLabel*& panel : statusPanels_) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel, 1);
    }

    Start = new QTimer(this);
    Start->setSingleShot(true);
    Start->setInterval(2);
    connect(Start, &QTimer::timeout, this, &TMainScreen::StartTimer);

    State.ShowStatusText = [this](int panel, const QString& text) { setStatusText(panel, text); };
    State.CloseMainWindow = [this] { QTimer::singleShot(0, this, &QWidget::close); };

    resize(842, 565);
    FormCreate();
}

TMainScreen::~TMainScreen() = default;

void TMainScreen::setStatusText(int panel, const QString& text)
{
    if (panel == 0 || panel == 1) {
        statusPanels_[panel]->setText(text);
        statusPanels_[panel]->repaint();
    }
}

QString TMainScreen::statusText(int panel) const
{
    return panel == 0 || panel == 1 ? statusPanels_[panel]->text() : QString();
}

void TMainScreen::FormCreate()
{
    State.StartFolder = QDir::currentPath();
    State.StartDrive = State.StartFolder.left(1);
}

void TMainScreen::FormShow()
{
    if (State.StartAborted)
        return;
    LoadWindowSettings(*this);
    Start->start();
}

void TMainScreen::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainScreen::closeEvent(QCloseEvent* event)
{
    FormClose();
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
