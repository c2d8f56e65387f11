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

} // namespace
