// A view closed and reopened (a pack start does it to every table) keeps the rows it built only while
// its file and its settings are as they were: whatever it shows after the reopen must be what a
// freshly opened view of the same file and settings shows.

#include "platform/dataset/data_source.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"
#include "support/list_compare.h"
#include "support/outside_write.h"
#include "support/quick_settling.h"

#include <QFile>
#include <QScopedValueRollback>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>

using namespace costrel;
using dataset::TableComponent;

namespace {

struct Shown {
    std::vector<int> records;
    int current = 0;
    bool operator==(const Shown&) const = default;
};

// Whether a view shows what it should; when not, where its rows part from the expected ones.
::testing::AssertionResult sameShown(const Shown& actual, const Shown& expected)
{
    ::testing::AssertionResult rows = test::sameList(actual.records, expected.records);
    if (!rows)
        return rows;
    if (actual.current != expected.current)
        return ::testing::AssertionFailure()
               << "the same rows, on record " << actual.current << " instead of " << expected.current;
    return ::testing::AssertionSuccess();
}

Shown shown(TableComponent& view)
{
    return {view.visibleRecords(), view.physicalRecord()};
}

// A view over parts.dbf with the settings of `model` (or of its own when none).
Shown freshlyOpened(test::PartsFolder& parts, TableComponent& model)
{
    TableComponent fresh("Fresh");
    parts.setUp(fresh);
    fresh.setFilter(model.filter());
    fresh.setFiltered(model.filtered());
    fresh.setIndexName(model.indexName());
    fresh.setOrderField(model.orderField());
    fresh.open();
    return shown(fresh);
}

void writeCode(dbf::Table& file, int recno, const QString& code)
{
    file.lockRecord(recno);
    file.read(recno);
    file.setText("CODE", code);
    file.write();
    file.unlockRecord(recno);
}

// Another parts.dbf of the same size and change counter, with other codes, renamed over the file:
// only the file's stamp tells it from the one the view read.
void replaceWithSameSize(const QString& folder)
{
    const QString path = dbf::resolveTablePath(folder, "parts.dbf");
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    original.close();
    dbf::Table table;
    table.open(folder, "parts.dbf");
    int codeOffset = 1; // after the deletion flag
    for (const dbf::FieldDef& field : table.fields()) {
        if (field.name == "CODE")
            break;
        codeOffset += field.width;
    }
    table.close();
    const int headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // Part 1's code "P999" becomes "A999": first in CODE order instead of last.
    bytes[headerLength + codeOffset] = 'A';
    QFile replacement(path + ".new");
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    ASSERT_EQ(replacement.write(bytes), bytes.size());
    replacement.close();
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
}

// Another program renames a part in place: the code of record `recno` becomes "A" + its number, first
// in CODE order.
void renameAsAnotherProgram(const QString& folder, int recno, bool keepTimes)
{
    test::WriteTextInPlace(folder, "parts.dbf", recno, "CODE", "A" + QByteArray::number(recno), keepTimes);
}

enum class View { CodeOrderNotDeleted, Natural, ByPrice };

void configure(TableComponent& view, View kind)
{
    switch (kind) {
    case View::CodeOrderNotDeleted:
        view.setFilter("NOT DELETEDX");
        view.setFiltered(true);
        view.setIndexName("CODE");
        break;
    case View::Natural:
        break;
    case View::ByPrice:
        view.setFilter("PRICE > 1");
        view.setFiltered(true);
        view.setOrderField("PRICE");
        break;
    }
}

struct Reopening {
    const char* what;
    // While the view is open, its rows read: what the view itself does before it is closed.
    std::function<void(TableComponent& view)> beforeClose;
    std::function<void(test::PartsFolder& parts, TableComponent& view)> whileClosed;
    bool reused;
};

const std::vector<Reopening>& reopenings()
{
    static const std::vector<Reopening> cases = {
        {"left as it was", nullptr, nullptr, true},
        {"packed with nothing to remove (the tag file written again)", nullptr,
         [](test::PartsFolder& parts, TableComponent&) { dbf::packTable(parts.folder.path(), "parts.dbf"); },
         true},
        {"a record deleted by the view itself", [](TableComponent& view) { view.deleteRecord(); }, nullptr,
         true},
        {"a record written by the view itself",
         [](TableComponent& view) {
             view.last();
             view.edit();
             view.setText("CODE", "A1");
             view.post();
         },
         nullptr, false},
        {"a record written in place by another table", nullptr,
         [](test::PartsFolder& parts, TableComponent&) {
             dbf::Table file;
             file.open(parts.folder.path(), "parts.dbf");
             writeCode(file, 5, "A5");
         },
         false},
        {"a record appended by another table", nullptr,
         [](test::PartsFolder& parts, TableComponent&) {
             dbf::Table file;
             file.open(parts.folder.path(), "parts.dbf");
             file.clearBuffer();
             file.setInteger("PARTID", 21);
             file.setText("CODE", "A21");
             file.setNumber("PRICE", 30);
             file.append();
         },
         false},
        {"packed after a record was deleted",
         [](TableComponent& view) {
             view.engineTable().markDeleted(3);
             view.refresh();
         },
         [](test::PartsFolder& parts, TableComponent&) { dbf::packTable(parts.folder.path(), "parts.dbf"); },
         false},
        {"the filter changed", nullptr,
         [](test::PartsFolder&, TableComponent& view) {
             view.setFilter("DELETEDX OR PRICE < 2");
             view.setFiltered(true);
         },
         false},
        {"the index changed", nullptr,
         [](test::PartsFolder&, TableComponent& view) {
             view.setIndexName(view.indexName().isEmpty() ? "CODE" : "");
         },
         false},
        {"a record renamed in place by another program while it was open",
         [](TableComponent& view) {
             renameAsAnotherProgram(view.engineTable().filePath().section('/', 0, -2), 5, false);
         },
         nullptr, false},
        {"the same with the file's modification time put back",
         [](TableComponent& view) {
             renameAsAnotherProgram(view.engineTable().filePath().section('/', 0, -2), 5, true);
         },
         nullptr, false},
        {"a record renamed in place by another program while it was closed", nullptr,
         [](test::PartsFolder& parts, TableComponent&) {
             renameAsAnotherProgram(parts.folder.path(), 5, true);
         },
         false},
        {"replaced by another file of the same size", nullptr,
         [](test::PartsFolder& parts, TableComponent&) { replaceWithSameSize(parts.folder.path()); }, false},
    };
    return cases;
}

TEST(TableReopen, AReopenedViewShowsWhatAFreshViewShowsAndReadsTheFileOnlyWhenItChanged)
{
    for (View kind : {View::CodeOrderNotDeleted, View::Natural, View::ByPrice}) {
        for (const Reopening& c : reopenings()) {
            SCOPED_TRACE(testing::Message() << c.what << ", view " << static_cast<int>(kind));
            test::PartsFolder parts(20);
            TableComponent view("PartsTable");
            parts.setUp(view);
            configure(view, kind);
            view.open();
            ASSERT_GT(view.recordCount(), 2);
            if (c.beforeClose)
                c.beforeClose(view);
            const int builds = view.rowBuilds();
            view.close();
            if (c.whileClosed)
                c.whileClosed(parts, view);
            view.open();
            const Shown reopened = shown(view);
            EXPECT_TRUE(sameShown(reopened, freshlyOpened(parts, view)));
            EXPECT_EQ(view.rowBuilds(), c.reused ? builds : builds + 1);
        }
    }
}

// Another program's write in place moves no change counter: an open view still follows it at its
// next refresh and at the next change of its order, and so does every order of the file.
TEST(TableReopen, AWriteInPlaceByAnotherProgramIsFollowedAtRefreshAndAtTheNextOrder)
{
    for (const bool keepTimes : {false, true}) {
        SCOPED_TRACE(keepTimes ? "modification time put back" : "modification time moved");
        test::PartsFolder parts(20);
        TableComponent view("PartsTable");
        parts.setUp(view);
        configure(view, View::CodeOrderNotDeleted);
        view.open();
        ASSERT_EQ(view.visibleRecords().front(), 20); // P980
        renameAsAnotherProgram(parts.folder.path(), 5, keepTimes);
        view.refresh();
        EXPECT_TRUE(test::sameList(shown(view).records, freshlyOpened(parts, view).records));
        EXPECT_EQ(view.visibleRecords().front(), 5);

        renameAsAnotherProgram(parts.folder.path(), 8, keepTimes);
        view.setIndexName("ASSYID");
        view.setIndexName("CODE");
        EXPECT_TRUE(test::sameList(shown(view).records, freshlyOpened(parts, view).records));
        EXPECT_EQ(view.visibleRecords().front(), 5); // A5 before A8
        EXPECT_EQ(view.visibleRecords()[1], 8);
        const std::vector<int>& order = view.engineTable().order("CODE");
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 2), (std::vector<int>{5, 8}));
    }
}

// An assembly list and its lines as a detail of it, the lines in the order given.
struct AssemblyLines {
    TableComponent assemblies{"AssyTable"}, lines{"IPartsTable"};
    dataset::DataSource source{&assemblies};
    AssemblyLines(test::PartsFolder& parts, const char* linesOrder)
    {
        parts.setUp(assemblies);
        parts.setUp(lines);
        assemblies.setIndexName("ASSYID");
        lines.setMasterSource(&source, "ASSYID");
        lines.setIndexName(linesOrder);
    }
};

// A detail's rows follow its master's record: kept only while the master stayed on the record the
// rows were read for.
TEST(TableReopen, ADetailKeepsItsRowsOnlyForTheSameMasterRecord)
{
    test::PartsFolder parts(20);
    AssemblyLines view(parts, "CODE");
    TableComponent &assemblies = view.assemblies, &lines = view.lines;
    assemblies.open();
    ASSERT_TRUE(assemblies.locate("ASSYID", 1)); // parts 10..19
    lines.open();
    const std::vector<int> ofAssembly1 = lines.visibleRecords();
    ASSERT_EQ(ofAssembly1.size(), 10u);

    lines.close();
    lines.open();
    EXPECT_TRUE(test::sameList(lines.visibleRecords(), ofAssembly1));
    EXPECT_EQ(lines.rowBuilds(), 1);

    lines.close();
    ASSERT_TRUE(assemblies.locate("ASSYID", 0)); // parts 1..9
    lines.open();
    EXPECT_EQ(lines.visibleRecords(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(lines.rowBuilds(), 2);
}

// A detail on a large file whose order was taken from the side file kept beside it, that order's keys
// still waiting there: when its master moves, the keys its seek needs are read on another thread too,
// and it shows its master's lines as a detail reading in place does.
TEST(TableReopen, ADetailReadsTheKeysItsSeekNeedsAside)
{
    const test::QuickSettling quick;
    test::PartsFolder parts(12000);
    quick.settle();
    {
        // An earlier open that kept the order beside the file.
        dbf::Table file;
        file.open(parts.folder.path(), "parts.dbf");
        ASSERT_EQ(file.order("ASSYID").size(), 12000u);
    }
    os::waitForBackgroundTasks();
    ASSERT_TRUE(QFile::exists(dbf::companionPath(dbf::resolveTablePath(parts.folder.path(), "parts.dbf"),
                                                 dbf::sideOrderExtension)));
    AssemblyLines view(parts, "ASSYID");
    TableComponent &assemblies = view.assemblies, &lines = view.lines;
    lines.open(); // no master record yet: no rows, no seek
    const int takes = dbf::Table::sideFileTakes();
    ASSERT_EQ(lines.engineTable().order("ASSYID").size(), 12000u); // taken, its keys left waiting
    ASSERT_EQ(dbf::Table::sideFileTakes() - takes, 1);
    assemblies.open();
    ASSERT_TRUE(assemblies.locate("ASSYID", 500)); // parts 5000..5009
    int calls = 0;
    {
        const dataset::RowReadsAside reads([&calls] { ++calls; });
        EXPECT_EQ(lines.recordCount(), 10);
    }
    EXPECT_GT(calls, 0) << "the keys were read in place";
    EXPECT_EQ(lines.visibleRecords(),
              (std::vector<int>{5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009}));
}

// Rows a record source chose depend on what the source reads (an estimate picked elsewhere): they
// are read again at every reopen.
TEST(TableReopen, RowsFromARecordSourceAreReadAgain)
{
    test::PartsFolder parts(20);
    TableComponent view("EstimateTable");
    parts.setUp(view);
    std::vector<int> named{2, 4, 6};
    view.setRecordSource([&named] { return named; });
    view.setFilter("NOT DELETEDX");
    view.setFiltered(true);
    view.open();
    EXPECT_EQ(view.visibleRecords(), (std::vector<int>{2, 4, 6}));
    view.close();
    named = {3, 5};
    view.open();
    EXPECT_EQ(view.visibleRecords(), (std::vector<int>{3, 5}));
    EXPECT_EQ(view.rowBuilds(), 2);
}

// A view switched to a find's records and back (the find undone) takes the rows it showed before
// again, without reading the file, while no one has written the file; after a write it reads it.
TEST(TableReopen, AFindUndoneTakesTheRowsShownBeforeWhileTheFileIsUntouched)
{
    test::PartsFolder parts(20);
    TableComponent view("PartsTable");
    parts.setUp(view);
    configure(view, View::CodeOrderNotDeleted);
    view.open();
    const std::vector<int> every = view.visibleRecords();
    const QString live = view.filter();
    auto find = [&] {
        view.setFilter("((PARTID = 3) OR (PARTID = 5)) AND (NOT DELETEDX)", {3, 5},
                       view.engineTable().changeCounter());
        EXPECT_EQ(view.visibleRecords(), (std::vector<int>{5, 3})); // CODE order: P995, P997
    };
    find();
    ASSERT_TRUE(view.moveToRecord(3));
    EXPECT_FALSE(view.moveToRecord(4)); // not among the found
    EXPECT_EQ(view.physicalRecord(), 3);
    const int builds = view.rowBuilds();
    view.setFilter(live);
    EXPECT_TRUE(test::sameList(view.visibleRecords(), every));
    EXPECT_EQ(view.rowBuilds(), builds);
    ASSERT_TRUE(view.moveToRecord(3));
    EXPECT_EQ(view.physicalRecord(), 3);

    find();
    {
        dbf::Table file;
        file.open(parts.folder.path(), "parts.dbf");
        writeCode(file, 8, "A8");
    }
    view.setFilter(live);
    EXPECT_TRUE(test::sameList(shown(view).records, freshlyOpened(parts, view).records));
    EXPECT_EQ(view.visibleRecords().front(), 8);
    EXPECT_EQ(view.rowBuilds(), builds + 2);
}

// A filter written with or without parentheses around the whole of it passes the same rows: a view
// switched between the two keeps its rows; a filter that passes other rows reads the file.
TEST(TableReopen, AFilterInParenthesesKeepsTheRowsOfTheSameFilterWithout)
{
    test::PartsFolder parts(40);
    TableComponent view("PartsTable");
    parts.setUp(view);
    view.setFilter("NOT DELETEDX");
    view.setFiltered(true);
    view.open();
    const std::vector<int> live = view.visibleRecords();
    struct Case {
        const char* filter;
        bool sameRows;
    };
    const Case cases[] = {{"(NOT DELETEDX)", true},
                          {" ((NOT DELETEDX)) ", true},
                          {"NOT DELETEDX", true},
                          {"(VENDOR = 'Acme') AND (NOT DELETEDX)", false},
                          {"((VENDOR = 'Acme') AND (NOT DELETEDX))", true},
                          {"(VENDOR = 'Acme (x)') OR (VENDOR = 'Acme')", false},
                          {"(NOT DELETEDX)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const int builds = view.rowBuilds();
        view.setFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(view.rowBuilds(), builds + (c.sameRows ? 0 : 1));
        EXPECT_TRUE(test::sameList(shown(view).records, freshlyOpened(parts, view).records));
    }
    EXPECT_TRUE(test::sameList(view.visibleRecords(), live));
}

// Opened and closed again without its rows read (as a pack opens a table only to pack it), a view
// still has the rows it parked before.
TEST(TableReopen, AnOpenThatReadsNoRowsKeepsWhatWasParked)
{
    test::PartsFolder parts(20);
    TableComponent view("PartsTable4");
    parts.setUp(view);
    configure(view, View::CodeOrderNotDeleted);
    view.open();
    const std::vector<int> rows = view.visibleRecords();
    view.close();
    view.setExclusive(true);
    view.open();
    view.close();
    view.setExclusive(false);
    view.open();
    EXPECT_TRUE(test::sameList(view.visibleRecords(), rows));
    EXPECT_EQ(view.rowBuilds(), 1);
}

// While a reopen asks for reads aside, a view of a large file reads its order and live records on
// another thread with the caller called meanwhile, and shows what a view reading in place shows; a
// small file is read in place.
TEST(TableReopen, AViewReadingItsFileAsideShowsWhatAViewReadingInPlaceShows)
{
    struct Case {
        int parts;
        QString index;
        bool aside;
    };
    const Case cases[] = {{12000, "CODE", true}, {12000, "", true}, {20, "CODE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parts << " parts, index \"" << c.index.toStdString() << '"');
        test::PartsFolder parts(c.parts);
        TableComponent view("View");
        parts.setUp(view);
        view.setIndexName(c.index);
        int calls = 0;
        {
            const dataset::RowReadsAside reads([&calls] { ++calls; });
            view.open();
            view.first();
        }
        EXPECT_EQ(calls > 0, c.aside);
        EXPECT_TRUE(sameShown(shown(view), freshlyOpened(parts, view)));
        EXPECT_EQ(view.rowCount(), c.parts);
    }
}

// A read that starts while the caller is called meanwhile (a grid painting in the turn of the event
// loop the caller gives) reads in place instead of calling the caller inside its own call.
TEST(TableReopen, AReadStartedWhileTheCallerIsCalledReadsInPlace)
{
    test::PartsFolder parts(12000);
    TableComponent outer("Outer");
    TableComponent inner("Inner");
    parts.setUp(outer);
    parts.setUp(inner);
    inner.setIndexName(QStringLiteral("CODE"));
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    {
        const dataset::RowReadsAside reads([&] {
            const QScopedValueRollback nested(depth, depth + 1);
            deepest = std::max(deepest, depth);
            if (++calls == 1) {
                inner.open();
                inner.first();
            }
        });
        outer.open();
        outer.first();
    }
    EXPECT_GT(calls, 0);
    EXPECT_EQ(deepest, 1);
    ASSERT_TRUE(inner.isOpen());
    EXPECT_TRUE(sameShown(shown(inner), freshlyOpened(parts, inner)));
}

// The window handles its events while a view's file is read aside, and a handler may change that very
// view (its filter put back, a refresh) or read its rows: the read aside touches nothing the handler
// touches, and the view ends showing what a fresh view with its settings shows.
TEST(TableReopen, AViewChangedWhileItsFileIsReadAsideShowsWhatAFreshViewShows)
{
    const QString indexes[] = {"CODE", ""};
    test::PartsFolder parts(30000);
    for (const QString& index : indexes) {
        SCOPED_TRACE(testing::Message() << "index \"" << index.toStdString() << '"');
        for (int round = 0; round < 4; ++round) {
            TableComponent view("View");
            parts.setUp(view);
            view.setIndexName(index);
            int calls = 0;
            {
                const dataset::RowReadsAside reads([&] {
                    if (calls++ == 0) {
                        view.setFilter(QStringLiteral("NOT DELETEDX"));
                        view.setFiltered(true);
                        view.refresh();
                        view.visibleRecords();
                    }
                });
                view.open();
                view.first();
            }
            EXPECT_GT(calls, 0);
            EXPECT_TRUE(sameShown(shown(view), freshlyOpened(parts, view)));
        }
    }
}

// While reads go aside, a look-up by a whole-number key in a view of most of a large file reads the
// file's keys on another thread with the caller called meanwhile, and lands on the first row holding the
// key, in any order, after another handle's change and with an append still in the view's batch too.
TEST(TableReopen, ALookUpReadingKeysAsideLandsOnTheFirstRowHoldingTheKey)
{
    enum class Behind { No, Appended, Replaced }; // the view's file as another handle left it
    struct Case {
        const char* name;
        QString index;
        bool changedElsewhere, appended;
        Behind behind = Behind::No;
    };
    const Case cases[] = {
        {"natural order", "", false, false},
        {"code order", "CODE", false, false},
        {"a key changed by another handle", "CODE", true, false},
        {"an append in the batch", "", false, true},
        {"parts appended by another handle since the view looked", "", false, false, Behind::Appended},
        {"the file replaced under its name since the view looked", "CODE", false, false, Behind::Replaced}};
    const std::pair<const char*, qint64> keys[] = {{"PARTID", 1},    {"PARTID", 6000},  {"PARTID", 12000},
                                                   {"PARTID", 7},    {"PARTID", 77777}, {"PARTID", 88888},
                                                   {"ASSYID", 1000}, {"ASSYID", 3},     {"ASSYID", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PartsFolder parts(12000);
        TableComponent view("View");
        parts.setUp(view);
        view.setFilter(QStringLiteral("NOT DELETEDX"));
        view.setFiltered(true);
        view.setIndexName(c.index);
        view.open();
        if (c.changedElsewhere) {
            dbf::Table other;
            other.open(parts.folder.path(), "parts.dbf");
            other.read(6001);
            other.setInteger("PARTID", 77777);
            other.write();
            view.refresh();
        }
        if (c.appended) {
            view.append();
            view.setInteger("PARTID", 88888);
            view.post();
        }
        if (c.behind == Behind::Appended) {
            dbf::Table other;
            other.open(parts.folder.path(), "parts.dbf");
            for (const qint64 id : {77777, 88888}) {
                other.clearBuffer();
                other.setInteger("PARTID", id);
                other.append();
            }
        }
        if (c.behind == Behind::Replaced) {
            // The file moved aside and a copy with other keys put in its place: the view still reads
            // the file it opened.
            const QString path = view.engineTable().filePath();
            ASSERT_TRUE(QFile::rename(path, path + ".old"));
            ASSERT_TRUE(QFile::copy(path + ".old", path));
            dbf::Table copy;
            copy.open(parts.folder.path(), "parts.dbf");
            for (int recno = 1; recno <= 6001; recno += 1000) {
                copy.read(recno);
                copy.setInteger("PARTID", 77777);
                copy.setInteger("ASSYID", 3);
                copy.write();
            }
        }
        for (const auto& [field, key] : keys) {
            SCOPED_TRACE(testing::Message() << field << " " << key);
            // The first row holding the key, by a walk of the view's records.
            const std::vector<int> records = view.visibleRecords();
            int expected = -1;
            dbf::Table& file = view.engineTable();
            for (size_t row = 0; row < records.size() && expected < 0; ++row) {
                file.read(records[row]);
                if (file.integer(field) == key)
                    expected = static_cast<int>(row);
            }
            view.first();
            int calls = 0;
            {
                const dataset::RowReadsAside reads([&calls] { ++calls; });
                EXPECT_EQ(view.locate(QString::fromLatin1(field), key), expected >= 0);
            }
            EXPECT_EQ(view.currentRow(), expected >= 0 ? expected : 0);
            if (key == 1 && !c.appended) {
                EXPECT_GT(calls, 0); // the field's first look-up read the file aside
            }
        }
    }
}

// Whether a record of the file holds `key` in PARTID, blank fields holding none: by a walk of the file.
bool heldByARecord(const QString& folder, qint64 key)
{
    dbf::Table file;
    file.open(folder, "parts.dbf");
    for (int recno = 1; recno <= file.recordCount(); ++recno) {
        file.read(recno);
        if (!file.isBlank("PARTID") && file.integer("PARTID") == key)
            return true;
    }
    return false;
}

} // namespace

// While reads go aside, whether a large file holds a new id is read from its keys on another thread with
// the caller called meanwhile, and answers as the same look-up in place: soft-deleted and filtered-out
// records hold their keys, a blank key is none, and another handle's appends (many or one) and change in
// place are seen by the next look.
TEST(TableReopen, AKeyLookedForInTheWholeFileAsideIsFoundAsInPlace)
{
    struct Case {
        const char* name;
        std::function<void(dbf::Table& other)> change;
        bool readAgainAside;
    };
    const auto append = [](dbf::Table& other, int from, int count) {
        for (int id = from; id < from + count; ++id) {
            other.clearBuffer();
            other.setInteger("PARTID", id);
            other.append();
        }
    };
    const Case cases[] = {
        {"nothing changed", [](dbf::Table&) {}, false},
        {"another handle appends many parts", [&](dbf::Table& other) { append(other, 50000, 1500); }, true},
        {"another handle appends one part and one with no id",
         [&](dbf::Table& other) {
             append(other, 60000, 1);
             other.clearBuffer();
             other.append();
         },
         false},
        {"another handle writes a new key into a stored part",
         [](dbf::Table& other) {
             other.read(6001);
             other.setInteger("PARTID", 77777);
             other.write();
         },
         true},
    };
    const qint64 keys[] = {1, 7, 6001, 12000, 0, 12001, 50000, 51499, 51500, 60000, 77777};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PartsFolder parts(12000);
        TableComponent aside("Aside");
        TableComponent inPlace("InPlace");
        for (TableComponent* view : {&aside, &inPlace}) {
            parts.setUp(*view);
            view->setFilter(QStringLiteral("NOT DELETEDX"));
            view->setFiltered(true);
            view->open();
        }
        int calls = 0;
        const auto lookAside = [&](qint64 key) {
            const dataset::RowReadsAside reads([&calls] { ++calls; });
            return aside.keyExistsInFile("PARTID", key);
        };
        EXPECT_TRUE(lookAside(7)); // soft-deleted, and not shown by the filter
        EXPECT_GT(calls, 0);
        EXPECT_TRUE(inPlace.keyExistsInFile("PARTID", 7));
        {
            dbf::Table other;
            other.open(parts.folder.path(), "parts.dbf");
            c.change(other);
        }
        calls = 0;
        for (const qint64 key : keys) {
            SCOPED_TRACE(testing::Message() << "PARTID " << key);
            const bool held = heldByARecord(parts.folder.path(), key);
            EXPECT_EQ(lookAside(key), held);
            EXPECT_EQ(inPlace.keyExistsInFile("PARTID", key), held);
        }
        EXPECT_EQ(calls > 0, c.readAgainAside);
    }
}

// The window may close a view while its file's keys are read aside (a handler run as it paints): the
// look-up then says the view is not open, or, reopened by then, looks in the file as it is, and its keys
// are read again for the next look-up.
TEST(TableReopen, AViewClosedWhileItsKeysAreReadAsideTellsSoOrLooksAgain)
{
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "closed and reopened" : "closed");
        test::PartsFolder parts(12000);
        TableComponent view("View");
        parts.setUp(view);
        view.open();
        bool closed = false;
        const dataset::RowReadsAside reads([&] {
            if (closed)
                return;
            closed = true;
            view.close();
            if (reopened)
                view.open();
        });
        if (!reopened) {
            std::optional<dataset::DataSetErrorCode> error;
            try {
                view.keyExistsInFile("PARTID", 6000);
            } catch (const dataset::DataSetError& e) {
                error = e.code();
            }
            EXPECT_TRUE(closed); // the window's handler ran while the keys were read
            EXPECT_EQ(error, dataset::DataSetErrorCode::NotOpen);
            EXPECT_FALSE(view.isOpen());
            continue;
        }
        EXPECT_TRUE(view.keyExistsInFile("PARTID", 6000));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(view.isOpen());
        // The reopened view answers from its file as it is now.
        EXPECT_TRUE(view.keyExistsInFile("PARTID", 1));
        EXPECT_TRUE(view.keyExistsInFile("PARTID", 12000));
        EXPECT_FALSE(view.keyExistsInFile("PARTID", 12001));
    }
}

// A filtered view of a large file sorted anew picks the records it showed, without a pass over the
// file, only while the file is as it was when they were picked: after another handle's change in
// place, or this view's own delete, the new order shows what a fresh view with its settings shows.
TEST(TableReopen, AFilteredViewSortedAnewShowsWhatAFreshViewShows)
{
    struct Case {
        const char* name;
        std::function<void(TableComponent& view, dbf::Table& other)> between;
    };
    const Case cases[] = {
        {"nothing changed", [](TableComponent&, dbf::Table&) {}},
        {"another handle soft-deletes a shown part",
         [](TableComponent&, dbf::Table& other) {
             other.lockRecord(3);
             other.read(3);
             other.setBoolean("DELETEDX", true);
             other.write();
             other.unlockRecord(3);
         }},
        {"another handle brings back a soft-deleted part",
         [](TableComponent&, dbf::Table& other) {
             other.lockRecord(7);
             other.read(7);
             other.setBoolean("DELETEDX", false);
             other.write();
             other.unlockRecord(7);
         }},
        {"the view deletes its current part", [](TableComponent& view, dbf::Table&) { view.deleteRecord(); }},
        {"another program soft-deletes a shown part in place",
         [](TableComponent& view, dbf::Table&) {
             test::WriteTextInPlace(view.database()->folder(), "parts.dbf", 3, "DELETEDX", "T", false);
         }},
    };
    const QString orders[][2] = {{"", "CODE"}, {"CODE", ""}, {"CODE", "ASSYID"}};
    for (const Case& c : cases)
        for (const auto& [from, to] : orders) {
            SCOPED_TRACE(testing::Message() << c.name << ", from \"" << from.toStdString() << "\" to \""
                                            << to.toStdString() << '"');
            test::PartsFolder parts(12000);
            TableComponent view("View");
            parts.setUp(view);
            view.setFilter(QStringLiteral("NOT DELETEDX"));
            view.setFiltered(true);
            view.setIndexName(from);
            view.open();
            view.first();
            dbf::Table other;
            other.open(parts.folder.path(), "parts.dbf");
            c.between(view, other);
            view.setIndexName(to);
            EXPECT_EQ(view.visibleRecords(), freshlyOpened(parts, view).records);
        }
}

// While reads go aside, a filtered view of a large file refreshed after another handle's change passes
// the file through its filter on another thread, with the caller called meanwhile, and shows what a
// fresh view shows; a small file is passed in place.
TEST(TableReopen, AFilteredViewPassesItsFileAsideWhileReadsGoAside)
{
    struct Case {
        int parts;
        QString index;
        bool aside;
    };
    const Case cases[] = {{12000, "", true}, {12000, "CODE", true}, {20, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parts << " parts, index \"" << c.index.toStdString() << '"');
        test::PartsFolder parts(c.parts);
        TableComponent view("View");
        parts.setUp(view);
        view.setFilter(QStringLiteral("NOT DELETEDX AND VENDOR <> 'Acme'"));
        view.setFiltered(true);
        view.setIndexName(c.index);
        view.open();
        // Written in place by another program: no journal of this process tells which records.
        test::WriteTextInPlace(parts.folder.path(), "parts.dbf", 5, "VENDOR", "Acme", false);
        test::WriteTextInPlace(parts.folder.path(), "parts.dbf", 9, "CODE", "A-FIRST", false);
        int calls = 0;
        {
            const dataset::RowReadsAside reads([&calls] { ++calls; });
            view.refresh();
            view.first();
        }
        EXPECT_EQ(calls > 0, c.aside);
        EXPECT_EQ(shown(view), freshlyOpened(parts, view));
    }
}
