// The main window as it is drawn: the program's font keeps every title and caption inside the
// widths the window was designed with, the tabs sit beside the top buttons down to the smallest
// window, hints break into their paragraphs, the status bar shows its panels and every window has
// the program's icon. With COSTREL_SHOTS_DIR set, the tabs and a hint are also saved as pictures.
#include "core/application_look.h"
#include "core/main_screen.h"
#include "core/window_layout.h"
#include "platform/widgets/db_grid.h"
#include "program_fixture.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <gtest/gtest.h>

#include <set>

using namespace costrel;

namespace {

// Runs the event loop five times, because events queued while earlier ones are handled (layout
// requests after show or resize, for example) would otherwise still be pending when a test reads
// geometry.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The look is applied once for the whole suite, so every screen these tests build uses the
// program's font and style. Both helpers return an empty list when everything fits, so a test
// compares against QStringList() and the failure message lists each offender.
class MainWindowLook : public ::testing::Test {
protected:
    static void SetUpTestSuite() { core::ApplyApplicationLook(*qApp); }

    // Titles of the visible columns wider than their cells, as "grid: title (text > cell)".
    static QStringList clippedTitles(core::TMainScreen& screen, const std::set<QString>& skipFillOf = {})
    {
        QStringList clipped;
        for (widgets::DBGrid* grid : screen.findChildren<widgets::DBGrid*>()) {
            QHeaderView* header = grid->horizontalHeader();
            // The header margin applies on both sides of a title, so it is doubled. For example, a
            // margin metric of 4 and a title 60 px wide need 68 px.
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QFontMetrics metrics(header->font());
            // The value -1 matches no column index, so no column is skipped unless the grid has a
            // fill rule and its name is in skipFillOf. If several rules name the same grid, the
            // last one wins.
            int fill = -1;
            for (const core::FillRule& rule : core::FillRules())
                if (grid->objectName() == QLatin1String(rule.grid) && skipFillOf.count(grid->objectName()))
                    fill = rule.fill;
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const int width = grid->columnWidth(c);
                // Zero-width and hidden columns show no title. The fill column is exempt only when
                // the caller asked for it.
                if (width == 0 || grid->isColumnHidden(c) || c == fill)
                    continue;
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                const int needed = metrics.horizontalAdvance(title) + margin;
                // A 92 px need in an 80 px column is reported with "(92 > 80)" after the grid name
                // and title.
                if (needed > width)
                    clipped << QStringLiteral("%1: %2 (%3 > %4)")
                                   .arg(grid->objectName(), title)
                                   .arg(needed)
                                   .arg(width);
            }
        }
        return clipped;
    }

    // Reports each push button whose caption's advance plus 8 exceeds the button's width, in the
    // same "name: text (needed > width)" form. Buttons with no text are skipped.
    static QStringList clippedCaptions(core::TMainScreen& screen)
    {
        QStringList clipped;
        for (QPushButton* button : screen.findChildren<QPushButton*>()) {
            if (button->text().isEmpty())
                continue;
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 8;
            if (needed > button->width())
                clipped << QStringLiteral("%1: %2 (%3 > %4)")
                               .arg(button->objectName(), button->text())
                               .arg(needed)
                               .arg(button->width());
        }
        return clipped;
    }
};

TEST_F(MainWindowLook, TheProgramFontIsTheSmallSansSerifTheLayoutWasMeasuredIn)
{
    // QFontInfo reports the font the system actually matched, not the one requested, so a missing
    // family fails here instead of passing silently.
    const QFontInfo font(QApplication::font());
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), core::ApplicationFontPixels);
}

TEST_F(MainWindowLook, EveryGridTitleAndButtonCaptionFitsItsCell)
{
    // The screen is first checked before it is shown or resized, at its designed widths, and then
    // at each of the two sizes below.
    core::TMainScreen screen;
    screen.State.StartAborted = true;
    // As designed, then laid out at the smallest and at a large window. At the smallest window the
    // columns that fill what the others leave may be narrower than their titles; every other
    // column keeps its designed width.
    EXPECT_EQ(clippedTitles(screen), QStringList());
    EXPECT_EQ(clippedCaptions(screen), QStringList());
    // These are the names of every grid that has a fill rule. They are passed to clippedTitles
    // only at the 890 px width, where fill columns may be narrower than their titles.
    std::set<QString> fillColumns;
    for (const core::FillRule& rule : core::FillRules())
        fillColumns.insert(QString::fromLatin1(rule.grid));
    for (QSize size : {QSize(890, 600), QSize(1600, 1000)}) {
        screen.resize(size);
        screen.show();
        settle();
        // FormResize is called after the events have settled, so the layout code works from the
        // size the window actually took.
        screen.FormResize();
        const bool smallest = size.width() == 890;
        EXPECT_EQ(clippedTitles(screen, smallest ? fillColumns : std::set<QString>{}), QStringList())
            << size.width();
        EXPECT_EQ(clippedCaptions(screen), QStringList()) << size.width();
    }
}

TEST_F(MainWindowLook, TabsSitBesideTheTopButtonsDownToTheSmallestWindow)
{
    core::TMainScreen screen;
    screen.State.StartAborted = true;
    for (int width : {890, 1000, 1020, 1400}) {
        screen.resize(width, 600);
        screen.show();
        settle();
        screen.FormResize();
        const QTabBar* bar = screen.TabControl->tabBar();
        // The bar's top-left is mapped from the tab widget into screen coordinates. tabRect is in
        // bar coordinates, so adding its right edge gives the last tab's right edge in screen
        // coordinates, which can then be compared with AdjustColumns.
        const int stripRight = screen.TabControl->mapTo(&screen, bar->geometry().topLeft()).x() +
                               bar->tabRect(bar->count() - 1).right();
        EXPECT_EQ(screen.TabControl->y(), 11) << width;
        EXPECT_LT(stripRight, screen.AdjustColumns->x()) << width;
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                << width;
        // The four top buttons in one row inside the window.
        EXPECT_LE(screen.AllHelp->geometry().right(), width) << width;
        EXPECT_EQ(screen.AllHelp->y(), screen.AdjustColumns->y()) << width;
    }
    // The Utilities buttons are one column of equal widths.
    auto* importItems = screen.findChild<QPushButton*>("CallImportQBItems");
    auto* setup = screen.findChild<QPushButton*>("SetupCW");
    ASSERT_TRUE(importItems && setup);
    EXPECT_EQ(importItems->width(), setup->width());
}

TEST_F(MainWindowLook, AHintOfTwoParagraphsBreaksIntoThem)
{
    // Each "\r" paragraph break becomes "\n", and "\r\n" collapses to a single "\n".
    EXPECT_EQ(core::HintText("Refresh database.\r\rAdjust column widths to fit screen size."),
              "Refresh database.\n\nAdjust column widths to fit screen size.");
    EXPECT_EQ(core::HintText("One\r\nTwo"), "One\nTwo");

    core::TMainScreen screen;
    screen.State.StartAborted = true;
    screen.resize(890, 600);
    screen.show();
    settle();
    for (QWidget* owner :
         {static_cast<QWidget*>(screen.AdjustColumns), static_cast<QWidget*>(screen.EstimateGrid)}) {
        // Shown as a hover shows it.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), owner->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers the ToolTip event synchronously, so the widget shows its hint just as
        // it would after a hover at (5, 5).
        QApplication::sendEvent(owner, &hover);
        settle();
        QLabel* tip = nullptr;
        // The tooltip is a top-level widget of class QTipLabel. If more than one is visible, the
        // last one found is used.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        ASSERT_NE(tip, nullptr) << owner->objectName().toStdString();
        EXPECT_TRUE(tip->text().contains("\n\n"));
        const int line = tip->fontMetrics().height();
        // At least three line heights: two paragraphs with a blank line between them. The width
        // bound checks that the text wraps instead of running out in one line.
        EXPECT_GE(tip->sizeHint().height(), 3 * line) << owner->objectName().toStdString();
        EXPECT_LT(tip->sizeHint().width(), 520) << owner->objectName().toStdString();
        const QString shots = qEnvironmentVariable("COSTREL_SHOTS_DIR");
        if (!shots.isEmpty())
            tip->grab().save(QDir(shots).filePath(QStringLiteral("hint-%1.png").arg(owner->objectName())));
        // Hiding the tip before the next owner is tried ensures the label found next belongs to
        // that owner.
        QToolTip::hideText();
        settle();
    }
}

TEST_F(MainWindowLook, TheStatusBarShowsItsTwoPanels)
{
    core::TMainScreen screen;
    screen.State.StartAborted = true;
    screen.resize(890, 600);
    screen.show();
    settle();
    screen.FormResize();
    for (int i = 0; i < 2; ++i) {
        auto* panel = screen.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_NE(panel->frameShape(), QFrame::NoFrame);
        // The expected width comes from the same layout function, given the 890 px window less
        // 120.
        EXPECT_EQ(panel->width(), core::StatusPanelWidth(890 - 120));
    }
}

TEST_F(MainWindowLook, EveryWindowHasTheProgramIcon)
{
    EXPECT_FALSE(core::ApplicationIcon().isNull());
    EXPECT_FALSE(core::ApplicationIcon().pixmap(32).isNull());
    core::TMainScreen screen;
    // Copies of one QIcon share a cache key, so equal keys show the screen uses the application's
    // icon itself, not merely an icon with the same pixels.
    EXPECT_EQ(screen.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// Pictures of every tab at the smallest and a large window, from a started program.
TEST_F(MainWindowLook, PicturesOfEveryTab)
{
    const QString shots = costrel::test::shotsFolder();
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(shots);
    test::ScopedHome home;
    test::ProgramRun run;
    run.screen.show();
    QDeadlineTimer deadline(20000);
    // Pumps events in 20 ms slices for up to 20 s until tracking starts. The ASSERT below ends the
    // test if it never does.
    while (!run.screen.State.TrackingOn && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(run.screen.State.TrackingOn);
    for (QSize size : {QSize(890, 600), QSize(1600, 1000)}) {
        run.screen.resize(size);
        settle();
        for (int tab = 0; tab < run.screen.TabControl->count(); ++tab) {
            run.screen.TabControl->setCurrentIndex(tab);
            // Text is set again on every tab, so both status panels show something in each
            // picture.
            run.screen.setStatusText(0, QStringLiteral("Panel 0"));
            run.screen.setStatusText(1, QStringLiteral("Panel 1"));
            settle();
            // Files are named from the tab index and window size, for example tab3-890x600.png.
            EXPECT_TRUE(run.screen.grab().save(QDir(shots).filePath(
                QStringLiteral("tab%1-%2x%3.png").arg(tab).arg(size.width()).arg(size.height()))));
        }
    }
}

} // namespace
