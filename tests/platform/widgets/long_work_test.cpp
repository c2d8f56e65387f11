/*
 * Tests LongWork, which runs a long job on the GUI thread while the window stays painted but takes
 * no input. While a LongWork lives it shows the Cancel button and the wait cursor. The job calls
 * progress() or step() after each unit, and these update the bar and briefly run the event loop,
 * so paints, the Cancel click and new dialogs get through. Clicks, keys and close requests to the
 * window are dropped. Destroying the LongWork restores the cursor, hides Cancel and hands control
 * back to any outer LongWork.
 */
#include "platform/widgets/long_work.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

using namespace costrel;
using widgets::LongWork;
using widgets::LongWorkOptions;
using widgets::WorkProgress;

namespace {

// Counts paint events, so a test can tell whether the event loop ran a paint between steps.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A window as a step sees it: a button the user might click, a progress bar, a Cancel button.
struct Window {
    // Cancel starts hidden; the tests expect LongWork to show it while the work lives and hide it
    // again afterwards.
    Window()
    {
        auto* layout = new QVBoxLayout(&frame);
        other = new QPushButton(QStringLiteral("Other"));
        bar = new QProgressBar;
        cancel = new QPushButton(QStringLiteral("Cancel"));
        canvas = new PaintCounter;
        canvas->setMinimumSize(50, 50);
        for (QWidget* widget : {static_cast<QWidget*>(other), static_cast<QWidget*>(bar),
                                static_cast<QWidget*>(cancel), static_cast<QWidget*>(canvas)})
            layout->addWidget(widget);
        cancel->hide();
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        frame.resize(300, 300);
        frame.show();
        // Waiting for exposure makes later clicks and paints reach a window that is really on
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // With withCancel false, cancelButton is null: the case in which a click on Cancel must not
    // stop the work.
    LongWorkOptions options(bool withCancel = true)
    {
        LongWorkOptions result;
        result.progressBar = bar;
        result.cancelButton = withCancel ? cancel : nullptr;
        result.showStatus = [this](const QString& text) { status = text; };
        // The TheWindowPaintsBetweenSlices comment says a step that comes after a slice has passed
        // returns to the event loop. With 3 ms units in copyUnits, a 10 ms slice ends about every
        // fourth unit.
        result.sliceMilliseconds = 10;
        return result;
    }

    QWidget frame;
    QPushButton* other;
    QProgressBar* bar;
    QPushButton* cancel;
    PaintCounter* canvas;
    // Counts clicks on Other that reached its handler; the tests expect none while a LongWork
    // lives.
    int otherClicks = 0;
    QString status;
};

// Sleeps the GUI thread, so no events are handled unless a step runs the loop, as with real work.
void spend(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A layer below the window: copies units, asking after each whether to go on.
int copyUnits(int units, const WorkProgress& progress)
{
    // Returns the number of units done. If progress returns false after the 5th unit, the result
    // is 5.
    for (int unit = 0; unit < units; ++unit) {
        spend(3);
        if (!progress(unit + 1, units))
            return unit + 1;
    }
    return units;
}

TEST(LongWorkTest, ClicksAndKeysDuringTheWorkDoNothing)
{
    Window window;
    bool clicked = false;
    // A zero-delay timer fires only when the event loop runs, which here is inside a step during
    // the work. So these clicks and keys arrive while the LongWork lives.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(window.other, Qt::LeftButton);
        window.other->setFocus();
        QTest::keyClick(window.other, Qt::Key_Space);
        QTest::keyClick(window.other, Qt::Key_Return);
        clicked = true;
    });
    {
        LongWork work(window.options());
        EXPECT_TRUE(window.cancel->isVisible());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(copyUnits(20, work.progress()), 20);
        // This proves the timer really fired during the work rather than after it.
        EXPECT_TRUE(clicked);
        EXPECT_EQ(window.bar->value(), 20);
        EXPECT_EQ(window.bar->maximum(), 20);
    }
    // Any input that was only queued would be delivered here. A count of zero therefore shows it
    // was dropped, not deferred.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.otherClicks, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window.cancel->isVisible());

    // Afterwards the window takes input again.
    QTest::mouseClick(window.other, Qt::LeftButton);
    EXPECT_EQ(window.otherClicks, 1);
}

TEST(LongWorkTest, InputArrivingAfterTheLastSliceIsNotDeliveredLater)
{
    Window window;
    {
        LongWork work(window.options());
        const QPoint centre = window.other->rect().center();
        const QPoint global = window.other->mapToGlobal(centre);
        // These events are posted but no step processes them. The check after the destructor shows
        // they are discarded rather than delivered once input is allowed again.
        QCoreApplication::postEvent(window.other, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                                  Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(window.other, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                                  Qt::LeftButton, Qt::NoButton, {}));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(window.otherClicks, 0);
}

TEST(LongWorkTest, CancelStopsTheWorkAtTheNextUnit)
{
    Window window;
    // The click is delivered at the first step that runs the loop. The next progress call then
    // returns false, so copied stays below 1000.
    QTimer::singleShot(0, [&] { QTest::mouseClick(window.cancel, Qt::LeftButton); });
    int copied = 0;
    {
        LongWork work(window.options());
        copied = copyUnits(1000, work.progress());
        EXPECT_TRUE(work.cancelled());
    }
    EXPECT_LT(copied, 1000);
    EXPECT_FALSE(window.cancel->isVisible());
    EXPECT_EQ(window.otherClicks, 0);
}

TEST(LongWorkTest, WithoutCancelButtonTheWorkRunsToItsEnd)
{
    Window window;
    // No cancelButton is passed, so this click on the hidden button must not cancel the work.
    QTimer::singleShot(0, [&] { QTest::mouseClick(window.cancel, Qt::LeftButton); });
    LongWork work(window.options(false));
    EXPECT_FALSE(window.cancel->isVisible());
    EXPECT_EQ(copyUnits(30, work.progress()), 30);
    EXPECT_FALSE(work.cancelled());
}

TEST(LongWorkTest, TheWindowPaintsBetweenSlices)
{
    Window window;
    LongWork work(window.options());
    // Flushes pending paints first, so each check below counts only the paint requested by
    // update().
    QCoreApplication::processEvents();
    // Every unit outlasts the slice, so every step returns to the event loop: what the window asked to
    // have painted during the unit is painted by the step after it.
    for (int unit = 0; unit < 10; ++unit) {
        spend(15);
        const int before = window.canvas->paints;
        window.canvas->update();
        work.step(unit + 1, 10);
        EXPECT_GT(window.canvas->paints, before) << "unit " << unit;
    }
}

TEST(LongWorkTest, StatusTextIsShownAtOnce)
{
    Window window;
    LongWork work(window.options());
    work.status(QStringLiteral("Receiving"));
    EXPECT_EQ(window.status, "Receiving");
}

TEST(LongWorkTest, ClosingTheWindowWaitsForTheWork)
{
    Window window;
    QTimer::singleShot(0, [&] {
        QCloseEvent close; // as from the window's close box
        // Marks the event as spontaneous, as if the window system had sent it, so LongWork treats
        // it like the user's close box.
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::sendEvent(&window.frame, &close);
    });
    {
        LongWork work(window.options());
        copyUnits(20, work.progress());
    }
    // Still visible: a close request during the work is refused.
    EXPECT_TRUE(window.frame.isVisible());
}

TEST(LongWorkTest, AWindowOpenedDuringTheWorkTakesInput)
{
    Window window;
    int boxClicks = 0;
    QTimer::singleShot(0, [&] {
        // This dialog opens during the work: its OK button must take the click while Other still
        // gets none.
        QDialog box;
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        QObject::connect(ok, &QPushButton::clicked, [&] { ++boxClicks; });
        box.show();
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::mouseClick(window.other, Qt::LeftButton);
    });
    {
        LongWork work(window.options());
        copyUnits(20, work.progress());
    }
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(window.otherClicks, 0);
}

TEST(LongWorkTest, NestedWorkHandsCancelBackToTheOuterWork)
{
    Window window;
    QPushButton innerCancel(QStringLiteral("Stop"), &window.frame);
    LongWork outer(window.options());
    {
        LongWorkOptions innerOptions;
        innerOptions.cancelButton = &innerCancel;
        LongWork inner(innerOptions);
        // current() is the innermost live LongWork. Only its Cancel button counts, and the outer
        // one becomes current again once the inner is destroyed.
        EXPECT_EQ(LongWork::current(), &inner);
        QTest::mouseClick(window.cancel, Qt::LeftButton); // the outer Cancel is not the inner work's
        EXPECT_FALSE(outer.cancelled());
        QTest::mouseClick(&innerCancel, Qt::LeftButton);
        EXPECT_TRUE(inner.cancelled());
    }
    EXPECT_EQ(LongWork::current(), &outer);
    QTest::mouseClick(window.cancel, Qt::LeftButton);
    EXPECT_TRUE(outer.cancelled());
}

TEST(LongWorkTest, LargeTotalsFitTheBar)
{
    Window window;
    LongWork work(window.options());
    // 2^40 is beyond the int range of QProgressBar, so the bar must scale the value; halfway
    // should read about 0.5 of the maximum.
    const qint64 total = qint64(1) << 40;
    work.step(total / 2, total);
    EXPECT_NEAR(double(window.bar->value()) / window.bar->maximum(), 0.5, 0.001);
}

} // namespace
