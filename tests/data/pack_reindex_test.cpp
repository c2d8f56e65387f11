#include "data/pack_reindex.h"

#include "data/update_stamp.h"
#include "maintenance_fixture.h"

#include <QDir>
#include <QProcess>

namespace costrel::data {
namespace {

using ::costrel::test::Record;

class PackReindexTest : public ::costrel::test::MaintenanceFixture {
protected:
    PackReindexTest() { OpenAndValidateDatabase(state, store); }

    // BIDID -> TERMS of every live record in the file (dBASE-deleted ones excluded).
    std::map<qint64, QString> liveBids()
    {
        dbf::Table t;
        t.open(dataFolder, "bid.dbf");
        std::map<qint64, QString> out;
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            if (!t.isDeleted())
                out[t.integer("BIDID")] = t.text("TERMS");
        }
        return out;
    }

    int recordsInFile(const QString& table, const QString& in = {})
    {
        dbf::Table t;
        t.open(in.isEmpty() ? dataFolder : in, table);
        return t.recordCount();
    }
};

// Soft-deleted records go only while the installation does not sync; packing drops the records
// deleted before and moves the memo texts of the others along with them.
TEST_F(PackReindexTest, SoftDeletedRecordsGoOnlyWithoutSyncAndMemosSurviveThePack)
{
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        CloseAllTables(state, store);
        writeTable("bid.dbf", schemaFor(u"bid.dbf").definition,
                   {{{"BIDID", 1}, {"TERMS", "net 30 days"}, {"PDESC", "first bid"}},
                    {{"BIDID", 2}, {"TERMS", "cash"}, {"DELETEDX", true}},
                    {{"BIDID", 3}, {"TERMS", "gone before"}},
                    {{"BIDID", 4}, {"TERMS", QString(600, 'x')}}});
        {
            dbf::Table t;
            t.open(dataFolder, "bid.dbf");
            t.markDeleted(3);
        }
        OpenAndValidateDatabase(state, store);
        state.SyncEnabled = sync;

        PackAndReindexAll(state, store);

        std::map<qint64, QString> expected = {{1, "net 30 days"}, {4, QString(600, 'x')}};
        if (sync)
            expected[2] = "cash";
        EXPECT_EQ(liveBids(), expected);
        EXPECT_TRUE(state.DatabaseOpen);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    }
    // A record purged after the pack leaves the file at the next one.
    state.SyncEnabled = false;
    PackAndReindexAll(state, store);
    EXPECT_EQ(recordsInFile("bid.dbf"), 3);
    PackAndReindexAll(state, store);
    EXPECT_EQ(recordsInFile("bid.dbf"), 2);
}

// A run over a table of many records tells its progress every few thousand records, each call within
// its step's total, so that the window can paint between; the records it removes are the same.
TEST_F(PackReindexTest, ALongRunTellsItsProgressAndRemovesTheSameRecords)
{
    CloseAllTables(state, store);
    std::vector<Record> items;
    for (int id = 1; id <= 20000; ++id)
        items.push_back({{"ESTID", id}, {"PID", 7}, {"DELETEDX", id % 5 == 0}});
    writeTable("estimate.dbf", schemaFor(u"estimate.dbf").definition, items);
    OpenAndValidateDatabase(state, store);
    state.SyncEnabled = false;

    int calls = 0;
    std::int64_t largestTotal = 0;
    bool withinTotal = true;
    const MaintenanceProgress progress = [&](std::int64_t done, std::int64_t total) {
        ++calls;
        withinTotal = withinTotal && done >= 0 && done <= total;
        largestTotal = std::max(largestTotal, total);
        return true;
    };
    PackAndReindexAll(state, store, {}, progress); // the soft-deleted items are marked
    EXPECT_EQ(recordsInFile("estimate.dbf"), 20000);
    PackAndReindexAll(state, store, {}, progress); // and leave the file
    EXPECT_EQ(recordsInFile("estimate.dbf"), 16000);
    PackAndReindexAll(state, store, {}, progress); // nothing left to remove
    EXPECT_EQ(recordsInFile("estimate.dbf"), 16000);

    // Every pass over the 20,000 items told its progress at least twice.
    EXPECT_GE(calls, 3 * 2);
    EXPECT_TRUE(withinTotal);
    EXPECT_GE(largestTotal, 16000);
    dbf::Table t;
    t.open(dataFolder, "estimate.dbf");
    for (int r = 1; r <= t.recordCount(); r += 997) {
        t.read(r);
        EXPECT_NE(t.integer("ESTID") % 5, 0);
        EXPECT_FALSE(t.isDeleted());
    }
}

TEST_F(PackReindexTest, EmptyNotesAreRetiredTextsTrimmedAndTheDateWritten)
{
    CloseAllTables(state, store);
    append("wo1.dbf", {{{"WID", 1}, {"NLINES", 0}, {"UPDATE", 5.0}},
                       {{"WID", 2}, {"NLINES", 0}, {"UPDATE", 6.0}, {"DELETEDX", true}},
                       {{"WID", 3}, {"NLINES", 2}, {"UPDATE", 7.0}}});
    append("parts.DBF", {{{"PARTID", 1}, {"DESC", "  bolt  "}, {"UPDATE", 3.0}}});
    append("estimate.dbf", {{{"ESTID", 1}, {"LOCATION", "\tRoof "}}});
    OpenAndValidateDatabase(state, store);
    state.SyncEnabled = true; // keeps the retired notes in the file to look at

    PackAndReindexAll(state, store);

    dbf::Table notes;
    notes.open(dataFolder, "wo1.dbf");
    const std::pair<bool, double> expected[] = {
        {true, UpdateStampAt(clock.now(), false)}, {true, 6.0}, {false, 7.0}};
    for (int r = 1; r <= 3; ++r) {
        notes.read(r);
        EXPECT_EQ(notes.boolean("DELETEDX"), expected[r - 1].first) << r;
        EXPECT_DOUBLE_EQ(notes.number("UPDATE"), expected[r - 1].second) << r;
    }
    dbf::Table parts;
    parts.open(dataFolder, "parts.DBF");
    parts.read(1);
    EXPECT_EQ(parts.text("DESC"), "bolt");
    EXPECT_DOUBLE_EQ(parts.number("UPDATE"), 3.0);
    dbf::Table items;
    items.open(dataFolder, "estimate.dbf");
    items.read(1);
    EXPECT_EQ(items.text("LOCATION"), "Roof");

    store.ParamsTable.refresh();
    EXPECT_EQ(store.ParamsTable.date("RIDATE1"), clock.now().date());
    // Status panels: the run's texts, then both cleared.
    ASSERT_GE(statusLog.size(), 2u);
    EXPECT_EQ(statusLog[statusLog.size() - 2].second, "");
    EXPECT_EQ(statusLog.back().second, "");
    EXPECT_NE(std::find(statusLog.begin(), statusLog.end(), std::make_pair(1, QString("Re-indexing"))),
              statusLog.end());
    EXPECT_NE(std::find(statusLog.begin(), statusLog.end(),
                        std::make_pair(0, QString("Packing and re-indexing parts table"))),
              statusLog.end());
}

// Without sync the purge and the trim of a file go together: a soft-deleted record is removed with
// its text as it was, the live ones are trimmed, whether the component that trims was open or not.
// Read back with dbfread, deleted records apart.
TEST_F(PackReindexTest, PurgedRecordsAreNotTrimmedAndLiveOnesAre)
{
    CloseAllTables(state, store);
    append("estimate.dbf", {{{"ESTID", 1}, {"LOCATION", "\tRoof "}},
                            {{"ESTID", 2}, {"LOCATION", " Gone "}, {"DELETEDX", true}},
                            {{"ESTID", 3}, {"LOCATION", "Wall"}}});
    append("parts.DBF", {{{"PARTID", 1}, {"DESC", "  bolt  "}},
                         {{"PARTID", 2}, {"DESC", " old nut"}, {"DELETEDX", true}}});
    OpenAndValidateDatabase(state, store);
    state.SyncEnabled = false;

    PackAndReindexAll(state, store);

    const auto dbfread = [&](const char* file, const char* key, const char* text) {
        QProcess p;
        p.start("/usr/bin/python3",
                {"-c",
                 "import dbfread,sys\n"
                 "t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)\n"
                 "for r in t: print('live %d:[%s]' % (r[sys.argv[2]], r[sys.argv[3]]))\n"
                 "for r in t.deleted: print('deleted %d:[%s]' % (r[sys.argv[2]], r[sys.argv[3]]))\n",
                 QDir(dataFolder).filePath(file), key, text});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_EQ(dbfread("estimate.dbf", "ESTID", "LOCATION"),
              "live 1:[Roof]\nlive 3:[Wall]\ndeleted 2:[ Gone]\n");
    EXPECT_EQ(dbfread("parts.DBF", "PARTID", "DESC"), "live 1:[bolt]\ndeleted 2:[ old nut]\n");
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
}

TEST_F(PackReindexTest, ATableOpenElsewhereIsSkippedWithoutAMessage)
{
    CloseAllTables(state, store);
    append("parts.DBF", {{{"PARTID", 1}}, {{"PARTID", 2}}});
    append("labor.dbf", {{{"LABORID", 1}}, {{"LABORID", 2}}});
    for (const char* table : {"parts.DBF", "labor.dbf"}) {
        dbf::Table t;
        t.open(dataFolder, table);
        t.markDeleted(1);
    }
    OpenAndValidateDatabase(state, store);
    dbf::Table elsewhere;
    elsewhere.open(dataFolder, "parts.DBF");

    PackAndReindexAll(state, store);

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(recordsInFile("parts.DBF"), 2); // not packed
    EXPECT_EQ(recordsInFile("labor.dbf"), 1); // packed
    EXPECT_TRUE(state.DatabaseOpen);
}

// A pack that fails shows the engine's text and "Reindex failed", leaves that table as it was and
// the run goes on with the others.
TEST_F(PackReindexTest, AFailedPackIsReportedAndTheRunGoesOn)
{
    CloseAllTables(state, store);
    for (const char* table : {"mycomp.dbf", "labor.dbf"}) {
        append(table, {{{"DELETEDX", false}}, {{"DELETEDX", false}}});
        dbf::Table t;
        t.open(dataFolder, table);
        t.markDeleted(1);
    }
    OpenAndValidateDatabase(state, store);
    bool failed = false;
    // The first table packed is mycomp.dbf.
    dbf::setMaintenanceStepHook([&](std::string_view step) {
        if (step == "begin" && !failed) {
            failed = true;
            throw dbf::DbfError(dbf::ErrorCode::WriteFailed, "disk full");
        }
    });
    PackAndReindexAll(state, store);
    dbf::setMaintenanceStepHook(nullptr);

    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
    EXPECT_EQ(boxes.shown()[0].text, dbf::errorText(dbf::ErrorCode::WriteFailed));
    EXPECT_EQ(boxes.shown()[1].text, "Reindex failed");
    EXPECT_EQ(boxes.shown()[1].caption, "Error");
    for (const widgets::MessageRequest& box : boxes.shown()) {
        EXPECT_EQ(box.icon, widgets::MessageIcon::Error);
        EXPECT_TRUE(box.systemModal);
    }
    EXPECT_EQ(recordsInFile("mycomp.dbf"), 2); // not packed
    EXPECT_EQ(recordsInFile("labor.dbf"), 1);  // packed all the same
    EXPECT_FALSE(state.BusyGuard);
    EXPECT_TRUE(state.DatabaseOpen);
    store.ParamsTable.refresh();
    EXPECT_EQ(store.ParamsTable.date("RIDATE1"), clock.now().date());
}

class SortInPlaceTest : public ::costrel::test::MaintenanceFixture {
protected:
    SortInPlaceTest()
    {
        // PID numbers the records in the order they were written.
        const char* codes[] = {"b", "A", "a", "B", "c"};
        const double quantities[] = {1, 2, 3, 4, 5};
        std::vector<Record> records;
        for (int i = 0; i < 5; ++i)
            records.push_back({{"PID", i + 1}, {"CODE", codes[i]}, {"QTY", quantities[i] > 2 ? 1.0 : 2.0}});
        append("cest.DBF", records, parameters);
        store.CestTable.open();
    }

    std::vector<int> order()
    {
        std::vector<int> pids;
        store.CestTable.refresh();
        for (store.CestTable.first(); !store.CestTable.eof(); store.CestTable.next())
            pids.push_back(static_cast<int>(store.CestTable.integer("PID")));
        return pids;
    }

    int fieldNumber(const char* name) { return store.CestTable.engineTable().field(name) + 1; }
};

TEST_F(SortInPlaceTest, SortsWithoutRegardToCaseAndKeepsEqualKeysInOrder)
{
    struct Case {
        std::vector<std::pair<const char*, bool>> keys; // field, descending
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{"CODE", false}}, {2, 3, 1, 4, 5}},
        {{{"CODE", true}}, {5, 1, 4, 2, 3}},
        {{{"QTY", true}, {"CODE", false}}, {2, 1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // Back to the written order first, so every case starts from the same file.
        ASSERT_EQ(
            SortTableInPlace(state, store.ParametersDatabase, store.CestTable, {{fieldNumber("PID"), false}}),
            1);
        std::vector<SortKeySpec> keys;
        for (const auto& [field, descending] : c.keys)
            keys.push_back({fieldNumber(field), descending});
        EXPECT_EQ(SortTableInPlace(state, store.ParametersDatabase, store.CestTable, keys), 1);
        EXPECT_EQ(order(), c.expected);
        EXPECT_TRUE(store.CestTable.isOpen());
        EXPECT_FALSE(store.CestTable.exclusive());
        EXPECT_EQ(store.CestTable.database(), &store.ParametersDatabase);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SortInPlaceTest, AFailedSortReportsFailure)
{
    EXPECT_EQ(SortTableInPlace(state, store.ParametersDatabase, store.CestTable, {{999, false}}), 0);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
    EXPECT_EQ(boxes.shown()[1].text, "Sort failed");
    EXPECT_EQ(boxes.shown()[1].caption, "Error");
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(store.CestTable.isOpen());
}

TEST_F(SortInPlaceTest, ATableOpenElsewhereIsNotSortedAndNothingIsShown)
{
    dbf::Table elsewhere;
    elsewhere.open(parameters, "cest.DBF");
    EXPECT_EQ(
        SortTableInPlace(state, store.ParametersDatabase, store.CestTable, {{fieldNumber("CODE"), false}}),
        0);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
}

} // namespace
} // namespace costrel::data
