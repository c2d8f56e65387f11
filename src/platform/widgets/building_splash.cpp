#include "platform/widgets/building_splash.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace costrel::widgets {

namespace {

BuildingSplash* current = nullptr;

// How long the splash may take to come on the screen: the window manager of a busy machine answers
// late, and the building starts without it rather than wait longer.
constexpr int OnScreenWithinMilliseconds = 500;

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BuildingSplash::Clock clock = steadyMilliseconds;

} // namespace

BuildingSplash::BuildingSplash(QWidget& splash) : splash_(&splash)
{
    splash.show();
    // A window is painted only once the display server has said it is on the screen (Qt then marks
    // it mapped): until then a paint puts nothing there. That word comes through the event loop.
    QTimer latest; // wakes the wait at the latest
    latest.setSingleShot(true);
    latest.start(OnScreenWithinMilliseconds);
    while (!splash.testAttribute(Qt::WA_Mapped) && latest.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    paint();
    current = this;
}

BuildingSplash::~BuildingSplash()
{
    if (current == this)
        current = nullptr;
}

void BuildingSplash::paint()
{
    if (splash_ && splash_->isVisible())
        splash_->repaint();
    paintedAt_ = clock();
}

void BuildingSplash::setClockForTests(Clock testClock)
{
    clock = testClock ? testClock : steadyMilliseconds;
}

void keepSplashPainted()
{
    if (current && clock() - current->paintedAt_ >= BuildingSplash::PaintEveryMilliseconds)
        current->paint();
}

} // namespace costrel::widgets
