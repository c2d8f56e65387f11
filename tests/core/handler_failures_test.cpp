// A table another program cut short, met by the handlers of the main window: each tells the reason
// once in the error box at its own boundary, and nothing reaches the application's event dispatch.
#include "bids/bid_contents_page.h"
#include "catalog/catalog_page.h"
#include "core/program_fixture.h"
#include "estimates/customers_page.h"
#include "platform/dbf/table_paths.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;

// Members are built in declaration order, so the home folder and the message recorder exist before
// the constructor starts the run, and they outlive it when the fixture is torn down.
class HandlerFailuresTest : public ::testing::Test {
protected:
    HandlerFailuresTest()
    {
        run.start();
        run.screen.resize(890, 612);
        // The window must be shown because clickButton asserts that each button is visible before
        // clicking it.
        run.screen.show();
    }

    QString tablePath(const char* file) const
    {
        // Resolves a table file name against the data folder of the running program, giving the
        // path that CutRecordsOff needs.
        return dbf::resolveTablePath(run.screen.State.DataFolder, file);
    }

    QStringList errors() const
    {
        // Only boxes with the Error icon are counted, so a question box, such as one answered Ok
        // in the bid test, never adds to the count.
        QStringList texts;
        for (const widgets::MessageRequest& box : boxes.shown())
            if (box.icon == widgets::MessageIcon::Error)
                texts << box.text;
        return texts;
    }

    void clickButton(QWidget* page, const char* name)
    {
        auto* button = page->findChild<QAbstractButton*>(QString::fromLatin1(name));
        // A fatal assertion here leaves only this helper, not the test, so the caller's later
        // checks still run and report the missing error box.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        // Clicks 6 pixels in from the left at half height, inside the button's face.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::ProgramRun run;
};

// On the parts tab: a catalog button, a sort choice and a typed cell, each with the parts file cut
// short under the window.
TEST_F(HandlerFailuresTest, ACatalogActionOnACutTableIsToldOnceByItsHandler)
{
    // Each case pairs a trace label with the user action, and all of them run against the same cut
    // file in turn.
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a sort choice",
         [this] {
             widgets::RadioGroup* sort = run.screen.PartsSortBy;
             const QList<QAbstractButton*> choices = sort->findChildren<QAbstractButton*>();
             ASSERT_GE(choices.size(), 2);
             // Picks the choice that is not current, so the click really changes the sort: index 0
             // gives choices[1], and any other index gives choices[0].
             QAbstractButton* other = choices[sort->itemIndex() == 0 ? 1 : 0];
             QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
         }},
        {"a typed description",
         [this] {
             widgets::DBGrid* grid = run.screen.PartsGrid;
             // Stays -1 unless a column is bound to DESC; with several matches the last one wins.
             int column = -1;
             const auto& columns = grid->gridModel().columns();
             for (int c = 0; c < static_cast<int>(columns.size()); ++c)
                 if (columns[static_cast<size_t>(c)].field == QLatin1String("DESC"))
                     column = c;
             ASSERT_GE(column, 0);
             // Takes the DESC cell on the grid's current row. A click selects it, F2 opens the
             // editor, "x" is typed into whatever has the focus, and Return commits the edit, so
             // the post runs against the cut file.
             const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column);
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
             QTest::keyClick(grid->viewport(), Qt::Key_F2);
             QTest::keyClicks(QApplication::focusWidget(), "x");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {"the Remove button", [this] { clickButton(run.screen.Materials, "DeletePart"); }},
    };
    // Appends 30 parts named "part 1" to "part 30" and returns the path of the parts file that is
    // cut below.
    const QString parts =
        test::AppendParts(run, 30, [](int id) { return QStringLiteral("part %1").arg(id); });
    run.screen.TabControl->setCurrentWidget(run.screen.Materials);
    run.data.PartsTable.refresh();
    // The last record is made current before the file is cut, so the action starts from a record
    // near the end of the table.
    run.data.PartsTable.last();
    run.screen.PartsGrid->setFocus(); // at work on the tab when the file is cut
    QApplication::processEvents();
    test::CutRecordsOff(parts, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // A snapshot of the counter; comparing it after the action shows that no new failure got
        // past the handler to the application's dispatch.
        const int reached = widgets::failuresReachingDispatch();
        c.act();
        // Lets queued handlers and message boxes run before the recorded boxes are read.
        QApplication::processEvents();
        const QStringList shown = errors();
        // Asserted rather than expected, so shown[0] is read only when exactly one error exists; a
        // failure here stops the remaining cases.
        ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown[0].contains("the file is shorter than its header says")) << shown[0].toStdString();
        EXPECT_EQ(widgets::failuresReachingDispatch(), reached);
        EXPECT_TRUE(run.screen.isVisible());
    }
}

// On the bid contents tab: the approved-only choice and the Remove button with the bids file cut
// short under the window.
TEST_F(HandlerFailuresTest, ABidActionOnACutTableIsToldOnceByItsHandler)
{
    // The bids below all point to this customer through CID 5.
    test::AppendCustomer(run, 5, "Riverside Roofing");
    TableComponent& bids = run.data.BidTable2;
    for (int id = 1; id <= 30; ++id) {
        // BidTable2 writes the 30 bids one append/post pair at a time, each with a matching BIDID
        // and BIDNO.
        bids.append();
        bids.setInteger("BIDID", id);
        bids.setInteger("CID", 5);
        bids.setText("DESC", QStringLiteral("Riverside Roofing Bid %1").arg(id));
        bids.setNumber("BIDNO", id);
        bids.setBoolean("DELETEDX", false);
        bids.post();
    }
    run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    // BidTable2 wrote the records, so CompanyTable and BidTable are refreshed to see them before
    // customer 5 is located.
    for (TableComponent* t : {&run.data.CompanyTable, &run.data.BidTable})
        t->refresh();
    ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
    // Called after customer 5 is current, so the filters are applied for that customer before the
    // last bid is chosen.
    run.screen.CustomersTab->ApplyCustomerFilters();
    run.data.BidTable.last();
    run.screen.BidGrid->setFocus();
    QApplication::processEvents();
    test::CutRecordsOff(tablePath("bid.dbf"), 20);

    struct Case {
        const char* what;
        const char* button;
    };
    for (const Case& c :
         {Case{"the approved-only choice", "RestrictToApproved"}, Case{"the Remove button", "DeleteBid"}}) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // Queues Ok as the answer to the next box, so a question the click raises does not hold it
        // up; only error boxes are counted afterwards.
        boxes.answerNext(widgets::MessageButton::Ok);
        const int reached = widgets::failuresReachingDispatch();
        clickButton(run.screen.BidContents, c.button);
        QApplication::processEvents();
        const QStringList shown = errors();
        ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown[0].contains("the file is shorter than its header says")) << shown[0].toStdString();
        EXPECT_EQ(widgets::failuresReachingDispatch(), reached);
    }
}

} // namespace
} // namespace costrel
