// The merge of a restored table into the live one finds each restored record's live record by key,
// whatever order the two files hold their records in.

#include "exchange/restored_table_merge.h"

#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace costrel::exchange {
namespace {

using dbf::FieldType;

struct Row {
    int key;
    double update;
    bool removed = false; // deleted in the file
};

void makeTable(const QString& folder, const QString& name, const std::vector<Row>& rows)
{
    dbf::createTable(
        folder, name,
        dbf::TableDef{{{"KEY", FieldType::Numeric, 10, 0}, {"UPDATE", FieldType::Numeric, 16, 4}}, {}});
    dbf::Table t;
    t.open(folder, name);
    for (const Row& row : rows) {
        t.clearBuffer();
        t.setNumber("KEY", row.key);
        t.setNumber("UPDATE", row.update);
        const int recno = t.append();
        if (row.removed)
            t.markDeleted(recno);
    }
}

// Each case: the live records, the restored ones (each newer than any live one), and the live records
// (by number) the merge must overwrite; keys the live table lacks are appended.
TEST(RestoredTableMerge, EachRestoredRecordMergesIntoTheFirstLiveRecordOfItsKey)
{
    struct Case {
        const char* what;
        std::vector<Row> live;
        std::vector<int> restored;    // keys
        std::vector<int> overwritten; // live record numbers
        int appended;
    };
    const Case cases[] = {
        {"the same order", {{1, 1}, {2, 1}, {3, 1}}, {1, 2, 3}, {1, 2, 3}, 0},
        {"the opposite order", {{3, 1}, {2, 1}, {1, 1}}, {1, 2, 3}, {1, 2, 3}, 0},
        {"a key twice, its second record right after the one found before",
         {{6, 1}, {5, 1}, {6, 1}},
         {5, 6},
         {1, 2},
         0},
        {"a record deleted in the file where the next was looked for",
         {{1, 1}, {2, 1, true}, {2, 1}},
         {1, 2},
         {1, 3},
         0},
        {"a key the live table lacks in between", {{1, 1}, {3, 1}}, {1, 2, 3}, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        makeTable(folder.path(), "live.dbf", c.live);
        std::vector<Row> restored;
        for (int key : c.restored)
            restored.push_back({key, 5});
        makeTable(folder.path(), "copy.dbf", restored);
        dbf::Table source, destination;
        source.open(folder.path(), "copy.dbf");
        destination.open(folder.path(), "live.dbf");
        const double stamp = 9;
        const MergeCounts counts =
            RestoredTableMerge(source, destination, QStringLiteral("KEY")).run(1, stamp);
        EXPECT_EQ(counts.overwritten, int(c.overwritten.size()));
        EXPECT_EQ(counts.appended, c.appended);
        for (int r = 1; r <= int(c.live.size()); ++r) {
            destination.read(r);
            const bool written =
                std::find(c.overwritten.begin(), c.overwritten.end(), r) != c.overwritten.end();
            EXPECT_EQ(destination.number("UPDATE"), written ? stamp : c.live[size_t(r - 1)].update)
                << "live record " << r;
        }
    }
}

} // namespace
} // namespace costrel::exchange
