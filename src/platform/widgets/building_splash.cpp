#include "platform/widgets/building_splash.h"

#include "platform/os/clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace costrel::widgets {

namespace {

BuildingSplash* current = nullptr;

// How long the splash may take to come on the screen: the window manager of a busy machine answers
// late, and the building starts without it rather than wait longer.
constexpr int OnScreenWithinMilliseconds = 500;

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
    paintedAt_ = os::steadyMilliseconds();
}

void keepSplashPainted()
{
    if (current && os::steadyMilliseconds() - current->paintedAt_ >= BuildingSplash::PaintEveryMilliseconds)
        current->paint();
}

} // namespace costrel::widgets
