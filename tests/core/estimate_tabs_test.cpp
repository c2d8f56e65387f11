// The Customers tab and the estimate list of the Estimate tab on a started program.
#include "data/change_tracking.h"
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_check_box.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "program_fixture.h"
#include "row_writers.h"
#include "support/message_recorder.h"
#include "support/outside_write.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace costrel {
namespace {

using data::RecordId;
using data::RecordKind;
using dataset::TableComponent;
using test::ProgramRun;

const char* const CustomerTextFields[] = {"NAME",   "CONTACT1", "PHONE1", "PHONE2",   "FAX",     "ADDR1",
                                          "ADDR2",  "CITY",     "STATE",  "CONTACT2", "EMAIL1",  "EMAIL2",
                                          "POSTAL", "COUNTRY",  "CITY2",  "STATE2",   "POSTAL2", "COUNTRY2",
                                          "ADDR3",  "ADDR4",    "FAX2"};

// Each test gets its own started program; members are built in declaration order, so run is
// destroyed first, before boxes and home.
class EstimateTabsTest : public ::testing::Test {
protected:
    EstimateTabsTest()
    {
        run.start();
        // A fixed window size keeps the grid cells and tab titles that tests click at the same
        // places from run to run.
        run.screen.resize(1000, 700);
    }

    TableComponent& table(const char* name) { return *run.data.table(QString::fromLatin1(name)); }

    // Rows go straight into the tables, not through the screen, so a test calls showCustomer
    // before the screen is expected to show them.
    void customer(RecordId cid, const QString& name, bool inactive = false, bool deleted = false)
    {
        test::appendCustomer(run.data, cid, name, {inactive, deleted});
    }

    void estimate(RecordId pid, RecordId cid, const QString& desc, bool deleted = false)
    {
        // Every estimate is dated 5 Mar 2024; the estimator change case checks that DATE keeps
        // this value while SDATE and ADATE move.
        test::appendEstimate(run.data, pid, cid, desc, QDate(2024, 3, 5), deleted);
    }

    // Writes one part row of estimate pid into EstimateTable2; its code is "P" plus the id, e.g.
    // estid 3 gives "P3". The removal test relies on EstimateTable listing only rows with S4 true
    // for the current estimate.
    void item(RecordId estid, RecordId pid, bool visible, const QString& desc = "Pipe")
    {
        TableComponent& t = run.data.EstimateTable2;
        t.append();
        t.setInteger("ESTID", estid);
        t.setInteger("PID", pid);
        t.setText("DESC", desc);
        t.setText("CODE", "P" + QString::number(estid));
        t.setBoolean("S4", visible);
        t.setBoolean("S5", true);
        t.setBoolean("ISPART", true);
        t.setNumber("TYPE", 4);
        t.setNumber("QTY", 3);
        t.setNumber("PRICE", 2.5);
        t.setBoolean("DELETEDX", false);
        // UPDATE 1 is the base stamp; tests check that a move leaves it at 1 and a stored change
        // raises it.
        t.setNumber("UPDATE", 1);
        t.post();
    }

    // Writes a live note row for estimate pid into the given notes table; the removal test expects
    // it marked deleted in wo1.dbf or wo2.dbf.
    void note(TableComponent& notes, RecordId wid, RecordId pid)
    {
        notes.append();
        notes.setInteger("WID", wid);
        notes.setInteger("PID", pid);
        notes.setBoolean("DELETEDX", false);
        notes.setNumber("UPDATE", 1);
        notes.post();
    }

    // Shows the rows added meanwhile and makes the customer current, as a move in the list does.
    void showCustomer(RecordId cid)
    {
        // Refreshing every table first lets the filters below see rows appended since the last
        // read.
        for (TableComponent* t : {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.EstimateTable,
                                  &run.data.CompanyTable2, &run.data.ProjectsTable2,
                                  &run.data.WorkOrder1Table, &run.data.WorkOrder2Table})
            t->refresh();
        // Clearing the remembered customer makes ApplyCustomerFilters filter again even when the
        // same customer was filtered last.
        run.screen.State.FilteredCustomerId = 0;
        // An ASSERT in a void helper only returns from the helper; the calling test goes on after
        // the failure.
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", cid));
        run.screen.CustomersTab->ApplyCustomerFilters();
    }

    std::map<RecordId, bool> deletedFlags(const char* file, const char* key)
    {
        // Reads the file on disk, keyed by record id; with operator[] an id that is not in the
        // file reads as false.
        return test::deletedFlags(run.screen.State.DataFolder, file, key);
    }

    // Sends one KeyPress per character, with key code 0 and the character as its text, and no
    // KeyRelease, so the edit handles it as typing rather than as setText.
    void type(QLineEdit* edit, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    test::ScopedHome home;
    test::MessageRecorder boxes;
    ProgramRun run;
};

TEST_F(EstimateTabsTest, TheCustomersTabBindsEveryFieldToItsEdit)
{
    // Each text field holds its own lowercased name, e.g. "EMAIL1" holds "email1", so an edit
    // bound to the wrong field shows another field's name.
    TableComponent& t = run.data.CompanyTable2;
    t.append();
    t.setInteger("CID", 5);
    for (const char* field : CustomerTextFields)
        t.setText(field, QString::fromLatin1(field).toLower());
    // Three flags are set; the test expects exactly three check boxes, all checked.
    for (const char* flag : {"S1", "S3", "USEALT"})
        t.setBoolean(flag, true);
    t.setBoolean("DELETEDX", false);
    t.post();
    showCustomer(5);

    std::map<QString, QString> shown;
    // Keyed by each edit's data field: two edits bound to one field would share a key and fail the
    // size check against the 21 fields.
    for (auto* edit : run.screen.Customers->findChildren<widgets::DBEdit*>())
        shown[edit->link().dataField()] = edit->text();
    EXPECT_EQ(shown.size(), std::size(CustomerTextFields));
    for (const char* field : CustomerTextFields)
        EXPECT_EQ(shown[field], QString::fromLatin1(field).toLower()) << field;
    const auto boxes = run.screen.Customers->findChildren<widgets::DBCheckBox*>();
    EXPECT_EQ(boxes.size(), 3);
    for (auto* box : boxes)
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
}

TEST_F(EstimateTabsTest, ATypedChangeIsNotedOnceAndStampedByTheFlush)
{
    customer(5, "Acme");
    showCustomer(5);
    run.screen.TabControl->setCurrentWidget(run.screen.Customers);
    auto* name = run.screen.Customers->findChild<QLineEdit*>("DBEdit1");
    ASSERT_NE(name, nullptr);
    // End moves the cursor past "Acme", so the three typed letters append and give "Acmexyz".
    QTest::keyClick(name, Qt::Key_End); // the box shows the name from its start
    type(name, "xyz");
    // Three keystrokes note customer 5 only once.
    EXPECT_EQ(run.screen.State.ChangeLists[RecordKind::Customers], QList<std::int64_t>{5});
    // The flush writes the noted change; the refresh re-reads company.dbf before the stored name
    // and stamp are checked.
    run.screen.FlushChangeLists();
    run.data.CompanyTable2.refresh();
    ASSERT_TRUE(run.data.CompanyTable2.locate("CID", RecordId{5}));
    EXPECT_EQ(run.data.CompanyTable2.text("NAME"), "Acmexyz");
    EXPECT_GT(run.data.CompanyTable2.number("UPDATE"), 1);
    EXPECT_TRUE(run.screen.State.ChangeLists[RecordKind::Customers].isEmpty());
}

TEST_F(EstimateTabsTest, MovingToACustomerFiltersItsBidsAndEstimatesOnce)
{
    customer(5, "Five");
    customer(7, "Seven");
    estimate(70, 7, "Roof");
    estimate(71, 7, "Old", true);
    estimate(50, 5, "Other");
    showCustomer(5);
    // Moving the customer table to CID 7 by itself re-filters bids and estimates;
    // ApplyCustomerFilters is not called again here.
    ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{7}));
    EXPECT_EQ(run.data.BidTable.filter(), "(CID = 7) AND (NOT DELETEDX)");
    EXPECT_EQ(run.data.ProjectsTable.filter(), "(NOT DELETEDX) AND (CID = 7)");
    // Of customer 7's two estimates only 70 is live; 71 is deleted and 50 belongs to customer 5.
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 1);
    EXPECT_EQ(run.screen.State.FilteredCustomerId, 7);
    // "Appvd only" clears the remembered customer and filters again.
    auto* approved = new QCheckBox(&run.screen);
    approved->setObjectName("RestrictToApproved");
    approved->setChecked(true);
    run.screen.State.FilteredCustomerId = 0;
    run.screen.CustomersTab->ApplyCustomerFilters();
    EXPECT_EQ(run.data.BidTable.filter(), "(CID = 7) AND (S3) AND (NOT DELETEDX)");
}

TEST_F(EstimateTabsTest, CountsShowOnTheCustomersTabOnly)
{
    for (int i = 1; i <= 10; ++i)
        customer(i, QStringLiteral("C%1").arg(i), i <= 3, i == 10);
    showCustomer(1);
    run.screen.TabControl->setCurrentWidget(run.screen.Customers);
    EXPECT_EQ(run.screen.statusText(0), "9 total customers");
    EXPECT_EQ(run.screen.statusText(1), "6 active customers");
    // Entering the Estimate tab writes its own counts; the customer counts must add nothing after.
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    // Panel 0 is cleared first, so an empty text afterwards shows CountCustomers wrote nothing
    // while the Estimate tab is current.
    run.screen.setStatusText(0, {});
    run.screen.CustomersTab->CountCustomers(true);
    EXPECT_EQ(run.screen.statusText(0), "");
}

TEST_F(EstimateTabsTest, RestrictFindAndUndoChangeTheCustomerList)
{
    // Jones Smith is deleted and Bob Smithers inactive, so the live list holds three customers.
    customer(1, "Smith Roofing");
    customer(2, "Jones Smith", false, true);
    customer(3, "Bob Smithers", true);
    customer(4, "Acme");
    showCustomer(4);
    estimates::CustomersPage& page = *run.screen.CustomersTab;
    // Restricting drops one of the three live customers; the current customer, Acme, remains.
    page.RestrictCustomer->setChecked(true);
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 2);
    EXPECT_EQ(run.data.CompanyTable.integer("CID"), 4); // the current customer stays
    // "smith" matches Smith Roofing and Bob Smithers regardless of case; the search also unchecks
    // the restriction.
    page.CustName->setText("smith");
    page.LocateCustName->click();
    EXPECT_FALSE(page.RestrictCustomer->isChecked());
    EXPECT_EQ(run.screen.statusText(0), "2 matching customer names found");
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 2);
    // A search with no match reports it and keeps the list from the previous search.
    page.CustName->setText("zebra");
    page.LocateCustName->click();
    EXPECT_EQ(run.screen.statusText(0), "No matching customer names found");
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 2); // the previous list stays
    // ClearCust empties the search text and shows all three live customers again.
    page.ClearCust->click();
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 3);
    EXPECT_TRUE(page.CustName->text().isEmpty());
}

TEST_F(EstimateTabsTest, ACustomerWithALiveEstimateIsNotRemoved)
{
    customer(5, "Busy");
    customer(6, "Free");
    estimate(50, 5, "Job");
    // Customer 6's only estimate is deleted, so it can be removed without any box.
    estimate(60, 6, "Gone", true);
    showCustomer(5);
    run.screen.CustomersTab->CustomerDelete->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "A customer cannot be removed until all related estimates are removed");
    EXPECT_EQ(boxes.shown()[0].caption, "Note");
    EXPECT_FALSE(deletedFlags("company.dbf", "CID")[5]);
    showCustomer(6);
    run.screen.CustomersTab->CustomerDelete->click();
    // The count stays at one: removing customer 6 shows no new box.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(deletedFlags("company.dbf", "CID")[6]);
}

TEST_F(EstimateTabsTest, TheNavigatorsInsertAddsANewCustomer)
{
    customer(5, "Acme");
    showCustomer(5);
    run.screen.CustomersTab->CustomerNavigator->click(widgets::NavigateButton::Insert);
    // A contact typed and Return store the customer, named as "+" named it.
    auto* contact = run.screen.Customers->findChild<widgets::DBEdit*>("DBEdit2");
    ASSERT_NE(contact, nullptr);
    // Typing a contact and pressing Return stores the inserted row under the name "New customer"
    // with a nonzero CID.
    QTest::keyClicks(contact, "Jo");
    QTest::keyClick(contact, Qt::Key_Return);
    run.data.CompanyTable2.refresh();
    ASSERT_TRUE(run.data.CompanyTable2.locate("NAME", "New customer"));
    EXPECT_EQ(run.data.CompanyTable.text("NAME"), "New customer");
    EXPECT_EQ(run.data.CompanyTable.recordCount(), 2);
    EXPECT_NE(run.data.CompanyTable2.integer("CID"), 0);
}

TEST_F(EstimateTabsTest, NewEstimateIsNamedAfterTheCustomerAndTheLiveEstimates)
{
    // The name ends in a space; the expected "Acme 3" counts the two live estimates plus one, the
    // deleted one left out.
    customer(5, "Acme ");
    estimate(50, 5, "First");
    estimate(51, 5, "Second");
    estimate(52, 5, "Removed", true);
    showCustomer(5);
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    run.screen.EstimateTab->AddProject->click();
    EXPECT_EQ(run.data.ProjectsTable.text("DESC"), "Acme 3");
    EXPECT_EQ(run.data.ProjectsTable.recordCount(), 3);
    // No estimators exist, so the new estimate's ESTNAME stays empty.
    EXPECT_EQ(run.data.ProjectsTable.text("ESTNAME"), ""); // no estimators yet
    EXPECT_EQ(run.screen.State.CurrentIds[RecordKind::Estimates], run.data.ProjectsTable.integer("PID"));
}

TEST_F(EstimateTabsTest, NewEstimateWithoutACustomerSaysSo)
{
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    run.screen.EstimateTab->AddProject->click();
    EXPECT_EQ(run.screen.statusText(1), "No company defined");
    // The file-level table is read, so the check shows nothing reached projects.dbf.
    EXPECT_EQ(run.data.ProjectsTable2.engineTable().recordCount(), 0);
}

TEST_F(EstimateTabsTest, RemovingAnEstimateAsksWhenItHasItemsAndTakesRowsAndNotes)
{
    customer(5, "Acme");
    // The spaces around " Roof " do not appear in the question, which reads "Roof".
    estimate(50, 5, " Roof ");
    estimate(60, 5, "Walls");
    item(1, 50, true);
    item(2, 50, false);
    item(3, 60, false);
    note(run.data.WorkOrder1Table, 1, 50);
    note(run.data.WorkOrder2Table, 2, 60);
    showCustomer(5);
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{50}));
    // Estimate 50 has one visible and one hidden item; only the visible one is listed.
    EXPECT_EQ(run.data.EstimateTable.recordCount(), 1);

    // The first removal is answered Cancel; the question defaults to Cancel and nothing is marked
    // deleted.
    boxes.answerNext(widgets::MessageButton::Cancel);
    run.screen.EstimateTab->RemoveProject->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Permanently remove Roof estimate ?");
    EXPECT_EQ(boxes.shown()[0].defaultButton, widgets::MessageButton::Cancel);
    EXPECT_FALSE(deletedFlags("projects.dbf", "PID")[50]);

    boxes.answerNext(widgets::MessageButton::Ok);
    run.screen.EstimateTab->RemoveProject->click();
    EXPECT_TRUE(deletedFlags("projects.dbf", "PID")[50]);
    // Removal takes both of estimate 50's items, visible and hidden, and leaves estimate 60's item
    // 3.
    EXPECT_EQ(deletedFlags("estimate.dbf", "ESTID"),
              (std::map<RecordId, bool>{{1, true}, {2, true}, {3, false}}));
    EXPECT_TRUE(deletedFlags("wo1.dbf", "WID")[1]);

    // "Walls" has only hidden rows: no question, and its rows and notes go all the same.
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{60}));
    // Estimate 60's only item is hidden, so the list is empty and the removal asks nothing: the
    // box count stays at two.
    EXPECT_TRUE(run.data.EstimateTable.isEmpty());
    run.screen.EstimateTab->RemoveProject->click();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(deletedFlags("projects.dbf", "PID")[60]);
    EXPECT_TRUE(deletedFlags("estimate.dbf", "ESTID")[3]);
    EXPECT_TRUE(deletedFlags("wo2.dbf", "WID")[2]);
}

// Moving between estimates stamps and notes nothing. A new estimator stamps and redates the estimate;
// a new description is noted for the next sync.
TEST_F(EstimateTabsTest, AChangeIsStampedOrNotedAndAMoveIsNot)
{
    const struct {
        RecordId customer;
        const char* field;
        const char* value;
        bool redates;
    } cases[] = {
        {5, "ESTNAME", "Bob", true},
        {6, "DESC", "Roof and gutters", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case uses its own customer and ids (50 and 51, then 60 and 61) so rows from the
        // first pass do not affect the second.
        const RecordId changed = c.customer * 10;
        customer(c.customer, "Acme");
        estimate(changed, c.customer, "Roof");
        estimate(changed + 1, c.customer, "Walls");
        showCustomer(c.customer);
        run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
        TableComponent& view = run.data.ProjectsTable;
        QList<std::int64_t>& noted = run.screen.State.ChangeLists[RecordKind::Estimates];
        // Cleared before the moves, so anything noted afterwards comes from this case.
        noted.clear();
        // Moving to the other estimate and back must leave UPDATE at 1 and note nothing.
        ASSERT_TRUE(view.locate("PID", changed + 1));
        ASSERT_TRUE(view.locate("PID", changed));
        EXPECT_DOUBLE_EQ(view.number("UPDATE"), 1);
        EXPECT_TRUE(noted.isEmpty());
        view.edit();
        view.setText(c.field, c.value);
        view.post();
        if (c.redates) {
            // The refresh re-reads the stamp written when the estimator was stored; ADATE must
            // equal UPDATE while DATE stays at the original date.
            view.refresh();
            EXPECT_GT(view.number("UPDATE"), 1);
            EXPECT_DOUBLE_EQ(view.number("ADATE"), view.number("UPDATE"));
            EXPECT_EQ(view.date("DATE"), QDate(2024, 3, 5));
            EXPECT_NE(view.text("SDATE"), "Mar 05, 2024");
        } else {
            // A new description is only noted: the list holds just the changed PID.
            EXPECT_EQ(noted, QList<std::int64_t>{changed});
        }
    }
}

TEST_F(EstimateTabsTest, TheEstimateListHintsFollowTheClickedTitleOrColumn)
{
    customer(5, "Acme");
    estimate(50, 5, "Roof");
    showCustomer(5);
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    // Shown and processed so the header and cells have geometry for the clicks below.
    run.screen.show();
    QApplication::processEvents();
    widgets::DBGrid* grid = run.screen.EstimateTab->ProjectGrid;
    QHeaderView* header = grid->horizontalHeader();
    const auto clickTitle = [&](int column) {
        // A point 5 px into the column's title at half the header's height.
        const QPoint inTitle(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inTitle);
    };
    const auto clickCell = [&](int column) {
        const QRect box = grid->visualRect(grid->model()->index(0, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    };
    // Columns 0 to 2 are taken to be DESC, ESTNAME and SDATE, in that order.
    const struct {
        int column;
        const char* hint;
    } cells[] = {
        {0, "Type-in a description for this estimate"},           // DESC
        {1, "Left-click and pick estimator from pull-down list"}, // ESTNAME
        {2, "Date estimate was created or re-assigned"},          // SDATE
    };
    for (const auto& c : cells) {
        clickTitle(c.column);
        // A title click restores the general hint; a cell click then gives that column's own hint.
        EXPECT_EQ(grid->toolTip(), "Select estimate to show estimate items") << c.column;
        clickCell(c.column);
        EXPECT_EQ(grid->toolTip(), c.hint) << c.column;
    }
}

TEST_F(EstimateTabsTest, EstimatorsAreAddedAndRemovedOnTheMyCompanyTab)
{
    estimates::EstimatePage& page = *run.screen.EstimateTab;
    run.screen.TabControl->setCurrentWidget(run.screen.MySelf);
    // The estimator buttons sit on EstimatePage but are used with the My company tab current.
    page.AddEstimator->click();
    page.AddEstimator->click();
    EXPECT_EQ(run.data.EstimatorTable.recordCount(), 2);
    // One removal leaves one estimator under the filter NOT DELETEDX.
    page.RemoveEstimator->click();
    EXPECT_EQ(run.data.EstimatorTable.recordCount(), 1);
    EXPECT_EQ(run.data.EstimatorTable.filter(), "NOT DELETEDX");
}

TEST(EstimateCountAtStart, TheStartOnTheEstimateTabCountsTheEstimates)
{
    test::ScopedHome home;
    {
        // The first run writes three live estimates, leaves the Estimate tab current and shuts
        // down before its scope ends; the second run then starts in the same home folder.
        ProgramRun run;
        run.start();
        for (RecordId pid : {50, 51, 52}) {
            TableComponent& t = run.data.ProjectsTable2;
            t.append();
            t.setInteger("PID", pid);
            t.setInteger("CID", 5);
            t.setBoolean("DELETEDX", false);
            t.post();
        }
        run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
        run.shutDown();
    }
    // The hook is installed before start, so texts written while the program starts are caught.
    ProgramRun next;
    // Later steps of the start show the shown estimate's item count in the same panel, so every
    // text the panel got is kept.
    QStringList panel1;
    next.screen.State.ShowStatusText =
        [&panel1, shown = next.screen.State.ShowStatusText](int panel, const QString& text) {
            if (panel == 1)
                panel1 << text;
            shown(panel, text);
        };
    next.start();
    // Checked with contains rather than the last text, since later start steps write to panel 1
    // after the count.
    EXPECT_TRUE(panel1.contains("3 total estimates")) << panel1.join(" | ").toStdString();
}

// Pictures of the two tabs with data, for a person to look at, kept where COSTREL_SHOTS_DIR
// names.
TEST_F(EstimateTabsTest, Screenshots)
{
    const QString folder = costrel::test::shotsFolder();
    customer(5, "Acme Roofing");
    customer(6, "Baker Plumbing", true);
    customer(7, "Riverside Builders");
    TableComponent& t = run.data.CompanyTable2;
    t.refresh();
    ASSERT_TRUE(t.locate("CID", RecordId{5}));
    t.edit();
    t.setText("CONTACT1", "Ann Lee");
    t.setText("PHONE1", "555-0101");
    t.setText("ADDR1", "12 Main St");
    t.setText("CITY", "Springfield");
    t.setText("STATE", "IL");
    t.setText("POSTAL", "62701");
    t.setText("COUNTRY", "USA");
    t.setText("EMAIL1", "ann@acme.example");
    t.post();
    estimate(50, 5, "Acme Roofing 1");
    estimate(51, 5, "Garage roof");
    item(1, 50, true, "Copper pipe 1/2\"");
    item(2, 50, true, "Elbow 90");
    item(3, 50, true, "Solder");
    showCustomer(5);
    run.screen.show();
    // Sized again after show so both pictures have the fixed window size.
    run.screen.resize(1000, 700);
    for (auto [page, name] :
         {std::pair{run.screen.Customers, "customers.png"}, {run.screen.Estimate, "estimate.png"}}) {
        run.screen.TabControl->setCurrentWidget(page);
        if (page == run.screen.Estimate) {
            // Estimate 50, the one with items, is made current before the Estimate tab's picture
            // is taken.
            ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{50}));
        }
        QApplication::processEvents();
        // The whole window is grabbed; save returns false if the picture cannot be written.
        EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath(name)));
    }
}

// projects.dbf cut short by another program and kept as it is at the start: "New estimate" with a
// customer shown names the table and why, instead of asking for a customer; nothing is written.
TEST_F(EstimateTabsTest, NewEstimateOnAnEstimatesTableCutShortNamesTheTable)
{
    customer(5, "Acme");
    estimate(50, 5, "First");
    estimate(51, 5, "Second");
    estimate(52, 5, "Third");
    const QString projects = run.data.ProjectsTable.engineTable().filePath();
    // Backup is switched off for the shutdown before the file is cut.
    run.screen.State.AutoBackupOff = true;
    run.shutDown();
    // One record is cut off the file; the bytes read back are compared at the end to show nothing
    // was written.
    test::CutRecordsOff(projects, 1);
    QFile file(projects);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cut = file.readAll();
    file.close();

    ProgramRun again;
    boxes.clear();
    // The start is expected to show two boxes; the first is answered No, and the file is later
    // checked to be unchanged.
    boxes.answerNext(widgets::MessageButton::No);
    again.start();
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(" | ").toStdString();
    boxes.clear();
    again.screen.show();
    QTabBar* bar = again.screen.TabControl->tabBar();
    // The tab is clicked at its title's center, as a person would.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(again.screen.TabControl->indexOf(again.screen.Estimate)).center());
    ASSERT_TRUE(again.data.CompanyTable.hasRecord());
    QTest::mouseClick(again.screen.EstimateTab->AddProject, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(" | ").toStdString();
    // With three estimates written and one cut off, the header counts 3 records and the file holds
    // 2.
    EXPECT_EQ(boxes.texts()[0],
              "No estimate can be added.\nTable projects.dbf is shorter than its header says: its "
              "header counts 3 records, its file holds 2. It was left as it is: restart Costrel "
              "Works to shorten it, or use Smart restore to load a backup file.");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_NE(again.screen.statusText(1), "No company defined");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut);
    // The new run also shuts down with backup off.
    again.screen.State.AutoBackupOff = true;
    again.shutDown();
}

// Another program cuts parts.DBF short while the program runs: clicking Customers, then Parts and
// materials shows the reason in a box and the window stays up; so does every later visit.
TEST_F(EstimateTabsTest, ATabSwitchOnATableCutShortShowsTheReasonAndTheWindowStays)
{
    TableComponent& parts = run.data.PartsTable3;
    // Three parts are written so parts.DBF holds rows before the Materials tab is opened.
    for (int i = 1; i <= 3; ++i) {
        parts.append();
        parts.setInteger("PARTID", 100 + i);
        parts.setText("CODE", QStringLiteral("P-%1").arg(i));
        parts.setNumber("UPDATE", 1);
        parts.post();
    }
    run.screen.show();
    QTabBar* bar = run.screen.TabControl->tabBar();
    const int customers = run.screen.TabControl->indexOf(run.screen.Customers);
    const int materials = run.screen.TabControl->indexOf(run.screen.Materials);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(materials).center());
    ASSERT_EQ(run.screen.TabControl->currentWidget(), run.screen.Materials);
    // Boxes from the start and the first visit are cleared, so the check below sees only those
    // from the cut file.
    boxes.clear();

    // The file is cut to 300 bytes while the program runs, shorter than its header says.
    ASSERT_TRUE(QFile::resize(run.data.PartsTable.engineTable().filePath(), 300));
    // Two visits, each Customers then Materials, show that a later visit also reports the cut
    // without closing the window.
    for (int visit = 0; visit < 2; ++visit) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(customers).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(materials).center());
    }
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(boxes.texts().join("|").contains("parts.DBF: the file is shorter than its header says"))
        << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_TRUE(run.screen.isVisible());
    // Materials stays the current tab after the error boxes.
    EXPECT_EQ(run.screen.TabControl->currentWidget(), run.screen.Materials);
}

} // namespace
} // namespace costrel
