#include "data/record_stamping.h"

#include "data/path_checks.h"
#include "data/record_copy.h"
#include "data/update_stamp.h"
#include "maintenance_fixture.h"
#include "platform/dataset/dataset_error.h"
#include "platform/os/path_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace costrel::data {
namespace {

using ::costrel::test::Record;
using dataset::TableComponent;

class RecordStampingTest : public ::costrel::test::MaintenanceFixture {
protected:
    RecordId firstCandidate() const { return TimeOfDayMs() + 1; }

    struct PartStamp {
        std::int64_t id;
        double update;
    };
    // Each part's UPDATE as expected, with CREATION 0 and the organisation id.
    void expectPartStamps(std::initializer_list<PartStamp> expected, std::int64_t organisation)
    {
        store.PartsTable4.open();
        for (const PartStamp& e : expected) {
            ASSERT_TRUE(store.PartsTable4.locate("PARTID", e.id));
            EXPECT_DOUBLE_EQ(store.PartsTable4.number("UPDATE"), e.update) << e.id;
            EXPECT_DOUBLE_EQ(store.PartsTable4.number("CREATION"), 0) << e.id;
            EXPECT_EQ(store.PartsTable4.integer("ORGID"), organisation) << e.id;
        }
        store.PartsTable4.close();
    }
};

// Items of estimate 2 hold exactly the ids that will be drawn next; a component filtered to
// estimate 1 cannot see them, and must not hand one of them out.
TEST_F(RecordStampingTest, AnIdDrawnOnAFilteredComponentIsFreeInTheWholeFile)
{
    std::vector<Record> items;
    for (int i = 0; i < 5; ++i)
        items.push_back({{"PID", 2}, {"ESTID", qint64(firstCandidate() + i)}});
    items.push_back({{"PID", 1}, {"ESTID", 11}});
    items.push_back({{"PID", 1}, {"ESTID", 12}});
    append("estimate.dbf", items);

    TableComponent& table = store.EstimateTable5;
    table.setFilter("PID = 1");
    table.setFiltered(true);
    table.open();
    table.last();
    ASSERT_EQ(table.recordCount(), 2);

    const RecordId id = NewUniqueId(state, table, "ESTID");

    EXPECT_EQ(id, firstCandidate() + 5);
    EXPECT_EQ(table.integer("ESTID"), 12); // still on the record it stood on
    EXPECT_TRUE(table.filtered());
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(RecordStampingTest, AClosedTableIsOpenedForTheLookUpAndClosedAgain)
{
    const RecordId expected = firstCandidate();
    ASSERT_FALSE(store.PartsTable3.isOpen());
    EXPECT_EQ(NewUniqueId(state, store.PartsTable3, "PARTID"), expected); // empty: the first candidate
    EXPECT_FALSE(store.PartsTable3.isOpen());

    append("parts.DBF", {{{"PARTID", qint64(expected + 1)}}});
    EXPECT_EQ(NewUniqueId(state, store.PartsTable3, "PARTID"), expected + 2);
    EXPECT_FALSE(store.PartsTable3.isOpen());

    // A failing look-up (no such key field) closes it all the same.
    EXPECT_THROW(NewUniqueId(state, store.PartsTable3, "NOSUCH"), dataset::DataSetError);
    EXPECT_FALSE(store.PartsTable3.isOpen());
}

TEST_F(RecordStampingTest, StampTableGivesEveryRecordOneStampAndTheOrganisationId)
{
    append("parts.DBF", {{{"PARTID", 1}, {"UPDATE", 5.0}, {"CREATION", 5.0}, {"DELETEDX", true}},
                         {{"PARTID", 2}, {"UPDATE", 6.0}, {"CREATION", 6.0}},
                         {{"PARTID", 3}, {"UPDATE", 7.0}, {"CREATION", 7.0}}});
    state.OrganizationId = 4711;
    // The work component's filter hides a record; it is stamped all the same and the filter stays.
    store.PartsTable4.setFilter("PARTID <> 2");
    store.PartsTable4.setFiltered(true);
    store.PartsTable.open();

    StampTable(state, store.PartsTable, store.PartsTable4);

    EXPECT_TRUE(store.PartsTable.isOpen());
    EXPECT_FALSE(store.PartsTable4.isOpen());
    EXPECT_TRUE(store.PartsTable4.filtered());
    store.PartsTable.first();
    int seen = 0;
    for (; !store.PartsTable.eof(); store.PartsTable.next(), ++seen) {
        EXPECT_DOUBLE_EQ(store.PartsTable.number("UPDATE"), UpdateStampAt(clock.now(), false));
        EXPECT_DOUBLE_EQ(store.PartsTable.number("CREATION"), 0);
        EXPECT_EQ(store.PartsTable.integer("ORGID"), 4711);
    }
    EXPECT_EQ(seen, 3);
}

// A re-stamp that reports its progress (a first run's, or a new organisation's) rewrites the whole
// file, a wait for the disk: it runs on a thread of its own. While the disk holds up its first block,
// the window's thread goes on turning its event loop and hears the progress; every record is stamped.
// Without progress to report the rewrite stays on the caller's thread, whose record buffer a repaint
// may read.
TEST_F(RecordStampingTest, AReStampWithProgressRewritesAsideWhileTheWindowTurns)
{
    std::vector<Record> parts;
    for (int id = 1; id <= 5000; ++id)
        parts.push_back({{"PARTID", id}, {"UPDATE", 5.0}});
    append("parts.DBF", parts);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> turns{0};
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    ticking.start(1);
    for (const bool reporting : {true, false}) {
        SCOPED_TRACE(reporting ? "with progress" : "without progress");
        state.OrganizationId = reporting ? 4711 : 815;
        std::atomic<int> blocks{0}, onCaller{0};
        std::atomic<bool> heldWhileTurning{false};
        dbf::setMaintenanceStepHook([&](std::string_view step) {
            if (step != "block rewritten")
                return;
            onCaller += std::this_thread::get_id() == caller ? 1 : 0;
            // On the caller's own thread its event loop cannot turn meanwhile.
            if (++blocks != 1 || !reporting || std::this_thread::get_id() == caller)
                return;
            const int seen = turns;
            for (int i = 0; i < 60000 && turns < seen + 3; ++i) // a minute: only a net
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            heldWhileTurning = turns >= seen + 3;
        });
        bool heardOnCaller = true;
        std::int64_t heardTotal = 0;
        const auto progress = [&](qint64, qint64 total) {
            heardOnCaller = heardOnCaller && std::this_thread::get_id() == caller;
            heardTotal = std::max<std::int64_t>(heardTotal, total);
            QCoreApplication::processEvents();
            return true;
        };
        StampTable(state, store.PartsTable, store.PartsTable4, StampKind::Edited,
                   reporting ? std::function<bool(qint64, qint64)>(progress) : nullptr);
        dbf::setMaintenanceStepHook(nullptr);
        EXPECT_GE(blocks, 1);
        if (reporting) {
            EXPECT_EQ(onCaller, 0);
            EXPECT_TRUE(heldWhileTurning);
            EXPECT_TRUE(heardOnCaller);
            EXPECT_EQ(heardTotal, 5000);
        } else {
            EXPECT_EQ(onCaller, blocks);
        }
        dbf::Table file;
        file.open(dataFolder, "parts.DBF");
        ASSERT_EQ(file.recordCount(), 5000);
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            ASSERT_EQ(file.integer("ORGID"), state.OrganizationId) << r;
            ASSERT_DOUBLE_EQ(file.number("UPDATE"), UpdateStampAt(clock.now(), false)) << r;
        }
    }
}

TEST_F(RecordStampingTest, DefaultsKeepUpdateZeroThroughAReStamp)
{
    append("parts.DBF", {{{"PARTID", 1}, {"UPDATE", 5.0}, {"CREATION", 5.0}},
                         {{"PARTID", 2}, {"UPDATE", 6.0}, {"CREATION", 6.0}}});
    state.OrganizationId = 4711;
    // A first run marks what it made as defaults: here the parts table it created.
    state.FirstRunMade.createdTables = {"parts.DBF"};
    StampTable(state, store.PartsTable, store.PartsTable4, StampKind::Defaults);
    state.FirstRunMade = {};
    store.PartsTable4.open();
    ASSERT_TRUE(store.PartsTable4.locate("PARTID", std::int64_t(2)));
    store.PartsTable4.edit();
    store.PartsTable4.setNumber("UPDATE", 9.0);
    store.PartsTable4.post();
    store.PartsTable4.close();

    // Changing the organisation stamps only the record someone edited.
    state.OrganizationId = 815;
    StampTable(state, store.PartsTable, store.PartsTable4);
    expectPartStamps({{1, 0.0}, {2, UpdateStampAt(clock.now(), false)}}, 815);
}

// A first run over a folder that holds records: every record it found is sent by the next sync (a
// new UPDATE), whatever clock stamped it; those it wrote itself are defaults (UPDATE 0), as are those
// that were defaults already. A table it created holds its own records only.
TEST_F(RecordStampingTest, AFirstRunStampsTheRecordsItFoundAndKeepsItsOwnAtZero)
{
    const double now = UpdateStampAt(clock.now(), false);
    append("parts.DBF", {{{"PARTID", 1}, {"UPDATE", 800000001.5}, {"CREATION", 800000001.5}},
                         {{"PARTID", 2}, {"UPDATE", 0.0}, {"CREATION", 0.0}},
                         // Written by the first run itself.
                         {{"PARTID", 3}, {"UPDATE", now - 5}, {"CREATION", 0.0}},
                         // Stamped by workstations whose clocks run ahead of this one's.
                         {{"PARTID", 4}, {"UPDATE", now + 600}, {"CREATION", now + 600}},
                         {{"PARTID", 5}, {"UPDATE", now + 86400 * 40}, {"CREATION", 0.0}}});
    state.OrganizationId = 4711;
    state.FirstRunMade.noteWritten("PARTS.dbf", 3);
    // Another table's record of the same id is not the first run's.
    state.FirstRunMade.noteWritten("labor.dbf", 4);
    StampTable(state, store.PartsTable, store.PartsTable4, StampKind::Defaults);
    expectPartStamps({{1, now}, {2, 0.0}, {3, 0.0}, {4, now}, {5, now}}, 4711);

    state.FirstRunMade.createdTables = {"parts.DBF"};
    StampTable(state, store.PartsTable, store.PartsTable4, StampKind::Defaults);
    expectPartStamps({{1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}}, 4711);
}

TEST_F(RecordStampingTest, StampAllTablesLeavesEveryTableClosedAsItWas)
{
    // Records someone edited (an UPDATE of 0 marks a default nobody edited, which keeps it).
    append("wo1.dbf", {{{"WID", 1}, {"UPDATE", 3.0}}});
    append("taxes.DBF", {{{"IDV", 1}, {"UPDATE", 3.0}}});
    state.OrganizationId = 9;
    StampAllTables(state, store);
    for (const TableEntry& entry : store.tables())
        EXPECT_FALSE(entry.component->isOpen()) << entry.component->name().toStdString();
    for (const char* table : {"wo1.dbf", "taxes.DBF"}) {
        dbf::Table t;
        t.open(dataFolder, table);
        t.read(1);
        EXPECT_EQ(t.integer("ORGID"), 9) << table;
        EXPECT_GT(t.number("UPDATE"), 3.0) << table;
        EXPECT_EQ(t.number("CREATION"), 0.0) << table;
    }
}

// The walked components read their files before the work of the run appended to them through
// others (a cloned estimate and its rows, a new bid, a new other item): a new organisation id
// reaches those records too.
TEST_F(RecordStampingTest, StampAllTablesReachesRecordsOtherComponentsAppended)
{
    struct Appended {
        TableComponent* through;
        TableComponent* walked;
        const char* file;
        const char* key;
    };
    const Appended appended[] = {
        {&store.ProjectsTable2, &store.ProjectsTable4, "projects.dbf", "PID"},
        {&store.EstimateTable, &store.EstimateTable6, "estimate.dbf", "ESTID"},
        {&store.BidTable, &store.BidTable3, "bid.dbf", "BIDID"},
        {&store.OtherTable, &store.OtherTable4, "other.DBF", "OTHERID"},
    };
    state.OrganizationId = 5;
    for (const Appended& a : appended) {
        append(a.file, {{{a.key, 1}, {"UPDATE", 3.0}, {"ORGID", 5}}});
        a.walked->open();
        a.through->open();
        a.through->append();
        a.through->setInteger(a.key, 2);
        a.through->setNumber("UPDATE", 4.0);
        a.through->setInteger("ORGID", 5);
        a.through->post();
    }
    state.OrganizationId = 9;
    StampAllTables(state, store);
    for (const Appended& a : appended) {
        dbf::Table t;
        t.open(dataFolder, a.file);
        ASSERT_EQ(t.recordCount(), 2) << a.file;
        for (int r = 1; r <= 2; ++r) {
            t.read(r);
            EXPECT_EQ(t.integer("ORGID"), 9) << a.file << " record " << r;
            EXPECT_DOUBLE_EQ(t.number("UPDATE"), UpdateStampAt(clock.now(), false))
                << a.file << " record " << r;
            EXPECT_EQ(t.number("CREATION"), 0.0) << a.file << " record " << r;
        }
    }
}

TEST_F(RecordStampingTest, DeleteAllRecordsSoftOrHardAndLeavesTheFilterOff)
{
    for (bool soft : {true, false}) {
        SCOPED_TRACE(soft);
        writeTable("parts.DBF", schemaFor(u"parts.DBF").definition,
                   {{{"PARTID", 1}, {"UPDATE", 1.0}}, {{"PARTID", 2}, {"UPDATE", 1.0}}, {{"PARTID", 3}}});
        TableComponent& table = store.PartsTable4;
        table.setFilter("PARTID = 2");
        table.setFiltered(true);
        table.open();
        std::vector<double> stamps;
        DeleteAllRecords(state, table, soft);
        EXPECT_FALSE(table.filtered());
        table.refresh();
        if (soft) {
            ASSERT_EQ(table.recordCount(), 3);
            for (table.first(); !table.eof(); table.next()) {
                EXPECT_TRUE(table.boolean("DELETEDX"));
                EXPECT_DOUBLE_EQ(table.number("UPDATE"), UpdateStampAt(clock.now(), false));
            }
        } else {
            EXPECT_EQ(table.recordCount(), 0);
        }
        table.close();
    }
}

TEST_F(RecordStampingTest, CopyRecordCopiesEveryFieldByNameWithMemoBytesIntact)
{
    const QByteArray logo("\xff\xd8\x00\x01 jpeg", 10);
    append("bidfrmt.dbf", {{{"BIDFID2", 5}, {"IMAGE", logo}, {"USELOGO", true}, {"SCALE", 40}}});
    TableComponent& source = store.BidFormatTable2;
    TableComponent& target = store.BidFormatTable3;
    source.open();
    target.open();
    target.append();
    copy_record(source, target);
    target.setInteger("BIDFID2", 6);
    target.post();

    dbf::Table t;
    t.open(dataFolder, "bidfrmt.dbf");
    ASSERT_EQ(t.recordCount(), 2);
    t.read(2);
    EXPECT_EQ(t.bytes("IMAGE"), logo);
    EXPECT_TRUE(t.boolean("USELOGO"));
    EXPECT_EQ(t.integer("SCALE"), 40);
}

TEST_F(RecordStampingTest, CopyRecordIntoATableWithoutTheFieldFails)
{
    append("parts.DBF", {{{"PARTID", 1}, {"DESC", "bolt"}}});
    store.PartsTable4.open();
    store.LaborTable4.open();
    store.LaborTable4.append();
    EXPECT_THROW(copy_record(store.PartsTable4, store.LaborTable4), dataset::DataSetError);
    store.LaborTable4.cancel();
}

TEST(PathChecks, TrueCasePathOfAFolderEndsWithASeparator)
{
    costrel::test::TempFolder folder;
    folder.write("Data/Jobs/Estimate.dbf", "x");
    const QString base = QDir(folder.path()).canonicalPath();
    EXPECT_EQ(TrueCasePath(base + "/data/jobs"), base + "/Data/Jobs/");
    EXPECT_EQ(TrueCasePath(base + "/data/jobs/"), base + "/Data/Jobs/");
    EXPECT_EQ(TrueCasePath(base + "/data/jobs/estimate.DBF"), base + "/Data/Jobs/Estimate.dbf");
    EXPECT_EQ(TrueCasePath(base + "/data/none"), "");
    EXPECT_EQ(TrueCasePath(""), "");
}

TEST(PathChecks, OnlyAnExistingFolderOnANetworkMountIsANetworkPath)
{
    costrel::test::TempFolder folder;
    folder.write("share/db/Estimate.dbf", "x");
    folder.write("local/db/Estimate.dbf", "x");
    const QString base = QDir(folder.path()).canonicalPath();
    os::MountInfoOverride mounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "40 22 0:35 / " +
                                 (base + "/share").toUtf8() + " rw - cifs //server/share rw\n");
    EXPECT_TRUE(IsNetworkPath(base + "/share/db"));
    EXPECT_TRUE(IsNetworkPath(base + "/SHARE/DB"));
    EXPECT_FALSE(IsNetworkPath(base + "/local/db"));
    EXPECT_FALSE(IsNetworkPath(base + "/share/missing")); // no true-case form
}

} // namespace
} // namespace costrel::data
