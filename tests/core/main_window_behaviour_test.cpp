// How the main window behaves as the user meets it: showing it again, focus moving to other windows,
// mouse drags over the estimate grid's titles, the buttons of windows still to come and help pages
// without a browser.
#include "core/help_topics.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "data/database_creation.h"
#include "platform/os/app_paths.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/dialog_places.h"
#include "platform/widgets/grid_indicator.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <optional>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A window with its grids laid out but no start-up (as after another copy was found).
struct ShownWindow {
    test::TempFolder folder;
    data::TEstimateData data;
    core::TMainScreen screen;
    ShownWindow()
    {
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        screen.AttachData(&data);
        screen.State.StartAborted = true; // FormShow loads and starts nothing
        screen.State.DatabaseOpen = true;
        screen.State.StartupDone = true;
        screen.resize(1400, 900);
        screen.show();
        settle();
    }
};

// Drags a divider of a grid's title row with the left button, as the mouse does it.
void dragTitleDivider(QHeaderView* header, int x, int dx)
{
    QWidget* viewport = header->viewport();
    const int y = header->height() / 2;
    auto send = [&](QEvent::Type type, int at, Qt::MouseButtons buttons) {
        const QPointF local(at, y);
        QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, x, Qt::LeftButton);
    send(QEvent::MouseMove, x + dx / 2, Qt::LeftButton);
    send(QEvent::MouseMove, x + dx, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, x + dx, Qt::NoButton);
}

int rightEdge(QHeaderView* header, int column)
{
    return header->sectionViewportPosition(column) + header->sectionSize(column) - 2;
}

} // namespace

TEST(MainWindowBehaviour, ShowingTheWindowAgainRunsNoStartUpStep)
{
    test::ScopedHome home;
    ProgramRun run;
    run.screen.show();
    ASSERT_TRUE(waitFor([&] { return run.screen.State.TrackingOn; }));
    run.screen.showMaximized();
    settle();
    run.screen.PartsSortBy->setItemIndex(2);
    run.screen.EstimateSortBy->setItemIndex(3);
    const QStringList callsBefore = run.services.calls();
    const bool maximized = run.screen.isMaximized();

    using Action = std::function<void()>;
    const std::pair<const char*, Action> actions[] = {
        {"minimise and restore",
         [&] {
             run.screen.showMinimized();
             settle();
             run.screen.showMaximized();
         }},
        {"hide and show",
         [&] {
             run.screen.hide();
             settle();
             run.screen.show();
         }},
    };
    for (const auto& [name, action] : actions) {
        action();
        settle();
        EXPECT_FALSE(run.screen.Start->isActive()) << name;
        EXPECT_EQ(run.screen.PartsSortBy->itemIndex(), 2) << name;
        EXPECT_EQ(run.screen.EstimateSortBy->itemIndex(), 3) << name;
        EXPECT_EQ(run.screen.isMaximized(), maximized) << name;
        EXPECT_EQ(run.services.calls(), callsBefore) << name;
    }
}

TEST(MainWindowBehaviour, AnotherWindowBecomingActiveRunsNoTabExitOrEnter)
{
    ShownWindow w;
    core::TMainScreen& screen = w.screen;
    int partsFilters = 0;
    screen.Hooks.ApplyPartsFilter = [&](const QString&) { ++partsFilters; };
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.activateWindow();
    settle();
    screen.PartsGrid->setFocus();
    settle();
    ASSERT_EQ(partsFilters, 1); // entering the page by focus
    screen.setStatusText(0, "12 parts");

    // A window of its own (as the find window is) takes the focus, then gives it back.
    QLineEdit other;
    other.show();
    other.activateWindow();
    settle();
    other.setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), &other);
    EXPECT_EQ(screen.statusText(0), "12 parts"); // no exit steps
    screen.activateWindow();
    settle();
    screen.PartsGrid->setFocus();
    settle();
    EXPECT_EQ(partsFilters, 1); // no enter steps: the filter of a find stays

    // Focus moving to a control outside the page is a real exit.
    screen.AdjustColumns->setFocus();
    settle();
    EXPECT_EQ(screen.statusText(0), "");
}

TEST(MainWindowBehaviour, ADragOfTheMetersTitleIsRemembered)
{
    ShownWindow w;
    widgets::DBGrid* grid = w.screen.EstimateGrid;
    QHeaderView* header = grid->horizontalHeader();
    const int before = grid->columnWidth(10);
    dragTitleDivider(header, rightEdge(header, 10), 25);
    EXPECT_EQ(grid->columnWidth(10), before + 25);
    EXPECT_EQ(w.screen.EstimateColumnWidths[10], before + 25);

    // Hidden, the column keeps the width remembered for it.
    grid->setColumnWidth(10, 0);
    dragTitleDivider(header, rightEdge(header, 9), 5);
    EXPECT_EQ(w.screen.EstimateColumnWidths[10], before + 25);
}

TEST(MainWindowBehaviour, AHiddenColumnCannotBeDraggedOpen)
{
    ShownWindow w;
    widgets::DBGrid* grid = w.screen.EstimateGrid;
    QHeaderView* header = grid->horizontalHeader();
    grid->setColumnWidth(11, 0); // Feet hidden
    const int meters = grid->columnWidth(10);

    // Just right of the divider between Meters and Inches: the hidden Feet column's grip.
    dragTitleDivider(header, header->sectionViewportPosition(12) + 1, 30);
    EXPECT_EQ(grid->columnWidth(11), 0);
    // Left of it, Meters is resized as usual.
    dragTitleDivider(header, rightEdge(header, 10), 10);
    EXPECT_EQ(grid->columnWidth(11), 0);
    EXPECT_EQ(grid->columnWidth(10), meters + 10);
    // Shown again by the program, it can be resized again.
    grid->setColumnWidth(11, 53);
    dragTitleDivider(header, rightEdge(header, 11), 7);
    EXPECT_EQ(grid->columnWidth(11), 60);
}

TEST(MainWindowBehaviour, TheGridSelectsOneCellAndItsIndicatorMarksTheCurrentRowWithoutNumbers)
{
    ShownWindow w;
    widgets::DBGrid* grid = w.screen.PartsGrid;
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    auto* indicator = qobject_cast<widgets::GridIndicator*>(grid->verticalHeader());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->width(), widgets::GridIndicator::Width);

    dataset::TableComponent& parts = w.data.PartsTable;
    parts.open();
    for (int id : {101, 102}) {
        w.screen.State.NewRowExpected[data::RecordKind::Parts] = true;
        parts.append();
        parts.setInteger("PARTID", id);
        parts.post();
    }
    settle();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    parts.first();
    settle();
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 1); // the cell, not the row
    EXPECT_EQ(indicator->currentRow(), 0);
    // The other row's indicator cell is plain (no number); the current one carries the mark.
    auto plain = [&](int row) {
        const QImage image = indicator->viewport()->grab().toImage();
        const int top = indicator->sectionViewportPosition(row);
        const QColor ground = image.pixelColor(1, top + 1);
        for (int y = top + 1; y < top + indicator->sectionSize(row) - 1; ++y)
            for (int x = 1; x < widgets::GridIndicator::Width - 2; ++x)
                if (image.pixelColor(x, y) != ground)
                    return false;
        return true;
    };
    EXPECT_FALSE(plain(0));
    EXPECT_TRUE(plain(1));
    parts.next();
    settle();
    EXPECT_EQ(indicator->currentRow(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 1);
}

TEST(MainWindowBehaviour, ButtonsOfWindowsStillToComeOpenThem)
{
    test::ScopedHome home;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    entry.createForms();
    core::TMainScreen& screen = *entry.mainScreen();
    const struct {
        const char* button;
        const char* window;
    } cases[] = {
        {"SetupCW", "TCWSetup"},
        {"EmptyDatabase", "TEmptyDB"},
        {"CallImportWizard", "TImportWizard"},
        {"CallImportQBItems", "TImportQBItems"},
        {"DefineEstimateFields", "TCWSetup"},
    };
    for (const auto& c : cases) {
        auto* button = screen.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        button->click();
        EXPECT_EQ(opened, c.window) << c.button;
    }
    for (const char* find : {"CallFind1", "CallFind2"}) {
        auto* form = qobject_cast<QWidget*>(entry.form("TFindAssy"));
        ASSERT_NE(form, nullptr);
        form->hide();
        screen.findChild<QPushButton*>(find)->click();
        EXPECT_TRUE(form->isVisible()) << find; // modeless
        EXPECT_FALSE(form->isModal()) << find;
    }
}

TEST(MainWindowBehaviour, AHelpPageNoBrowserTakesIsReportedWithItsFolder)
{
    struct NoBrowser : os::HelpSink {
        bool open(const QString&, const QString&) override { return false; }
    } none;
    os::installHelpSink(&none);
    test::MessageRecorder boxes;
    core::TMainScreen screen;
    screen.TabControl->setCurrentWidget(screen.LaborRates);
    screen.HelpClick();
    screen.TutorialClick();
    screen.AllHelpClick();
    os::installHelpSink(nullptr);
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text, core::HelpPageNotOpenedText("Table_of_contents.htm"));
    EXPECT_EQ(boxes.shown()[1].text, core::HelpPageNotOpenedText("Tutorial.htm"));
    EXPECT_EQ(boxes.shown()[2].text, core::HelpPageNotOpenedText("Labor_rates_tab.htm"));
    EXPECT_EQ(boxes.shown()[0].caption, "Help");
    EXPECT_TRUE(boxes.shown()[0].text.contains(os::AppPaths::helpFolder()));
}

namespace {

// Notes where the window stands when its native window is made: the window manager frames it
// there, so a corner given later than that goes to the window's inside.
class CreationWatch : public QObject {
public:
    explicit CreationWatch(QWidget& window) : window_(window) { window.installEventFilter(this); }
    std::optional<QPoint> cornerAtCreation;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::WinIdChange && !cornerAtCreation)
            cornerAtCreation = window_.pos();
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

TEST(MainWindowBehaviour, TheWindowComesBackWhereItsFrameWasOverTenRuns)
{
    test::ScopedHome home;
    const QPoint corner(60, 70); // the frame's top-left corner, as the user left it
    QSize size;
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE(start);
        ProgramRun run;
        CreationWatch watch(run.screen);
        run.screen.show();
        ASSERT_TRUE(waitFor([&] { return run.screen.State.TrackingOn; }));
        settle();
        if (start == 1) {
            run.screen.move(corner); // the user drags the window there
            settle();
            size = run.screen.size();
        } else {
            ASSERT_TRUE(watch.cornerAtCreation.has_value());
            EXPECT_EQ(*watch.cornerAtCreation, corner);
        }
        EXPECT_EQ(run.screen.frameGeometry().topLeft(), corner);
        EXPECT_NE(run.screen.geometry().topLeft(), corner) << "the platform draws no frame";
        EXPECT_EQ(run.screen.size(), size);
        run.shutDown();
    }
}

TEST(MainWindowBehaviour, KeptDialogsComeBackWhereTheirFramesWereLeftOverTenOpenings)
{
    test::ScopedHome home;
    static const bool placesKept = [] {
        widgets::KeepDialogPlaces(*qApp); // as the program's start does
        return true;
    }();
    ASSERT_TRUE(placesKept);
    const struct {
        const char* button;
        QPoint corner; // the frame's top-left corner, where the user leaves the dialog
    } cases[] = {{"SetupCW", {61, 72}}, {"EmptyDatabase", {230, 180}}, {"CallImportWizard", {15, 40}}};
    core::StartupServices services;
    core::ProgramEntry entry(services);
    entry.createForms();
    core::TMainScreen& screen = *entry.mainScreen();
    for (const auto& c : cases) {
        auto* button = screen.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        for (int opening = 1; opening <= 10; ++opening) {
            SCOPED_TRACE(std::string(c.button) + " opening " + std::to_string(opening));
            std::optional<QRect> frame, inside;
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog)
                    return;
                settle();
                frame = dialog->frameGeometry();
                inside = dialog->geometry();
                if (opening == 1) { // the user drags the frame there, as the window manager moves it
                    dialog->windowHandle()->setFramePosition(c.corner);
                    settle();
                }
                dialog->close();
            });
            button->click();
            ASSERT_TRUE(frame.has_value()) << "the dialog did not open";
            if (opening > 1) {
                EXPECT_EQ(frame->topLeft(), c.corner);
                EXPECT_NE(inside->topLeft(), c.corner) << "the platform draws no frame";
            }
        }
    }
}
