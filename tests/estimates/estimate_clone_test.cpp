/*
 * Tests CloneEstimate and CloneDescription on the estimate fixture. One helper appends a projects
 * row and returns its physical record. Another clones that row with a counter that hands out item
 * ids from 1000. The first test checks the copied estimate fields and that only the source's live
 * item rows are copied under the new PID with their S4/S5 flags. The second checks how
 * descriptions are trimmed, prefixed and cut.
 */
#include "estimates/estimate_clone.h"

#include "estimate_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace costrel::estimates::test {
namespace {

class EstimateCloneTest : public EstimateFixture {
protected:
    int estimate(RecordId pid, RecordId cid, const QString& desc)
    {
        add(data.ProjectsTable, [&](TableComponent& t) {
            t.setInteger("PID", pid);
            t.setInteger("CID", cid);
            t.setValue(QStringLiteral("DESC"), desc);
            t.setValue(QStringLiteral("ESTNAME"), QStringLiteral("Pat"));
            t.setBoolean("S1", true);
            t.setBoolean("DELETEDX", false);
        });
        return data.ProjectsTable.physicalRecord();
    }
    CloneResult clone(int record, RecordId newPid)
    {
        // The lambda returns next and then increments it, so three copied items get 1000, 1001 and
        // 1002. Of the struct's values, 5 lands in CID and 77 in UPDATE.
        RecordId next = 1000;
        return CloneEstimate(data.ProjectsTable.engineTable(), index,
                             {record, 5, newPid, [&] { return next++; }, 77, 3, QDate(2026, 12, 14)});
    }
};

TEST_F(EstimateCloneTest, CopiesTheLiveRowsWithNewIdsAndTheStructureKept)
{
    const int source = estimate(7, 1, QStringLiteral("  Dup of Kitchen "));
    item(1, 7, Row::Header, 50);
    item(2, 7, Row::Member, 50);
    item(3, 7, Row::Free);
    item(4, 7, Row::Free, 0, true); // soft-deleted: not copied
    item(5, 8, Row::Free);          // another estimate

    const CloneResult r = clone(source, 90);
    // Items 1 to 3 are copied. Item 4 is soft-deleted and item 5 belongs to estimate 8.
    EXPECT_EQ(r.items, 3);

    dbf::Table& p = data.ProjectsTable.engineTable();
    p.read(r.estimateRecord);
    // Leading and trailing spaces are trimmed before "Dup of " is prefixed.
    EXPECT_EQ(p.text("DESC"), QStringLiteral("Dup of Dup of Kitchen"));
    EXPECT_EQ(p.integer("PID"), 90);
    EXPECT_EQ(p.integer("CID"), 5);
    EXPECT_EQ(p.date("DATE"), QDate(2026, 12, 14));
    EXPECT_EQ(p.text("SDATE"), QStringLiteral("Dec 14, 2026"));
    EXPECT_EQ(p.text("ESTNAME"), QStringLiteral("Pat"));
    EXPECT_TRUE(p.boolean("S1"));
    EXPECT_EQ(p.number("UPDATE"), 77);

    dbf::Table& f = data.EstimateTable2.engineTable();
    std::set<RecordId> ids;
    std::vector<std::pair<bool, bool>> flags;
    for (int recno : index.recordsOf(90)) {
        f.read(recno);
        ids.insert(f.integer("ESTID"));
        flags.emplace_back(f.boolean("S4"), f.boolean("S5"));
        EXPECT_EQ(f.number("UPDATE"), 77);
        EXPECT_DOUBLE_EQ(f.number("PRICE"), 1.5);
    }
    EXPECT_EQ(ids, (std::set<RecordId>{1000, 1001, 1002}));
    // The rows come in file order from the index. Header gives (true, false), Member (false, true)
    // and Free (true, true), per the fixture's item().
    EXPECT_EQ(flags, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, true}}));
    EXPECT_EQ(index.recordsOf(7).size(), 4u); // the source is untouched
}

TEST_F(EstimateCloneTest, DescriptionIsCutToItsField)
{
    // A 70-character input comes back cut to 60.
    EXPECT_EQ(CloneDescription(QString(70, QLatin1Char('x'))).size(), 60);
    EXPECT_EQ(CloneDescription(QStringLiteral("  a  ")), QStringLiteral("Dup of a"));
    EXPECT_EQ(CloneDescription(QString()), QStringLiteral("Dup of "));
}

} // namespace
} // namespace costrel::estimates::test
