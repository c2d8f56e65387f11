#include "platform/dataset/data_source.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/filter_text.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"
#include "platform/dbf/dbf_error.h"
#include "platform/widgets/failure_guard.h"
#include "support/message_recorder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

using namespace costrel;
using dataset::TableComponent;

namespace {

// Records the scroll events of a component as "B" and "A".
struct EventLog {
    explicit EventLog(TableComponent& table)
    {
        table.setBeforeScroll([this](TableComponent&) { events += "B"; });
        table.setAfterScroll([this](TableComponent&) { events += "A"; });
    }
    QString take() { return std::exchange(events, QString()); }
    QString events;
};

class TableComponentTest : public ::testing::Test {
protected:
    // Makes `lines` a detail of `assemblies` by ASSYID, both over the parts folder's table.
    void linkByAssembly(TableComponent& assemblies, dataset::DataSource& source, TableComponent& lines)
    {
        parts.setUp(assemblies);
        parts.setUp(lines);
        assemblies.setIndexName("ASSYID");
        lines.setIndexName("ASSYID");
        lines.setMasterSource(&source, "ASSYID");
    }

    test::PartsFolder parts{20};
};

TEST_F(TableComponentTest, TwoComponentsKeepTheirOwnCursorFilterAndIndex)
{
    TableComponent grid("PartsTable"), lookup("PartsTable3");
    parts.setUp(grid);
    parts.setUp(lookup, "PARTS.DBF");
    grid.setFilter("NOT DELETEDX");
    grid.setFiltered(true);
    grid.setIndexName("code");
    grid.open();
    lookup.open();

    EXPECT_EQ(grid.recordCount(), 18); // 7 and 14 are soft-deleted
    EXPECT_EQ(lookup.recordCount(), 20);
    EXPECT_EQ(grid.integer("PARTID"), 20); // CODE order: P980 first
    grid.next();
    EXPECT_EQ(grid.integer("PARTID"), 19);

    ASSERT_TRUE(lookup.locate("PARTID", 14));
    EXPECT_EQ(lookup.integer("PARTID"), 14);
    EXPECT_EQ(grid.integer("PARTID"), 19);
    EXPECT_EQ(grid.filter(), "NOT DELETEDX");

    lookup.edit();
    lookup.setBoolean("DELETEDX", false);
    lookup.setText("CODE", "P980A");
    lookup.post();
    EXPECT_EQ(grid.recordCount(), 18); // not before Refresh
    grid.refresh();
    EXPECT_EQ(grid.recordCount(), 19);
    EXPECT_EQ(grid.integer("PARTID"), 19); // the cursor stays on its record
    ASSERT_TRUE(grid.locate("PARTID", 14));
    EXPECT_EQ(grid.text("CODE"), "P980A");
    grid.first();
    grid.next();
    EXPECT_EQ(grid.integer("PARTID"), 14); // sorted in by its new code, after P980
}

// A list opened and sorted before anything asks for its rows (a catalog list whose tab is not shown)
// reads nothing and moves nothing for the sort; its rows come in that order when first asked for.
TEST_F(TableComponentTest, ASortChosenBeforeTheRowsAreReadReadsNothingUntilThen)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setFilter("NOT DELETEDX");
    table.setFiltered(true);
    table.open();
    EventLog log(table);
    table.setIndexName("code");
    EXPECT_EQ(log.take(), "");
    EXPECT_FALSE(table.rowsRead());
    EXPECT_EQ(table.rowBuilds(), 0);
    EXPECT_EQ(table.indexName(), "CODE");
    EXPECT_THROW(table.setIndexName("NOSUCH"), dataset::DataSetError);

    EXPECT_EQ(table.recordCount(), 18);
    EXPECT_TRUE(table.rowsRead());
    EXPECT_EQ(table.integer("PARTID"), 20); // CODE order: P980 first
    table.next();
    EXPECT_EQ(table.integer("PARTID"), 19);
}

TEST_F(TableComponentTest, ScrollEventsFireExactlyOnMoves)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    EventLog log(table);
    table.open();
    EXPECT_EQ(log.take(), "BA");

    struct Step {
        const char* name;
        std::function<void()> run;
        const char* events;
    };
    std::vector<Step> steps = {
        {"Next", [&] { table.next(); }, "BA"},
        {"Prior", [&] { table.prior(); }, "BA"},
        {"Prior at the start", [&] { table.prior(); }, ""},
        {"Last", [&] { table.last(); }, "BA"},
        {"Next at the end", [&] { table.next(); }, ""},
        {"First", [&] { table.first(); }, "BA"},
        {"Locate found", [&] { EXPECT_TRUE(table.locate("PARTID", 5)); }, "BA"},
        {"Locate not found", [&] { EXPECT_FALSE(table.locate("PARTID", 555)); }, ""},
        {"Edit", [&] { table.edit(); }, ""},
        {"Set a field", [&] { table.setText("CODE", "X1"); }, ""},
        {"Post", [&] { table.post(); }, ""},
        {"Edit again", [&] { table.edit(); }, ""},
        {"Cancel an edit", [&] { table.cancel(); }, ""},
        {"Refresh", [&] { table.refresh(); }, ""},
        {"Append", [&] { table.append(); }, "BA"},
        {"Cancel the new row", [&] { table.cancel(); }, "BA"},
        {"Insert", [&] { table.insert(); }, "BA"},
        {"Refresh drops the untouched row", [&] { table.refresh(); }, ""},
        {"Delete", [&] { table.deleteRecord(); }, "BA"},
        {"Filter", [&] { table.setFilter("NOT DELETEDX"); }, ""},
        {"Filter on", [&] { table.setFiltered(true); }, "BA"},
        {"Filter text while on", [&] { table.setFilter("PARTID > 3"); }, "BA"},
        {"Index", [&] { table.setIndexName("CODE"); }, "BA"},
        {"Same index", [&] { table.setIndexName("code"); }, ""},
        {"Natural order", [&] { table.setIndexName(""); }, "BA"},
        {"Close", [&] { table.close(); }, ""},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(log.take(), step.events) << step.name;
    }
}

TEST_F(TableComponentTest, RefreshAndMovesPostChangesAndDropUntouchedNewRows)
{
    TableComponent table("PartsTable"), other("PartsTable2");
    parts.setUp(table);
    parts.setUp(other);
    table.open();
    other.open();

    table.append();
    EXPECT_EQ(table.rowCount(), 21);
    table.refresh();
    EXPECT_EQ(table.state(), TableComponent::State::Browse);
    EXPECT_EQ(table.recordCount(), 20);

    table.append();
    table.setInteger("PARTID", 21);
    table.refresh();
    EXPECT_EQ(table.recordCount(), 21);
    EXPECT_EQ(table.integer("PARTID"), 21);

    table.first();
    table.edit();
    table.setNumber("PRICE", 99.5);
    table.next(); // posts before it moves
    EXPECT_EQ(table.integer("PARTID"), 2);
    other.refresh();
    ASSERT_TRUE(other.locate("PARTID", 1));
    EXPECT_DOUBLE_EQ(other.number("PRICE"), 99.5);

    table.insert();
    table.next(); // an untouched inserted row is dropped
    EXPECT_EQ(table.recordCount(), 21);
    other.refresh();
    EXPECT_EQ(other.recordCount(), 21);

    table.edit();
    table.setText("CODE", "CHANGED");
    table.cancel();
    EXPECT_NE(table.text("CODE"), "CHANGED");
}

TEST_F(TableComponentTest, EditLocksTheRecordAgainstAnotherComponent)
{
    TableComponent first("PartsTable"), second("PartsTable2");
    parts.setUp(first);
    parts.setUp(second);
    first.open();
    second.open();
    first.edit();
    try {
        second.edit();
        FAIL() << "a record edited elsewhere was opened for editing";
    } catch (const dbf::DbfError& error) {
        EXPECT_EQ(error.code(), dbf::ErrorCode::RecordLocked);
    }
    first.cancel();
    EXPECT_NO_THROW(second.edit());
}

TEST_F(TableComponentTest, DetailFollowsItsMaster)
{
    TableComponent assemblies("AssyTable"), lines("IPartsTable"), unindexed("IPartsTable2");
    dataset::DataSource source(&assemblies);
    linkByAssembly(assemblies, source, lines);
    parts.setUp(unindexed);
    lines.setFilter("NOT DELETEDX");
    lines.setFiltered(true);
    unindexed.setMasterSource(&source, "ASSYID");
    EventLog log(lines);
    assemblies.open();
    lines.open();
    unindexed.open();
    log.take();

    // ASSYID 0: parts 1..9, 7 soft-deleted
    EXPECT_EQ(lines.recordCount(), 8);
    EXPECT_EQ(unindexed.recordCount(), 9);
    ASSERT_TRUE(assemblies.locate("ASSYID", 1)); // parts 10..19, 14 soft-deleted
    EXPECT_EQ(log.take(), "BA");
    EXPECT_EQ(lines.recordCount(), 9);
    EXPECT_EQ(unindexed.recordCount(), 10);
    EXPECT_EQ(lines.integer("PARTID"), 10);
    assemblies.last(); // part 20 alone
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.integer("PARTID"), 20);

    assemblies.disableControls();
    assemblies.first();
    EXPECT_EQ(lines.integer("PARTID"), 20); // detail waits while controls are disabled
    assemblies.enableControls();
    EXPECT_EQ(lines.integer("PARTID"), 1);
    log.take();
    assemblies.refresh();
    EXPECT_EQ(log.take(), ""); // the master stayed where it was
}

// A detail that fails to follow its master tells why once, in its own handler of the master's move:
// the master's move itself goes on and nothing reaches the application's event dispatch.
TEST_F(TableComponentTest, ADetailThatCannotFollowItsMasterTellsWhyOnce)
{
    test::MessageRecorder boxes;
    TableComponent assemblies("AssyTable"), lines("IPartsTable");
    dataset::DataSource source(&assemblies);
    linkByAssembly(assemblies, source, lines);
    lines.addCalculatedField("cNOTE", 10);
    bool failing = false;
    lines.setOnCalcFields([&](TableComponent&) {
        if (failing)
            throw dbf::DbfError(dbf::ErrorCode::ReadFailed, "lines.DBF: a read failed");
    });
    assemblies.open();
    lines.open();
    const int reached = widgets::failuresReachingDispatch();

    failing = true;
    ASSERT_NO_THROW(assemblies.locate("ASSYID", 1));
    EXPECT_EQ(assemblies.integer("ASSYID"), 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains("lines.DBF: a read failed")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(widgets::failuresReachingDispatch(), reached);

    failing = false;
    boxes.clear();
    assemblies.first();
    EXPECT_EQ(lines.integer("PARTID"), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TableComponentTest, LocateOptions)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.open();
    table.setFilter("NOT DELETEDX");
    table.setFiltered(true);
    table.locate("PARTID", 3);

    struct Case {
        const char* fields;
        QVariantList values;
        dataset::LocateOptions options;
        qint64 found; // 0: not found, the cursor stays on part 3
    };
    const std::vector<Case> cases = {
        {"PARTID", {5}, {}, 5},
        {"PARTID", {7}, {}, 0}, // filtered out
        {"PARTID;DELETEDX", {8, false}, {}, 8},
        {"PARTID;DELETEDX", {8, true}, {}, 0},
        {"VENDOR", {"acme"}, {}, 1},
        {"VENDOR", {"ACME"}, {}, 0},
        {"VENDOR", {"ACME"}, {false, true}, 1},
        {"VENDOR", {"Ac"}, {}, 0},
        {"VENDOR", {"Ac"}, {true, false}, 4},
        {"VENDOR", {"bolt"}, {true, true}, 2},
        {"VENDOR;ASSYID", {"O'Brien", 1}, {}, 11},
        {"PRICE", {1.25f}, {}, 5},
        {"PRICE", {1.3}, {}, 0},
        {"DATE", {QDate(2020, 1, 1).addDays(40)}, {}, 2},
        {"CODE", {"P99"}, {true, false}, 1},
        {"CODE", {"P99"}, {}, 0},
        {"PARTID", {"9"}, {}, 9},
        {"ASSYID", {"none"}, {}, 0}, // not the parts of assembly 0
        {"ASSYID;PARTID", {"x", 5}, {}, 0},
    };
    for (const Case& c : cases) {
        table.locate("PARTID", 3);
        bool found = table.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0) << c.fields << " " << c.values.front().toString().toStdString();
        EXPECT_EQ(table.integer("PARTID"), c.found ? c.found : 3) << c.fields;
    }
    EXPECT_THROW(table.locate("NOSUCH", 1), dataset::DataSetError);
    EXPECT_THROW(table.locate("PARTID;DELETEDX", QVariantList{1}), dataset::DataSetError);
}

// A whole-number key is found in the row a walk of the view finds it first, whichever way the view's
// keys are gathered (a view of most of the file from its stored blocks, a view of a few records from
// those records), with or without the options for text (a part of a key, its case); records marked
// deleted and rows the view leaves out are never found, and a blank key finds the first row whose field
// is blank.
TEST(TableComponentLocate, WholeNumberKeysAsAWalkOfTheViewFindsThem)
{
    test::PartsFolder parts(100);
    {
        dbf::Table file;
        file.open(parts.folder.path(), "parts.dbf", dbf::OpenMode::Exclusive);
        file.markDeleted(12);
        file.clearBuffer(); // a record with every number blank
        file.setText("CODE", QStringLiteral("blank"));
        file.append();
        file.close();
    }
    struct View {
        const char* name;
        const char* filter;
        const char* index;
    };
    const View views[] = {
        {"whole file", "", ""},
        {"live records", "NOT DELETEDX", ""},
        {"code order", "NOT DELETEDX", "CODE"},
        {"one assembly", "ASSYID = 1", ""},
        {"one assembly in code order", "ASSYID = 1", "CODE"},
    };
    struct Key {
        const char* field;
        QVariant value;
    };
    const Key keys[] = {{"PARTID", 5},  {"PARTID", 7},   {"PARTID", 12},  {"PARTID", 15}, {"PARTID", 999},
                        {"PARTID", {}}, {"ASSYID", 0},   {"ASSYID", 1},   {"ASSYID", 2},  {"ASSYID", 9},
                        {"ASSYID", 10}, {"PARTID", 5.0}, {"PARTID", "14"}};
    const dataset::LocateOptions textOptions[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const View& view : views) {
        for (const dataset::LocateOptions options : textOptions) {
            TableComponent table("PartsTable");
            parts.setUp(table);
            if (*view.filter) {
                table.setFilter(QString::fromLatin1(view.filter));
                table.setFiltered(true);
            }
            table.setIndexName(QString::fromLatin1(view.index));
            table.open();
            // An append still waiting in the table's batch is a row like any other.
            table.append();
            table.setInteger("PARTID", 500);
            table.setInteger("ASSYID", 1);
            table.post();
            for (const Key& key : keys) {
                const int field = table.field(QString::fromLatin1(key.field));
                int expected = -1;
                for (int row = 0; row < table.rowCount() && expected < 0; ++row) {
                    const QVariant stored = table.rowValues(row).at(static_cast<size_t>(field));
                    if (key.value.isNull()
                            ? stored.isNull()
                            : !stored.isNull() && stored.toLongLong() == key.value.toLongLong())
                        expected = row;
                }
                table.moveToRow(0);
                const bool found = table.locate(QString::fromLatin1(key.field), key.value, options);
                const QString what = QStringLiteral("%1, %2 %3, partial %4, case %5")
                                         .arg(QString::fromLatin1(view.name), QString::fromLatin1(key.field),
                                              key.value.toString(), options.partialKey ? "yes" : "no",
                                              options.caseInsensitive ? "ignored" : "kept");
                EXPECT_EQ(found, expected >= 0) << what.toStdString();
                EXPECT_EQ(table.currentRow(), found ? expected : 0) << what.toStdString();
            }
        }
    }
}

TEST_F(TableComponentTest, LocateFollowsTheIndexOrder)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setIndexName("CODE");
    table.open();
    ASSERT_TRUE(table.locate("VENDOR", "Acme"));
    EXPECT_EQ(table.integer("PARTID"), 20); // the first Acme part in code order, not part 4
}

TEST_F(TableComponentTest, WholeFileKeyLookUpIgnoresFiltersAndRanges)
{
    TableComponent table("EstimateTable5");
    parts.setUp(table);
    table.setFilter("(ASSYID = 1) AND (NOT DELETEDX)");
    table.setFiltered(true);
    table.open();
    EXPECT_EQ(table.recordCount(), 9);
    EXPECT_FALSE(table.locate("PARTID", 3));
    EXPECT_TRUE(table.keyExistsInFile("PARTID", 3));
    EXPECT_TRUE(table.keyExistsInFile("PARTID", 7)); // soft-deleted
    EXPECT_FALSE(table.keyExistsInFile("PARTID", 21));

    TableComponent writer("PartsTable4");
    parts.setUp(writer);
    writer.open();
    writer.append();
    writer.setInteger("PARTID", 21);
    writer.post();
    EXPECT_TRUE(table.keyExistsInFile("PARTID", 21));
    EXPECT_TRUE(table.keyExistsInFile("CODE", "P999"));

    // A key written into a stored record is seen, and the old one is gone.
    ASSERT_TRUE(writer.locate("PARTID", 2));
    writer.edit();
    writer.setInteger("PARTID", 502);
    writer.post();
    EXPECT_TRUE(table.keyExistsInFile("PARTID", 502));
    EXPECT_FALSE(table.keyExistsInFile("PARTID", 2));

    // A file replaced while the component was closed is read afresh, though it holds more records.
    table.close();
    writer.close();
    dbf::emptyTable(parts.folder.path(), "parts.dbf");
    writer.open();
    for (int id = 101; id <= 130; ++id) {
        writer.append();
        writer.setInteger("PARTID", id);
        writer.post();
    }
    table.open();
    EXPECT_TRUE(table.keyExistsInFile("PARTID", 101));
    EXPECT_FALSE(table.keyExistsInFile("PARTID", 3));
}

// A component that read the file before another appended to it: every pass over its engine table,
// whatever form it takes, sees the appended records; a process-wide view of the file, not the count
// this component last read.
TEST_F(TableComponentTest, APassThroughOneComponentSeesWhatAnotherAppended)
{
    struct Pass {
        const char* name;
        std::function<std::vector<qint64>(dbf::Table&)> ids; // PARTID of every record the pass visits
    };
    auto idsOf = [](dbf::Table& file, const std::vector<int>& recnos) {
        std::vector<qint64> ids;
        for (int recno : recnos) {
            file.read(recno);
            ids.push_back(file.integer("PARTID"));
        }
        return ids;
    };
    const Pass passes[] = {
        {"read by number",
         [](dbf::Table& file) {
             std::vector<qint64> ids;
             for (int r = 1; r <= file.recordCount(); ++r) {
                 file.read(r);
                 ids.push_back(file.integer("PARTID"));
             }
             return ids;
         }},
        {"forEachRecord",
         [](dbf::Table& file) {
             std::vector<qint64> ids;
             file.forEachRecord(1, file.recordCount(), [&] { ids.push_back(file.integer("PARTID")); });
             return ids;
         }},
        {"rewriteRecords",
         [](dbf::Table& file) {
             std::vector<qint64> ids;
             file.rewriteRecords(1, file.recordCount(), [&] {
                 ids.push_back(file.integer("PARTID"));
                 file.setNumber("PRICE", 1);
                 return true;
             });
             return ids;
         }},
        {"liveRecords", [&](dbf::Table& file) { return idsOf(file, file.liveRecords()); }},
        {"tag order", [&](dbf::Table& file) { return idsOf(file, file.order("ASSYID")); }},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        test::PartsFolder folder(3);
        TableComponent work("PartsTable4"), view("PartsTable"), clone("ProjectsTable2");
        for (TableComponent* t : {&work, &view, &clone})
            folder.setUp(*t);
        work.open();
        ASSERT_EQ(pass.ids(work.engineTable()).size(), 3u); // read once, before the appends
        view.open();
        clone.open();
        view.append();
        view.setInteger("PARTID", 4);
        view.post();
        clone.append();
        clone.setInteger("PARTID", 5);
        clone.post();

        std::vector<qint64> seen = pass.ids(work.engineTable());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<qint64>{1, 2, 3, 4, 5}));
    }
}

// Every file of a folder by name.
std::map<QString, QByteArray> folderBytes(const QString& path)
{
    std::map<QString, QByteArray> bytes;
    const QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        bytes[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return bytes;
}

// A new row filled with starting values reaches the file only when something is stored into it, or,
// when it is to be stored as filled, when it is left; Cancel always drops it. Whatever is dropped
// leaves every file of the table byte for byte as it was, and the follow-up of a stored row runs once,
// with the record in the file.
TEST_F(TableComponentTest, ANewRowWithStartingValuesReachesTheFileOnlyWhenStored)
{
    using Left = TableComponent::NewRowLeft;
    enum class Leaves { Row, Nothing, Cancel };
    struct Leaving {
        const char* name;
        std::function<void(TableComponent&)> leave;
        Leaves leaves;
    };
    const Leaving leavings[] = {
        {"move", [](TableComponent& t) { t.first(); }, Leaves::Row},
        {"refresh", [](TableComponent& t) { t.refresh(); }, Leaves::Row},
        {"another new row", [](TableComponent& t) { t.append(); }, Leaves::Row},
        {"filter change",
         [](TableComponent& t) {
             t.setFilter("NOT DELETEDX");
             t.setFiltered(true);
         },
         Leaves::Row},
        // What a command does before it acts: a change is stored, an untouched row stays current.
        {"store changes", [](TableComponent& t) { t.postChanges(); }, Leaves::Nothing},
        {"cancel", [](TableComponent& t) { t.cancel(); }, Leaves::Cancel},
    };
    for (const Leaving& leaving : leavings)
        for (const Left left : {Left::Dropped, Left::Stored})
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(std::string(leaving.name) +
                             (left == Left::Stored ? ", stored when left" : ", dropped when left") +
                             (typed ? ", typed into" : ", untouched"));
                test::PartsFolder folder(3);
                TableComponent table("PartsTable");
                folder.setUp(table);
                table.open();
                const std::map<QString, QByteArray> before = folderBytes(folder.folder.path());
                table.append();
                table.setInteger("PARTID", 4);
                table.setText("VENDOR", "Acme");
                table.keepAsStartingValues(left);
                EXPECT_TRUE(table.holdsOnlyStartingValues());
                EXPECT_EQ(table.modified(), left == Left::Stored);
                int followUps = 0;
                int storedRecord = 0;
                table.whenNewRowStored([&] {
                    ++followUps;
                    storedRecord = table.physicalRecord();
                });
                if (typed)
                    table.setText("CODE", "NEW");
                EXPECT_EQ(table.holdsOnlyStartingValues(), !typed);
                leaving.leave(table);

                const bool stored = leaving.leaves != Leaves::Cancel && (typed || left == Left::Stored);
                if (stored) {
                    EXPECT_EQ(followUps, 1);
                    EXPECT_EQ(storedRecord, 4);
                    dbf::Table file;
                    file.open(folder.folder.path(), "parts.dbf");
                    ASSERT_EQ(file.recordCount(), 4);
                    file.read(4);
                    EXPECT_EQ(file.integer("PARTID"), 4);
                    EXPECT_EQ(file.text("VENDOR").trimmed(), "Acme");
                    EXPECT_EQ(file.text("CODE").trimmed(), typed ? "NEW" : "");
                } else {
                    EXPECT_TRUE(folderBytes(folder.folder.path()) == before);
                    EXPECT_EQ(followUps, 0);
                    // An untouched row a command found stays the current row, still unwritten.
                    EXPECT_EQ(table.holdsOnlyStartingValues(), leaving.leaves == Leaves::Nothing);
                }
                if (table.isEditing())
                    table.cancel();
                EXPECT_TRUE(stored || folderBytes(folder.folder.path()) == before);
            }
}

// A new row's write can run inside a step of the caller's (a number taken under another record's
// lock): what the step sets before the write is stored with the row; a step that fails before the
// write leaves the row as typed and the file as it was, and the next post stores it.
TEST_F(TableComponentTest, ANewRowIsWrittenInsideTheStepGivenForIt)
{
    test::PartsFolder folder(3);
    TableComponent table("PartsTable");
    folder.setUp(table);
    table.open();
    const std::map<QString, QByteArray> before = folderBytes(folder.folder.path());
    table.append();
    table.setInteger("PARTID", 4);
    table.setText("CODE", "NEW");
    int steps = 0;
    bool refuse = true;
    table.storeNewRowThrough([&](const std::function<void()>& write) {
        ++steps;
        if (refuse)
            throw std::runtime_error("the number is held elsewhere");
        table.setText("VENDOR", "Given");
        write();
    });
    EXPECT_THROW(table.post(), std::runtime_error);
    EXPECT_EQ(table.state(), TableComponent::State::Insert);
    EXPECT_EQ(table.text("CODE").trimmed(), "NEW");
    EXPECT_TRUE(folderBytes(folder.folder.path()) == before);

    refuse = false;
    table.post();
    EXPECT_EQ(steps, 2);
    dbf::Table file;
    file.open(folder.folder.path(), "parts.dbf");
    ASSERT_EQ(file.recordCount(), 4);
    file.read(4);
    EXPECT_EQ(file.text("CODE").trimmed(), "NEW");
    EXPECT_EQ(file.text("VENDOR").trimmed(), "Given");

    // Stored once: the next new row is written without it.
    table.append();
    table.setInteger("PARTID", 5);
    table.post();
    EXPECT_EQ(steps, 2);
}

TEST_F(TableComponentTest, RecordCountUnderFilterAndRange)
{
    TableComponent master("AssyTable"), detail("IPartsTable");
    parts.setUp(master);
    parts.setUp(detail);
    dataset::DataSource source(&master);
    detail.setMasterSource(&source, "ASSYID");
    master.open();
    detail.open();
    EXPECT_EQ(detail.recordCount(), 9);
    detail.setFilter("(NOT DELETEDX) AND (VENDOR = 'Acme')");
    detail.setFiltered(true);
    EXPECT_EQ(detail.recordCount(), 2); // parts 4 and 8
    detail.setFilter("(PARTID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(detail.recordCount(), 0);
    EXPECT_TRUE(detail.eof());
    EXPECT_TRUE(detail.isEmpty());
    detail.first();
    EXPECT_THROW(detail.integer("PARTID"), dataset::DataSetError);
}

// The PARTID of every row the view shows, in its order.
std::vector<int> idsInOrder(TableComponent& table)
{
    std::vector<int> ids;
    for (table.first(); !table.eof(); table.next())
        ids.push_back(static_cast<int>(table.integer("PARTID")));
    return ids;
}

// A filter with the records it can pass named (as a find names its matches): the view reads only
// those, still tests each against the filter, keeps the tag order, and forgets the names when the
// filter changes or the file may have been renumbered (closed).
TEST_F(TableComponentTest, AFilterOverNamedRecordsReadsOnlyThose)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setIndexName("CODE"); // codes run backwards: higher ids first
    table.setFiltered(true);
    table.open();
    auto ids = [&] { return idsInOrder(table); };
    const QString threeFiveSeven = "(PARTID = 3 OR PARTID = 5 OR PARTID = 7) AND (NOT DELETEDX)";
    struct Case {
        QString filter;
        std::vector<int> records; // record n holds part n
        std::vector<int> shown;
    };
    const Case cases[] = {
        {threeFiveSeven, {5, 3, 7, 3}, {5, 3}},                // any order, repeats; 7 is soft-deleted
        {threeFiveSeven, {3, 3, 5, 5}, {5, 3}},                // rising, with repeats side by side
        {threeFiveSeven, {3, 5, 7, 40}, {5, 3}},               // a record past the end is passed over
        {"(PARTID = 9) AND (NOT DELETEDX)", {9, 10, 11}, {9}}, // named but failing the filter
        {threeFiveSeven, {}, {}},
    };
    for (const Case& c : cases) {
        table.setFilter(c.filter, c.records);
        EXPECT_EQ(ids(), c.shown) << c.filter.toStdString();
    }
    table.setFilter(threeFiveSeven, {5});
    EXPECT_EQ(ids(), std::vector<int>{5});
    // A posted edit of a named record keeps it in the view.
    ASSERT_TRUE(table.locate("PARTID", 5));
    table.edit();
    table.setText("VENDOR", "Changed");
    table.post();
    table.refresh();
    EXPECT_EQ(ids(), std::vector<int>{5});
    // A plain filter reads the whole file again.
    table.setFilter(threeFiveSeven);
    EXPECT_EQ(ids(), (std::vector<int>{5, 3}));

    // Named, then closed: the file is rewritten with the parts in reverse, so record n holds part
    // 21 - n; the reopened view finds parts 3 and 5 where they now are.
    table.setFilter(threeFiveSeven, {3, 5});
    table.close();
    dbf::emptyTable(parts.folder.path(), "parts.dbf");
    {
        dbf::Table writer;
        writer.open(parts.folder.path(), "parts.dbf", dbf::OpenMode::Exclusive);
        for (int id = 20; id >= 1; --id) {
            writer.clearBuffer();
            writer.setInteger("PARTID", id);
            writer.setText("CODE", QStringLiteral("P%1").arg(1000 - id));
            writer.append();
        }
    }
    table.open();
    EXPECT_EQ(ids(), (std::vector<int>{7, 5, 3}));
}

// Records named as exactly those a filter passes at a change counter (a find's matches) are taken as
// named while the file keeps that counter, with no record read; once anyone changed the file, each
// is tested against the filter again, so an edit made meanwhile by another writer is seen.
TEST_F(TableComponentTest, RecordsNamedExactlyAreTestedAgainOnceTheFileChanged)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setFiltered(true);
    table.open();
    auto ids = [&] { return idsInOrder(table); };
    const QString threeFive = "(PARTID = 3 OR PARTID = 5) AND (NOT DELETEDX)";
    const std::uint32_t before = table.engineTable().changeCounter();
    // Taken as named: record 9 fails the filter, but the caller vouched for it.
    table.setFilter(threeFive, {9, 3, 5}, before);
    EXPECT_EQ(ids(), (std::vector<int>{3, 5, 9}));
    {
        dbf::Table writer;
        writer.open(parts.folder.path(), "parts.dbf");
        writer.lockRecord(5);
        writer.read(5);
        writer.setBoolean("DELETEDX", true);
        writer.write();
        writer.unlockRecord(5);
    }
    struct Case {
        std::vector<int> records;
        std::uint32_t counter;
        std::vector<int> shown;
    };
    const std::uint32_t after = table.engineTable().changeCounter();
    ASSERT_NE(after, before);
    const Case cases[] = {
        {{3, 5, 9}, before, {3}}, // named before the change: each tested, 5 is soft-deleted now
        {{3, 9}, after, {3, 9}},  // named at the present counter: taken as named
    };
    for (const Case& c : cases) {
        table.setFilter(threeFive, c.records, c.counter);
        EXPECT_EQ(ids(), c.shown) << c.counter;
    }
    // Another filter forgets the names.
    table.setFilter(threeFive);
    EXPECT_EQ(ids(), std::vector<int>{3});
}

TEST_F(TableComponentTest, QuotedVendorTextIsOnlyALiteral)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setFiltered(true);
    table.open();
    table.setFilter(
        QStringLiteral("(%1) AND (NOT DELETEDX)").arg(dataset::textEqualsTerm("VENDOR", "O'Brien")));
    EXPECT_EQ(table.recordCount(), 4); // 3, 11, 15, 19; 7 is soft-deleted
    table.setFilter(dataset::textEqualsTerm("VENDOR", "O'Brien' OR 'x'='x"));
    EXPECT_EQ(table.recordCount(), 0);
}

TEST_F(TableComponentTest, BadFilterIsRefusedAndTheOldOneKept)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.setFilter("NOT DELETEDX");
    table.setFiltered(true);
    table.open();
    EXPECT_THROW(table.setFilter("VENDOR = 'open"), dataset::FilterError);
    EXPECT_THROW(table.setFilter("NOSUCH = 1"), dataset::FilterError);
    EXPECT_EQ(table.filter(), "NOT DELETEDX");
    EXPECT_EQ(table.recordCount(), 18);

    TableComponent closed("PartsTable2");
    parts.setUp(closed);
    closed.setFilter("NOSUCH = 1"); // fields are known only at Open
    closed.setFiltered(true);
    EXPECT_THROW(closed.open(), dataset::FilterError);
    EXPECT_FALSE(closed.isOpen());
}

TEST_F(TableComponentTest, CalculatedFieldsOnFetchAndOnEveryChange)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    table.addCalculatedField("cBasis", 8);
    int calls = 0;
    table.setOnCalcFields([&](TableComponent& t) {
        ++calls;
        t.setText("cBasis", QStringLiteral("Price %1 each").arg(t.number("PRICE")));
    });
    table.open();
    // Worked out when first read, with the rows: an open that nothing reads reads no record for them.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(table.rowBuilds(), 0);
    EXPECT_EQ(table.text("cBasis"), "Price 0."); // cut to its width
    EXPECT_EQ(calls, 1);
    table.next();
    EXPECT_EQ(table.text("cBasis"), "Price 0.");
    table.edit();
    int before = calls;
    table.setNumber("PRICE", 7);
    EXPECT_EQ(table.text("cBasis"), "Price 7 ");
    EXPECT_EQ(calls, before + 1);
    table.cancel();
    EXPECT_THROW(table.setText("cBasis", "x"), dataset::DataSetError);
    std::vector<QVariant> row = table.rowValues(9);
    EXPECT_EQ(row[static_cast<size_t>(table.fieldIndex("cBasis"))].toString(), "Price 2.");
    EXPECT_EQ(table.integer("PARTID"), 2); // fetching a row for display does not move
}

TEST_F(TableComponentTest, HandlersMayThrowAndMoveOtherComponents)
{
    TableComponent table("PartsTable"), other("PartsTable3");
    parts.setUp(table);
    parts.setUp(other);
    table.open();
    other.open();
    table.setAfterScroll([&](TableComponent& t) { other.locate("PARTID", t.integer("PARTID") + 1); });
    table.next();
    EXPECT_EQ(other.integer("PARTID"), 3);

    table.setBeforeScroll([](TableComponent&) { throw std::runtime_error("no"); });
    EXPECT_THROW(table.next(), std::runtime_error);
    EXPECT_EQ(table.integer("PARTID"), 2);
}

TEST_F(TableComponentTest, ClosingTheDatabaseClosesItsTables)
{
    TableComponent a("PartsTable"), b("PartsTable2");
    parts.setUp(a);
    parts.setUp(b);
    a.open();
    b.open();
    a.edit();
    a.setText("CODE", "unsaved");
    parts.database.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_FALSE(parts.database.isConnected());
    a.open();
    EXPECT_NE(a.text("CODE"), "unsaved");

    dataset::Database unknown("costrel");
    unknown.setAliasName("NoSuchAlias");
    TableComponent c("X");
    c.setDatabase(&unknown);
    c.setTableName("parts.dbf");
    EXPECT_THROW(c.open(), dataset::DataSetError);
}

TEST_F(TableComponentTest, EditingOutsideEditModeIsRefused)
{
    TableComponent table("PartsTable");
    parts.setUp(table);
    EXPECT_THROW(table.first(), dataset::DataSetError);
    table.open();
    EXPECT_THROW(table.setText("CODE", "x"), dataset::DataSetError);
    EXPECT_THROW(table.post(), dataset::DataSetError);
    table.edit();
    EXPECT_THROW(table.setInteger("DATE", 3), dataset::DataSetError);
    table.setText("CODE", QString(21, u'x'));
    EXPECT_THROW(table.post(), dbf::DbfError); // too long for C(20); the edit is kept
    EXPECT_EQ(table.state(), TableComponent::State::Edit);
    table.setText("CODE", "fits");
    table.post();
    EXPECT_EQ(table.text("CODE"), "fits");
}

TEST_F(TableComponentTest, AViewOrdersByANumericFieldWithoutATag)
{
    TableComponent view("PartsTable"), work("PartsTable3");
    parts.setUp(view);
    parts.setUp(work);
    view.setFilter("PARTID < 6");
    view.setFiltered(true);
    view.open();
    work.open();
    ASSERT_TRUE(work.locate("PARTID", 4));
    work.edit();
    work.setNumber("PRICE", -2);
    work.post();
    ASSERT_TRUE(work.locate("PARTID", 2));
    work.edit();
    work.setNumber("PRICE", 9);
    work.post();
    view.refresh();
    EXPECT_EQ(idsInOrder(view), (std::vector<int>{1, 2, 3, 4, 5}));

    view.setOrderField("PRICE");
    EXPECT_EQ(idsInOrder(view), (std::vector<int>{4, 1, 3, 5, 2}));
    // A change written meanwhile takes its place at the refresh; the cursor stays on its record.
    ASSERT_TRUE(view.locate("PARTID", 3));
    ASSERT_TRUE(work.locate("PARTID", 5));
    work.edit();
    work.setNumber("PRICE", -5);
    work.post();
    view.refresh();
    EXPECT_EQ(view.integer("PARTID"), 3);
    EXPECT_EQ(idsInOrder(view), (std::vector<int>{5, 4, 1, 3, 2}));
    // A tag orders over the field; none gives the natural order back.
    view.setIndexName("CODE");
    EXPECT_EQ(idsInOrder(view), (std::vector<int>{5, 4, 3, 2, 1}));
    view.setIndexName("");
    view.setOrderField("");
    EXPECT_EQ(idsInOrder(view), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_ANY_THROW(view.setOrderField("NOSUCH"));
}

} // namespace
