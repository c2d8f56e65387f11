#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

struct SimulatedCrash {
    std::string step;
};

// Installs a hook that "crashes" (throws past the engine's clean-up) at one step.
class CrashAt {
public:
    explicit CrashAt(std::string step)
    {
        setMaintenanceStepHook([step](std::string_view s) {
            if (s == step)
                throw SimulatedCrash{step};
        });
    }
    ~CrashAt() { setMaintenanceStepHook(nullptr); }
};

TableDef notesDef()
{
    return TableDef{{{"ID", FieldType::Numeric, 5, 0},
                     {"NAME", FieldType::Character, 10, 0},
                     {"NOTE", FieldType::Memo, 10, 0}},
                    {{"ID", "ID", false}}};
}

// Ten records "n1".."n10" with memo "memo n" each; the even ones deleted.
void fillNotes(const QString& folder)
{
    createTable(folder, "notes", notesDef());
    Table t;
    t.open(folder, "notes");
    for (int i = 1; i <= 10; ++i) {
        t.clearBuffer();
        t.setInteger("ID", i);
        t.setText("NAME", QStringLiteral("n%1").arg(i));
        t.setText("NOTE", QStringLiteral("memo %1").arg(i));
        t.append();
    }
    for (int i = 2; i <= 10; i += 2)
        t.markDeleted(i);
}

std::vector<int> ids(const QString& folder, const QString& name)
{
    Table t;
    t.open(folder, name);
    std::vector<int> out;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        out.push_back(static_cast<int>(t.integer("ID")));
        EXPECT_EQ(t.text("NOTE"), QStringLiteral("memo %1").arg(out.back()));
    }
    return out;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(DbfMaintenance, PackRemovesDeletedRecordsAndTheirMemos)
{
    TempFolder dir;
    fillNotes(dir.path());
    const qint64 memoBefore = QFile(dir.file("notes.dbt")).size();
    packTable(dir.path(), "notes");
    EXPECT_EQ(ids(dir.path(), "notes"), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_LT(QFile(dir.file("notes.dbt")).size(), memoBefore);
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"}));
    Table t;
    t.open(dir.path(), "notes");
    EXPECT_EQ(t.order("ID"), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(DbfMaintenance, CrashDuringPackLeavesOriginalOrFinishedTable)
{
    // Before the commit marker the original stays; after it the next open finishes the pack.
    const struct {
        const char* step;
        bool packed;
    } cases[] = {{"begin", false},
                 {"written", false},
                 {"before commit", false},
                 {"committed", true},
                 {"files replaced", true}};
    for (const auto& c : cases) {
        TempFolder dir;
        fillNotes(dir.path());
        {
            CrashAt crash(c.step);
            EXPECT_THROW(packTable(dir.path(), "notes"), SimulatedCrash) << c.step;
        }
        const std::vector<int> expected =
            c.packed ? std::vector<int>{1, 3, 5, 7, 9} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(ids(dir.path(), "notes"), expected) << c.step;
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"notes.ctg", "notes.dbf", "notes.dbt"})) << c.step;
    }
}

TEST(DbfMaintenance, SortIsStableCaseInsensitiveWithMixedDirections)
{
    TempFolder dir;
    createTable(dir.path(), "cest",
                TableDef{{{"ID", FieldType::Numeric, 3, 0},
                          {"SECTION", FieldType::Character, 10, 0},
                          {"PRICE", FieldType::Numeric, 8, 2},
                          {"NOTE", FieldType::Memo, 10, 0}},
                         {}});
    const struct {
        const char* section;
        double price;
    } rows[] = {{"beta", 1}, {"Alpha", 5}, {"BETA", 3}, {"alpha", 5}, {"", 2}, {"Beta", 3}};
    {
        Table t;
        t.open(dir.path(), "cest");
        int id = 0;
        for (const auto& r : rows) {
            t.clearBuffer();
            t.setInteger("ID", ++id);
            t.setText("SECTION", r.section);
            t.setNumber("PRICE", r.price);
            t.setText("NOTE", QStringLiteral("memo %1").arg(id));
            t.append();
        }
    }
    sortTable(dir.path(), "cest", {{1, false}, {2, true}});
    Table t;
    t.open(dir.path(), "cest");
    std::vector<int> order;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        order.push_back(static_cast<int>(t.integer("ID")));
        EXPECT_EQ(t.text("NOTE"), QStringLiteral("memo %1").arg(order.back()));
    }
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 3, 6, 1}));
    t.close();
    EXPECT_THROW(sortTable(dir.path(), "cest", {{3, false}}), DbfError);
    EXPECT_THROW(sortTable(dir.path(), "cest", {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}}),
                 DbfError);
}

TEST(DbfMaintenance, CopyReplacesEveryFileOfTheTarget)
{
    TempFolder dir;
    fillNotes(dir.path());
    createTable(dir.path(), "OTHER.DBF",
                TableDef{{{"X", FieldType::Character, 1, 0}}, {{"X", "X", false}, {"Y", "X", true}}});
    dir.write("OTHER.MDX", "stale legacy index");
    copyTable(dir.path(), "notes", dir.path(), "other.dbf");
    EXPECT_EQ(ids(dir.path(), "OTHER"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(tagCount(dir.path(), "other"), 1);
    EXPECT_FALSE(QFile::exists(dir.file("OTHER.MDX")));
    // Copy into another folder under a new name.
    QDir(dir.path()).mkdir("sub");
    copyTable(dir.path(), "notes", dir.file("sub"), "rnotes");
    EXPECT_EQ(filesIn(dir.file("sub")), (QStringList{"rnotes.ctg", "rnotes.dbf", "rnotes.dbt"}));
}

TEST(DbfMaintenance, EmptyKeepsFieldsAndTags)
{
    TempFolder dir;
    fillNotes(dir.path());
    emptyTable(dir.path(), "notes");
    Table t;
    t.open(dir.path(), "notes");
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.tagCount(), 1);
    t.clearBuffer();
    t.setText("NOTE", "again");
    t.append();
    t.read(1);
    EXPECT_EQ(t.text("NOTE"), "again");
    EXPECT_EQ(QFile(dir.file("notes.dbt")).size(), 1024);
}

TEST(DbfMaintenance, CompareStructures)
{
    const TableDef reference{{{"ID", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 30, 0}},
                             {{"ID", "ID", false}}};
    struct Case {
        const char* what;
        TableDef table;
        StructureDifference expected;
        std::string field;
    } cases[] = {
        {"same, other order and widths",
         {{{"NAME", FieldType::Character, 10, 0}, {"ID", FieldType::Numeric, 6, 0}}, {{"X", "NAME", false}}},
         StructureDifference::Same,
         ""},
        {"extra field",
         {{{"ID", FieldType::Numeric, 9, 0},
           {"NAME", FieldType::Character, 30, 0},
           {"OLD", FieldType::Logical, 1, 0}},
          {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "OLD"},
        {"missing field",
         {{{"ID", FieldType::Numeric, 9, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInTable,
         "NAME"},
        {"integer became float",
         {{{"ID", FieldType::Numeric, 12, 2}, {"NAME", FieldType::Character, 30, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "ID"},
        {"name case differs",
         {{{"id", FieldType::Numeric, 9, 0}, {"NAME", FieldType::Character, 30, 0}}, {{"ID", "ID", false}}},
         StructureDifference::MissingInReference,
         "id"},
        {"extra tag",
         {reference.fields, {{"ID", "ID", false}, {"NAME", "NAME", false}}},
         StructureDifference::TagCount,
         ""},
    };
    for (const Case& c : cases) {
        const StructureComparison r = compareStructures(c.table, reference);
        EXPECT_EQ(r.difference, c.expected) << c.what;
        EXPECT_EQ(r.fieldName, c.field) << c.what;
    }
}
