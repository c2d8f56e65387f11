/*
 * Adds a progress bar, a hidden Cancel button and the "Sync with cloud" and "Force sync" buttons
 * to the Utilities tab. A SyncHolder owned by the tab makes the sync runner, its login dialog and
 * its trace window on the first press that finds the data module, and fills the runner's hooks.
 * Those hooks send the change-list, stamping and setup steps to StartupServices, trace lines to
 * the trace window and progress to the bar. Between BusyCursor(true) and BusyCursor(false), a
 * LongWork holding the Cancel button is stepped by the Wait, TraceLine and Progress hooks, so the
 * window keeps painting and Cancel can end the run.
 */
#include "core/cloud_sync_wiring.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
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
    // Keeps references to the screen and services, which must outlive the holder. Its Qt parent is
    // the Utilities tab, so the tab deletes it.
    SyncHolder(TMainScreen& screen, StartupServices& services, QProgressBar* progress, QPushButton* cancel,
               QObject* parent)
        : QObject(parent), screen_(screen), services_(services), progress_(progress), cancel_(cancel)
    {
    }
    sync::SyncRunner* runner();

private:
    TMainScreen& screen_;
    StartupServices& services_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    // The run's long work, from the first request to the end: the window paints, other input is
    // ignored, and Cancel stops the run between tables or in the middle of a request.
    std::unique_ptr<widgets::LongWork> work_;
    // The runner, login dialog and trace window stay null until runner() makes all three together.
    std::unique_ptr<sync::SyncRunner> runner_;
    std::unique_ptr<sync::TSyncLogin> login_;
    std::unique_ptr<sync::TSyncDb> trace_;
};

// Makes one Utilities button 150 by 25 at x 20 and the given top. raise() puts it above the tab's
// other children, so no widget from the design covers it.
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
    // A runner that already exists is returned as it is. Without the data module it returns null,
    // the press is ignored, and a later press tries again.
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

    // The hooks hold plain pointers to the login dialog and trace window, which the holder owns,
    // so they stay valid as long as the holder.
    runner.Hooks.AskForLogin = [login](sync::SyncLogin& typed) { return login->AskForLogin(typed); };
    runner.Hooks.FlushChangeLists = [s, v] { v->FlushChangeLists(*s); };
    runner.Hooks.StampAllTables = [s, v] { v->StampAllTables(*s); };
    // A second BusyCursor(true) during a run keeps the LongWork that already exists.
    // BusyCursor(false) destroys it, ending the long work.
    runner.Hooks.BusyCursor = [this](bool busy) {
        if (busy && !work_) {
            widgets::LongWorkOptions options;
            options.cancelButton = cancel_;
            work_ = std::make_unique<widgets::LongWork>(options);
        } else if (!busy) {
            work_.reset();
        }
    };
    // With no long work running, the engine is always told to go on. Otherwise the result of
    // step() is passed back, and this is how Cancel reaches a request in progress.
    runner.Engine.Hooks.Wait = [this](qint64, qint64) { return !work_ || work_->step(); };
    // true shows the trace window at the main window's position; false only clears the lines it
    // holds.
    runner.Hooks.PrepareTraceWindow = [s, trace](bool show) {
        if (show)
            trace->showAt(s->pos());
        else
            trace->clearTrace();
    };
    runner.Hooks.CopyToClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    runner.Hooks.Setup.ApplyEstimateFields = [s, v] { v->ApplyEstimateFields(*s); };
    runner.Hooks.Setup.LoadCostBasisNames = [s, v] { v->LoadCostBasisNames(*s); };
    // The run is long work: a new line shows with the next slice.
    runner.Engine.Hooks.TraceLine = [this, trace](const QString& line) {
        trace->appendLine(line);
        if (work_)
            work_->step();
    };
    // Positions are expected in the bar's 0 to 100 range. During long work pump() lets the new
    // value paint. Without it, repaint() paints the bar at once, since no events are being
    // handled.
    runner.Engine.Hooks.Progress = [this, bar = progress_](int position) {
        bar->setValue(position);
        if (work_)
            work_->pump();
        else
            bar->repaint();
    };
    return runner_.get();
}

// Does nothing if the screen has no Utilities tab. Each call adds another set of these widgets.
void ConnectCloudSync(TMainScreen& screen, StartupServices& services)
{
    if (!screen.Utilities)
        return;
    // The run's progress, under its buttons.
    auto* progress = new QProgressBar(screen.Utilities);
    progress->setObjectName(QStringLiteral("ProgressBar"));
    // Sits under the two buttons: the lower button starts at 230 and ends at 255, the bar starts
    // at 262, and Cancel starts at 284.
    progress->setGeometry(20, 262, 150, 16);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    // Shown only while a run can be stopped.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), screen.Utilities);
    cancel->setObjectName(QStringLiteral("CancelSync"));
    cancel->setGeometry(20, 284, 150, 25);
    cancel->hide();
    // With the holder as the context object of both connections, the buttons stop reaching it once
    // the tab deletes it.
    auto* holder = new SyncHolder(screen, services, progress, cancel, screen.Utilities);
    QObject::connect(utilitiesButton(screen.Utilities, "SyncToCloud", QStringLiteral("Sync with cloud"), 200,
                                     QStringLiteral("Sync database with cloud")),
                     &QPushButton::clicked, holder, widgets::guarded([holder] {
                         // A null runner means the data module is not made yet, and the press does
                         // nothing.
                         if (sync::SyncRunner* runner = holder->runner())
                             runner->SyncToCloudClick();
                     }));
    QObject::connect(utilitiesButton(screen.Utilities, "ForceSync", QStringLiteral("Force sync"), 230,
                                     QStringLiteral("Force this database into cloud")),
                     &QPushButton::clicked, holder, widgets::guarded([holder] {
                         if (sync::SyncRunner* runner = holder->runner())
                             runner->ForceSyncClick();
                     }));
}

} // namespace costrel::core
