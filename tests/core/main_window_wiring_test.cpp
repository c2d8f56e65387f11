/*
 * Tests the main window once the program has started: its caption, how its grids and top buttons
 * are laid out, the change list flushed at shutdown, the pack at start-up and the grid colours
 * read from the options. Each test uses its own ScopedHome. A test that checks what was stored
 * runs one ProgramRun inside a block, shuts it down and then starts a second run on the same
 * files.
 */
#include "core/colours.h"
#include "core/main_window_controls.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// A part written as the catalog's add operation writes it, announced to the stray-row guard.
std::int64_t addPart(ProgramRun& run, std::int64_t id, bool deleted, double update)
{
    dataset::TableComponent& parts = run.data.PartsTable;
    run.screen.State.NewRowExpected[data::RecordKind::Parts] = true;
    parts.append();
    parts.setInteger("PARTID", id);
    parts.setBoolean("DELETEDX", deleted);
    parts.setNumber("UPDATE", update);
    parts.post();
    return id;
}

double updateOfPart(ProgramRun& run, std::int64_t id)
{
    dataset::TableComponent& parts = run.data.PartsTable;
    // -1 stands for a missing part and is below the 1.0 the tests compare with.
    if (!parts.locate("PARTID", id))
        return -1;
    return parts.number("UPDATE");
}

// Records of the table's file that are not marked deleted.
int liveRecords(dataset::TableComponent& table)
{
    // Reads the engine's file rather than the dataset, so records marked deleted still count until
    // a pack removes them; record numbers run from 1 through recordCount.
    dbf::Table& file = table.engineTable();
    int live = 0;
    for (int recno = 1; recno <= file.recordCount(); ++recno)
        live += file.isDeleted(recno) ? 0 : 1;
    return live;
}

} // namespace

TEST(MainWindowWiring, AfterStartUpTheCaptionNamesTheAliasAndEveryGridIsLaidOutOnItsSheet)
{
    test::ScopedHome home;
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.screen.windowTitle(), "CWXData:  No estimate");

    QTabWidget* tabs = run.screen.TabControl;
    // The tab bar's preferred height is taken off the tab widget's height, e.g. 600 - 25 leaves
    // 575 for the sheet.
    const int sheetHeight = tabs->height() - tabs->tabBar()->sizeHint().height();
    for (QTableView* grid : core::controlsOf(run.screen).grids) {
        ASSERT_NE(grid, nullptr);
        QWidget* sheet = grid;
        // Climbs from the grid to the ancestor that is a page of the tab widget; the loop ends at
        // null if the grid is on no sheet.
        while (sheet && tabs->indexOf(sheet) < 0)
            sheet = sheet->parentWidget();
        ASSERT_NE(sheet, nullptr) << grid->objectName().toStdString();
        const QRect onSheet(grid->mapTo(sheet, QPoint(0, 0)), grid->size());
        EXPECT_GT(grid->width(), 100) << grid->objectName().toStdString();
        EXPECT_GT(grid->height(), 100) << grid->objectName().toStdString();
        EXPECT_LE(onSheet.right(), tabs->width()) << grid->objectName().toStdString();
        EXPECT_LE(onSheet.bottom(), sheetHeight) << grid->objectName().toStdString();
    }
}

TEST(MainWindowWiring, TheTopButtonsShowTheirWholeCaptionsAndCoverNoTab)
{
    test::ScopedHome home;
    ProgramRun run;
    run.start();
    core::TMainScreen& screen = run.screen;
    for (int width : {890, 1200}) {
        // FormResize is called by hand after the resize so that the buttons are placed for the new
        // width before they are measured.
        screen.resize(width, 700);
        screen.FormResize();
        QPushButton* row[] = {screen.AdjustColumns, screen.Tutorial, screen.Help, screen.AllHelp};
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(row[i]->width(), row[i]->sizeHint().width()) << row[i]->text().toStdString();
            if (i > 0) {
                // Each button must begin to the right of the previous button's right edge, so no
                // two buttons overlap.
                EXPECT_GT(row[i]->x(), row[i - 1]->geometry().right()) << row[i]->text().toStdString();
            }
        }
        EXPECT_LE(screen.AllHelp->geometry().right(), screen.width());
        // The tab bar only has to stay clear of the buttons when the tab control starts no lower
        // than the bottom of the button row.
        const bool besideTheStrip = screen.TabControl->y() <= screen.AdjustColumns->geometry().bottom();
        if (besideTheStrip) {
            EXPECT_LT(12 + screen.TabControl->tabBar()->sizeHint().width(), screen.AdjustColumns->x());
        }
    }
}

TEST(MainWindowWiring, ShutDownFlushesTheNotedRecords)
{
    test::ScopedHome home;
    std::int64_t id = 0;
    {
        ProgramRun run;
        run.start();
        id = addPart(run, 4242, false, 1.0);
        // The part is stored with UPDATE 1.0 and put on the change list, so a larger UPDATE in the
        // next run shows that shutDown wrote it.
        run.screen.State.ChangeLists[data::RecordKind::Parts].append(id);
        run.shutDown();
    }
    ProgramRun next;
    next.start();
    EXPECT_GT(updateOfPart(next, id), 1.0);
}

TEST(MainWindowWiring, TheStartUpPackRemovesSoftDeletedRecordsForGood)
{
    test::ScopedHome home;
    test::TestClock clock(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    {
        ProgramRun run;
        run.start();
        // DELETEDX marks the part as deleted, but its record stays in the file until the pack.
        addPart(run, 77, true, 1.0);
        EXPECT_EQ(liveRecords(run.data.PartsTable), 1);
        data::ProgramOptions options;
        // A last pack six days back makes the next start-up run PackAndReindexAll once, and that
        // run sets RIDATE1 to today.
        options.RIDATE1 = clock.now().date().addDays(-6);
        run.writeOptions(options, {"RIDATE1"});
        run.shutDown();
    }
    ProgramRun next;
    next.start();
    EXPECT_EQ(next.services.callCount("PackAndReindexAll"), 1);
    EXPECT_EQ(liveRecords(next.data.PartsTable), 0);
    EXPECT_EQ(next.options().RIDATE1, clock.now().date());
}

TEST(MainWindowWiring, GridColoursComeFromTheOptions)
{
    // With CBACK1 at 0, ColorsFromOptions keeps the default set even though CEST1 is given.
    data::ProgramOptions never; // CBACK1 0: no colours saved yet
    never.CEST1 = 0x0000FF;
    EXPECT_EQ(core::ColorsFromOptions(never).Estimate1, core::GridColorSet{}.Estimate1);
    EXPECT_EQ(core::GridColorSet{}.Estimate1, QColor(255, 247, 232));

    test::ScopedHome home;
    {
        ProgramRun run;
        run.start();
        data::ProgramOptions options;
        options.CBACK1 = 0xE8F7FF;
        options.CEST1 = 0x0000FF; // red in the low byte
        run.writeOptions(options, {"CBACK1", "CEST1"});
        run.shutDown();
    }
    ProgramRun next;
    next.start();
    EXPECT_EQ(next.screen.GridColors.Estimate1, QColor(255, 0, 0));
    // The colour read from the options also reaches the estimate grid's palette, not just
    // GridColors.
    EXPECT_EQ(next.screen.EstimateGrid->palette().color(QPalette::Base), QColor(255, 0, 0));
}
