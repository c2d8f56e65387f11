#pragma once

#include "core/main_screen.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace costrel::test {

// Steps of the tests that drive the started main window as a user does.

inline bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A click on the tab of the given sheet.
inline void clickTab(core::TMainScreen& screen, QWidget* sheet)
{
    QTabBar* bar = screen.TabControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(screen.TabControl->indexOf(sheet)).center());
    settle();
}

// The program started on a new database in a home of its own, its message boxes recorded.
struct StartedProgram {
    ScopedHome home;
    ProgramRun run;
    MessageRecorder boxes;
    core::TMainScreen& screen = run.screen;

    // Shows the window and waits for the start-up to finish; false when it did not.
    bool start()
    {
        screen.show();
        const bool started = waitFor([this] { return screen.State.TrackingOn; });
        settle();
        return started;
    }
};

} // namespace costrel::test
