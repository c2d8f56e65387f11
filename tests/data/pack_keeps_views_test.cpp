// A pack start closes every table, packs it and opens it again. A table it left as it was keeps
// its views' rows: they are not read again, and show what they showed. A packed table is read again.

#include "data/pack_reindex.h"
#include "support/list_compare.h"

#include "maintenance_fixture.h"

namespace costrel::data {
namespace {

using ::costrel::test::Record;

class PackKeepsViewsTest : public ::costrel::test::MaintenanceFixture {
protected:
    PackKeepsViewsTest()
    {
        std::vector<Record> parts;
        // Codes run backwards, so the CODE order is not the file's.
        for (int id = 1; id <= 40; ++id)
            parts.push_back({{"PARTID", id},
                             {"CODE", QStringLiteral("C%1").arg(100 - id)},
                             {"DESC", QStringLiteral("Part %1").arg(id)},
                             {"DELETEDX", id == 5}});
        writeTable("parts.dbf", schemaFor(u"parts.dbf").definition, parts);
        OpenAndValidateDatabase(state, store);
        state.SyncEnabled = true; // soft-deleted parts stay: the pack start removes nothing
        view().setFilter(QStringLiteral("NOT DELETEDX"));
        view().setFiltered(true);
        view().setIndexName(QStringLiteral("CODE"));
    }

    dataset::TableComponent& view() { return store.PartsTable; }
};

TEST_F(PackKeepsViewsTest, APartsFileLeftAsItWasKeepsTheViewsRows)
{
    const std::vector<int> rows = view().visibleRecords();
    ASSERT_EQ(rows.size(), 39u);
    EXPECT_EQ(rows.front(), 40); // C60
    const int builds = view().rowBuilds();

    PackAndReindexAll(state, store);

    ASSERT_TRUE(view().isOpen());
    EXPECT_TRUE(test::sameList(view().visibleRecords(), rows));
    EXPECT_EQ(view().rowBuilds(), builds);
}

TEST_F(PackKeepsViewsTest, APackedPartsFileIsReadAgain)
{
    {
        dbf::Table file;
        file.open(dataFolder, "parts.dbf");
        file.markDeleted(1); // C99, the last in CODE order
    }
    view().refresh();
    const int builds = view().rowBuilds();

    PackAndReindexAll(state, store);

    // Part 1 has left the file: every other record number is one lower.
    std::vector<int> expected;
    for (int recno = 39; recno >= 1; --recno)
        if (recno != 4) // part 5, soft-deleted
            expected.push_back(recno);
    EXPECT_TRUE(test::sameList(view().visibleRecords(), expected));
    EXPECT_GT(view().rowBuilds(), builds);
}

} // namespace
} // namespace costrel::data
