#include "estimates/estimate_item_index.h"

#include "estimate_fixture.h"
#include "platform/dbf/table.h"

#include <optional>

namespace costrel::estimates::test {
namespace {

// What another program does to the items file while this one is not looking: nothing; moves record 1
// to estimate 80 in place (same size, same count); appends ESTID 4 of estimate 70; or removes record 1
// (so the old record numbers mean other rows now).
enum class Change { Nothing, PidWrittenInPlace, Appended, Packed };

class EstimateItemIndexTest : public EstimateFixture {
protected:
    // ESTID of the listed records, in the order listed.
    std::vector<RecordId> estids(const std::vector<int>& records)
    {
        std::vector<RecordId> ids;
        dbf::Table& file = data.EstimateTable2.engineTable();
        for (int r : records) {
            file.read(r);
            ids.push_back(file.integer("ESTID"));
        }
        return ids;
    }
    std::vector<RecordId> rowsOf(RecordId pid) { return estids(index.recordsOf(pid)); }

    // What another program does to the items file while this one is not looking.
    void change(Change c)
    {
        if (c == Change::Nothing)
            return;
        dbf::Table file;
        file.open(folder.path(), "estimate.dbf");
        if (c == Change::PidWrittenInPlace) {
            file.read(1);
            file.setInteger("PID", 80);
            file.write();
        } else if (c == Change::Appended) {
            file.clearBuffer();
            file.setInteger("ESTID", 4);
            file.setInteger("PID", 70);
            file.append();
        } else {
            file.markDeleted(1);
        }
        file.close();
        if (c == Change::Packed)
            dbf::packTable(folder.path(), "estimate.dbf");
    }
};

TEST_F(EstimateItemIndexTest, ListsAnEstimatesRowsInFileOrderWithoutReadingTheFileAgain)
{
    item(1, 70, Row::Free);
    item(2, 80, Row::Free);
    item(3, 70, Row::Member, 5);
    item(4, 70, Row::Free, 0, /*deleted*/ true);
    // A blank PID names no estimate: the file is not read for it.
    EXPECT_TRUE(rowsOf(0).empty());
    EXPECT_EQ(index.indexedRecords(), 0);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 3, 4}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2}));
    EXPECT_TRUE(rowsOf(90).empty());
    EXPECT_TRUE(rowsOf(0).empty());
    // Appends by any component are picked up at the next look-up, one record at a time.
    item(5, 80, Row::Free);
    item(6, 70, Row::Free);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 3, 4, 6}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2, 5}));
    EXPECT_EQ(index.indexedRecords(), 6);
    EXPECT_EQ(index.fullReads(), 1);
}

TEST_F(EstimateItemIndexTest, ARowWhosePidWasChangedMovesToItsNewEstimate)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    EXPECT_EQ(rowsOf(70).size(), 2u);
    // Another writer (a sync, another workstation) moves row 2 to estimate 80 in place.
    dbf::Table other;
    other.open(folder.path(), "estimate.dbf");
    other.lockRecord(2);
    other.read(2);
    other.setInteger("PID", 80);
    other.write();
    other.unlockRecord(2);
    other.close();
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2}));
}

TEST_F(EstimateItemIndexTest, OwnPidWritesAreNotedAtOnce)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    EXPECT_EQ(rowsOf(80).size(), 0u);
    data.EstimateTable2.refresh();
    ASSERT_TRUE(data.EstimateTable2.locate("ESTID", RecordId{1}));
    data.EstimateTable2.edit();
    data.EstimateTable2.setInteger("PID", 80);
    data.EstimateTable2.post();
    index.noteRecord(data.EstimateTable2.physicalRecord(), 80);
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{1}));
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{2}));
}

TEST_F(EstimateItemIndexTest, RowsMovedByOwnWritesAreListedOnceUnderTheEstimateTheyNameNow)
{
    // Runs of rows of one estimate, broken by others.
    for (RecordId estid = 1; estid <= 8; ++estid)
        item(estid, estid <= 3 || estid == 6 ? 70 : 80, Row::Free);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 2, 3, 6}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{4, 5, 7, 8}));
    auto movePid = [&](RecordId estid, RecordId pid) {
        data.EstimateTable2.refresh();
        ASSERT_TRUE(data.EstimateTable2.locate("ESTID", estid));
        data.EstimateTable2.edit();
        data.EstimateTable2.setInteger("PID", pid);
        data.EstimateTable2.post();
        index.noteRecord(data.EstimateTable2.physicalRecord(), pid);
    };
    // Each step: the row moved, where it goes, and both estimates' rows afterwards (the estimate it
    // left looked up last, so that its old listing is still there while the other is looked up).
    const struct {
        RecordId estid, to;
        std::vector<RecordId> rows70, rows80;
    } steps[] = {
        {2, 80, {1, 3, 6}, {2, 4, 5, 7, 8}},
        {2, 70, {1, 2, 3, 6}, {4, 5, 7, 8}},
        {7, 70, {1, 2, 3, 6, 7}, {4, 5, 8}},
        {7, 0, {1, 2, 3, 6}, {4, 5, 8}},
    };
    for (const auto& step : steps) {
        movePid(step.estid, step.to);
        if (step.to == 70) {
            EXPECT_EQ(rowsOf(70), step.rows70) << step.estid;
            EXPECT_EQ(rowsOf(80), step.rows80) << step.estid;
        } else {
            EXPECT_EQ(rowsOf(80), step.rows80) << step.estid;
            EXPECT_EQ(rowsOf(70), step.rows70) << step.estid;
        }
    }
    EXPECT_EQ(index.fullReads(), 1);
}

// While the items are closed (a pack start closes every table), the file is left alone, changed in
// place by another program, or packed: only a file left as it was keeps what the index read. A pack
// start asks for the file to be read on another thread before it reopens the tables: not begun for a
// file the index keeps, and taken for one it does not.
struct Reopening {
    Change change;
    std::vector<RecordId> rows70, rows80;
    int fullReads;
    bool prefetch = false;
    int prefetchesTaken = 0;
};
class EstimateItemIndexReopenTest : public EstimateItemIndexTest,
                                    public ::testing::WithParamInterface<Reopening> {};

TEST_P(EstimateItemIndexReopenTest, AReopenedFileIsReadWholeAgainUnlessItWasLeftAsItWas)
{
    const Reopening& c = GetParam();
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    EXPECT_EQ(rowsOf(70).size(), 2u);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    EXPECT_TRUE(index.recordsOf(70).empty());
    change(c.change);
    if (c.prefetch)
        index.prefetch(folder.path());
    data.EstimateTable2.open();
    EXPECT_EQ(rowsOf(70), c.rows70);
    EXPECT_EQ(rowsOf(80), c.rows80);
    EXPECT_EQ(index.fullReads(), c.fullReads);
    EXPECT_EQ(index.prefetchesTaken(), c.prefetchesTaken);
}

INSTANTIATE_TEST_SUITE_P(WhileClosed, EstimateItemIndexReopenTest,
                         ::testing::Values(Reopening{Change::Nothing, {1, 2}, {3}, 1},
                                           Reopening{Change::PidWrittenInPlace, {2}, {1, 3}, 2},
                                           Reopening{Change::Packed, {2}, {3}, 2},
                                           Reopening{Change::Nothing, {1, 2}, {3}, 1, true, 0},
                                           Reopening{Change::PidWrittenInPlace, {2}, {1, 3}, 2, true, 1},
                                           Reopening{Change::Packed, {2}, {3}, 2, true, 1}));

// A start asks for the items file to be read on another thread before it opens the tables. The first
// use takes that read only when the file is still as it was when the read was asked for; otherwise it
// reads the file itself. Either way it lists what the file holds now.
struct Prefetching {
    Change change;
    std::vector<RecordId> rows70, rows80;
    std::optional<bool> taken; // none: a write in place may land before or after the read
};
class EstimateItemIndexPrefetchTest : public EstimateItemIndexTest,
                                      public ::testing::WithParamInterface<Prefetching> {};

TEST_P(EstimateItemIndexPrefetchTest, APrefetchedReadIsTakenOnlyWhileTheFileIsAsItWas)
{
    const Prefetching& c = GetParam();
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    index.prefetch(folder.path());
    change(c.change);
    data.EstimateTable2.open();
    EXPECT_EQ(rowsOf(70), c.rows70);
    EXPECT_EQ(rowsOf(80), c.rows80);
    EXPECT_EQ(index.fullReads(), 1);
    if (c.taken) {
        EXPECT_EQ(index.prefetchesTaken(), *c.taken ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AfterPrefetch, EstimateItemIndexPrefetchTest,
                         ::testing::Values(Prefetching{Change::Nothing, {1, 2}, {3}, true},
                                           Prefetching{Change::PidWrittenInPlace, {2}, {1, 3}, {}},
                                           Prefetching{Change::Appended, {1, 2, 4}, {3}, false},
                                           Prefetching{Change::Packed, {2}, {3}, false}));

// A prefetch of a folder without the items file, or of a file that is not a table, leaves the use to
// read (and report) for itself.
TEST_F(EstimateItemIndexTest, APrefetchThatCannotReadIsNotTaken)
{
    item(1, 70, Row::Free);
    index.prefetch(folder.path() + QStringLiteral("/nowhere"));
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1}));
    EXPECT_EQ(index.prefetchesTaken(), 0);
    EXPECT_EQ(index.fullReads(), 1);
}

TEST_F(EstimateItemIndexTest, TheItemViewBuiltFromTheIndexShowsTheVisibleRows)
{
    item(1, 70, Row::Free);
    item(2, 80, Row::Free);
    item(3, 70, Row::Header, 5);
    item(4, 70, Row::Member, 5);
    item(5, 70, Row::Free, 0, true);
    TableComponent& view = data.EstimateTable;
    RecordId shown = 70;
    view.setRecordSource([&] { return index.recordsOf(shown); });
    view.setFilter("(S4) AND (NOT DELETEDX) AND (PID = 70)");
    view.setFiltered(true);
    view.refresh();
    std::vector<RecordId> ids;
    for (view.first(); !view.eof(); view.next())
        ids.push_back(view.integer("ESTID"));
    EXPECT_EQ(ids, (std::vector<RecordId>{1, 3}));
    // A row appended to the shown estimate appears at the next refresh.
    item(6, 70, Row::Free);
    view.refresh();
    EXPECT_EQ(view.recordCount(), 3);
    // In tag order too.
    view.setIndexName("CODE");
    EXPECT_EQ(view.recordCount(), 3);
}

TEST_F(EstimateItemIndexTest, AFewRowsOfALargerFileAreShownInTagOrder)
{
    // Far fewer rows shown than the file holds, with equal keys (kept in record order) and a blank.
    for (RecordId estid = 1; estid <= 100; ++estid)
        item(estid, 80, Row::Free);
    const struct {
        RecordId estid;
        const char* code;
    } shownRows[] = {{101, "WIRE"}, {102, "BOX"}, {103, ""}, {104, "CONDUIT"}, {105, "BOX"}};
    for (const auto& row : shownRows) {
        item(row.estid, 70, Row::Free);
        dbf::Table file;
        file.open(folder.path(), "estimate.dbf");
        const int recno = file.recordCount();
        file.lockRecord(recno);
        file.read(recno);
        file.setText("CODE", QString::fromLatin1(row.code));
        file.write();
        file.unlockRecord(recno);
    }
    TableComponent& view = data.EstimateTable;
    view.setRecordSource([&] { return index.recordsOf(70); });
    view.setFilter("(S4) AND (NOT DELETEDX) AND (PID = 70)");
    view.setFiltered(true);
    const struct {
        const char* tag;
        std::vector<RecordId> estids;
    } orders[] = {{"CODE", {103, 102, 105, 104, 101}}, {"", {101, 102, 103, 104, 105}}};
    for (const auto& order : orders) {
        view.setIndexName(QString::fromLatin1(order.tag));
        view.refresh();
        std::vector<RecordId> ids;
        for (view.first(); !view.eof(); view.next())
            ids.push_back(view.integer("ESTID"));
        EXPECT_EQ(ids, order.estids) << order.tag;
    }
}

} // namespace
} // namespace costrel::estimates::test
