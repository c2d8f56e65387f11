// A window whose title bar may carry no buttons goes without the window manager's frame and carries
// its own title strip: the title whole, no button of any kind, and the strip moves the window.
#include "platform/widgets/buttonless_title.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace costrel::widgets;

namespace {

struct Built {
    std::unique_ptr<QDialog> dialog;
    QLineEdit* edit = nullptr;
    QWidget* strip = nullptr;
};

Built buttonlessDialog(const QString& title)
{
    Built b;
    b.dialog =
        std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    b.dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(b.dialog.get());
    b.edit = new QLineEdit(b.dialog.get());
    layout->addWidget(b.edit);
    layout->addWidget(new QPushButton(QStringLiteral("Ok"), b.dialog.get()));
    UseButtonlessTitleBar(*b.dialog);
    b.dialog->setFixedSize(b.dialog->sizeHint().expandedTo(b.dialog->minimumSize()));
    b.strip = b.dialog->findChild<QWidget*>(QLatin1String(ButtonlessTitleName));
    return b;
}

TEST(ButtonlessTitle, TheWindowAsksForNoFrameAndItsStripShowsTheWholeTitleAboveTheControls)
{
    for (const QString& title : {QStringLiteral("Edit Bid Number"), QStringLiteral("Edit hours and minutes"),
                                 QStringLiteral("Specify bid document shape colors")}) {
        Built b = buttonlessDialog(title);
        b.dialog->show();
        QApplication::processEvents();
        const Qt::WindowFlags flags = b.dialog->windowFlags();
        EXPECT_TRUE(flags & Qt::FramelessWindowHint) << title.toStdString();
        EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint))
            << title.toStdString();
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint) << "kept: " << title.toStdString();
        EXPECT_EQ(b.dialog->windowType(), Qt::Dialog);

        ASSERT_NE(b.strip, nullptr);
        QFont bold = b.strip->font();
        EXPECT_TRUE(bold.bold());
        EXPECT_GE(b.strip->width(), QFontMetrics(bold).horizontalAdvance(title)) << title.toStdString();
        EXPECT_EQ(b.strip->x(), 1) << "inside the border";
        EXPECT_EQ(b.strip->width(), b.dialog->width() - 2);
        // The controls start below the strip; nothing of the strip is a button.
        EXPECT_GT(b.edit->y(), b.strip->geometry().bottom()) << title.toStdString();
        EXPECT_TRUE(b.strip->findChildren<QAbstractButton*>().isEmpty());
    }
}

TEST(ButtonlessTitle, DraggingTheStripMovesTheWindowAndTypingStillReachesItsControls)
{
    Built b = buttonlessDialog(QStringLiteral("Edit Bid Number"));
    b.dialog->move(100, 120);
    b.dialog->show();
    QApplication::processEvents();
    const QPoint before = b.dialog->pos();
    const QPoint grip = b.strip->rect().center();
    QTest::mousePress(b.strip, Qt::LeftButton, {}, grip);
    QTest::mouseMove(b.strip, grip + QPoint(30, 20));
    QTest::mouseRelease(b.strip, Qt::LeftButton, {}, grip + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(b.dialog->pos(), before + QPoint(30, 20));

    // A click on the strip after the drag moves nothing.
    QTest::mouseClick(b.strip, Qt::LeftButton, {}, grip);
    EXPECT_EQ(b.dialog->pos(), before + QPoint(30, 20));

    b.edit->setFocus();
    QTest::keyClicks(b.edit, QStringLiteral("42.5"));
    EXPECT_EQ(b.edit->text(), QStringLiteral("42.5"));
}

// A dialog whose controls are placed by hand keeps its client area as designed below the strip.
TEST(ButtonlessTitle, ControlsPlacedByHandMoveUnderTheStripAndTheFixedWindowGrowsByIt)
{
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QStringLiteral("Find an Assembly"));
    dialog.setFixedSize(281, 125);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(10, 12, 261, 24);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    close->setGeometry(146, 64, 75, 27);
    close->hide(); // hidden ones too: they show in their place later
    UseButtonlessTitleBar(dialog);
    auto* strip = dialog.findChild<QWidget*>(QLatin1String(ButtonlessTitleName));
    ASSERT_NE(strip, nullptr);
    const int top = 1 + strip->height();
    EXPECT_EQ(edit->geometry(), QRect(11, 12 + top, 261, 24));
    EXPECT_EQ(close->geometry(), QRect(147, 64 + top, 75, 27));
    EXPECT_EQ(dialog.minimumSize(), QSize(283, 126 + top));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(283, 126 + top));
    EXPECT_EQ(strip->geometry(), QRect(1, 1, 281, strip->height()));
}

// A window that may change size is stretched from its left, right and bottom edges and the corners
// between them, as the manager's frame would let it be, never below its least size; a window of one
// size is not stretched at all. Controls placed by hand find their room in the contents rectangle.
TEST(ButtonlessTitle, AStretchableWindowIsStretchedFromItsEdgesAndAFixedOneIsNot)
{
    struct Stretch {
        const char* name;
        QPoint at; // where the press is, from the window's bottom-right corner
        QPoint by;
        QRect expected; // from the window's geometry before
    };
    const QRect start(200, 150, 400, 300);
    const Stretch cases[] = {
        {"right edge", {-2, -150}, {40, 25}, QRect(200, 150, 440, 300)},
        {"bottom edge", {-200, -2}, {40, 25}, QRect(200, 150, 400, 325)},
        {"bottom-right corner", {-2, -2}, {40, 25}, QRect(200, 150, 440, 325)},
        {"left edge", {-398, -150}, {-30, 10}, QRect(170, 150, 430, 300)},
        {"bottom-left corner", {-398, -2}, {30, -20}, QRect(230, 150, 370, 280)},
        {"below the least size", {-2, -2}, {-300, -250}, QRect(200, 150, 340, 250)},
        {"inside, away from the edges", {-200, -150}, {40, 25}, QRect(200, 150, 400, 300)},
    };
    for (const Stretch& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        dialog.setWindowTitle(QStringLiteral("Update Roof notes"));
        UseButtonlessTitleBar(dialog);
        dialog.setMinimumSize(340, 250);
        dialog.setGeometry(start);
        dialog.show();
        QApplication::processEvents();
        ASSERT_EQ(dialog.geometry(), start);
        const QPoint press = QPoint(dialog.width(), dialog.height()) + c.at;
        QTest::mousePress(&dialog, Qt::LeftButton, {}, press);
        QTest::mouseMove(&dialog, press + c.by);
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, press + c.by);
        QApplication::processEvents();
        EXPECT_EQ(dialog.geometry(), c.expected);
        const auto* strip = dialog.findChild<QWidget*>(QLatin1String(ButtonlessTitleName));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->width(), dialog.width() - 2);
        EXPECT_EQ(dialog.contentsRect(),
                  QRect(1, strip->height() + 1, dialog.width() - 2, dialog.height() - strip->height() - 2));
    }

    Built fixed = buttonlessDialog(QStringLiteral("Edit Bid Number"));
    fixed.dialog->show();
    QApplication::processEvents();
    const QRect before = fixed.dialog->geometry();
    const QPoint corner(fixed.dialog->width() - 2, fixed.dialog->height() - 2);
    QTest::mousePress(fixed.dialog.get(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(fixed.dialog.get(), corner + QPoint(40, 25));
    QTest::mouseRelease(fixed.dialog.get(), Qt::LeftButton, {}, corner + QPoint(40, 25));
    EXPECT_EQ(fixed.dialog->geometry(), before);
}

} // namespace
