// Rows added to an estimate from the catalog: single items, "Add all" and assemblies.
#include "adding_fixture.h"
#include "costing/estimate_sums.h"
#include "estimates/assembly_insertion.h"
#include "estimates/catalog_adding.h"
#include "platform/money/cents.h"

namespace costrel::estimates::test {
namespace {

// The estimate every insertion goes into unless a test passes another pid.
constexpr RecordId Estimate = 500;
constexpr RecordId Assembly = 77;

class EstimateAddingTest : public AddingFixture {
protected:
    EstimateAddingTest()
    {
        // PIPE is slot 2 at 2.5 with weight 1.5. ROD is slot 0 at 0.3 with lenType 2. UNUSED
        // starts off the assembly, and GONE appears only on a removed line.
        part({1, "PIPE", 2, 2.5f, 1.5f});
        part({2, "ROD", 0, 0.3f, 0.2f, 2});
        part({3, "UNUSED", 2, 9, 9});
        part({4, "GONE", 2, 100, 100});
        // Labor item 5 takes 1.5 hours at rate 60, whose rate is 40.
        labor(5, "INST", 60, 1.5f);
        rate(60, 40);
        // Assembly 77 holds PIPE at quantity 2, ROD at 1 with 10 feet, a removed GONE line and 0.5
        // hours of INST.
        partLine(Assembly, 1, 2);
        partLine(Assembly, 2, 1, 10);
        partLine(Assembly, 4, 5, 0, true); // a removed line
        laborLine(Assembly, 5, 0.5f);
    }

    // By default 3 of the assembly go into Estimate with 7 shown rows. The adding test expects
    // that 7 as the header's ORDER.
    AssemblyInsertResult insert(bool single, float quantity = 3, std::int64_t shown = 7,
                                AssemblyRecordIndexes* indexes = nullptr, RecordId pid = Estimate)
    {
        AssemblyInsertion insertion;
        insertion.assembly = {pid, Assembly, "WALL", "Wall frame", single};
        insertion.quantity = quantity;
        insertion.shownRows = shown;
        return AddAssemblyToEstimate(data, index, writer, insertion, indexes);
    }

    static double amount(LineInputs line, double* weight = nullptr)
    {
        // A fresh state for each line, so the weight returned belongs to that line alone.
        LineCostState state;
        const double a = ComputeLineTotal(line, state);
        if (weight)
            *weight = state.LastLineWeight;
        return a;
    }
};

TEST_F(EstimateAddingTest, SingleItemGivesHiddenMembersAndAHeaderSummingThem)
{
    // Single mode writes the members hidden (S4 false) and then one visible header row.
    const AssemblyInsertResult result = insert(true);
    EXPECT_FALSE(result.refused);
    EXPECT_FALSE(result.laborShortfall);
    EXPECT_TRUE(result.headerWritten);
    const auto rows = rowsOf(Estimate);
    // Three members, the removed GONE line left out, plus the header.
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].code.toStdString());
        EXPECT_FALSE(rows[i].s4);
        EXPECT_TRUE(rows[i].s5);
        EXPECT_EQ(rows[i].assyId, Assembly);
        EXPECT_EQ(rows[i].assy, "WALL");
    }
    EXPECT_EQ(rows[0].code, "PIPE");
    // Member quantities are the line quantity times 3: PIPE 2 * 3 = 6, ROD 1 * 3 = 3, and INST 0.5
    // * 3 = 1.5 hours.
    EXPECT_DOUBLE_EQ(rows[0].qty, 6);
    EXPECT_EQ(rows[0].typeStr, "Catalog text");
    EXPECT_EQ(rows[0].type, 4);
    EXPECT_EQ(rows[1].code, "ROD");
    EXPECT_DOUBLE_EQ(rows[1].qty, 3);
    EXPECT_DOUBLE_EQ(rows[1].feet, 10);
    EXPECT_EQ(rows[1].type, 2);
    EXPECT_EQ(rows[2].code, "INST");
    EXPECT_FALSE(rows[2].isPart);
    EXPECT_DOUBLE_EQ(rows[2].qty, 1.5);
    EXPECT_DOUBLE_EQ(rows[2].rate, 40);
    EXPECT_EQ(rows[2].typeStr, "cw");
    EXPECT_EQ(rows[2].vendor, "Crew");

    double w1 = 0, w2 = 0;
    LineInputs pipe{true, 4, 0, 0, 6, 2.5, 1.5};
    LineInputs rod{true, 2, 0, 0, 3, 0.3, 0.2, 2};
    rod.feet = 10;
    LineInputs inst{false, 1, 1.5, 40, 1.5};
    // Each line's amount is widened to double before summing, and the header price is that sum
    // rounded to cents.
    const double sum = double(amount(pipe, &w1)) + double(amount(rod, &w2)) + double(amount(inst));
    const StoredRow& header = rows[3];
    EXPECT_TRUE(header.s4);
    EXPECT_FALSE(header.s5);
    EXPECT_TRUE(header.isPart);
    EXPECT_EQ(header.type, 4);
    EXPECT_EQ(header.typeStr, "cw");
    EXPECT_EQ(header.code, "WALL");
    EXPECT_EQ(header.assy, "WALL");
    EXPECT_EQ(header.assyId, Assembly);
    EXPECT_TRUE(header.vendor.isEmpty());
    EXPECT_TRUE(header.s3);
    EXPECT_TRUE(header.markup);
    EXPECT_DOUBLE_EQ(header.qty, 1);
    EXPECT_DOUBLE_EQ(header.order, 7);
    EXPECT_NEAR(header.price, costrel::money::RoundCents(sum), 1e-9);
    // The header weight sums only the two part lines' weights.
    EXPECT_NEAR(header.weightPer, double(w1) + double(w2), 1e-6);

    // The sums a refresh reads back from the stored members equal the header.
    const auto stored = ReadEstimateRows(index, Estimate);
    EXPECT_NEAR(costrel::money::RoundCents(SumAssemblyCostAndWeight(stored, Estimate, Assembly).cost),
                header.price, 1e-9);
    // The quick total counts the header once and no member.
    EXPECT_EQ(SumQuickTotal(stored).cost, header.price);
}

TEST_F(EstimateAddingTest, SeparateRowsAreVisibleAndTaggedWithoutAHeader)
{
    const AssemblyInsertResult result = insert(false, 2.5f);
    EXPECT_FALSE(result.headerWritten);
    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 3u);
    for (const StoredRow& row : rows) {
        EXPECT_TRUE(row.s4);
        EXPECT_TRUE(row.s5);
        EXPECT_EQ(row.assyId, Assembly);
        EXPECT_EQ(row.assy, "WALL");
    }
    // With quantity 2.5: PIPE 2 * 2.5 = 5, ROD 2.5, INST 0.5 * 2.5 = 1.25.
    EXPECT_DOUBLE_EQ(rows[0].qty, 5);
    EXPECT_DOUBLE_EQ(rows[1].qty, 2.5);
    EXPECT_DOUBLE_EQ(rows[2].qty, 1.25);
}

TEST_F(EstimateAddingTest, AnAssemblyGoesIntoAnEstimateOnceUntilItsRowsAreRemoved)
{
    insert(false);
    const auto before = rowsOf(Estimate).size();
    // A second insertion of the same assembly is refused in either mode while its rows live in
    // this estimate.
    EXPECT_TRUE(insert(true).refused);
    EXPECT_TRUE(insert(false).refused);
    EXPECT_EQ(rowsOf(Estimate).size(), before);

    // Soft-deleted rows no longer count.
    dbf::Table& f = data.EstimateTable2.engineTable();
    // Soft-deletes every record of the file; at this point only this estimate has rows.
    for (int r = 1; r <= f.recordCount(); ++r) {
        f.read(r);
        f.setBoolean("DELETEDX", true);
        f.write();
    }
    EXPECT_FALSE(insert(true).refused);
    // Another estimate takes the same assembly.
    AssemblyInsertion other;
    other.assembly = {Estimate + 1, Assembly, "WALL", "Wall frame", false};
    EXPECT_FALSE(AddAssemblyToEstimate(data, index, writer, other).refused);
}

TEST_F(EstimateAddingTest, AMissingRateLeavesLaborOutButTheHeaderIsWritten)
{
    labor(6, "PAINT", 61, 2);
    laborLine(Assembly, 6, 1);
    // The first labor item's rate is removed: it and every labor item after it are left out.
    dbf::Table& rates = data.RatesTable2.engineTable();
    rates.read(1);
    rates.setBoolean("DELETEDX", true);
    rates.write();
    rate(61, 25);
    // Labor 5's rate 60 is now soft-deleted. Labor 6 follows it, so it is left out even though
    // rate 61 exists, leaving two part members and the header.
    const AssemblyInsertResult result = insert(true);
    EXPECT_TRUE(result.laborShortfall);
    EXPECT_EQ(result.partMembers, 2);
    EXPECT_EQ(result.laborMembers, 0);
    EXPECT_TRUE(result.headerWritten);
    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().code, "WALL");
}

TEST_F(EstimateAddingTest, AnAssemblyWithOnlyRemovedLinesLeavesAnEmptyHeaderOrNothing)
{
    partLine(Assembly + 1, 1, 4, 0, true);
    AssemblyInsertion insertion;
    insertion.assembly = {Estimate, Assembly + 1, "EMPTY", "Nothing", false};
    // Separate mode with only removed lines writes nothing.
    AddAssemblyToEstimate(data, index, writer, insertion);
    EXPECT_TRUE(rowsOf(Estimate).empty());
    insertion.assembly.single = true;
    // Single mode still writes a header, priced and weighted at zero.
    AddAssemblyToEstimate(data, index, writer, insertion);
    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].price, 0);
    EXPECT_EQ(rows[0].weightPer, 0);
}

TEST_F(EstimateAddingTest, IndexedInsertionFindsWhatAWholeReadFindsAndFollowsAppends)
{
    auto codesAndQuantities = [this](RecordId pid) {
        std::vector<std::pair<QString, double>> rows;
        for (const StoredRow& row : rowsOf(pid))
            rows.emplace_back(row.code, row.qty);
        return rows;
    };
    AssemblyRecordIndexes indexes;
    insert(true, 2, 0, nullptr, Estimate);
    // The same insertion, once read whole and once through indexes, gives the same codes and
    // quantities. The parts file was read whole once.
    insert(true, 2, 0, &indexes, Estimate + 1);
    EXPECT_EQ(codesAndQuantities(Estimate + 1), codesAndQuantities(Estimate));
    EXPECT_EQ(indexes.parts.fullReads(), 1);

    // A line added to the assembly afterwards is found without reading the files whole again.
    partLine(Assembly, 3, 4);
    insert(false, 1, 0, &indexes, Estimate + 2);
    const auto rows = rowsOf(Estimate + 2);
    // PIPE, ROD, the newly added UNUSED line, then INST; quantity 1 in separate mode gives no
    // header.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].code, "UNUSED");
    EXPECT_EQ(indexes.partLines.fullReads(), 1);
    EXPECT_EQ(indexes.parts.fullReads(), 1);

    // A part record rewritten with another key makes the index read the file again.
    dbf::Table& parts = data.PartsTable2.engineTable();
    parts.read(1);
    // Part record 1, PIPE, now carries key 11, so its assembly line no longer finds it once the
    // index reads the file again.
    parts.setInteger("PARTID", 11);
    parts.write();
    insert(false, 1, 0, &indexes, Estimate + 3);
    EXPECT_EQ(indexes.parts.fullReads(), 2);
    for (const StoredRow& row : rowsOf(Estimate + 3))
        EXPECT_NE(row.code, "PIPE");
}

TEST_F(EstimateAddingTest, SingleRowsTakeTheirValuesByTheWayTheyAreAdded)
{
    data.PartsTable.refresh();
    ASSERT_TRUE(data.PartsTable.locate("PARTID", RecordId{2}));
    const CatalogPart rod = ReadCatalogPart(data.PartsTable);
    // A double-clicked part takes qty and feet 0, the "cw" marker, its code as section, and its
    // catalog ORDER of 20.
    const RecordId clicked = writer.AppendEstimateItem(PartItemValues(rod, Estimate, AddWay::DoubleClick));
    // "Add all" sets qty, feet and meters to 1 and keeps the part's own TYPESTR text.
    writer.AppendEstimateItem(PartItemValues(rod, Estimate, AddWay::AddAll));
    data.LaborTable.refresh();
    ASSERT_TRUE(data.LaborTable.locate("LABORID", RecordId{5}));
    const auto rate = LaborRateOf(data.RatesTable2, data.LaborTable.integer("RATEID"));
    ASSERT_TRUE(rate);
    writer.AppendEstimateItem(
        LaborItemValues(ReadCatalogLabor(data.LaborTable), *rate, Estimate, AddWay::DoubleClick));

    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].estid, clicked);
    EXPECT_EQ(rows[0].typeStr, "cw");
    EXPECT_EQ(rows[0].qty, 0);
    EXPECT_EQ(rows[0].feet, 0);
    EXPECT_EQ(rows[0].type, 2);
    EXPECT_EQ(rows[0].section, "ROD");
    EXPECT_EQ(rows[0].vendor, "Acme");
    EXPECT_DOUBLE_EQ(rows[0].order, 20);
    EXPECT_EQ(rows[0].assyId, 0);
    EXPECT_TRUE(rows[0].s4 && rows[0].s5);
    EXPECT_EQ(rows[1].typeStr, "Catalog text");
    EXPECT_EQ(rows[1].qty, 1);
    EXPECT_EQ(rows[1].feet, 1);
    EXPECT_EQ(rows[1].meters, 1);
    EXPECT_FALSE(rows[2].isPart);
    EXPECT_EQ(rows[2].type, 1);
    EXPECT_EQ(rows[2].qty, 0);
    EXPECT_DOUBLE_EQ(rows[2].hours, 1.5);
    EXPECT_DOUBLE_EQ(rows[2].rate, 40);
    EXPECT_EQ(rows[2].price, 0);
    EXPECT_TRUE(rows[2].markup);
    EXPECT_EQ(rows[2].vendor, "Crew");

    // Stamps and key of the writer.
    dbf::Table& f = data.EstimateTable2.engineTable();
    // Record 1 is the first row the writer appended in this test.
    f.read(1);
    EXPECT_EQ(f.integer("ORGID"), 9);
    EXPECT_GT(f.number("UPDATE"), 0);
    EXPECT_EQ(f.number("CREATION"), 0);
    EXPECT_FALSE(f.boolean("OUTOFDATE"));
    EXPECT_FALSE(state.BusyGuard);
    // No new row was opened in the item view, so its stray-row check stays armed.
    EXPECT_FALSE(state.NewRowExpected[data::RecordKind::EstimateItems]);
}

TEST_F(EstimateAddingTest, AddAllAddsExactlyTheRowsTheViewShows)
{
    data.PartsTable.setFilter("VENDOR = 'Acme' AND PRICE > 1");
    data.PartsTable.setFiltered(true);
    data.PartsTable.refresh();
    const int shown = data.PartsTable.recordCount();
    // ROD fails the price test, and the other three are Acme parts above 1.
    ASSERT_EQ(shown, 3); // PIPE, UNUSED, GONE and not ROD
    std::vector<int> progress;
    EXPECT_EQ(AddAllParts(data.PartsTable, shown, Estimate, writer,
                          [&](int done, int, const QString&) { progress.push_back(done); }),
              shown);
    // Progress is reported once per added row, counting from 1.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    const auto rows = rowsOf(Estimate);
    ASSERT_EQ(rows.size(), 3u);
    for (const StoredRow& row : rows) {
        EXPECT_NE(row.code, "ROD");
        EXPECT_EQ(row.qty, 1);
        EXPECT_EQ(row.feet, 1);
        EXPECT_EQ(row.meters, 1);
    }

    // A labor item whose rate is gone is skipped without a word.
    labor(6, "NORATE", 99, 1);
    data.LaborTable.refresh();
    // NORATE's rate 99 does not exist, so of the two labor items only INST is added, with qty 1
    // and feet 0.
    EXPECT_EQ(AddAllLabor(data.LaborTable, data.RatesTable2, 10, Estimate + 1, writer), 1);
    ASSERT_EQ(rowsOf(Estimate + 1).size(), 1u);
    EXPECT_EQ(rowsOf(Estimate + 1)[0].qty, 1);
    EXPECT_EQ(rowsOf(Estimate + 1)[0].feet, 0);
}

} // namespace
} // namespace costrel::estimates::test
