// Windows open on the screen: a dialog whole inside the available area, the main window with its
// title bar in reach, and the position given and read back is the frame's.
#include "platform/widgets/screen_fit.h"

#include "platform/widgets/fixed_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace costrel::widgets;

namespace {

const QRect Area(0, 30, 1600, 940); // a screen 1600 x 1000 with a panel 30 high at each edge

struct CornerCase {
    const char* what;
    QPoint wanted;
    QSize frame;
    QPoint whole;     // the corner that keeps the frame whole inside
    QPoint reachable; // the corner that keeps the title bar in reach (title 20 high)
};

const CornerCase cornerCases[] = {
    {"inside stays", {100, 200}, {400, 300}, {100, 200}, {100, 200}},
    {"above the top", {100, -20}, {400, 300}, {100, 30}, {100, 30}},
    {"under the top panel", {100, 10}, {400, 300}, {100, 30}, {100, 30}},
    {"past the bottom", {100, 900}, {400, 300}, {100, 670}, {100, 900}},
    {"title bar under the bottom", {100, 960}, {400, 300}, {100, 670}, {100, 950}},
    {"past the right edge", {1500, 200}, {400, 300}, {1200, 200}, {1500, 200}},
    {"all but a sliver off the right", {1550, 200}, {400, 300}, {1200, 200}, {1500, 200}},
    {"all but a sliver off the left", {-350, 200}, {400, 300}, {0, 200}, {-300, 200}},
    {"larger than the area", {-50, -50}, {1700, 1100}, {0, 30}, {-50, 30}},
    {"larger, far right", {900, 500}, {1700, 1100}, {0, 30}, {900, 500}},
};

TEST(ScreenFit, CornersForAWholeFrameAndForAReachableTitleBar)
{
    for (const CornerCase& c : cornerCases) {
        EXPECT_EQ(FrameCornerInside(c.wanted, c.frame, Area), c.whole) << c.what;
        EXPECT_EQ(ReachableFrameCorner(c.wanted, c.frame, 20, Area), c.reachable) << c.what;
    }
    // Without a screen the wanted corner is kept.
    EXPECT_EQ(FrameCornerInside({-5, -5}, {10, 10}, QRect()), QPoint(-5, -5));
}

// A dialog centred as it shows: its frame, title bar and all, in the middle of the screen, whatever
// frame the window manager draws, and the position given while its native window exists but its frame
// is not known yet is its inside's, the frame still to come counted.
TEST(ScreenFit, ACentredFrameHasItsMiddleInTheMiddleOfTheScreenWhateverItsMargins)
{
    const struct {
        const char* what;
        QMargins margins;
    } cases[] = {
        {"no frame", {}},
        {"a title bar and thin borders", {1, 23, 1, 1}},
        {"a tall title bar and thick borders", {4, 30, 4, 4}},
        {"odd margins", {3, 21, 2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QSize inside : {QSize(825, 544), QSize(401, 233)}) {
            const QPoint corner = CentredFrameCorner(inside, c.margins, Area);
            const QRect frame(corner, inside.grownBy(c.margins));
            // Within half a pixel of the middle either way (a frame of odd size cannot be exact).
            EXPECT_LE(std::abs((frame.left() - Area.left()) - (Area.right() - frame.right())), 1);
            EXPECT_LE(std::abs((frame.top() - Area.top()) - (Area.bottom() - frame.bottom())), 1);

            // Not created yet, or framed already: the position is the frame's.
            EXPECT_EQ(MoveForFrameCorner(corner, c.margins, false, false), corner);
            EXPECT_EQ(MoveForFrameCorner(corner, c.margins, true, true), corner);
            // Created and not framed yet: the inside goes where the frame leaves it.
            const QPoint insideCorner = MoveForFrameCorner(corner, c.margins, true, false);
            EXPECT_EQ(QRect(insideCorner, inside).marginsAdded(c.margins), frame);
        }
    }
}

// The frame a window shows with: its own once shown.
QMargins marginsOf(const QWidget& w)
{
    const QRect frame = w.frameGeometry(), inside = w.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

TEST(ScreenFit, AWindowPlacedBeforeItIsShownHasItsFrameWhereAskedAndWholeOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget shown; // a window already on the screen tells the frame the next one will get
    shown.resize(200, 100);
    shown.show();
    ASSERT_FALSE(marginsOf(shown).isNull()) << "the platform draws no frame: nothing to tell apart";

    QWidget window;
    window.resize(300, 200);
    const QPoint corner = area.topLeft() + QPoint(40, 50);
    PlaceFrameOnScreen(window, corner, ScreenFit::Whole);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), corner);
    EXPECT_EQ(window.pos(), corner);
    EXPECT_NE(window.geometry().topLeft(), corner);

    // Larger than the screen and above it: shrunk to the area, the whole frame inside it.
    QWidget large;
    large.resize(area.width() + 200, area.height() + 200);
    PlaceFrameOnScreen(large, area.topLeft() - QPoint(10, 40), ScreenFit::Whole);
    large.show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(large.frameGeometry()))
        << large.frameGeometry().x() << "," << large.frameGeometry().y() << " "
        << large.frameGeometry().width() << "x" << large.frameGeometry().height();

    // Shown again after it was closed, at the corner it was closed at.
    const QPoint moved = area.topLeft() + QPoint(70, 90);
    window.move(moved);
    QApplication::processEvents();
    const QPoint closedAt = window.pos();
    window.hide();
    PlaceFrameOnScreen(window, closedAt, ScreenFit::Whole);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), moved);
}

// A window kept on a larger screen (its corner and size from a screen 1600 x 1000), placed as the main
// window is placed, by its title bar: when it shows it is whole inside this screen, its frame counted.
::testing::AssertionResult frameWholeInside(const QWidget& window, const QRect& area)
{
    const QRect frame = window.frameGeometry();
    if (area.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                         << frame.height() << " is not inside the screen";
}

// A fixed dialog centred at its first showing, with the program's window already on the screen: its
// frame lies in the middle of the available area. (Run under a window manager, this is where the
// frame's title bar is told apart from the inside.)
TEST(ScreenFit, AFixedDialogOpensWithItsFrameInTheMiddleOfTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget program;
    program.resize(890, 612);
    program.show();
    // A window manager frames a window a moment after it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marginsOf(program).isNull(); }))
        << "the platform draws no frame: nothing to tell apart";

    QDialog dialog(&program, SystemMenuOnlyFlags(false));
    dialog.setFixedSize(825, 544);
    CentreOnScreenAtFirstShow(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marginsOf(dialog).isNull(); }));
    // The frame in the middle either way, within a pixel (a frame of odd size cannot be exact); a
    // window manager may take a moment to carry out the last move.
    auto centred = [&] {
        const QRect frame = dialog.frameGeometry();
        return std::abs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1 &&
               std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1;
    };
    const bool inTheMiddle = QTest::qWaitFor(centred);
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(inTheMiddle) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                             << " in " << area.width() << "x" << area.height();
}

TEST(ScreenFit, AWindowKeptOnALargerScreenComesBackWholeInsideThisOne)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(area.width() + 320, area.height() + 200);
    PlaceFrameOnScreen(window, area.topLeft() + QPoint(area.width() / 2, 60), ScreenFit::TitleBar);
    FitWholeOnScreenWhenFramed(window);
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(marginsOf(window).isNull()) << "the platform draws no frame: nothing to tell apart";
    EXPECT_TRUE(frameWholeInside(window, area));

    // Afterwards the user's own place stands, even partly off the screen.
    const QPoint off = area.topLeft() + QPoint(area.width() - 100, 40);
    window.move(off);
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), off);
}

// A main window whose smallest size is the whole screen (890 x 612 on a screen of that size): kept at
// a larger size, it comes back inside the screen with its frame, smaller than its smallest size.
TEST(ScreenFit, AWindowWhoseSmallestSizeIsTheScreenComesBackWholeWithItsFrame)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget shown; // tells the frame the window will get
    shown.resize(200, 100);
    shown.show();
    QApplication::processEvents();
    QWidget window;
    window.setMinimumSize(area.size());
    window.resize(area.width() + 388, area.height() + 163);
    PlaceFrameOnScreen(window, area.topLeft() + QPoint(40, 30), ScreenFit::TitleBar);
    FitWholeOnScreenWhenFramed(window);
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(marginsOf(window).isNull()) << "the platform draws no frame: nothing to tell apart";
    EXPECT_TRUE(frameWholeInside(window, area));
    EXPECT_EQ(window.frameGeometry().size(), area.size());

    // Placed whole before it shows, it is shrunk to the room the screen leaves as well.
    QWidget other;
    other.setMinimumSize(area.size() + QSize(20, 20));
    other.resize(other.minimumSize());
    PlaceFrameOnScreen(other, area.topLeft(), ScreenFit::Whole);
    EXPECT_EQ(other.size().grownBy(marginsOf(shown)), area.size());
}

} // namespace
