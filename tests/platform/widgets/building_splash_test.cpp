#include "platform/widgets/building_splash.h"

#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QExposeEvent>
#include <QWidget>
#include <QWindow>

using namespace costrel;
using widgets::BuildingSplash;

namespace {

class PaintCounter : public QWidget {
public:
    PaintCounter() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) { resize(120, 80); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The building's clock, stepped by the test: a part takes the time the test says it takes.
qint64 now = 0;

struct SteppedClock {
    SteppedClock()
    {
        os::installSteadyClockForTests([] { return now; });
    }
    ~SteppedClock() { os::installSteadyClockForTests(nullptr); }
};

// One part of a long building: as long as the splash may stand still.
void buildOnePart()
{
    now += BuildingSplash::PaintEveryMilliseconds;
}

// A short part: well within the time the splash may stand still.
void buildAShortPart()
{
    now += 1;
}

// The window manager of a display server puts a new window on the screen a while after it was shown,
// and says so through the event loop: the window's first word that it is on the screen is held back
// to the next turn of the loop, as a real display delivers it.
class LateOnScreen : public QObject {
public:
    explicit LateOnScreen(QWidget& window)
    {
        window.createWinId();
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || heldBack_)
            return false;
        heldBack_ = true;
        const QRegion whole(QRect(QPoint(), static_cast<QWindow*>(target)->size()));
        QCoreApplication::postEvent(target, new QExposeEvent(whole));
        return true;
    }

private:
    bool heldBack_ = false;
};

} // namespace

// No event loop runs while the program builds its windows, and a window that has not been told it is
// on the screen paints nothing: the splash must be on the screen, painted, before the building starts.
TEST(BuildingSplash, IsOnTheScreenAndPaintedBeforeTheBuildingStarts)
{
    SteppedClock clock;
    PaintCounter splash;
    LateOnScreen late(splash);
    BuildingSplash building(splash);
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_GE(splash.paints, 1);
    // And painted again by the building's next long part.
    const int before = splash.paints;
    buildOnePart();
    widgets::keepSplashPainted();
    EXPECT_GT(splash.paints, before);
}

TEST(BuildingSplash, IsPaintedBetweenTheLongPartsOnlyWhileItIsUp)
{
    SteppedClock clock;
    PaintCounter splash;
    {
        BuildingSplash building(splash);
        for (int part = 0; part < 4; ++part) {
            const int before = splash.paints;
            buildOnePart();
            widgets::keepSplashPainted();
            EXPECT_GT(splash.paints, before) << "part " << part;
        }

        // Short parts in a row leave it as painted until together they have lasted a long part.
        const int beforeShortParts = splash.paints;
        for (int part = 1; part < BuildingSplash::PaintEveryMilliseconds; ++part) {
            buildAShortPart();
            widgets::keepSplashPainted();
        }
        EXPECT_EQ(splash.paints, beforeShortParts);
        buildAShortPart();
        widgets::keepSplashPainted();
        EXPECT_GT(splash.paints, beforeShortParts);

        // A splash closed during the building is left closed.
        splash.hide();
        const int hidden = splash.paints;
        buildOnePart();
        widgets::keepSplashPainted();
        EXPECT_EQ(splash.paints, hidden);
        EXPECT_FALSE(splash.isVisible());
        splash.show();
    }
    // Once the building is over (or in a window built with no splash up), the calls do nothing.
    const int after = splash.paints;
    buildOnePart();
    widgets::keepSplashPainted();
    EXPECT_EQ(splash.paints, after);
}
