/*
 * Tests CatalogRefresher, which rewrites estimate rows from the current parts, labor and rates
 * catalogs and returns how many rows it rewrote, and the helpers that read and clear an estimate's
 * refresh-all flag. Each test seeds catalog records and estimate rows, runs a refresh and reads
 * results back by ESTID from EstimateTable2's engine table. refresher() builds a new refresher
 * whose stamp source always returns 99, so a rewritten row shows UPDATE 99 while an untouched one
 * keeps the seeded 1. Header rows of single-item assemblies are checked against sums built with
 * ComputeLineTotal.
 */
#include "estimates/catalog_refresh.h"

#include "costing/line_cost.h"
#include "estimate_fixture.h"

#include <gtest/gtest.h>

namespace costrel::estimates::test {
namespace {

class CatalogRefreshTest : public EstimateFixture {
protected:
    CatalogRefreshTest()
    {
        for (TableComponent* t : {&data.PartsTable3, &data.LaborTable3, &data.RatesTable2})
            t->open();
    }

    // The catalog code is lower case while partRow writes the row's code upper case. The section
    // "AB" expected after a refresh is the first two characters of the upper-case form.
    void part(RecordId partId, double price, double weight = 0, bool deleted = false)
    {
        add(data.PartsTable3, [&](TableComponent& t) {
            t.setInteger("PARTID", partId);
            t.setText("CODE", QStringLiteral("ab-%1").arg(partId));
            t.setText("VENDOR", QStringLiteral("Acme"));
            t.setNumber("TYPE", 2);
            t.setNumber("PRICE", price);
            t.setNumber("WEIGHTPER", weight);
            t.setText("TYPESTR", QStringLiteral("cw"));
            t.setBoolean("DELETEDX", deleted);
        });
    }
    // ASSERT_TRUE in a void helper returns only from this helper on failure, not from the calling
    // test. The record is edited in place, so the catalog keeps one record per part id.
    void setPart(RecordId partId, const char* field, const QVariant& value)
    {
        ASSERT_TRUE(data.PartsTable3.locate(QStringLiteral("PARTID"), partId));
        data.PartsTable3.edit();
        data.PartsTable3.setValue(QString::fromLatin1(field), value);
        data.PartsTable3.post();
    }

    // A part row of the estimate as the program copied it from the part.
    void partRow(RecordId estid, RecordId pid, RecordId partId, double price, Row kind = Row::Free,
                 RecordId assyId = 0, double weight = 0, double qty = 2)
    {
        add(data.EstimateTable, [&](TableComponent& t) {
            t.setInteger("ESTID", estid);
            t.setInteger("PID", pid);
            t.setInteger("ASSYID", assyId);
            t.setInteger("PARTID", partId);
            // S4 is false only for members and S5 only for headers: a free row has both set, a
            // header has S4 without S5, a member has S5 without S4.
            t.setBoolean("S4", kind != Row::Member);
            t.setBoolean("S5", kind != Row::Header);
            t.setBoolean("ISPART", true);
            t.setText("CODE", QStringLiteral("AB-%1").arg(partId));
            t.setText("VENDOR", QStringLiteral("Acme"));
            t.setText("SECTION", QStringLiteral("OLD"));
            t.setText("TYPESTR", QStringLiteral("cw"));
            t.setNumber("TYPE", 4);
            t.setNumber("QTY", qty);
            t.setNumber("PRICE", price);
            t.setNumber("WEIGHTPER", weight);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
        });
    }

    struct Row2 {
        double price, weight, update;
        QString section, typeStr;
    };
    // Scans every record of the file, whatever its estimate, and returns the first with this
    // ESTID. When none matches it records a failure and returns a value-initialized Row2, so the
    // test goes on.
    Row2 row(RecordId estid)
    {
        dbf::Table& f = data.EstimateTable2.engineTable();
        f.refresh();
        for (int r = 1; r <= f.recordCount(); ++r) {
            f.read(r);
            if (f.integer("ESTID") == estid)
                return {f.number("PRICE"), f.number("WEIGHTPER"), f.number("UPDATE"), f.text("SECTION"),
                        f.text("TYPESTR")};
        }
        ADD_FAILURE() << "no row " << estid;
        return {};
    }

    // Each call builds a new refresher over the current engine tables and the sections setting, so
    // a test that changes sections.mode must do so before calling this.
    CatalogRefresher refresher()
    {
        return CatalogRefresher({&index, &data.PartsTable3.engineTable(), &data.LaborTable3.engineTable(),
                                 &data.RatesTable2.engineTable()},
                                sections, [] { return UpdateStamp(99); });
    }

    // With this setting the section is copied from the code, two characters long, as the first
    // test's check shows.
    SectionFillMode sections{CopyFromCode, 2};
};

TEST_F(CatalogRefreshTest, PriceChangeRewritesTheEstimatesRowsOfThatPart)
{
    part(10, 1.5);
    part(11, 3);
    partRow(1, 7, 10, 1.5);
    partRow(2, 7, 11, 3);
    partRow(3, 7, 10, 1.5);
    partRow(4, 8, 10, 1.5); // another estimate
    setPart(10, "PRICE", 2.25);

    // Rows 1 and 3 are estimate 7's rows of part 10, whose price changed, so two are rewritten.
    // Row 2's part is unchanged and row 4 belongs to estimate 8.
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 2);
    for (RecordId id : {1, 3}) {
        EXPECT_DOUBLE_EQ(row(id).price, 2.25);
        EXPECT_EQ(row(id).update, 99);
        EXPECT_EQ(row(id).section, QStringLiteral("AB")); // the setting copies 2 characters
    }
    EXPECT_EQ(row(2).update, 1);
    EXPECT_DOUBLE_EQ(row(4).price, 1.5);
}

TEST_F(CatalogRefreshTest, KeptRefresherSeesLaterCatalogChanges)
{
    part(10, 1.5);
    partRow(1, 7, 10, 1.5);
    CatalogRefresher kept = refresher();
    // Nothing differs yet: the row's price equals the part's.
    EXPECT_EQ(kept.RefreshEstimate(7, false), 0);
    setPart(10, "PRICE", 4);
    part(11, 2); // appended since: found too
    partRow(2, 7, 11, 1);
    // Part 10's price moved to 4, and part 11, added after the refresher was built, is priced 2
    // against its row's 1, so both rows are rewritten.
    EXPECT_EQ(kept.RefreshEstimate(7, false), 2);
    setPart(11, "DELETEDX", true);
    setPart(10, "PRICE", 5);
    partRow(3, 7, 11, 1);
    // Only row 1 changes. Rows 2 and 3 reference part 11, which is now soft-deleted.
    EXPECT_EQ(kept.RefreshEstimate(7, false), 1); // the deleted part's row is left alone
    EXPECT_DOUBLE_EQ(row(3).price, 1);
}

TEST_F(CatalogRefreshTest, LeaveBlankKeepsTheRowsOwnSection)
{
    sections.mode = LeaveBlank;
    part(10, 2);
    partRow(1, 7, 10, 1);
    // Refresh-all rewrites the row, yet in this mode the section it already holds stays.
    EXPECT_EQ(refresher().RefreshEstimate(7, true), 1);
    EXPECT_EQ(row(1).section, QStringLiteral("OLD"));
}

TEST_F(CatalogRefreshTest, WeightsDifferingBeyondFourDecimalsAreNoChange)
{
    const struct {
        double rowWeight, partWeight;
        int rewritten;
    } cases[] = {{1.23451, 1.23449, 0}, {1.2345, 1.23454, 0}, {1.2345, 1.2346, 1}, {0, 0.00005, 1}};
    RecordId estid = 1;
    for (const auto& c : cases) {
        // Each case gets its own part id and estimate (pids 101 to 104), so a refresh sees only
        // that case's row.
        const RecordId pid = 100 + estid;
        part(estid, 1, c.partWeight);
        partRow(estid, pid, estid, 1, Row::Free, 0, c.rowWeight);
        EXPECT_EQ(refresher().RefreshEstimate(pid, false), c.rewritten) << c.rowWeight << " " << c.partWeight;
        ++estid;
    }
}

TEST_F(CatalogRefreshTest, RefreshAllRewritesRowsWhoseItemExistsOnly)
{
    part(10, 1.5);
    part(11, 1.5, 0, true); // soft-deleted in the catalog
    partRow(1, 7, 10, 1.5);
    partRow(2, 7, 11, 1.5);
    partRow(3, 7, 12, 1.5); // no such part
    // Refresh-all rewrites row 1 even though its price already matches. It leaves rows whose part
    // is soft-deleted or absent.
    EXPECT_EQ(refresher().RefreshEstimate(7, true), 1);
    EXPECT_EQ(row(1).update, 99);
    EXPECT_EQ(row(2).update, 1);
    EXPECT_EQ(row(3).update, 1);
}

TEST_F(CatalogRefreshTest, DeletedCatalogItemLeavesItsRowsAloneWhenItsPriceDiffers)
{
    part(11, 5, 0, true);
    partRow(2, 7, 11, 1.5);
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 0);
    EXPECT_DOUBLE_EQ(row(2).price, 1.5);
}

TEST_F(CatalogRefreshTest, SingleItemHeaderGetsTheNewSumOfItsMembers)
{
    part(10, 1, 0.5);
    part(11, 2, 0.25);
    partRow(1, 7, 0, 10, Row::Header, 50);
    partRow(2, 7, 10, 1, Row::Member, 50, 0.5, 3);
    partRow(3, 7, 11, 2, Row::Member, 50, 0.25, 4);
    partRow(4, 7, 10, 1, Row::Member, 51); // another assembly
    setPart(10, "PRICE", 1.25);

    // The count of 2 is rows 2 and 4, both of part 10. The header is rewritten, as its stamp
    // shows, but not counted.
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 2);
    LineCostState s;
    // The expected header is built from the members' quantities, 3 and 4, with part 10's new price
    // and part 11's price, through one shared LineCostState.
    LineInputs a{true, 4, 0, 0, 3, 1.25, 0.5};
    LineInputs b{true, 4, 0, 0, 4, 2.0, 0.25};
    double sum = ComputeLineTotal(a, s);
    double weight = s.LastLineWeight;
    sum += ComputeLineTotal(b, s);
    weight += s.LastLineWeight;
    // An exact comparison, since the sum is built by the same function the refresh uses.
    EXPECT_EQ(row(1).price, static_cast<double>(sum));
    EXPECT_DOUBLE_EQ(row(1).weight, weight);
    EXPECT_EQ(row(1).update, 99);
}

TEST_F(CatalogRefreshTest, OneAssemblysRefreshRewritesOnlyItsOwnRows)
{
    part(10, 1, 0.5);
    partRow(1, 7, 0, 10, Row::Header, 50);
    partRow(2, 7, 10, 1, Row::Member, 50, 0.5);
    partRow(3, 7, 10, 1, Row::Member, 51); // another assembly of the estimate
    partRow(4, 7, 10, 1);                  // added singly
    partRow(5, 8, 10, 1, Row::Member, 50); // the same assembly in another estimate
    setPart(10, "PRICE", 1.25);

    // Only row 2 counts. The header of assembly 50 gets its new sum without being counted, and
    // assembly 51, the free row and estimate 8 are left alone.
    EXPECT_EQ(refresher().RefreshAssemblyItems(7, 50, false), 1);
    EXPECT_DOUBLE_EQ(row(2).price, 1.25);
    EXPECT_EQ(row(1).update, 99); // the header's new sum
    for (RecordId untouched : {3, 4, 5})
        EXPECT_EQ(row(untouched).update, 1) << untouched;

    // Assembly id 0 selects the estimate's rows outside any assembly; here that is row 4.
    EXPECT_EQ(refresher().RefreshAssemblyItems(7, 0, false), 1);
    EXPECT_DOUBLE_EQ(row(4).price, 1.25);
    EXPECT_EQ(row(3).update, 1);
    // The estimate's refresh goes through every assembly: only the one left is still to do.
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 1);
    EXPECT_DOUBLE_EQ(row(3).price, 1.25);
}

TEST_F(CatalogRefreshTest, OnePassOverManyEstimatesGivesWhatEachRefreshGives)
{
    part(10, 1, 0.5);
    part(11, 2, 0.25);
    part(12, 3, 0, true); // soft-deleted: its rows stay
    // Estimate 7: members before their header in the file; estimate 8: a free row, a row of a
    // missing part and a row of the deleted one; estimate 9 is not refreshed.
    partRow(2, 7, 10, 1, Row::Member, 50, 0.5, 3);
    partRow(3, 7, 11, 2, Row::Member, 50, 0.25, 4);
    partRow(1, 7, 0, 10, Row::Header, 50);
    partRow(4, 8, 10, 7);
    partRow(5, 8, 99, 7);
    partRow(6, 8, 12, 7);
    partRow(7, 9, 10, 7);
    setPart(10, "PRICE", 1.25);

    std::vector<std::pair<int, int>> progress;
    const int rows = refresher().RefreshEstimates(
        {7, 8}, false, [&](int done, int total) { progress.emplace_back(done, total); });
    // Rows 2 and 4 are the only rewritten rows; the header is stamped but not counted.
    EXPECT_EQ(rows, 2);
    ASSERT_FALSE(progress.empty());
    // The last report is (7, 7), seven being the number of records in the file here, estimate 9's
    // row included.
    EXPECT_EQ(progress.back(), std::make_pair(7, 7));
    EXPECT_DOUBLE_EQ(row(2).price, 1.25);
    EXPECT_DOUBLE_EQ(row(4).price, 1.25);
    for (RecordId untouched : {3, 5, 6, 7})
        EXPECT_EQ(row(untouched).update, 1) << untouched;
    LineCostState s;
    LineInputs a{true, 4, 0, 0, 3, 1.25, 0.5};
    LineInputs b{true, 4, 0, 0, 4, 2.0, 0.25};
    double sum = ComputeLineTotal(a, s);
    sum += ComputeLineTotal(b, s);
    EXPECT_EQ(row(1).price, static_cast<double>(sum));
    EXPECT_EQ(row(1).update, 99);

    // Refresh-all: every row whose part exists, the same count as estimate by estimate.
    const int all = refresher().RefreshEstimates({7, 8}, true);
    EXPECT_EQ(all, refresher().RefreshEstimate(7, true) + refresher().RefreshEstimate(8, true));
    // The three are rows 2, 3 and 4. The header has part id 0, row 5's part is absent and row 6's
    // part is soft-deleted.
    EXPECT_EQ(all, 3);
}

TEST_F(CatalogRefreshTest, FlagsOfManyEstimatesAreClearedInOnePass)
{
    for (RecordId pid : {7, 8, 9})
        add(data.ProjectsTable, [pid](TableComponent& t) {
            t.setInteger("PID", pid);
            t.setBoolean("S1", true);
            t.setNumber("UPDATE", 1);
        });
    dbf::Table& projects = data.ProjectsTable.engineTable();
    // Estimates 7 and 9 are cleared and stamped 42. Estimate 8 keeps its flag and its UPDATE of 1.
    ClearRefreshAllFlags(projects, {7, 9}, 42);
    // Maps each estimate's PID to its record number, which read() takes.
    const auto at = EstimateRecordsByPid(projects);
    for (RecordId pid : {7, 8, 9}) {
        projects.read(at.at(pid));
        EXPECT_EQ(projects.boolean("S1"), pid == 8) << pid;
        EXPECT_EQ(projects.number("UPDATE"), pid == 8 ? 1 : 42) << pid;
    }
}

TEST_F(CatalogRefreshTest, HeaderUntouchedWhenNoMemberChanged)
{
    part(10, 1);
    partRow(1, 7, 0, 10, Row::Header, 50);
    partRow(2, 7, 10, 1, Row::Member, 50);
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 0);
    EXPECT_DOUBLE_EQ(row(1).price, 10);
    EXPECT_EQ(row(1).update, 1);
}

TEST_F(CatalogRefreshTest, MarkerTakesThePartsOwnCostBasisText)
{
    part(10, 1.5);
    setPart(10, "TYPESTR", QStringLiteral("per bag"));
    partRow(1, 7, 10, 1.5);
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 1);
    EXPECT_EQ(row(1).typeStr, QStringLiteral("per bag"));
}

TEST_F(CatalogRefreshTest, LaborRowTakesItemAndRate)
{
    add(data.RatesTable2, [](TableComponent& t) {
        t.setInteger("RATEID", 5);
        t.setNumber("RATE", 40);
        t.setBoolean("DELETEDX", false);
    });
    add(data.LaborTable3, [](TableComponent& t) {
        t.setInteger("LABORID", 3);
        t.setInteger("RATEID", 5);
        t.setNumber("HOURS", 1.5);
        t.setText("CODE", QStringLiteral("wire"));
        t.setText("SUBC", QStringLiteral("Sub"));
        t.setBoolean("DELETEDX", false);
    });
    add(data.EstimateTable, [](TableComponent& t) {
        t.setInteger("ESTID", 1);
        t.setInteger("PID", 7);
        t.setInteger("LABORID", 3);
        t.setBoolean("ISPART", false);
        t.setBoolean("S4", true);
        t.setBoolean("S5", true);
        t.setNumber("TYPE", 1);
        t.setNumber("HOURS", 1);
        t.setNumber("RATE", 30);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
    });
    // The row takes the upper-cased catalog code, the SUBC text as its vendor, and the item's
    // hours and rate.
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 1);
    dbf::Table& f = data.EstimateTable2.engineTable();
    f.refresh();
    f.read(1);
    EXPECT_EQ(f.text("CODE"), QStringLiteral("WIRE"));
    EXPECT_EQ(f.text("VENDOR"), QStringLiteral("Sub"));
    EXPECT_DOUBLE_EQ(f.number("HOURS"), 1.5);
    EXPECT_DOUBLE_EQ(f.number("RATE"), 40);
    // A second pass finds the row equal to the catalog and rewrites nothing.
    EXPECT_EQ(refresher().RefreshEstimate(7, false), 0);
}

TEST_F(CatalogRefreshTest, EstimateFlagAsksUntilClearedAndTheClearStamps)
{
    add(data.ProjectsTable, [](TableComponent& t) {
        t.setInteger("PID", 7);
        t.setBoolean("S1", true);
        t.setNumber("UPDATE", 1);
    });
    dbf::Table& projects = data.ProjectsTable.engineTable();
    const auto at = EstimateRecordsByPid(projects);
    ASSERT_EQ(at.count(7), 1u);
    EXPECT_TRUE(RefreshAllAsked(projects, at.at(7)));
    // Reading the flag does not clear it; only ClearRefreshAllFlag does.
    EXPECT_TRUE(RefreshAllAsked(projects, at.at(7))); // reading leaves it asking
    ClearRefreshAllFlag(projects, at.at(7), 44);
    EXPECT_FALSE(RefreshAllAsked(projects, at.at(7)));
    // Record number 0 means no estimate: it is never asked, and clearing it writes nothing, so
    // UPDATE keeps the 44 stamped before.
    EXPECT_FALSE(RefreshAllAsked(projects, 0));
    ClearRefreshAllFlag(projects, 0, 45); // no estimate: nothing written
    projects.read(at.at(7));
    EXPECT_EQ(projects.number("UPDATE"), 44);
}

} // namespace
} // namespace costrel::estimates::test
