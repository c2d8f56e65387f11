/*
 * Checks the estimate rules against the fixture's tables. The first two tests cover plain
 * functions: the date text, which stays the same under any locale, and the cut description. The
 * rest append, redate and remove estimates and delete their items. Each table test writes through
 * a rule, then reads the record back by its key, either with locate on a refreshed table or
 * through the fixture's stored map, which also returns soft-deleted rows. RemovalTest and
 * ItemDeleteTest build one estimate with free rows, assembly headers, hidden members and notes,
 * next to a second estimate that must stay untouched.
 */
#include "estimates/estimate_rules.h"

#include "estimate_fixture.h"
#include "platform/dbf/table.h"

#include <QLocale>

#include <set>

namespace costrel::estimates::test {
namespace {

TEST(EstimateDateText, WritesShortEnglishMonthsWhateverTheLocale)
{
    // The German default locale shows that month names stay English. The default is set back to US
    // English at the end, and EXPECT failures do not end the test early, so tests that run after
    // this one start from the usual locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Year 999 comes out padded to four digits, and an invalid QDate gives an empty string.
    const std::pair<QDate, const char*> cases[] = {
        {QDate(2024, 3, 5), "Mar 05, 2024"},
        {QDate(2026, 12, 14), "Dec 14, 2026"},
        {QDate(999, 1, 31), "Jan 31, 0999"},
        {QDate(), ""},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(EstimateDateText(date), QString::fromLatin1(text)) << date.toString().toStdString();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(NewEstimateDescription, TrimsTheNameAndCutsToSixtyCharacters)
{
    EXPECT_EQ(NewEstimateDescription("Acme ", 3), "Acme 3");
    EXPECT_EQ(NewEstimateDescription("  Smith Roofing", 3), "Smith Roofing 3");
    // The name is trimmed first, then the space and number are added, and only then is the whole
    // cut to 60. So 58 x plus " 12" is 61 characters and loses its last digit, 59 y plus " 3"
    // keeps only the space, and 80 z keeps its first 60.
    const QString long58(58, QLatin1Char('x'));
    EXPECT_EQ(NewEstimateDescription(long58, 7), long58 + " 7");
    EXPECT_EQ(NewEstimateDescription(long58, 12), long58 + " 1");
    const QString long59(59, QLatin1Char('y'));
    EXPECT_EQ(NewEstimateDescription(long59, 3), long59 + " ");
    const QString long80(80, QLatin1Char('z'));
    EXPECT_EQ(NewEstimateDescription(long80, 3), long80.left(60));
}

class EstimateRulesTest : public EstimateFixture {};

// Trimming "Acme " gives DESC "Acme 3". SDATE holds the text of today while DATE holds the date
// itself. UPDATE takes stamp, ADATE takes dated, and CREATION, DELETEDX and S1 start cleared.
TEST_F(EstimateRulesTest, ANewEstimateIsDescribedAndDated)
{
    NewEstimate e;
    e.cid = 7;
    e.pid = 70;
    e.customerName = "Acme ";
    e.runningNumber = 3;
    e.estimator = "Bob";
    e.today = QDate(2024, 3, 5);
    e.stamp = 1000.5;
    e.dated = 1000.75;
    e.organisation = 9;
    AppendEstimate(data.ProjectsTable, e);
    TableComponent& t = data.ProjectsTable;
    t.refresh();
    ASSERT_TRUE(t.locate("PID", RecordId{70}));
    EXPECT_EQ(t.text("DESC"), "Acme 3");
    EXPECT_EQ(t.integer("CID"), 7);
    EXPECT_EQ(t.text("ESTNAME"), "Bob");
    EXPECT_EQ(t.text("SDATE"), "Mar 05, 2024");
    EXPECT_EQ(t.date("DATE"), QDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(t.number("UPDATE"), 1000.5);
    EXPECT_DOUBLE_EQ(t.number("ADATE"), 1000.75);
    EXPECT_EQ(t.integer("ORGID"), 9);
    EXPECT_EQ(t.number("CREATION"), 0);
    EXPECT_FALSE(t.boolean("DELETEDX"));
    EXPECT_FALSE(t.boolean("S1"));
}

TEST_F(EstimateRulesTest, ReassignmentRedatesButKeepsTheDayOfCreation)
{
    NewEstimate e;
    e.cid = 7;
    e.pid = 70;
    e.customerName = "Acme";
    e.today = QDate(2024, 3, 5);
    e.stamp = e.dated = 1000;
    AppendEstimate(data.ProjectsTable, e);
    data.ProjectsTable.refresh();
    ASSERT_TRUE(data.ProjectsTable.locate("PID", RecordId{70}));
    // ReassignEstimator is given no PID, so it works on the record the table is positioned on and
    // the locate must come first. SDATE, ADATE and UPDATE follow the new date and stamp, while
    // DATE keeps the day of creation.
    ReassignEstimator(data.ProjectsTable, 2000.5, QDate(2025, 11, 1));
    data.ProjectsTable.refresh();
    EXPECT_EQ(data.ProjectsTable.text("SDATE"), "Nov 01, 2025");
    EXPECT_DOUBLE_EQ(data.ProjectsTable.number("ADATE"), 2000.5);
    EXPECT_DOUBLE_EQ(data.ProjectsTable.number("UPDATE"), 2000.5);
    EXPECT_EQ(data.ProjectsTable.date("DATE"), QDate(2024, 3, 5));
}

// An estimate with a free item, an assembly header with two hidden members, a row already removed
// and a section and a location note; another estimate beside it that must stay.
class RemovalTest : public EstimateRulesTest {
protected:
    // Both estimates share customer 7 and the date; 70 is the one removed and 80 must stay.
    void SetUp() override
    {
        NewEstimate e;
        e.cid = 7;
        e.customerName = "Acme";
        e.today = QDate(2024, 3, 5);
        for (RecordId pid : {70, 80}) {
            e.pid = pid;
            AppendEstimate(data.ProjectsTable, e);
        }
        data.ProjectsTable.refresh();
    }

    // With visibleItems false, estimate 70 holds only hidden members 3 and 4 of assembly 5 and the
    // already removed row 5, so the cascade must reach rows the grid does not show. Row 6 and note
    // WID 3 belong to estimate 80.
    void fill(bool visibleItems)
    {
        if (visibleItems) {
            item(1, 70, Row::Free);
            item(2, 70, Row::Header, 5);
        }
        item(3, 70, Row::Member, 5);
        item(4, 70, Row::Member, 5);
        item(5, 70, Row::Free, 0, /*deleted*/ true);
        item(6, 80, Row::Free);
        note(data.WorkOrder1Table, 1, 70);
        note(data.WorkOrder2Table, 2, 70);
        note(data.WorkOrder2Table, 3, 80);
    }
};

// Runs the cascade once with and once without the free item and header, through the Bool
// instantiation below.
class CascadeTest : public RemovalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CascadeTest, RemovalTakesEveryRowAndNoteOfTheEstimate)
{
    const bool visible = GetParam();
    fill(visible);
    ASSERT_TRUE(data.ProjectsTable.locate("PID", RecordId{70}));
    double noteStamp = 500;
    // Note stamps come from the callback, each call adding one to 500, while item rows and the
    // estimate take 300.5.
    const RemovedRows removed =
        RemoveEstimate(data.ProjectsTable, {&index, &data.WorkOrder1Table, &data.WorkOrder2Table}, 300.5,
                       [&] { return noteStamp += 1; });
    // The already removed row 5 is counted and restamped too: 5 rows with visible items (1 to 5),
    // 3 without (3, 4, 5).
    EXPECT_EQ(removed.items, visible ? 5 : 3);
    EXPECT_EQ(removed.notes, 2);
    for (const auto& [estid, row] : stored(data.EstimateTable2, "ESTID")) {
        EXPECT_EQ(row.deleted, estid != 6) << estid;
        // Row 6 of estimate 80 keeps its stamp of 1.0, while each row of 70 carries 300.5.
        EXPECT_EQ(row.update, estid == 6 ? 1.0 : 300.5) << estid;
    }
    EXPECT_TRUE(stored(data.WorkOrder1Table, "WID")[1].deleted);
    EXPECT_GT(stored(data.WorkOrder1Table, "WID")[1].update, 500);
    EXPECT_TRUE(stored(data.WorkOrder2Table, "WID")[2].deleted);
    EXPECT_FALSE(stored(data.WorkOrder2Table, "WID")[3].deleted);
    const auto estimates = stored(data.ProjectsTable, "PID");
    EXPECT_TRUE(estimates.at(70).deleted);
    EXPECT_DOUBLE_EQ(estimates.at(70).update, 300.5);
    EXPECT_FALSE(estimates.at(80).deleted);
}

INSTANTIATE_TEST_SUITE_P(VisibleItemsOrNot, CascadeTest, ::testing::Bool());

TEST_F(RemovalTest, AnEmptyViewRemovesNothing)
{
    fill(true);
    // The filter PID = 1 matches neither estimate, so the view has no current record and
    // RemoveEstimate counts and writes nothing.
    data.ProjectsTable.setFilter("PID = 1");
    data.ProjectsTable.setFiltered(true);
    const RemovedRows removed = RemoveEstimate(
        data.ProjectsTable, {&index, &data.WorkOrder1Table, &data.WorkOrder2Table}, 1, [] { return 2.0; });
    EXPECT_EQ(removed.items + removed.notes, 0);
}

class ItemDeleteTest : public EstimateRulesTest {
protected:
    // Estimate 70 gets free row 1, two copies of assembly 5 (headers 2 and 4, members 3 and 5) and
    // header 6 of assembly 6. Estimate 80 gets its own header of assembly 5.
    ItemDeleteTest()
    {
        item(1, 70, Row::Free);
        item(2, 70, Row::Header, 5);
        item(3, 70, Row::Member, 5);
        item(4, 70, Row::Header, 5); // a second copy of the same assembly
        item(5, 70, Row::Member, 5);
        item(6, 70, Row::Header, 6);
        item(7, 80, Row::Header, 5); // the same assembly in another estimate
        data.EstimateTable.refresh();
    }

    // Collects the ESTID of every soft-deleted row from the stored rows of EstimateTable2.
    std::set<RecordId> deletedRows()
    {
        std::set<RecordId> rows;
        for (const auto& [estid, row] : stored(data.EstimateTable2, "ESTID"))
            if (row.deleted)
                rows.insert(estid);
        return rows;
    }
};

TEST_F(ItemDeleteTest, AHeaderTakesEveryRowOfItsAssemblyInThatEstimate)
{
    ASSERT_TRUE(data.EstimateTable.locate("ESTID", RecordId{2}));
    // Deleting header 2 takes every row of assembly 5 in estimate 70: both copies' headers and
    // members, 4 rows, each stamped 77. It leaves row 6 (assembly 6), row 7 (estimate 80) and free
    // row 1.
    EXPECT_EQ(DeleteEstimateItem(data.EstimateTable, index, 77), 4);
    EXPECT_EQ(deletedRows(), (std::set<RecordId>{2, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(stored(data.EstimateTable2, "ESTID")[3].update, 77);
}

TEST_F(ItemDeleteTest, AFreeItemGoesAloneEvenWhenItCameFromAnAssembly)
{
    // An assembly inserted as separate rows leaves free items that carry its ASSYID.
    item(8, 70, Row::Free, 5);
    data.EstimateTable.refresh();
    // Free row 1 and free row 8, which carries ASSYID 5, each go alone with a count of 1, leaving
    // the assembly 5 rows untouched.
    for (RecordId estid : {1, 8}) {
        ASSERT_TRUE(data.EstimateTable.locate("ESTID", estid));
        EXPECT_EQ(DeleteEstimateItem(data.EstimateTable, index, 77), 1);
    }
    EXPECT_EQ(deletedRows(), (std::set<RecordId>{1, 8}));
}

TEST_F(ItemDeleteTest, AnEmptyItemViewWritesNothing)
{
    data.EstimateTable.setFilter("PID = 1");
    data.EstimateTable.setFiltered(true);
    // No estimate 1 exists, so the item view is empty and the call returns 0.
    EXPECT_EQ(DeleteEstimateItem(data.EstimateTable, index, 77), 0);
    EXPECT_TRUE(deletedRows().empty());
}

TEST_F(EstimateRulesTest, ANewEstimatorHasAnEmptyName)
{
    // The arguments are the PID, the UPDATE stamp and ORGID.
    AppendEstimator(data.EstimatorTable, 12, 5.5, 3);
    data.EstimatorTable.refresh();
    ASSERT_TRUE(data.EstimatorTable.locate("PID", RecordId{12}));
    EXPECT_TRUE(data.EstimatorTable.text("NAME").isEmpty());
    EXPECT_EQ(data.EstimatorTable.integer("ORGID"), 3);
    EXPECT_DOUBLE_EQ(data.EstimatorTable.number("UPDATE"), 5.5);
}

} // namespace
} // namespace costrel::estimates::test
