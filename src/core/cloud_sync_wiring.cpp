#include "core/cloud_sync_wiring.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "sync/sync_login_dialog.h"
#include "sync/sync_runner.h"
#include "sync/sync_trace_window.h"

#include <QApplication>
#include <QClipboard>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace costrel::core {

namespace {

// The runner, its login dialog and trace window, made at the first press (the data module does
// not exist yet when the tab's buttons are made) and kept as long as the tab.
class SyncHolder : public QObject {
public:
    SyncHolder(TMainScreen& screen, StartupServices& services, QProgressBar* progress, QObject* parent)
        : QObject(parent), screen_(screen), services_(services), progress_(progress)
    {
    }
    sync::SyncRunner* runner();

private:
    TMainScreen& screen_;
    StartupServices& services_;
    QProgressBar* progress_;
    std::unique_ptr<sync::SyncRunner> runner_;
    std::unique_ptr<sync::TSyncLogin> login_;
    std::unique_ptr<sync::TSyncDb> trace_;
};

QPushButton* utilitiesButton(QWidget* page, const char* name, const QString& caption, int top,
                             const QString& hint)
{
    auto* b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(20, top, 150, 25);
    b->setToolTip(hint);
    b->raise();
    return b;
}

} // namespace

sync::SyncRunner* SyncHolder::runner()
{
    if (runner_ || !screen_.Data)
        return runner_.get();
    TMainScreen* s = &screen_;
    StartupServices* v = &services_;
    runner_ = std::make_unique<sync::SyncRunner>(screen_.State, *screen_.Data);
    login_ = std::make_unique<sync::TSyncLogin>(screen_.Data->ParamsTable, &screen_);
    trace_ = std::make_unique<sync::TSyncDb>(&screen_);
    sync::SyncRunner& runner = *runner_;
    sync::TSyncDb* trace = trace_.get();
    sync::TSyncLogin* login = login_.get();

    runner.Hooks.AskForLogin = [login](sync::SyncLogin& typed) { return login->AskForLogin(typed); };
    runner.Hooks.FlushChangeLists = [s, v] { v->FlushChangeLists(*s); };
    runner.Hooks.StampAllTables = [s, v] { v->StampAllTables(*s); };
    runner.Hooks.BusyCursor = [held = std::make_shared<bool>(false)](bool busy) {
        if (busy && !*held)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!busy && *held)
            QApplication::restoreOverrideCursor();
        *held = busy;
    };
    runner.Hooks.PrepareTraceWindow = [s, trace](bool show) {
        if (show)
            trace->showAt(s->pos());
        else
            trace->clearTrace();
    };
    runner.Hooks.CopyToClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    runner.Hooks.Setup.ApplyEstimateFields = [s, v] { v->ApplyEstimateFields(*s); };
    runner.Hooks.Setup.LoadCostBasisNames = [s, v] { v->LoadCostBasisNames(*s); };
    runner.Engine.Hooks.TraceLine = [trace](const QString& line) { trace->appendLine(line); };
    runner.Engine.Hooks.Progress = [bar = progress_](int position) {
        bar->setValue(position);
        bar->repaint();
    };
    return runner_.get();
}

void ConnectCloudSync(TMainScreen& screen, StartupServices& services)
{
    if (!screen.Utilities)
        return;
    // The run's progress, under its buttons.
    auto* progress = new QProgressBar(screen.Utilities);
    progress->setObjectName(QStringLiteral("ProgressBar"));
    progress->setGeometry(20, 262, 150, 16);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    auto* holder = new SyncHolder(screen, services, progress, screen.Utilities);
    QObject::connect(utilitiesButton(screen.Utilities, "SyncToCloud", QStringLiteral("Sync with cloud"), 200,
                                     QStringLiteral("Sync database with cloud")),
                     &QPushButton::clicked, holder, [holder] {
                         if (sync::SyncRunner* runner = holder->runner())
                             runner->SyncToCloudClick();
                     });
    QObject::connect(utilitiesButton(screen.Utilities, "ForceSync", QStringLiteral("Force sync"), 230,
                                     QStringLiteral("Force this database into cloud")),
                     &QPushButton::clicked, holder, [holder] {
                         if (sync::SyncRunner* runner = holder->runner())
                             runner->ForceSyncClick();
                     });
}

} // namespace costrel::core
