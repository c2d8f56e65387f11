// "Update", the note window, the names editor and the clone window on a started program.
#include "core/application_look.h"
#include "estimate_program_fixture.h"
#include "estimates/clone_project.h"
#include "estimates/customers_page.h"
#include "estimates/edit_sl_names.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "estimates/estimate_updater.h"
#include "estimates/update_notes.h"
#include "platform/dbf/table.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "support/held_disk_step.h"
#include "support/help_pages.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using estimates::EstimateGrid;
using widgets::MessageButton;

// Fixture for the estimate tab's windows. Its helpers post rows straight into the tables (parts,
// estimate items, notes) and read them back after a refresh, so each check sees what was actually
// stored rather than what a grid still holds. showEstimate() puts the main window on one
// customer's estimate, which the Update button, the note window, the names editor and the clone
// window all act on.
class EstimateWindowsTest : public test::EstimateProgramTest {
protected:
    // Every test starts with customers 5 and 6, estimate 50 of customer 5 dated Dec 1 and estimate
    // 51 of customer 6 dated Dec 3; the date search of the clone window relies on 51 being the
    // only estimate on Dec 3.
    EstimateWindowsTest()
    {
        customer(5, "Acme Roofing");
        customer(6, "Birch Homes");
        estimate(50, 5, "Garage roof", QDate(2026, 12, 1));
        estimate(51, 6, "Porch", QDate(2026, 12, 3));
    }
    // Closes every visible top-level window but the main screen, so no note window, names editor
    // or clone window stays open past its test.
    ~EstimateWindowsTest() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &run.screen && w->isVisible())
                w->close();
    }

    // The table the items grid reads; the helpers write through EstimateTable6, so this one must
    // be refreshed before it shows their rows.
    TableComponent& items() { return run.data.EstimateTable; }
    estimates::EstimateItemsTab& tab() { return *run.screen.EstimateItems; }

    // Posts a live part with an UPDATE stamp of 1 and keeps its code in codes, from which item()
    // copies CODE; tests then look for stamps above 1 to see a rewrite.
    void part(RecordId id, const char* code, double price)
    {
        TableComponent& t = run.data.PartsTable3;
        t.append();
        t.setInteger("PARTID", id);
        t.setText("CODE", code);
        codes[id] = code;
        t.setText("DESC", QStringLiteral("Part %1").arg(code));
        t.setText("VENDOR", "Acme");
        t.setInteger("TYPE", 2);
        t.setNumber("PRICE", price);
        t.setNumber("WEIGHTPER", 1);
        t.setText("TYPESTR", "cw");
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    // Refreshes before locate so rows posted through other table handles are found; the
    // ASSERT_TRUE ends only this helper on failure, not the calling test.
    void setPartPrice(RecordId id, double price)
    {
        TableComponent& t = run.data.PartsTable3;
        t.refresh();
        ASSERT_TRUE(t.locate("PARTID", id));
        t.edit();
        t.setNumber("PRICE", price);
        t.post();
    }
    // A row of an estimate on a part, with its section and location.
    void item(RecordId estid, RecordId pid, RecordId partId, const QString& section,
              const QString& location = QString(), double price = 1)
    {
        // codes[partId] yields an empty code for a part that part() never made, since std::map's
        // operator[] inserts a default value.
        TableComponent& t = run.data.EstimateTable6;
        t.append();
        t.setInteger("ESTID", estid);
        t.setInteger("PID", pid);
        t.setInteger("PARTID", partId);
        t.setText("CODE", codes[partId]);
        t.setBoolean("ISPART", true);
        t.setBoolean("S4", true); // a free item
        t.setBoolean("S5", true);
        t.setInteger("TYPE", 4);
        t.setNumber("QTY", 1);
        t.setNumber("PRICE", price);
        t.setNumber("WEIGHTPER", 1);
        t.setText("TYPESTR", "cw");
        t.setText("VENDOR", "Acme");
        t.setText("SECTION", section);
        t.setText("LOCATION", location);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    // NLINES counts newlines plus one, and 0 for empty text: "Shingles\nFlashing" gives 2 and ""
    // gives 0. The names editor lists only notes with lines, so this count decides what it shows.
    void note(RecordId wid, RecordId pid, const QString& section, const QString& text)
    {
        TableComponent& t = run.data.WorkOrder1aTable;
        t.append();
        t.setInteger("WID", wid);
        t.setInteger("PID", pid);
        t.setText("SECTION", section);
        t.setText("NOTES", text);
        t.setNumber("NLINES", text.isEmpty() ? 0 : text.count('\n') + 1);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
        // WorkOrder1Table is refreshed after the note is posted, so it also has the new row.
        run.data.WorkOrder1Table.refresh();
    }
    // The tables are refreshed and FilteredCustomerId is cleared before locating, so rows posted
    // by the helpers are visible and no earlier filter hides the customer. The estimate is located
    // only after ApplyCustomerFilters has run for the current customer, and ShowEstimateItems
    // comes last.
    void showEstimate(RecordId cid, RecordId pid)
    {
        for (TableComponent* t : {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.PartsTable})
            t->refresh();
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", cid));
        run.screen.CustomersTab->ApplyCustomerFilters();
        ASSERT_TRUE(run.data.ProjectsTable.locate("PID", pid));
        run.screen.EstimateTab->ShowEstimateItems();
    }
    // Field values of estimate.dbf rows by ESTID.
    QString itemText(RecordId estid, const char* field)
    {
        // Returns "<gone>" when no row has this ESTID, so a missing row never reads as an empty
        // field.
        TableComponent& t = run.data.EstimateTable6;
        t.refresh();
        return t.locate("ESTID", estid) ? t.text(field) : QStringLiteral("<gone>");
    }
    double itemNumber(RecordId estid, const char* field)
    {
        // Returns -1 when no row has this ESTID; no price in these tests is negative, so -1 stands
        // out.
        TableComponent& t = run.data.EstimateTable6;
        t.refresh();
        return t.locate("ESTID", estid) ? t.number(field) : -1;
    }
    // Live notes of wo1 as (PID, SECTION, NLINES, UPDATE, NOTES).
    struct NoteRow {
        RecordId pid;
        // Holds the note's SECTION value.
        QString name;
        int lines;
        double update;
        QString text;
    };
    std::vector<NoteRow> liveNotes()
    {
        // Soft-deleted rows (DELETEDX set) are skipped, so a removed note drops out of the count.
        TableComponent& t = run.data.WorkOrder1aTable;
        t.refresh();
        std::vector<NoteRow> rows;
        for (t.first(); !t.eof(); t.next())
            if (!t.boolean("DELETEDX"))
                rows.push_back({t.integer("PID"), t.text("SECTION"), static_cast<int>(t.number("NLINES")),
                                t.number("UPDATE"), t.text("NOTES")});
        return rows;
    }
    // Moves the grid's table, not EstimateTable6, so the grid and its double-click handler see the
    // row.
    void locateItem(RecordId estid) { ASSERT_TRUE(items().locate("ESTID", estid)); }

    // Saves a picture of a window when the environment names a folder for them.
    static void shoot(QWidget& window, const char* name)
    {
        // With no COSTREL_SHOTS_DIR set, nothing is saved.
        const QString folder = qEnvironmentVariable("COSTREL_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Pending events are handled first so layout and painting are current when the window is
        // grabbed.
        QApplication::processEvents();
        window.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    // Records the help pages the windows open; a test checks help.opened.
    test::HelpPages help;
    std::map<RecordId, QString> codes; // of the parts, by PARTID
};

// --- Update -------------------------------------------------------------------------------------

TEST_F(EstimateWindowsTest, UpdateCopiesTheNewPriceAndCountsTheRows)
{
    part(1, "ELBOW", 3);
    part(2, "TEE", 4);
    // Part 1 costs 3 and part 2 costs 4. Estimate 50 has two rows on part 1 and one on part 2, all
    // at their current prices.
    item(100, 50, 1, "A", "", 3);
    item(101, 50, 1, "A", "", 3);
    item(102, 50, 2, "A", "", 4);
    item(103, 51, 1, "A", "", 3); // another estimate
    showEstimate(5, 50);
    QPushButton* button = tab().updater().UpdateEstimate;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Update");
    EXPECT_EQ(button->toolTip(), "Update this estimate from latest part and labor data");

    // Part 1 goes from 3 to 5. Only rows 100 and 101 now differ from their part, so the click
    // counts 2; row 102 already matches and row 103 belongs to estimate 51.
    setPartPrice(1, 5);
    button->click();
    EXPECT_EQ(status[1], "2 estimate items were updated");
    EXPECT_DOUBLE_EQ(itemNumber(100, "PRICE"), 5);
    EXPECT_DOUBLE_EQ(itemNumber(101, "PRICE"), 5);
    EXPECT_DOUBLE_EQ(itemNumber(103, "PRICE"), 3);
    // The total of estimate 50 is 5 + 5 + 4 = 14.00.
    EXPECT_EQ(run.screen.EstimateTab->TotalAmt->text(), "14.00");
    // The grid shows the stored prices.
    items().refresh();
    locateItem(100);
    EXPECT_DOUBLE_EQ(items().number("PRICE"), 5);

    // Nothing changed: no row is rewritten.
    button->click();
    EXPECT_EQ(status[1], "0 estimate items were updated");

    // The estimate's own flag asks for every row once; the update spends it.
    TableComponent& projects = run.data.ProjectsTable2;
    projects.refresh();
    ASSERT_TRUE(projects.locate("PID", RecordId{50}));
    projects.edit();
    projects.setBoolean("S1", true);
    projects.post();
    button->click();
    EXPECT_EQ(status[1], "3 estimate items were updated");
    projects.refresh();
    ASSERT_TRUE(projects.locate("PID", RecordId{50}));
    EXPECT_FALSE(projects.boolean("S1"));
    EXPECT_GT(projects.number("UPDATE"), 1);
    button->click();
    EXPECT_EQ(status[1], "0 estimate items were updated");

    // The screen is shown and the Estimate tab made current so the buttons have real geometry to
    // compare.
    run.screen.show();
    run.screen.tabs()->setCurrentWidget(run.screen.Estimate);
    QApplication::processEvents();
    // It sits clear of the buttons and boxes around it.
    for (const char* other : {"DupEstItem", "EstimateItemDelete", "EstimateNavigator", "QuickTotalPanel"}) {
        auto* widget = button->parentWidget()->findChild<QWidget*>(other);
        ASSERT_NE(widget, nullptr) << other;
        EXPECT_FALSE(button->geometry().intersects(widget->geometry())) << other;
    }
    EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    shoot(run.screen, "estimate_tab_update");
}

TEST_F(EstimateWindowsTest, UpdateAllEstimatesRefreshesEveryLiveEstimateOfLiveCustomers)
{
    // Customer 7 is soft-deleted, so its estimate 52 must be skipped by the refresh of every
    // estimate.
    customer(7, "Gone Inc", true);
    estimate(52, 7, "Shed", QDate(2026, 12, 2));
    part(1, "ELBOW", 3);
    // All three rows are stored at price 1 while part 1 costs 3, so each live one differs. Rows
    // 100 and 101 change and row 102 keeps 1, giving the count 2.
    item(100, 50, 1, "A", "", 1);
    item(101, 51, 1, "A", "", 1);
    item(102, 52, 1, "A", "", 1); // its customer is soft-deleted
    showEstimate(5, 50);
    ASSERT_TRUE(run.screen.Hooks.UpdateAllEstimates);
    run.screen.Hooks.UpdateAllEstimates();
    EXPECT_EQ(status[1], "2 estimate items were updated");
    // Progress on the way.
    EXPECT_TRUE(said.contains("Updating estimate items: 100%")) << said.join('|').toStdString();
    EXPECT_DOUBLE_EQ(itemNumber(100, "PRICE"), 3);
    EXPECT_DOUBLE_EQ(itemNumber(101, "PRICE"), 3);
    EXPECT_DOUBLE_EQ(itemNumber(102, "PRICE"), 1);
}

// The refresh of every estimate reads the customers, estimates and items whole and rewrites the
// items: it runs on a thread of its own. While the disk holds up its first block, the window's
// thread goes on turning its event loop. A row another workstation holds locked refuses the refresh
// before any row is written, with the lock's own error; once it is let go, every live row is
// refreshed (read back through a handle of the test's own).
TEST_F(EstimateWindowsTest, UpdateAllEstimatesRewritesAsideUnderTheSameLocks)
{
    part(1, "ELBOW", 3);
    item(100, 50, 1, "A", "", 1);
    item(101, 51, 1, "A", "", 1);
    showEstimate(5, 50);
    // The folder comes from the file behind the grid's table, so the peer process and the lambda
    // below open the same estimate.dbf.
    const QString folder = QFileInfo(items().engineTable().filePath()).absolutePath();
    // Reads every record, numbered from 1, through a handle of its own, mapping ESTID to PRICE, so
    // the result never comes from the program's open tables.
    auto prices = [&] {
        dbf::Table file;
        file.open(folder, QStringLiteral("estimate.dbf"));
        std::map<RecordId, double> out;
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            out[file.integer("ESTID")] = file.number("PRICE");
        }
        return out;
    };
    {
        SCOPED_TRACE("another workstation holds a row");
        // DBF_PEER_PROCESS is a separate process that locks record 2 of estimate.dbf and prints
        // "ready" once it holds the lock. The test waits up to ten seconds for that line before
        // starting the refresh, so the lock is in place first.
        QProcess holder;
        holder.setProgram(QStringLiteral(DBF_PEER_PROCESS));
        holder.setArguments(
            {QStringLiteral("hold-record"), folder, QStringLiteral("estimate.dbf"), QStringLiteral("2")});
        holder.start();
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), "ready");
        // The refresh must throw; returning normally means it wrote under the lock and is counted
        // as a failure.
        try {
            run.screen.Hooks.UpdateAllEstimates();
            ADD_FAILURE() << "refreshed under another workstation's lock";
        } catch (const dbf::DbfError& e) {
            EXPECT_EQ(e.code(), dbf::ErrorCode::RecordLocked);
        }
        // Closing its input lets the holder release the lock and exit. Both prices still being 1
        // shows that no row was written before the refusal.
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(prices(), (std::map<RecordId, double>{{100, 1}, {101, 1}}));
    }
    {
        // Holds the disk at each "block rewritten" step. At least two steps must be reached and
        // none on the calling thread, and the window's event loop must keep turning while a step
        // is held.
        test::HeldDiskStep disk("block rewritten");
        run.screen.Hooks.UpdateAllEstimates();
        EXPECT_GE(disk.reached(), 2); // the estimates' flags, then the items
        EXPECT_EQ(disk.reachedOnCaller(), 0);
        EXPECT_TRUE(disk.heldWhileTurning());
    }
    EXPECT_EQ(status[1], "2 estimate items were updated");
    EXPECT_EQ(prices(), (std::map<RecordId, double>{{100, 3}, {101, 3}}));
}

// --- The note window ----------------------------------------------------------------------------

TEST_F(EstimateWindowsTest, TheNoteWindowCreatesRecordsAndRemovesTheNote)
{
    // A fixed clock, so the note's UPDATE stamp moves only when the test advances it.
    test::TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    part(1, "ELBOW", 3);
    // Rows 100 and 101 share section "Roof" in estimate 50; row 102 has the same name in estimate
    // 51.
    item(100, 50, 1, "Roof");
    item(101, 50, 1, "Roof");
    item(102, 51, 1, "Roof");
    showEstimate(5, 50);
    estimates::TUpdateNotes& window = tab().notes();
    locateItem(100);
    // A double-click on the section cell of the current row opens the note window for that row's
    // section.
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Update Roof notes");
    // No title bar button of any kind: the manager's frame would draw them, so the window goes
    // without it and shows its title in a strip of its own, above the memo and the buttons.
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    const auto* strip = window.findChild<QWidget*>(QLatin1String(widgets::ButtonlessTitleName));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    for (const QWidget* control :
         {static_cast<QWidget*>(window.NotesMemo), static_cast<QWidget*>(window.DeleteNote),
          static_cast<QWidget*>(window.Ok)})
        EXPECT_GT(control->y(), strip->geometry().bottom()) << control->objectName().toStdString();
    EXPECT_EQ(window.DeleteNote->toolTip(), "Permanently remove this note");
    EXPECT_EQ(window.Ok->toolTip(), "Close this window");
    // The note record exists as soon as the window opens, before anything is typed.
    ASSERT_EQ(liveNotes().size(), 1u); // made on opening, before any typing
    // Closed without typing: no lines, a new stamp.
    const double created = liveNotes()[0].update;
    // One minute passes, so saving on Ok must give a later stamp than the one from opening.
    clock.advanceMs(60'000);
    window.Ok->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(liveNotes().size(), 1u);
    EXPECT_EQ(liveNotes()[0].lines, 0);
    EXPECT_GT(liveNotes()[0].update, created);

    // Another row of the same section opens the same note; three lines are recorded.
    locateItem(101);
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    window.NotesMemo->setPlainText("one\ntwo\nthree");
    shoot(window, "update_notes");
    // OkClick is the Ok handler called directly; the saved text "one\ntwo\nthree" has two
    // newlines, so NLINES is 3.
    window.OkClick();
    ASSERT_EQ(liveNotes().size(), 1u);
    EXPECT_EQ(liveNotes()[0].lines, 3);
    EXPECT_EQ(liveNotes()[0].text, "one\ntwo\nthree");

    // The same name in another estimate has a note of its own.
    showEstimate(6, 51);
    locateItem(102);
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    EXPECT_EQ(liveNotes().size(), 2u);
    // An empty note goes without a question.
    window.DeleteNoteClick();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(liveNotes().size(), 1u);
    EXPECT_EQ(liveNotes()[0].pid, 50);

    // A note with text asks first; Cancel keeps it and the window.
    showEstimate(5, 50);
    locateItem(100);
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    EXPECT_EQ(window.NotesMemo->toPlainText(), "one\ntwo\nthree");
    // The next box answers Cancel, so the first delete keeps both the note and the window; Cancel
    // is also the box's default button.
    boxes.answerNext(MessageButton::Cancel);
    window.DeleteNoteClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Permanently remove this note?");
    EXPECT_EQ(boxes.shown()[0].caption, "Costrel Works");
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::Cancel);
    EXPECT_TRUE(window.isVisible());
    // Answered Ok, the delete removes the last live note and closes the window.
    boxes.answerNext(MessageButton::Ok);
    window.DeleteNoteClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(liveNotes().empty());
}

TEST_F(EstimateWindowsTest, TheNoteWindowKeepsItsBoundsAndReopensLongNamesOnTheirNote)
{
    // The note record stores the section cut to 20 characters. Here the first 20 end in a blank
    // ("Basement north wall "), and that blank is dropped.
    const QString longName = QStringLiteral("Basement north wall 25"); // 22 characters
    part(1, "ELBOW", 3);
    item(100, 50, 1, longName);
    showEstimate(5, 50);
    estimates::TUpdateNotes& window = tab().notes();
    locateItem(100);
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    ASSERT_TRUE(window.isVisible());
    // A resize below the least size is held at no less than 340 by 350.
    window.resize(200, 200); // below the least size
    EXPECT_GE(window.width(), 340);
    EXPECT_GE(window.height(), 350);
    // On Ok the window saves its frame's top-left corner and its own width and height in
    // NotesWindowBounds.
    window.setGeometry(40, 30, 500, 420);
    const QPoint frameCorner = window.frameGeometry().topLeft(); // kept as the window is placed by it
    window.NotesMemo->setPlainText("keep");
    window.OkClick();
    const auto bounds = run.screen.State.NotesWindowBounds;
    EXPECT_EQ(bounds.left, frameCorner.x());
    EXPECT_EQ(bounds.top, frameCorner.y());
    EXPECT_EQ(bounds.width, 500);
    EXPECT_EQ(bounds.height, 420);

    // Reopening restores the saved geometry and text. The item still holds the full 22-character
    // name, yet it finds the note stored under the shortened one.
    tab().grid().EstimateGridDblClick(EstimateGrid::SectionColumn);
    EXPECT_EQ(window.geometry(), QRect(40, 30, 500, 420));
    EXPECT_EQ(window.NotesMemo->toPlainText(), "keep");
    // Stretched by its bottom-right corner with the mouse: the memo takes the room, the buttons stay
    // under it and "Ok" in the corner, all inside the border.
    const QPoint corner(window.width() - 2, window.height() - 2);
    QTest::mousePress(&window, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&window, corner + QPoint(60, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, corner + QPoint(60, 40));
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), QRect(40, 30, 560, 460));
    const QRect inside = window.contentsRect();
    // After the stretch the memo and Ok keep 8 pixels from the right of the contents, Ok keeps 10
    // from the bottom, and the memo stays above Ok.
    EXPECT_EQ(window.NotesMemo->geometry().right(), inside.right() - 8);
    EXPECT_EQ(window.Ok->geometry().right(), inside.right() - 8);
    EXPECT_EQ(window.Ok->geometry().bottom(), inside.bottom() - 10);
    EXPECT_LT(window.NotesMemo->geometry().bottom(), window.Ok->geometry().top());
    // Saving again records the stretched size.
    window.OkClick();
    EXPECT_EQ(run.screen.State.NotesWindowBounds.width, 560);
    EXPECT_EQ(run.screen.State.NotesWindowBounds.height, 460);
    ASSERT_EQ(liveNotes().size(), 1u);
    EXPECT_EQ(liveNotes()[0].name, "Basement north wall"); // 20 characters, the blank dropped
}

// --- The names editor ---------------------------------------------------------------------------

class NamesEditorTest : public EstimateWindowsTest {
protected:
    // Estimate 50 has sections Attic, Roof and O'Brien wing, with locations Upstairs and Yard.
    // Estimate 51 has "Roof" and "roof", which count as two names. Notes with lines are Roof in
    // both estimates and O'Brien wing in 50; the Attic note of 51 is empty.
    NamesEditorTest()
    {
        part(1, "ELBOW", 3);
        item(100, 50, 1, "Attic", "Upstairs");
        item(101, 50, 1, "Roof", "Upstairs");
        item(102, 50, 1, "O'Brien wing", "Yard");
        item(103, 51, 1, "Roof");
        item(104, 51, 1, "roof"); // another name: case counts
        note(900, 50, "Roof", "Shingles\nFlashing");
        note(901, 51, "Roof", "Gutters");
        note(902, 51, "Attic", ""); // no lines: not listed
        note(903, 50, "O'Brien wing", "Gate");
        showEstimate(5, 50);
        // Both fields in use, under their default names.
        widgets::DBGrid* grid = run.screen.EstimateGrid;
        grid->setColumnTitles(
            {{EstimateGrid::SectionColumn, "Section"}, {EstimateGrid::LocationColumn, "Location"}});
        grid->setColumnShownWidth(EstimateGrid::SectionColumn, 60);
        grid->setColumnShownWidth(EstimateGrid::LocationColumn, 60);
    }
    estimates::TEditSLNames& names() { return tab().names(); }
    void open()
    {
        // ShowDialog may decline to show the editor, so open() asserts that it is visible.
        names().ShowDialog();
        ASSERT_TRUE(names().isVisible());
    }
    void pick(estimates::TEditSLNames::Side& side, const QString& name)
    {
        // The name must match exactly one entry. After it is made current, the list's click
        // handler is called directly, choosing the section or location handler by side.section.
        const auto found = side.list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        side.list->setCurrentItem(found[0]);
        if (side.section)
            names().SectionListClick();
        else
            names().LocationListClick();
    }
};

TEST_F(NamesEditorTest, OpensWithBothTabsAndNothingToActOnBeforeAPick)
{
    open();
    EXPECT_EQ(names().windowTitle(), "Edit Section / Location notes");
    EXPECT_EQ(names().Pages->tabText(0), "Section list");
    EXPECT_EQ(names().Pages->tabText(1), "Location list");
    EXPECT_EQ(names().Sections.group->title(), "Edit Section names");
    EXPECT_EQ(names().Sections.newNameLabel->text(), "Enter new Section name:");
    QStringList listed;
    for (int i = 0; i < names().Sections.list->count(); ++i)
        listed << names().Sections.list->item(i)->text();
    // The list holds estimate 50's section names in the order its rows were added; "roof" of
    // estimate 51 is not there.
    EXPECT_EQ(listed, QStringList({"Attic", "Roof", "O'Brien wing"}));
    // The locations listed are Upstairs and Yard.
    EXPECT_EQ(names().Locations.list->count(), 2);
    EXPECT_FALSE(names().Sections.changeAll->isEnabled());
    EXPECT_FALSE(names().Sections.deleteNote->isEnabled());
    EXPECT_FALSE(names().Sections.navigator->isEnabled());
    EXPECT_EQ(names().Sections.memo->palette().color(QPalette::Base), run.screen.GridColors.Edit);
    EXPECT_EQ(names().Sections.list->toolTip(), "Type beginning letters to locate section name");
    EXPECT_EQ(names().Sections.deleteNote->toolTip(), "Remove empty section note name");
    EXPECT_EQ(names().Locations.deleteNote->toolTip(), "Remove empty location note name");
    shoot(names(), "edit_sl_names");

    // A pick left from an earlier opening does not enable them again.
    pick(names().Sections, "Attic");
    EXPECT_TRUE(names().Sections.changeAll->isEnabled());
    names().close();
    open();
    EXPECT_FALSE(names().Sections.changeAll->isEnabled());
    names().Sections.newName->setText("Loft");
    names().ChangeAllSectionsClick();
    EXPECT_EQ(itemText(100, "SECTION"), "Attic");

    names().close();
    // The Estimate tab's "Edit notes" opens it, without waiting.
    auto* button = run.screen.findChild<QPushButton*>("EditNames");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(names().isVisible());
    EXPECT_TRUE(names().isModal());

    names().HelpClick();
    EXPECT_EQ(help.opened, QStringList({"Edit_notes.htm"}));
}

TEST_F(NamesEditorTest, APickShowsTheNotesWithLinesOfEveryEstimate)
{
    open();
    // Roof has notes with lines in estimates 50 and 51, so 2 are found. The first is shown with
    // its customer and estimate, and the new-name field starts as the picked name.
    pick(names().Sections, "Roof");
    EXPECT_EQ(names().statusText(), "2 notes found in all estimates");
    EXPECT_EQ(names().Sections.newName->text(), "Roof");
    EXPECT_TRUE(names().Sections.navigator->isEnabled());
    EXPECT_EQ(names().Sections.memo->toPlainText(), "Shingles\nFlashing");
    EXPECT_EQ(names().Sections.companyName->text(), "Acme Roofing");
    EXPECT_EQ(names().Sections.projectName->text(), "Garage roof");
    shoot(names(), "edit_sl_names_notes");

    // An edit of a note goes to its record with its line count and a new stamp.
    test::TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    names().Sections.memo->setPlainText("Shingles\nFlashing\nVents");
    // The document is marked modified so that moving to the next note writes the edited text to
    // its record.
    names().Sections.memo->document()->setModified(true);
    names().Sections.navigator->click(widgets::NavigateButton::Next);
    EXPECT_EQ(names().Sections.memo->toPlainText(), "Gutters");
    EXPECT_EQ(names().Sections.companyName->text(), "Birch Homes");
    // Moving on saved estimate 50's Roof note with three lines, the new text and a stamp above the
    // fixture's 1.
    for (const NoteRow& n : liveNotes())
        if (n.pid == 50 && n.name == "Roof") {
            EXPECT_EQ(n.lines, 3);
            EXPECT_EQ(n.text, "Shingles\nFlashing\nVents");
            EXPECT_GT(n.update, 1);
        }

    // Attic's only note has no lines, so nothing is found, the navigator is disabled and the
    // fields are empty.
    pick(names().Sections, "Attic");
    EXPECT_EQ(names().statusText(), "No notes found in any estimate");
    EXPECT_TRUE(names().Sections.memo->toPlainText().isEmpty());
    EXPECT_FALSE(names().Sections.navigator->isEnabled());
    EXPECT_TRUE(names().Sections.companyName->text().isEmpty());

    // A quote is part of the name, not of the filter.
    pick(names().Sections, "O'Brien wing");
    EXPECT_EQ(names().statusText(), "1 notes found in all estimates");
    EXPECT_EQ(names().Sections.memo->toPlainText(), "Gate");
}

TEST_F(NamesEditorTest, ChangeAllRenamesItemsAndNotesInEveryEstimate)
{
    open();
    pick(names().Sections, "Roof");
    // The new name has 28 characters. Items take it whole, while notes and the status take its
    // first 20, "Roofing and flashing".
    names().Sections.newName->setText("Roofing and flashing over 20");
    names().ChangeAllSectionsClick();
    EXPECT_EQ(names().statusText(), "Roof changed to Roofing and flashing");
    EXPECT_EQ(itemText(101, "SECTION"), "Roofing and flashing over 20");
    EXPECT_EQ(itemText(103, "SECTION"), "Roofing and flashing over 20");
    // Row 104's "roof" differs in case, so it is not renamed.
    EXPECT_EQ(itemText(104, "SECTION"), "roof");
    int renamed = 0;
    // The Roof notes of both estimates, 900 and 901, are renamed.
    for (const NoteRow& n : liveNotes())
        renamed += n.name == "Roofing and flashing" ? 1 : 0;
    EXPECT_EQ(renamed, 2);
    EXPECT_TRUE(names().Sections.newName->text().isEmpty());
    // The selection moves to the entry before the picked one.
    EXPECT_EQ(names().Sections.list->currentRow(), 0);

    // Empty or unchanged: nothing happens, the status is cleared.
    pick(names().Sections, "Attic");
    names().Sections.newName->setText("Attic");
    names().ChangeAllSectionsClick();
    EXPECT_TRUE(names().statusText().isEmpty());
    EXPECT_EQ(itemText(100, "SECTION"), "Attic");
}

TEST_F(NamesEditorTest, DeleteNoteClearsThePickedNameAfterAskingAndRefusesNamesWithNotes)
{
    open();
    pick(names().Sections, "Roof");
    // Roof has notes with lines, so the delete is refused with a status and no question, and the
    // items keep the name.
    names().DeleteSectionNoteClick();
    EXPECT_EQ(names().statusText(), "Delete of non-empty note is not allowed");
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(itemText(101, "SECTION"), "Roof");

    pick(names().Sections, "Attic");
    // The typed text does not choose the name: the pick does.
    names().Sections.newName->setText("Roof");
    boxes.answerNext(MessageButton::Cancel);
    names().DeleteSectionNoteClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Remove the name Attic from the items of every estimate?");
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::Cancel);
    EXPECT_EQ(itemText(100, "SECTION"), "Attic");
    // Confirmed, only rows named Attic lose their section; row 101 keeps Roof.
    boxes.answerNext(MessageButton::Ok);
    names().DeleteSectionNoteClick();
    EXPECT_EQ(itemText(100, "SECTION"), "");
    EXPECT_EQ(itemText(101, "SECTION"), "Roof");
    // Attic was the first entry, so there is no entry before it and the selection becomes -1.
    EXPECT_EQ(names().Sections.list->currentRow(), -1); // the first entry was picked
    // The note records are left alone.
    EXPECT_EQ(liveNotes().size(), 4u);
}

TEST_F(NamesEditorTest, WithOnlyTheSectionInUseTheLocationTabIsBlank)
{
    // A shown width of 0 takes the location field out of the editor: its title drops "Location",
    // the second tab has no text and its group is hidden.
    run.screen.EstimateGrid->setColumnShownWidth(EstimateGrid::LocationColumn, 0);
    open();
    EXPECT_EQ(names().windowTitle(), "Edit Section notes");
    EXPECT_TRUE(names().Pages->tabText(1).isEmpty());
    EXPECT_FALSE(names().Locations.group->isVisibleTo(&names()));
    names().close();
    // With the section field hidden as well, ShowDialog does not show the editor at all.
    run.screen.EstimateGrid->setColumnShownWidth(EstimateGrid::SectionColumn, 0);
    names().ShowDialog();
    EXPECT_FALSE(names().isVisible());
}

// --- The clone window ---------------------------------------------------------------------------

class CloneWindowTest : public EstimateWindowsTest {
protected:
    // Estimate 50 has three live rows (100 to 102) and a fourth, 104, soft-deleted just after it
    // was posted; a clone must copy only the three.
    CloneWindowTest()
    {
        part(1, "ELBOW", 3);
        item(100, 50, 1, "Roof", "North", 3);
        item(101, 50, 1, "Roof", "South", 4);
        item(102, 50, 1, "Attic", "", 5);
        item(103, 51, 1, "Porch");
        // Soft-deleted rows are not copied.
        TableComponent& t = run.data.EstimateTable6;
        item(104, 50, 1, "Roof");
        t.refresh();
        EXPECT_TRUE(t.locate("ESTID", RecordId{104}));
        t.edit();
        t.setBoolean("DELETEDX", true);
        t.post();
        showEstimate(5, 50);
    }
    estimates::TCloneProject& window() { return tab().cloneProject(); }
    // Counts the rows of one estimate that are not soft-deleted, after a refresh so rows written
    // by the clone are seen.
    int liveRowsOf(RecordId pid)
    {
        TableComponent& t = run.data.EstimateTable6;
        t.refresh();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            if (t.integer("PID") == pid && !t.boolean("DELETEDX"))
                ++n;
        return n;
    }
};

TEST_F(CloneWindowTest, TheCloneCopiesTheLiveRowsToTheChosenCustomerAndShowsIt)
{
    // The fixed clock gives the clone its date, Dec 14 2026.
    test::TestClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // A row left without an id goes when the window is shown.
    TableComponent& projects = run.data.ProjectsTable2;
    // An estimate row with PID 0; showing the clone window must remove it.
    projects.append();
    projects.setInteger("PID", 0);
    projects.setText("DESC", "Stray");
    projects.post();
    run.screen.Hooks.ShowCloneProject();
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), "Find and clone an estimate");
    EXPECT_EQ(window().RzLabel2->text(), estimates::TCloneProject::ByCustomerText);
    EXPECT_EQ(window().UpDownStart->toolTip(), "Change date one day forward or backward.");
    projects.refresh();
    EXPECT_FALSE(projects.locate("DESC", QVariant("Stray")));
    shoot(window(), "clone_project");

    // The source is the current estimate of ProjectsTable and the target customer is the current
    // row of CompanyTable2, here customer 6.
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{50}));
    ASSERT_TRUE(run.data.CompanyTable2.locate("CID", RecordId{6}));
    // Cancelled, the clone is not made and the window stays open.
    boxes.answerNext(MessageButton::Cancel);
    window().DupProjectClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Clone Garage roof estimate and assign to Birch Homes ?");
    EXPECT_EQ(boxes.shown()[0].caption, "Clone estimate");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Question);
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::Cancel);
    EXPECT_TRUE(window().isVisible());

    // Confirmed, the window closes and the status reports the clone.
    boxes.answerNext(MessageButton::Ok);
    window().DupProjectClick();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status[0], "Estimate Garage roof cloned");
    // The main window shows the target customer with the new estimate.
    ASSERT_TRUE(run.data.CompanyTable.currentRow() >= 0);
    EXPECT_EQ(run.data.CompanyTable.integer("CID"), 6);
    EXPECT_EQ(run.data.ProjectsTable.text("DESC"), "Dup of Garage roof");
    EXPECT_EQ(run.data.ProjectsTable.date("DATE"), QDate(2026, 12, 14));
    EXPECT_EQ(run.data.ProjectsTable.text("SDATE"), "Dec 14, 2026");
    const RecordId copy = run.data.ProjectsTable.integer("PID");
    EXPECT_NE(copy, 50);
    // The copy holds only the three live rows, and the source keeps its three.
    EXPECT_EQ(liveRowsOf(copy), 3);
    EXPECT_EQ(liveRowsOf(50), 3);
}

TEST_F(CloneWindowTest, TheDateSearchListsTheEstimatesOfTheRangeAndShowsTheirCustomer)
{
    run.screen.Hooks.ShowCloneProject();
    window().StartDate->setDate(QDate(2026, 12, 2));
    window().EndDate->setDate(QDate(2026, 12, 2));
    // Each Up click moves its date one day forward, Dec 2 to Dec 3, for both the end and the start
    // date.
    window().UpDownEnd->Up->click(); // one day later: Dec 3
    EXPECT_EQ(window().EndDate->date(), QDate(2026, 12, 3));
    window().UpDownStart->Up->click();
    EXPECT_EQ(window().StartDate->date(), QDate(2026, 12, 3));
    // The dates go into the filter in the table layer's one form, whatever the user's locale.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    window().SearchByDate->setChecked(true);
    QLocale::setDefault(locale);
    EXPECT_EQ(run.data.ProjectsTable.filter(),
              "(DATE >= '12/3/2026') AND (DATE <= '12/3/2026') AND (NOT DELETEDX)");
    EXPECT_EQ(window().RzLabel2->text(), estimates::TCloneProject::ByDateText);
    EXPECT_EQ(window().ProjectsGrid->toolTip(), "Select an estimate to show related customer");
    // Only estimate 51 is dated Dec 3, so the range lists one estimate.
    ASSERT_EQ(run.data.ProjectsTable.recordCount(), 1);
    run.data.ProjectsTable.first();
    EXPECT_EQ(run.data.ProjectsTable.text("DESC"), "Porch");
    // A click on the estimate narrows CompanyTable to its customer.
    window().ProjectsGridCellClick();
    ASSERT_EQ(run.data.CompanyTable.recordCount(), 1);
    EXPECT_EQ(run.data.CompanyTable.text("NAME"), "Birch Homes");
    shoot(window(), "clone_project_by_date");

    // Back to the customer mode: every live customer, the estimates of the current one.
    window().SearchByDate->setChecked(false);
    EXPECT_EQ(window().RzLabel2->text(), estimates::TCloneProject::ByCustomerText);
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 2);
    EXPECT_EQ(run.data.CompanyTable.integer("CID"), 6);
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 1);
    // Closing the window leaves the date search unchecked.
    window().close();
    EXPECT_FALSE(window().SearchByDate->isChecked());
}

} // namespace
} // namespace costrel
