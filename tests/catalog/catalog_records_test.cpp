/*
 * Tests the catalog record operations over CatalogFixture's store: filling new parts and labor
 * items, duplicating records, refusing deletes of records still in use, assigning rates,
 * reordering by RN, changing a part's cost basis and upper-casing codes. Rows are seeded with the
 * fixture helpers, and refreshAll runs before a view is positioned on them. The usage tests check
 * that delete refusals follow this process's appends, edits and soft deletes without a rescan.
 * They also check that the refusals rescan after writeElsewhere changes a file directly and moves
 * its header counter.
 */
#include "catalog/catalog_records.h"
#include "catalog/cost_basis.h"

#include "catalog_fixture.h"

#include "platform/dbf/table.h"

#include <QFile>

namespace costrel::catalog::test {
namespace {

using data::RecordKind;

class CatalogRecordsTest : public CatalogFixture {
protected:
    // Writes one byte of a logical field and moves the file's change counter as another process would.
    void writeElsewhere(const QString& file, int recno, const std::string& field, char value)
    {
        dbf::Table table;
        table.open(folder.path(), file);
        // The offset starts at 1 to step over the deletion-flag byte that begins each dBASE
        // record. The loop then adds the widths of the fields that come before the named one.
        int offset = 1;
        for (const dbf::FieldDef& def : table.fields()) {
            if (def.name == field)
                break;
            offset += def.width;
        }
        // The path and record length are read before the table is closed, and the file is then
        // opened raw.
        const QString path = table.filePath();
        const int length = table.recordLength();
        table.close();
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
        const QByteArray head = raw.read(20);
        // The header length is the little-endian 16-bit value in bytes 8 and 9. Record recno,
        // counted from 1, starts at headerLength + (recno - 1) * length. For example, a header of
        // 100, a length of 20, record 3 and offset 5 give byte 145.
        const int headerLength = uchar(head[8]) | (uchar(head[9]) << 8);
        raw.seek(headerLength + (recno - 1) * length + offset);
        raw.write(&value, 1);
        // The 32-bit little-endian value in bytes 16 to 19 is incremented and written back in the
        // same byte order.
        std::uint32_t counter = uchar(head[16]) | (uchar(head[17]) << 8) | (uchar(head[18]) << 16) |
                                (std::uint32_t(uchar(head[19])) << 24);
        ++counter;
        const char bytes[4] = {char(counter), char(counter >> 8), char(counter >> 16), char(counter >> 24)};
        raw.seek(16);
        raw.write(bytes, 4);
    }
};

// The values a new part is expected to take for one cost-basis slot.
struct SlotCase {
    int slot;
    int lengthType, weightType;
    bool metric;
};

TEST_F(CatalogRecordsTest, NewPartTakesTheDefaultsOfEachOfTheFifteenSlots)
{
    // 12 records, 2 of them soft-deleted: every record counts for RN.
    for (int i = 1; i <= 12; ++i)
        addPart(100 + i, i, i % 6 == 0);
    // Only slots 0 to 4 get non-zero length or weight types, and only slots 3 and 4 are metric.
    const SlotCase cases[] = {{0, 2, 0, false},  {1, 2, 1, false},  {2, 0, 0, false},  {3, 1, 0, true},
                              {4, 1, 1, true},   {5, 0, 0, false},  {6, 0, 0, false},  {7, 0, 0, false},
                              {8, 0, 0, false},  {9, 0, 0, false},  {10, 0, 0, false}, {11, 0, 0, false},
                              {12, 0, 0, false}, {13, 0, 0, false}, {14, 0, 0, false}};
    int records = 12;
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.slot);
        TableComponent& view = data.PartsTable;
        view.append();
        const std::int64_t id = FillNewPart(store, view, c.slot);
        view.post();
        ASSERT_TRUE(view.locate("PARTID", id));
        EXPECT_EQ(view.integer("TYPE"), c.slot);
        EXPECT_EQ(view.integer("LENTYPE"), c.lengthType);
        EXPECT_EQ(view.integer("WEITYPE"), c.weightType);
        EXPECT_EQ(view.boolean("METRIC"), c.metric);
        EXPECT_EQ(view.integer("VOLTYPE"), 0);
        EXPECT_EQ(view.text("TYPESTR"), "cw");
        // Each posted new part adds a record, so the expected RN runs from 13 to 27.
        EXPECT_EQ(view.integer("RN"), records + 1);
        EXPECT_TRUE(view.boolean("S3"));
        EXPECT_TRUE(view.boolean("MARKUP"));
        EXPECT_FALSE(view.boolean("S1"));
        EXPECT_FALSE(view.boolean("DELETEDX"));
        EXPECT_EQ(view.integer("ORGID"), 4242);
        EXPECT_EQ(view.number("CREATION"), 0);
        EXPECT_GT(view.number("UPDATE"), 0);
        EXPECT_TRUE(view.isBlank("CODE"));
        ++records;
    }
}

TEST_F(CatalogRecordsTest, DuplicateReusesTheFirstSoftDeletedRecordWithItsIdAndPosition)
{
    addPart(11, 1);
    addPart(12, 2, true);
    addPart(13, 3, true);
    add(data.PartsTable, [](TableComponent& t) {
        t.setInteger("PARTID", 14);
        t.setInteger("RN", 4);
        t.setText("CODE", "STEEL-04");
        t.setText("VENDOR", "Acme");
        t.setText("DESC", "Angle");
        t.setNumber("PRICE", 1.1);
        t.setNumber("WEIGHTPER", 2.5);
        t.setInteger("TYPE", 1);
        t.setText("TYPESTR", "cw");
        t.setBoolean("S4", true);
        t.setBoolean("MARKUP", true);
        t.setBoolean("ACTIVE", true);
        t.setInteger("TTYPE", 3);
        t.setText("ITEMLID", "QB-1");
    });
    refreshAll();
    ASSERT_TRUE(data.PartsTable.locate("PARTID", 14));
    // The first soft-deleted record in file order is part 12. It is revived with its own PARTID
    // and RN and takes part 14's fields, except ITEMLID.
    const DuplicateResult copy = DuplicatePart(store);
    EXPECT_TRUE(copy.reused);
    EXPECT_EQ(copy.id, 12);
    EXPECT_FALSE(state.BusyGuard);
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", 12));
    TableComponent& t = data.PartsTable3;
    EXPECT_EQ(t.integer("RN"), 2);
    EXPECT_FALSE(t.boolean("DELETEDX"));
    EXPECT_EQ(t.text("CODE"), "STEEL-04");
    EXPECT_EQ(t.text("VENDOR"), "Acme");
    EXPECT_DOUBLE_EQ(t.number("PRICE"), 1.1);
    // The copy's TYPE is 1, and its length and weight types match slot 1 in the slot table.
    EXPECT_EQ(t.integer("LENTYPE"), 2);
    EXPECT_EQ(t.integer("WEITYPE"), 1);
    EXPECT_TRUE(t.boolean("S4"));
    EXPECT_TRUE(t.boolean("MARKUP"));
    EXPECT_TRUE(t.boolean("ACTIVE"));
    EXPECT_EQ(t.integer("TTYPE"), 3);
    EXPECT_TRUE(t.isBlank("ITEMLID") || t.text("ITEMLID").isEmpty());

    // The next duplicate takes the next soft-deleted record.
    ASSERT_TRUE(data.PartsTable.locate("PARTID", 14));
    EXPECT_EQ(DuplicatePart(store).id, 13);
}

// Soft-deleted records without a key (stray rows the guard removed, a "+" given up for want of a
// labor rate) cannot be revived: the duplicate takes the next soft-deleted record in file order, or
// appends when only keyless ones are left.
TEST_F(CatalogRecordsTest, DuplicateSkipsSoftDeletedRecordsWithoutAKey)
{
    // The keyless records are "ZERO" (PARTID 0, soft-deleted) and "BLANK" (PARTID never set).
    // "KEYED" is the only one that can be revived.
    addPart(0, 1, false, "LIVE");
    addPart(0, 2, true, "ZERO");
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("RN", 3);
        t.setBoolean("DELETEDX", true);
        t.setText("CODE", "BLANK");
    });
    addPart(15, 4, true, "KEYED");
    refreshAll();
    ASSERT_TRUE(data.PartsTable.locate("RN", std::int64_t{1}));
    const DuplicateResult reused = DuplicatePart(store);
    EXPECT_TRUE(reused.reused);
    EXPECT_EQ(reused.id, 15);

    ASSERT_TRUE(data.PartsTable.locate("RN", std::int64_t{1}));
    const DuplicateResult appended = DuplicatePart(store);
    EXPECT_FALSE(appended.reused);
    EXPECT_NE(appended.id, 0);
    QStringList codes;
    for (data.PartsTable3.refresh(), data.PartsTable3.first(); !data.PartsTable3.eof();
         data.PartsTable3.next())
        codes << data.PartsTable3.text("CODE") + (data.PartsTable3.boolean("DELETEDX") ? "-" : "+");
    // The revived "KEYED" record and the appended record are both copies of "LIVE", and the two
    // keyless records stay soft-deleted.
    EXPECT_EQ(codes, (QStringList{"LIVE+", "ZERO-", "BLANK-", "LIVE+", "LIVE+"}));
}

TEST_F(CatalogRecordsTest, DuplicateAppendsANewRecordWhenNothingIsSoftDeleted)
{
    addPart(11, 1);
    add(data.PartsTable, [](TableComponent& t) {
        t.setInteger("PARTID", 12);
        t.setInteger("RN", 2);
        t.setInteger("TYPE", 3);
        t.setBoolean("MARKUP", true);
        t.setInteger("ORGID", 7);
        t.setNumber("CREATION", 99);
    });
    refreshAll();
    ASSERT_TRUE(data.PartsTable.locate("PARTID", 12));
    const DuplicateResult copy = DuplicatePart(store);
    EXPECT_FALSE(copy.reused);
    EXPECT_NE(copy.id, 0);
    EXPECT_NE(copy.id, 12);
    // An append, unlike a reuse, is announced as an expected new row for parts.
    EXPECT_TRUE(state.NewRowExpected[RecordKind::Parts]);
    data.PartsTable3.refresh();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", copy.id));
    // RN is one past the two existing records. CREATION is reset, ORGID comes from the state
    // rather than the source's 7, and METRIC follows the copied TYPE 3.
    EXPECT_EQ(data.PartsTable3.integer("RN"), 3);
    EXPECT_EQ(data.PartsTable3.number("CREATION"), 0);
    EXPECT_EQ(data.PartsTable3.integer("ORGID"), 4242);
    EXPECT_TRUE(data.PartsTable3.boolean("MARKUP"));
    EXPECT_TRUE(data.PartsTable3.boolean("METRIC"));
}

TEST_F(CatalogRecordsTest, DuplicateOfAnEmptyFileDoesNothing)
{
    EXPECT_EQ(DuplicatePart(store).id, 0);
    EXPECT_EQ(DuplicateLaborItem(store).id, 0);
    EXPECT_FALSE(state.BusyGuard);
}

TEST_F(CatalogRecordsTest, PartDeleteIsRefusedByLiveEstimateRowsAndAssemblyLines)
{
    addEstimateItem(true, 5);
    addEstimateItem(true, 6, true);
    addEstimateItem(false, 7); // a labor line with the same number is not this part
    addLine(data.IPartsTable2, "PARTID", 8);
    addLine(data.IPartsTable2, "PARTID", 6, true);
    addLine(data.IPartsTable2, "PARTID", 5);
    // Part 5 has both a live estimate item and a live line, and the estimate refusal wins. Part 6
    // has only soft-deleted rows, and 7 is used only by a labor item.
    EXPECT_EQ(store.PartDeleteRefusal(5), DeleteRefusal::PartInEstimate);
    EXPECT_EQ(store.PartDeleteRefusal(8), DeleteRefusal::PartInAssembly);
    EXPECT_EQ(store.PartDeleteRefusal(6), DeleteRefusal::None);
    EXPECT_EQ(store.PartDeleteRefusal(7), DeleteRefusal::None);
    EXPECT_EQ(RefusalText(DeleteRefusal::PartInEstimate),
              "A part / material item cannot be removed until all corresponding estimate items are removed");
}

TEST_F(CatalogRecordsTest, UsageFollowsAppendsChangesAndSoftDeletesWithoutRescanning)
{
    addEstimateItem(true, 5);
    EXPECT_EQ(store.PartDeleteRefusal(9), DeleteRefusal::None);
    // Adding an estimate item for part 9 makes the next check refuse it. The edits below move the
    // item step by step, and the refusal follows each one.
    addEstimateItem(true, 9);
    EXPECT_EQ(store.PartDeleteRefusal(9), DeleteRefusal::PartInEstimate);

    TableComponent& items = data.EstimateTable2;
    items.refresh();
    ASSERT_TRUE(items.locate("PARTID", 9));
    items.edit();
    items.setInteger("PARTID", 10);
    items.post();
    EXPECT_EQ(store.PartDeleteRefusal(9), DeleteRefusal::None);
    EXPECT_EQ(store.PartDeleteRefusal(10), DeleteRefusal::PartInEstimate);

    items.edit();
    items.setBoolean("DELETEDX", true);
    items.post();
    EXPECT_EQ(store.PartDeleteRefusal(10), DeleteRefusal::None);
    items.edit();
    items.setBoolean("DELETEDX", false);
    // Turning the item into a labor item moves the refusal from part 10 to labor 10.
    items.setBoolean("ISPART", false);
    items.setInteger("LABORID", 10);
    items.post();
    EXPECT_EQ(store.PartDeleteRefusal(10), DeleteRefusal::None);
    EXPECT_EQ(store.LaborDeleteRefusal(10), DeleteRefusal::LaborInEstimate);

    // A record deleted for good no longer counts.
    ASSERT_TRUE(items.locate("PARTID", 5));
    items.deleteRecord();
    EXPECT_EQ(store.PartDeleteRefusal(5), DeleteRefusal::None);
}

TEST_F(CatalogRecordsTest, OwnWritesAreReadBackOneByOneAndOnlyAGapRescans)
{
    // The index follows the PARTID column of iparts.dbf.
    UsageIndex lines({{"PARTID"}});
    lines.follow(folder.path(), "iparts.dbf");
    addLine(data.IPartsTable2, "PARTID", 3);
    EXPECT_EQ(lines.liveCount(0, 3), 1);
    EXPECT_TRUE(lines.lastSyncRescanned()); // the first look scans
    addLine(data.IPartsTable2, "PARTID", 3);
    addLine(data.IPartsTable2, "PARTID", 4, true);
    // Two more own appends are read back one by one. The soft-deleted third record adds nothing to
    // the live count and is reported as the next soft-deleted record.
    EXPECT_EQ(lines.liveCount(0, 3), 2);
    EXPECT_FALSE(lines.lastSyncRescanned());
    EXPECT_EQ(lines.nextSoftDeleted(), 3);
    // Soft-deleting record 1 from outside drops the live count from 2 to 1 and forces a rescan.
    // Record 1 then comes first in file order.
    writeElsewhere("iparts.dbf", 1, "DELETEDX", 'T');
    EXPECT_EQ(lines.liveCount(0, 3), 1);
    EXPECT_TRUE(lines.lastSyncRescanned());
    EXPECT_EQ(lines.nextSoftDeleted(), 1);
}

TEST_F(CatalogRecordsTest, UsageRescansAfterAnotherWriterChangesTheFile)
{
    addEstimateItem(true, 5);
    EXPECT_EQ(store.PartDeleteRefusal(5), DeleteRefusal::PartInEstimate);
    // Another workstation soft-deletes the item: its write reaches the file, not this process's journal.
    writeElsewhere("estimate.DBF", 1, "DELETEDX", 'T');
    EXPECT_EQ(store.PartDeleteRefusal(5), DeleteRefusal::None);
}

TEST_F(CatalogRecordsTest, LaborDeleteIsRefusedByLiveEstimateRowsAndAssemblyLines)
{
    addEstimateItem(false, 5);
    addEstimateItem(true, 8);
    addLine(data.ILaborTable2, "LABORID", 6);
    addLine(data.ILaborTable2, "LABORID", 7, true);
    addEstimateItem(false, 7, true);
    // Labor 5 is in a live estimate item, and 6 is in a live assembly line. Labor 7 has only
    // soft-deleted rows, and 8 is used only by a part estimate item.
    EXPECT_EQ(store.LaborDeleteRefusal(5), DeleteRefusal::LaborInEstimate);
    EXPECT_EQ(store.LaborDeleteRefusal(6), DeleteRefusal::LaborInAssembly);
    EXPECT_EQ(store.LaborDeleteRefusal(7), DeleteRefusal::None);
    EXPECT_EQ(store.LaborDeleteRefusal(8), DeleteRefusal::None);
    EXPECT_EQ(RefusalText(DeleteRefusal::LaborInAssembly),
              "A labor item cannot be removed until removed from corresponding assembly");
}

TEST_F(CatalogRecordsTest, RateDeleteIsRefusedByAnyLiveLaborItemShownOrNot)
{
    addLabor(1, 50);
    addLabor(2, 60, true);
    // The view's filter hides both labor items, and the check still finds labor 1 through rate 50.
    // Rate 60 is used only by the soft-deleted item.
    data.LaborTable.setFilter("LABORID = 99");
    data.LaborTable.setFiltered(true);
    EXPECT_EQ(store.RateDeleteRefusal(50), DeleteRefusal::RateInUse);
    EXPECT_EQ(store.RateDeleteRefusal(60), DeleteRefusal::None);
}

TEST_F(CatalogRecordsTest, NewLaborItemTakesTheRateAndDefaults)
{
    addLabor(1, 50);
    addLabor(2, 50, true);
    data.LaborTable.append();
    const std::int64_t id = FillNewLaborItem(store, data.LaborTable, 77);
    data.LaborTable.post();
    ASSERT_TRUE(data.LaborTable.locate("LABORID", id));
    TableComponent& t = data.LaborTable;
    EXPECT_EQ(t.integer("RATEID"), 77);
    // RN counts the soft-deleted record too, so the new item gets 3.
    EXPECT_EQ(t.integer("RN"), 3);
    EXPECT_TRUE(t.boolean("S3"));
    EXPECT_TRUE(t.boolean("MARKUP"));
    EXPECT_FALSE(t.boolean("S1"));
    EXPECT_FALSE(t.boolean("S2"));
    EXPECT_EQ(t.number("CREATION"), 0);
    EXPECT_EQ(t.integer("ORGID"), 4242);
}

TEST_F(CatalogRecordsTest, LaborDuplicateReusesWithIdAndCopiesHoursRateAndFlags)
{
    addLabor(1, 50, true);
    add(data.LaborTable, [](TableComponent& t) {
        t.setInteger("LABORID", 2);
        t.setInteger("RN", 2);
        t.setInteger("RATEID", 60);
        t.setNumber("HOURS", 2.25);
        t.setText("SUBC", "Mason Co");
        t.setBoolean("S5", true);
        t.setText("ITEMLID", "QB");
    });
    refreshAll();
    ASSERT_TRUE(data.LaborTable.locate("LABORID", 2));
    const DuplicateResult copy = DuplicateLaborItem(store);
    EXPECT_TRUE(copy.reused);
    // The soft-deleted item 1 is revived, keeping its LABORID and RN 1. It takes the rate, hours
    // and flags of item 2, but not ITEMLID.
    EXPECT_EQ(copy.id, 1);
    ASSERT_TRUE(data.LaborTable3.locate("LABORID", 1));
    EXPECT_EQ(data.LaborTable3.integer("RN"), 1);
    EXPECT_EQ(data.LaborTable3.integer("RATEID"), 60);
    EXPECT_EQ(data.LaborTable3.number("HOURS"), 2.25);
    EXPECT_TRUE(data.LaborTable3.boolean("S5"));
    EXPECT_FALSE(data.LaborTable3.boolean("DELETEDX"));
    EXPECT_EQ(data.LaborTable3.text("ITEMLID"), "");
}

TEST_F(CatalogRecordsTest, AssignRateChangesTheWholeViewOrOnlyTheCurrentItem)
{
    for (int id = 1; id <= 3; ++id)
        addLabor(id, 10);
    addLabor(4, 11);                                                              // not shown
    add(data.LaborTable3, [](TableComponent& t) { t.setInteger("RATEID", 10); }); // no id yet
    // The view shows items 1, 2 and 3 and the keyless item, in file order. Moving first and then
    // next makes item 2 current.
    data.LaborTable.setFilter("(RATEID = 10) AND (NOT DELETEDX)");
    data.LaborTable.setFiltered(true);
    data.LaborTable.first();
    data.LaborTable.next();
    // With false, only the current item changes, so the count is 1.
    EXPECT_EQ(AssignRate(store, data.LaborTable, 20, false), 1);
    data.LaborTable3.refresh();
    auto rateOf = [&](std::int64_t id) {
        EXPECT_TRUE(data.LaborTable3.locate("LABORID", id));
        return data.LaborTable3.integer("RATEID");
    };
    EXPECT_EQ(rateOf(1), 10);
    EXPECT_EQ(rateOf(2), 20);

    // The view now shows items 1, 3 and the one without an id.
    EXPECT_EQ(AssignRate(store, data.LaborTable, 30, true), 3);
    data.LaborTable3.refresh();
    EXPECT_EQ(rateOf(1), 30);
    EXPECT_EQ(rateOf(2), 20);
    EXPECT_EQ(rateOf(3), 30);
    EXPECT_EQ(rateOf(4), 11);
    EXPECT_FALSE(data.LaborTable3.locate("LABORID", 0)); // the item without an id got one
}

TEST_F(CatalogRecordsTest, MoveSwapsPositionsAndStaysOnTheMovedRecord)
{
    for (int i = 1; i <= 3; ++i)
        addPart(i, i);
    TableComponent& view = data.PartsTable;
    // The view is ordered by RN, so moving changes which row is current.
    view.setIndexName("RN");
    view.refresh();
    view.first();
    // Moving part 1 down swaps its RN with part 2's. The view stays on part 1, which is now at row
    // 2.
    MoveInUnsortedOrder(store, view, "PARTID", true);
    EXPECT_EQ(view.integer("PARTID"), 1);
    EXPECT_EQ(view.integer("RN"), 2);
    EXPECT_EQ(view.recNo(), 2);
    MoveInUnsortedOrder(store, view, "PARTID", false);
    EXPECT_EQ(view.integer("RN"), 1);

    // Down on the last row: the RN stays, only UPDATE changes.
    view.last();
    const double before = view.number("UPDATE");
    // The clock moves by 5000 ms so that the new UPDATE stamp can be told apart from the old one.
    clock.advanceMs(5000);
    MoveInUnsortedOrder(store, view, "PARTID", true);
    EXPECT_EQ(view.integer("PARTID"), 3);
    EXPECT_EQ(view.integer("RN"), 3);
    EXPECT_GT(view.number("UPDATE"), before);
}

TEST_F(CatalogRecordsTest, ChangeCostBasisGivesAPartWithoutIdAnId)
{
    addPart(0, 1);
    refreshAll();
    data.PartsTable.first();
    // Slot 4 brings weight type 1 and METRIC, as in the slot table, and the part with PARTID 0 is
    // given an id.
    ChangeCostBasis(store, 4);
    EXPECT_NE(data.PartsTable.integer("PARTID"), 0);
    EXPECT_EQ(data.PartsTable.integer("TYPE"), 4);
    EXPECT_EQ(data.PartsTable.integer("WEITYPE"), 1);
    EXPECT_TRUE(data.PartsTable.boolean("METRIC"));
    EXPECT_EQ(data.PartsTable.text("TYPESTR"), "cw");
}

TEST_F(CatalogRecordsTest, CodesAreStoredInUpperCase)
{
    addPart(1, 1, false, "steel-04");
    refreshAll();
    data.PartsTable.first();
    // The first call returns true because the code changed. The second returns false because the
    // code is already upper case.
    EXPECT_TRUE(UpperCaseCode(data.PartsTable));
    EXPECT_EQ(data.PartsTable.text("CODE"), "STEEL-04");
    EXPECT_FALSE(UpperCaseCode(data.PartsTable));
}

} // namespace
} // namespace costrel::catalog::test
