// How the main window behaves as the user meets it: showing it again, focus moving to other windows,
// mouse drags over the estimate grid's titles, the buttons of windows still to come and help pages
// without a browser.
#include "core/help_topics.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "data/database_creation.h"
#include "platform/os/app_paths.h"
#include "platform/os/help_opener.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/dialog_places.h"
#include "platform/widgets/grid_indicator.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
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

// A settings line too long to be a setting (another program's, or a damaged file) does not keep the
// program from starting: a box names the file and the line, the window takes the other settings, and
// the close saves them without that line.
TEST(MainWindowBehaviour, ASettingsLineOverAMegabyteIsNamedAndTheStartGoesOn)
{
    int lineNumber = 0;
    test::ScopedHome home;
    {
        ProgramRun install;
        install.start();
        install.screen.State.AutoBackupOff = true;
        install.shutDown();
    }
    const QString settings = os::AppPaths::settingsFile();
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QByteArray key = "[Software\\Marrowfen Software\\CostrelX\\6.0]\n";
        const qsizetype at = text.indexOf(key);
        ASSERT_GE(at, 0);
        // The long line follows the key's line; the window's size is the user's.
        const int before = int(text.left(at).count('\n'));
        text.insert(at + key.size(), QByteArray(os::IniDocument::MaxLineBytes + 10, 'x') + "\n");
        lineNumber = before + 2;
        text = QString::fromUtf8(text)
                   .replace(QRegularExpression("\nWidth=\\d+\n"), "\nWidth=1000\n")
                   .replace(QRegularExpression("\nHeight=\\d+\n"), "\nHeight=700\n")
                   .toUtf8();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    test::MessageRecorder boxes;
    ProgramRun run;
    run.screen.show();
    ASSERT_TRUE(waitFor([&] { return run.screen.State.TrackingOn; }))
        << boxes.texts().join(" | ").toStdString();
    const QString expected =
        "Line " + QString::number(lineNumber) + " of " + settings + " is longer than 1048576 bytes";
    const auto named = std::count_if(boxes.shown().begin(), boxes.shown().end(), [&](const auto& box) {
        return box.text.startsWith(expected) && box.icon == widgets::MessageIcon::Warning;
    });
    EXPECT_EQ(named, 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(run.screen.size(), QSize(1000, 700));
    run.shutDown();
    run.screen.hide();
    EXPECT_LT(QFileInfo(settings).size(), 100000);
    os::SettingsStore store(settings);
    EXPECT_EQ(store.ignoredLines(), QList<int>{});
    EXPECT_EQ(store.readInt(core::SettingsKey, "Width", 0), 1000);
}

// Another program renames a part in place, its change counter left alone: the parts list sorted by
// description follows it after "Refresh", and again after the next choice of order, with the file's
// modification time moved or put back.
TEST(MainWindowBehaviour, TheSortedPartsFollowAnotherProgramsWriteInPlace)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    QString folder;
    {
        ProgramRun first;
        first.start();
        folder = first.screen.State.DataFolder;
        test::AppendParts(first, 3000,
                          [](int id) { return QStringLiteral("part %1").arg(id, 4, 10, QLatin1Char('0')); });
        first.screen.State.AutoBackupOff = true;
        first.shutDown();
    }
    ProgramRun run;
    run.screen.show();
    ASSERT_TRUE(waitFor([&] { return run.screen.State.TrackingOn; }));
    QTabBar* bar = run.screen.TabControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(run.screen.TabControl->indexOf(run.screen.Materials)).center());
    settle();
    auto choose = [&](const QString& order) {
        for (QRadioButton* button : run.screen.PartsSortBy->findChildren<QRadioButton*>())
            if (button->text() == order)
                QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    widgets::DBGrid* grid = run.screen.PartsGrid;
    int description = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->gridModel().columns()[static_cast<size_t>(c)].field == QLatin1String("DESC"))
            description = c;
    ASSERT_GE(description, 0);
    auto firstShown = [&] { return grid->model()->index(0, description).data().toString().trimmed(); };
    choose("Description");
    ASSERT_EQ(run.screen.PartsSortBy->items().value(run.screen.PartsSortBy->itemIndex()), "Description");
    EXPECT_EQ(firstShown(), "part 0001");

    auto renameInPlace = [&](int recno, const QByteArray& text, bool keepTimes) {
        test::WriteTextInPlace(folder, "parts.DBF", recno, "DESC", text, keepTimes);
    };
    // Each new text sorts before every earlier one.
    const struct {
        bool keepTimes;
        int renamed, renamedNext;
        QByteArray first, next;
    } cases[] = {{false, 2500, 2900, "a5 moved", "a4 again"}, {true, 1500, 700, "a3 put back", "a2 again"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepTimes ? "modification time put back" : "modification time moved");
        renameInPlace(c.renamed, c.first, c.keepTimes);
        QTest::mouseClick(run.screen.AdjustColumns, Qt::LeftButton); // "Refresh"
        settle();
        choose("Description");
        EXPECT_EQ(firstShown(), QString::fromLatin1(c.first));
        renameInPlace(c.renamedNext, c.next, c.keepTimes);
        choose("Code");
        choose("Description");
        EXPECT_EQ(firstShown(), QString::fromLatin1(c.next));
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(" | ").toStdString();
    run.screen.State.AutoBackupOff = true;
    run.shutDown();
    run.screen.hide();
}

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

    // The grid is seen on its tab.
    QTabBar* bar = w.screen.TabControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(w.screen.TabControl->indexOf(w.screen.Materials)).center());
    settle();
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
