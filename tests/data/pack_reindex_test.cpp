#include "data/pack_reindex.h"

#include "data/purge_scan.h"
#include "data/update_stamp.h"
#include "maintenance_fixture.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/own_opens.h"
#include "platform/dbf/stored_text.h"
#include "platform/os/work_aside.h"
#include "platform/widgets/failure_guard.h"
#include "support/ordinary_file_rights.h"
#include "support/write_limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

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

    // RIDATE1, as stored.
    QDate maintenanceDate()
    {
        dbf::Table t;
        t.open(parameters, "params.dbf");
        t.read(1);
        return t.date("RIDATE1");
    }
    void setMaintenanceDate(const QDate& date)
    {
        dbf::Table t;
        t.open(parameters, "params.dbf");
        t.lockRecord(1);
        t.read(1);
        t.setDate("RIDATE1", date);
        t.write();
        t.unlockRecord(1);
    }

    int recordsInFile(const QString& table, const QString& in = {})
    {
        dbf::Table t;
        t.open(in.isEmpty() ? dataFolder : in, table);
        return t.recordCount();
    }

    // A run the user asks for once nothing is in the way: no box, the run said complete and dated
    // today, and the table named holds what its pack kept.
    void expectTheNextRunToPack(const QString& table, int recordsKept)
    {
        SCOPED_TRACE("the next run, packing " + table.toStdString());
        boxes.clear();
        PackAndReindexAll(state, store);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(recordsInFile(table), recordsKept);
        EXPECT_EQ(statusLog.back(), std::make_pair(1, QString("Pack and re-index completed")));
        EXPECT_EQ(maintenanceDate(), clock.now().date());
    }

    // Replaces the estimate items by a file of several blocks of a pass (2 MB), the trim cases
    // repeated over it with their DELETEDX bytes and (with flagging) deletion flags; returns how many
    // records.
    int writeTrimCases(bool flagging = true);

    // A table of the data folder as dbfread reads it: a line "live <key>:[<text>]" for each live
    // record, then "deleted <key>:[<text>]" for each deleted one, in file order. Characters outside
    // printable ASCII are written as \x{hex}.
    QString dbfread(const char* file, const char* key, const char* text)
    {
        QProcess p;
        p.start("/usr/bin/python3",
                {"-c",
                 "import dbfread,sys\n"
                 "def shown(s): return ''.join(c if ' ' <= c <= '~' and c != '\\\\' else "
                 "'\\\\x{%x}' % ord(c) for c in s)\n"
                 "t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)\n"
                 "for r in t: print('live %d:[%s]' % (r[sys.argv[2]], shown(r[sys.argv[3]])))\n"
                 "for r in t.deleted: print('deleted %d:[%s]' % (r[sys.argv[2]], shown(r[sys.argv[3]])))\n",
                 QDir(dataFolder).filePath(file), key, text});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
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

// A run over a table of many records tells its progress, each report within its step's total, so that
// the window can paint between; the records it removes are the same. (How many reports the caller hears
// depends on how the work aside keeps pace with its waits; every run is heard.)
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
    bool everyRunHeard = true;
    std::int64_t largestTotal = 0;
    bool withinTotal = true;
    const MaintenanceProgress progress = [&](std::int64_t done, std::int64_t total) {
        ++calls;
        withinTotal = withinTotal && done >= 0 && done <= total;
        largestTotal = std::max(largestTotal, total);
        return true;
    };
    const auto run = [&] {
        const int before = calls;
        PackAndReindexAll(state, store, {}, progress);
        everyRunHeard = everyRunHeard && calls > before;
    };
    run(); // the soft-deleted items are marked
    EXPECT_EQ(recordsInFile("estimate.dbf"), 20000);
    run(); // and leave the file
    EXPECT_EQ(recordsInFile("estimate.dbf"), 16000);
    run(); // nothing left to remove
    EXPECT_EQ(recordsInFile("estimate.dbf"), 16000);

    EXPECT_TRUE(everyRunHeard);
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

// The purge's marking of many soft-deleted items in a large file is a wait for the disk. While the disk
// holds it up, the window's thread goes on turning its event loop (a timer keeps firing: the window
// paints and answers), and the records marked are exactly the soft-deleted ones. A failure part-way
// leaves the caller's boundary one error to show and loses nothing: every live item stays as it was,
// the run is not taken for done, and the next runs finish the job.
TEST_F(PackReindexTest, ThePurgeMarksAsideWhileTheWindowTurnsAndAFailurePartWayLosesNothing)
{
    constexpr int itemCount = 20000;
    auto writeItems = [&] {
        CloseAllTables(state, store);
        std::vector<Record> items;
        for (int id = 1; id <= itemCount; ++id)
            items.push_back({{"ESTID", id}, {"PID", 7}, {"DELETEDX", id % 5 == 0}});
        writeTable("estimate.dbf", schemaFor(u"estimate.dbf").definition, items);
        OpenAndValidateDatabase(state, store);
        state.SyncEnabled = false;
        setMaintenanceDate(QDate(2020, 1, 1));
    };
    // ESTID -> (dBASE-deleted, DELETEDX) of every record in the file.
    auto items = [&] {
        dbf::Table t;
        t.open(dataFolder, "estimate.dbf");
        std::map<qint64, std::pair<bool, bool>> out;
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            out[t.integer("ESTID")] = {t.isDeleted(), t.boolean("DELETEDX")};
        }
        return out;
    };
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> turns{0};
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    ticking.start(1);
    // The window's progress: it lets the event loop turn.
    const MaintenanceProgress progress = [&](std::int64_t, std::int64_t) {
        QCoreApplication::processEvents();
        return true;
    };

    {
        SCOPED_TRACE("held up by the disk");
        writeItems();
        std::atomic<int> blocks{0};
        std::atomic<bool> markedOnCaller{false}, heldWhileTurning{false};
        dbf::setMaintenanceStepHook([&](std::string_view step) {
            if (step != "block rewritten")
                return;
            if (std::this_thread::get_id() == caller)
                markedOnCaller = true;
            // On the caller's own thread its event loop cannot turn meanwhile.
            if (++blocks != 1 || markedOnCaller)
                return;
            const int seen = turns;
            for (int i = 0; i < 60000 && turns < seen + 3; ++i) // a minute: only a net
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            heldWhileTurning = turns >= seen + 3;
        });
        PackAndReindexAll(state, store, {}, progress);
        dbf::setMaintenanceStepHook(nullptr);
        EXPECT_GE(blocks, 2);
        EXPECT_FALSE(markedOnCaller);
        EXPECT_TRUE(heldWhileTurning);
        const auto marked = items();
        ASSERT_EQ(marked.size(), size_t(itemCount));
        for (const auto& [id, flags] : marked)
            ASSERT_EQ(flags.first, id % 5 == 0) << id;
        EXPECT_EQ(maintenanceDate(), clock.now().date());
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    }
    {
        SCOPED_TRACE("failing part-way");
        writeItems();
        int blocks = 0;
        dbf::setMaintenanceStepHook([&](std::string_view step) {
            if (step == "block rewritten" && ++blocks == 2)
                throw dbf::DbfError(dbf::ErrorCode::WriteFailed,
                                    QStringLiteral("estimate.dbf: No space left"));
        });
        // Run as the Utilities tab's button runs it, through the handler's boundary.
        EXPECT_FALSE(widgets::runShowingFailure([&] { PackAndReindexAll(state, store, {}, progress); }));
        dbf::setMaintenanceStepHook(nullptr);
        ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(boxes.shown()[0].text.contains("No space left")) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(maintenanceDate(), QDate(2020, 1, 1)); // the run comes again
        const auto left = items();
        ASSERT_EQ(left.size(), size_t(itemCount));
        int markedBefore = 0;
        for (const auto& [id, flags] : left) {
            ASSERT_EQ(flags.second, id % 5 == 0) << id;     // every soft-deletion kept
            ASSERT_TRUE(!flags.first || id % 5 == 0) << id; // no live item marked
            markedBefore += flags.first ? 1 : 0;
        }
        EXPECT_GT(markedBefore, 0);
        EXPECT_LT(markedBefore, itemCount / 5);

        boxes.clear();
        PackAndReindexAll(state, store, {}, progress); // the marked ones leave, the rest are marked
        PackAndReindexAll(state, store, {}, progress); // and leave too
        const auto after = items();
        ASSERT_EQ(after.size(), size_t(itemCount - itemCount / 5));
        for (const auto& [id, flags] : after)
            ASSERT_TRUE(id % 5 != 0 && !flags.first && !flags.second) << id;
        EXPECT_EQ(maintenanceDate(), clock.now().date());
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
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

    EXPECT_EQ(dbfread("estimate.dbf", "ESTID", "LOCATION"),
              "live 1:[Roof]\nlive 3:[Wall]\ndeleted 2:[ Gone]\n");
    EXPECT_EQ(dbfread("parts.DBF", "PARTID", "DESC"), "live 1:[bolt]\ndeleted 2:[ old nut]\n");
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
}

// One estimate item's LOCATION as written before the purge and trim, and what the trim of its decoded
// text gives (leading and trailing characters up to U+0020 removed).
struct TrimCase {
    const char* what;
    QByteArray stored; // blanks added up to the field's width
    QString trimmed;
    char deletedX = 'F'; // the DELETEDX byte as stored
    bool flagged = false;
};

const TrimCase trimCases[] = {
    {"plain", "Roof", "Roof"},
    {"leading blank", " Roof", "Roof"},
    {"leading tab", "\tRoof", "Roof"},
    {"leading NUL", QByteArray("\0Roof", 5), "Roof"},
    {"trailing tab", "Roof\t", "Roof"},
    {"trailing CR LF", "Roof\r\n", "Roof"},
    {"trailing CR", "Roof\r", "Roof"},
    {"trailing LF", "Roof\n", "Roof"},
    {"blanks and controls only", " \t\r\n", ""},
    {"all blank", "", ""},
    {"all NUL", QByteArray(40, '\0'), ""},
    {"NUL padding", "Roof" + QByteArray(36, '\0'), "Roof"},
    {"NUL padding after a leading blank", " Roof" + QByteArray(35, '\0'), "Roof"},
    {"NUL padding after a trailing tab", "Roof\t" + QByteArray(35, '\0'), "Roof"},
    {"blank inside", "Second floor", "Second floor"},
    {"tab inside", "Roof\tside", "Roof\tside"},
    {"no-break spaces at both ends", "\xA0Roof\xA0", QStringLiteral("\u00A0Roof\u00A0")},
    {"high bytes within controls", "\t\xE9t\xE9\r", QStringLiteral("été")},
    {"euro sign last", "Roof \x80", QStringLiteral("Roof €")},
    {"filling the field", "North wing, second floor, by the stairs.",
     "North wing, second floor, by the stairs."},
    {"filling the field after a blank", " North wing, second floor, by the stairs",
     "North wing, second floor, by the stairs"},
    {"filling the field before a tab", "North wing, second floor, by the stairs\t",
     "North wing, second floor, by the stairs"},
    {"soft-deleted", " Gone\t", "Gone", 'T'},
    {"soft-deleted by 'y'", "\tGone", "Gone", 'y'},
    {"DELETEDX '?'", " Kept", "Kept", '?'},
    {"DELETEDX blank", "Kept\t", "Kept", ' '},
    {"deletion-flagged", " Old\t", "Old", 'F', true},
    {"deletion-flagged and soft-deleted", "\tOld", "Old", 'T', true},
};

const TrimCase& trimCaseOf(int id)
{
    return trimCases[static_cast<size_t>(id) % std::size(trimCases)];
}

bool softDeleted(const TrimCase& c)
{
    return std::string_view("TtYy").find(c.deletedX) != std::string_view::npos;
}

// A text as the dbfread helper shows it.
QString shown(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c >= ' ' && c <= '~' && c != '\\' ? QString(c)
                                                 : QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
    return out;
}

// The ways the purge and trim pass runs. At a pack start that leaves the file as it was (no record
// deletion-flagged), what the pass looks for was read while the tables were packed and opened again.
enum class Way {
    OnePassAtAPackStart,
    TrimAloneWhileSyncing,
    ApartWithoutAPack,
    OverPartOfTheFile,
    AtAPackStartThatLeavesTheFile
};
constexpr int filteredBelow = 1000; // ESTID < 1000 in the views of OverPartOfTheFile

// The dbfread line of each record of the trim cases after a run, with its case: live ones then
// deleted ones, in file order. Counts the records the purge marks.
std::vector<std::pair<QString, const char*>> expectedAfter(Way way, int count, int& purged)
{
    std::vector<std::pair<QString, const char*>> live, deleted;
    const bool packed = way == Way::OnePassAtAPackStart || way == Way::TrimAloneWhileSyncing;
    const bool onePass = way == Way::OnePassAtAPackStart || way == Way::AtAPackStartThatLeavesTheFile;
    purged = 0;
    for (int id = 1; id <= count; ++id) {
        const TrimCase& c = trimCaseOf(id);
        const bool flagged = c.flagged && way != Way::AtAPackStartThatLeavesTheFile;
        if (flagged && packed)
            continue;
        const bool reached = !flagged && (way != Way::OverPartOfTheFile || id < filteredBelow);
        const bool purgedNow = reached && softDeleted(c) && way != Way::TrimAloneWhileSyncing;
        purged += purgedNow;
        // In one pass the purge takes a record before the trim would reach it.
        const bool trimmed = reached && !(purgedNow && onePass);
        QByteArray asStored = c.stored;
        while (!asStored.isEmpty() && (asStored.back() == ' ' || asStored.back() == '\0'))
            asStored.chop(1);
        const QString text =
            trimmed ? c.trimmed : dbf::fromCp1252({asStored.constData(), size_t(asStored.size())});
        (flagged || purgedNow ? deleted : live)
            .push_back({QStringLiteral("%1:[%2]").arg(id).arg(shown(text)), c.what});
    }
    for (auto& [line, what] : live)
        line = "live " + line;
    for (auto& [line, what] : deleted)
        live.push_back({"deleted " + line, what});
    return live;
}

int PackReindexTest::writeTrimCases(bool flagging)
{
    writeTable("estimate.dbf", schemaFor(u"estimate.dbf").definition, {});
    dbf::Table t;
    t.open(dataFolder, "estimate.dbf");
    const int count = (2 << 20) / t.recordLength();
    std::vector<int> flagged;
    for (int id = 1; id <= count; ++id) {
        t.clearBuffer();
        t.setInteger("ESTID", id);
        t.setInteger("PID", 7);
        t.setBytes("LOCATION", trimCaseOf(id).stored);
        t.append();
        if (flagging && trimCaseOf(id).flagged)
            flagged.push_back(id);
    }
    t.markDeleted(flagged);
    // The DELETEDX bytes put in place as other writers leave them: the engine writes only T and F.
    const int length = t.recordLength();
    const int deletedX = dbf::storedLogicalOffset(t, t.field("DELETEDX"));
    QFile file(t.filePath());
    t.close();
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(8);
    const QByteArray header = file.read(2); // the header's length, little-endian
    const int headerLength = static_cast<unsigned char>(header[0]) | static_cast<unsigned char>(header[1])
                                                                         << 8;
    for (int id = 1; id <= count; ++id) {
        file.seek(headerLength + std::int64_t(id - 1) * length + deletedX);
        file.write(&trimCaseOf(id).deletedX, 1);
    }
    return count;
}

// The purge and trim decide each record from its stored bytes. Every case comes out as the full rule
// gives it, in each way the pass runs: with the purge at a pack start, alone while the installation
// syncs, as separate calls without a pack, and over views that show part of the file. The cases repeat
// over a file of several of the pass's blocks, so some lie on each side of every block's edge. Read
// back with dbfread.
TEST_F(PackReindexTest, EachRecordIsPurgedAndTrimmedAsTheFullRuleSays)
{
    for (const Way way : {Way::OnePassAtAPackStart, Way::TrimAloneWhileSyncing, Way::ApartWithoutAPack,
                          Way::OverPartOfTheFile, Way::AtAPackStartThatLeavesTheFile}) {
        SCOPED_TRACE(static_cast<int>(way));
        CloseAllTables(state, store);
        const int count = writeTrimCases(way != Way::AtAPackStartThatLeavesTheFile);
        for (dataset::TableComponent* view : {&store.EstimateTable4, &store.EstimateTable6})
            view->setFiltered(false); // as the views are but in OverPartOfTheFile
        const int scansTaken = PurgeScans::taken();
        OpenAndValidateDatabase(state, store);
        state.SyncEnabled = way == Way::TrimAloneWhileSyncing;
        int purged = -1;
        switch (way) {
        case Way::OnePassAtAPackStart:
        case Way::TrimAloneWhileSyncing:
        case Way::AtAPackStartThatLeavesTheFile:
            PackAndReindexAll(state, store);
            break;
        case Way::OverPartOfTheFile:
            for (dataset::TableComponent* view : {&store.EstimateTable4, &store.EstimateTable6}) {
                view->setFilter(QStringLiteral("ESTID < %1").arg(filteredBelow));
                view->setFiltered(true);
            }
            [[fallthrough]];
        case Way::ApartWithoutAPack:
            TrimFieldInAllRecords(state, store.EstimateTable4, "LOCATION");
            purged = PurgeDeletedRecords(store.EstimateTable6);
            break;
        }

        int purgedExpected = 0;
        const auto expected = expectedAfter(way, count, purgedExpected);
        const QStringList got = dbfread("estimate.dbf", "ESTID", "LOCATION").split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(got.size(), static_cast<qsizetype>(expected.size()));
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (got[static_cast<qsizetype>(i)] != expected[i].first && ++wrong <= 10)
                ADD_FAILURE() << expected[i].second << ": " << expected[i].first.toStdString() << " read as "
                              << got[static_cast<qsizetype>(i)].toStdString();
        EXPECT_EQ(wrong, 0);
        if (purged >= 0) {
            EXPECT_EQ(purged, purgedExpected);
        }
        // The scan made while the tables were packed served the pass where the pack left the file.
        if (way == Way::AtAPackStartThatLeavesTheFile) {
            EXPECT_GT(PurgeScans::taken(), scansTaken);
        }
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    }
}

// Another installation on the shared folder holds tables open: the run names each table it skipped
// (in a box when the user asked for it; at start-up in the status bar only, the run coming again at
// the next start) and is not recorded as done. Once the other has closed, a run packs them.
TEST_F(PackReindexTest, TablesOpenOnAnotherWorkstationAreNamedAndTheRunIsNotTakenForDone)
{
    for (const bool askedByTheUser : {true, false}) {
        SCOPED_TRACE(askedByTheUser);
        CloseAllTables(state, store);
        for (const char* table : {"parts.DBF", "labor.dbf", "rates.DBF"}) {
            writeTable(table, schemaFor(QString::fromLatin1(table)).definition,
                       {{{"DELETEDX", false}}, {{"DELETEDX", false}}, {{"DELETEDX", false}}});
            dbf::Table t;
            t.open(dataFolder, table);
            t.markDeleted(1);
        }
        setMaintenanceDate(QDate(2001, 2, 3));
        OpenAndValidateDatabase(state, store);
        state.StartupDone = askedByTheUser;
        boxes.clear();
        statusLog.clear();

        QProcess other;
        other.setProgram(QStringLiteral(DBF_PEER_PROCESS));
        other.setArguments({"hold-all", dataFolder, "parts.DBF", "rates.DBF"});
        other.start();
        ASSERT_TRUE(other.waitForReadyRead(10000));
        ASSERT_EQ(other.readLine().trimmed(), "ready") << other.readAllStandardError().toStdString();

        PackAndReindexAll(state, store);

        EXPECT_EQ(recordsInFile("parts.DBF"), 3); // not packed
        EXPECT_EQ(recordsInFile("rates.DBF"), 3);
        EXPECT_EQ(recordsInFile("labor.dbf"), 2); // packed
        EXPECT_TRUE(state.DatabaseOpen);
        const QString named = "Not packed, open on another workstation: parts.DBF, rates.DBF";
        ASSERT_GE(statusLog.size(), 2u);
        EXPECT_EQ(statusLog[statusLog.size() - 2].first, 0);
        EXPECT_EQ(statusLog[statusLog.size() - 2].second, named)
            << statusLog[statusLog.size() - 2].second.toStdString();
        EXPECT_EQ(statusLog.back().first, 1);
        EXPECT_EQ(statusLog.back().second, "Pack and re-index not completed");
        if (askedByTheUser) {
            ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(boxes.shown()[0].caption, "Pack and re-index");
            EXPECT_EQ(boxes.shown()[0].text.toStdString(),
                      "These tables are open on another workstation and were not packed or re-indexed:\n"
                      "parts.DBF\nrates.DBF\n\nClose Costrel Works on the other workstations, then run "
                      "Pack and re-index again.");
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
        }
        EXPECT_EQ(maintenanceDate(), QDate(2001, 2, 3));

        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(10000));
        EXPECT_EQ(other.exitCode(), 0);
        boxes.clear();
        PackAndReindexAll(state, store);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
        EXPECT_EQ(recordsInFile("parts.DBF"), 2);
        EXPECT_EQ(recordsInFile("rates.DBF"), 2);
        // Complete now: a run the user asked for says so; at start-up the panel is left empty.
        EXPECT_EQ(statusLog.back(),
                  std::make_pair(1, askedByTheUser ? QString("Pack and re-index completed") : QString()));
        EXPECT_EQ(maintenanceDate(), clock.now().date());
    }
}

// The program's own opens of a table outside the data module (a look-up's file, a component a window
// keeps) are not another workstation's: they let go of the file for the pack and hold the packed
// file afterwards, and the run completes.
TEST_F(PackReindexTest, ThisProgramsOwnOpensLetGoForThePackAndHoldThePackedFileAfterIt)
{
    CloseAllTables(state, store);
    for (const char* table : {"parts.DBF", "estimate.dbf"}) {
        writeTable(table, schemaFor(QString::fromLatin1(table)).definition,
                   {{{"DELETEDX", false}}, {{"DELETEDX", false}}, {{"DELETEDX", false}}});
        dbf::Table t;
        t.open(dataFolder, table);
        t.markDeleted(2);
    }
    setMaintenanceDate(QDate(2001, 2, 3));
    OpenAndValidateDatabase(state, store);
    state.StartupDone = true;
    dbf::Table lookUp;
    lookUp.open(dataFolder, "estimate.dbf");
    lookUp.read(3);
    dataset::TableComponent kept;
    kept.setDatabase(&store.CostrelDatabase);
    kept.setTableName("parts.DBF");
    kept.open();
    boxes.clear();
    statusLog.clear();

    PackAndReindexAll(state, store);

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(recordsInFile("parts.DBF"), 2);
    EXPECT_EQ(recordsInFile("estimate.dbf"), 2);
    ASSERT_TRUE(lookUp.isOpen());
    EXPECT_EQ(lookUp.recordCount(), 2);
    ASSERT_TRUE(kept.isOpen());
    EXPECT_EQ(kept.recordCount(), 2);
    ASSERT_FALSE(statusLog.empty());
    EXPECT_EQ(statusLog.back(), std::make_pair(1, QStringLiteral("Pack and re-index completed")));
    EXPECT_EQ(maintenanceDate(), clock.now().date());
}

// Work run aside that reads a table (an order built, a find) holds it on a thread of its own. A pack
// started meanwhile waits for that work, the window given its turns, instead of naming another
// workstation; here the work ends only once the window has had a turn.
TEST_F(PackReindexTest, APackStartedWhileWorkAsideReadsTheTableWaitsForItAndCompletes)
{
    CloseAllTables(state, store);
    writeTable("parts.DBF", schemaFor(u"parts.DBF").definition,
               {{{"DELETEDX", false}}, {{"DELETEDX", false}}, {{"DELETEDX", false}}});
    {
        dbf::Table t;
        t.open(dataFolder, "parts.DBF");
        t.markDeleted(2);
    }
    setMaintenanceDate(QDate(2001, 2, 3));
    OpenAndValidateDatabase(state, store);
    state.StartupDone = true;
    std::promise<void> reading;
    std::atomic<bool> windowHadATurn{false};
    os::AsideTask aside;
    aside.start([&] {
        dbf::Table file;
        file.open(dataFolder, "parts.DBF");
        for (int r = 1; r <= file.recordCount(); ++r)
            file.read(r);
        reading.set_value();
        while (!windowHadATurn)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    reading.get_future().wait();
    QTimer::singleShot(50, [&windowHadATurn] { windowHadATurn = true; });
    boxes.clear();
    statusLog.clear();

    PackAndReindexAll(state, store);
    windowHadATurn = true;
    aside.await();

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(recordsInFile("parts.DBF"), 2);
    ASSERT_FALSE(statusLog.empty());
    EXPECT_EQ(statusLog.back(), std::make_pair(1, QStringLiteral("Pack and re-index completed")));
}

// A pack that fails (a full disk: here a file size limit) shows the engine's text with the system's
// reason and "Reindex failed", leaves that table as it was and the run goes on with the others.
// A pack writes, forces and renames on a thread of its own: while it is held up (a disk that takes its
// time), the caller goes on being told the progress, on the caller's own thread.
TEST_F(PackReindexTest, APackHeldUpByTheDiskLeavesTheCallerToldItsProgress)
{
    CloseAllTables(state, store);
    append("labor.dbf", {{{"DELETEDX", false}}, {{"DELETEDX", false}}});
    {
        dbf::Table t;
        t.open(dataFolder, "labor.dbf");
        t.markDeleted(1);
    }
    OpenAndValidateDatabase(state, store);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> told{0};
    std::atomic<bool> packedAside{false}, heldWhileTold{false};
    bool toldOnCaller = true;
    dbf::setMaintenanceStepHook([&](std::string_view step) {
        if (step != "written" || heldWhileTold)
            return;
        packedAside = std::this_thread::get_id() != caller;
        const int seen = told;
        for (int i = 0; i < 2000 && told < seen + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldWhileTold = told >= seen + 3;
    });
    PackAndReindexAll(state, store, {}, [&](std::int64_t, std::int64_t) {
        ++told;
        toldOnCaller = toldOnCaller && std::this_thread::get_id() == caller;
        return true;
    });
    dbf::setMaintenanceStepHook(nullptr);
    EXPECT_TRUE(packedAside);
    EXPECT_TRUE(heldWhileTold);
    EXPECT_TRUE(toldOnCaller);
    EXPECT_EQ(recordsInFile("labor.dbf"), 1);
}

// A table whose pack cannot be written (its new file may not grow: a full disk as this process sees it)
// is named with the reason and the run goes on; with room again the next run packs it. Runs everywhere,
// where the test on a small file system of its own cannot mount one.
TEST_F(PackReindexTest, AFailedPackIsReportedAndTheRunGoesOn)
{
    CloseAllTables(state, store);
    for (const char* table : {"mycomp.dbf", "labor.dbf"}) {
        append(table, {{{"DELETEDX", false}}, {{"DELETEDX", false}}});
        dbf::Table t;
        t.open(dataFolder, table);
        t.markDeleted(1);
    }
    setMaintenanceDate(QDate(2001, 2, 3));
    OpenAndValidateDatabase(state, store);
    // The first table packed is mycomp.dbf: its new file may not grow past 100 bytes.
    std::unique_ptr<test::FileSizeLimit> limit;
    int begun = 0;
    dbf::setMaintenanceStepHook([&](std::string_view step) {
        if (step == "begin" && ++begun == 1)
            limit = std::make_unique<test::FileSizeLimit>(100);
        else if (step == "begin")
            limit.reset();
    });
    PackAndReindexAll(state, store);
    dbf::setMaintenanceStepHook(nullptr);
    limit.reset();

    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
    EXPECT_EQ(boxes.shown()[0].text.section('\n', 0, 0), dbf::errorText(dbf::ErrorCode::WriteFailed));
    EXPECT_TRUE(boxes.shown()[0].text.section('\n', 1).contains(": File too large"))
        << boxes.shown()[0].text.toStdString();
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
    // Not complete: the table and the reason are named, and the date stays for the run to come again.
    ASSERT_GE(statusLog.size(), 2u);
    EXPECT_EQ(statusLog[statusLog.size() - 2],
              std::make_pair(0, QString("Not packed: mycomp.dbf (File too large)")));
    EXPECT_EQ(statusLog.back(), std::make_pair(1, QString("Pack and re-index not completed")));
    EXPECT_EQ(maintenanceDate(), QDate(2001, 2, 3));

    // With room again, the next run (from the Utilities tab, once started) packs it and is complete.
    state.StartupDone = true;
    expectTheNextRunToPack("mycomp.dbf", 1);
}

// On a full file system the table that cannot be written is named with the system's reason, the run
// is not called complete and the date stays; with space again the next run packs it.
TEST_F(PackReindexTest, AFullFileSystemLeavesTheTableNamedAndTheNextRunWithSpacePacksIt)
{
    CloseAllTables(state, store);
    test::SmallFileSystem disk(8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk.reason().toStdString();
    dataFolder = disk.path() + "/data";
    data::createDataDatabase(dataFolder);
    state.DataFolder = dataFolder;
    data::PointDatabases(state, store);
    std::vector<Record> items(3000, Record{{"DELETEDX", false}, {"DESC", QString(60, 'x')}});
    append("estimate.dbf", items);
    {
        dbf::Table t;
        t.open(dataFolder, "estimate.dbf");
        for (int r = 1; r <= 3000; r += 2)
            t.markDeleted(r);
    }
    const qint64 estimateSize = QFileInfo(dataFolder + "/estimate.dbf").size();
    ASSERT_GT(estimateSize, 1024 * 1024);
    // Room for the small tables' packs, not for the estimate items' half-size copy.
    disk.fill();
    QFile filler(disk.path() + "/filler");
    ASSERT_TRUE(filler.resize(filler.size() - 256 * 1024));
    setMaintenanceDate(QDate(2001, 2, 3));
    OpenAndValidateDatabase(state, store);
    state.StartupDone = true;
    boxes.clear();
    statusLog.clear();

    PackAndReindexAll(state, store);

    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
    EXPECT_TRUE(boxes.shown()[0].text.contains("estimate.dbf: No space left on device"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[1].text, "Reindex failed");
    ASSERT_GE(statusLog.size(), 2u);
    EXPECT_EQ(statusLog[statusLog.size() - 2],
              std::make_pair(0, QString("Not packed: estimate.dbf (No space left on device)")));
    EXPECT_EQ(statusLog.back(), std::make_pair(1, QString("Pack and re-index not completed")));
    EXPECT_EQ(maintenanceDate(), QDate(2001, 2, 3));
    EXPECT_EQ(recordsInFile("estimate.dbf"), 3000);

    ASSERT_TRUE(filler.remove());
    expectTheNextRunToPack("estimate.dbf", 1500);
    CloseAllTables(state, store);
}

// Work of this program that still holds a table when the wait for it ends is told as what it is, not
// as another workstation; an exclusive open refused for another reason is told with that reason.
TEST_F(PackReindexTest, ATableStillHeldByThisProgramsWorkOrRefusedIsToldAsWhatItIs)
{
    CloseAllTables(state, store);
    append("parts.DBF", {{{"DELETEDX", false}}, {{"DELETEDX", false}}});
    {
        dbf::Table t;
        t.open(dataFolder, "parts.DBF");
        t.markDeleted(1);
    }
    setMaintenanceDate(QDate(2001, 2, 3));
    OpenAndValidateDatabase(state, store);
    state.StartupDone = true;
    const auto oldLimit = dbf::setAsideWorkLimit(std::chrono::milliseconds(300));
    std::promise<void> holding;
    std::atomic<bool> release{false};
    os::AsideTask aside;
    aside.start([&] {
        dbf::Table file;
        file.open(dataFolder, "parts.DBF");
        holding.set_value();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    holding.get_future().wait();
    boxes.clear();
    statusLog.clear();

    PackAndReindexAll(state, store);
    release = true;
    aside.await();
    dbf::setAsideWorkLimit(oldLimit);

    const QString held = "still in use by work of this program that has not ended";
    EXPECT_EQ(recordsInFile("parts.DBF"), 2);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].text, "These tables were not packed or re-indexed, " + held +
                                         ":\nparts.DBF\n\nRun Pack and re-index again when it has ended.");
    ASSERT_GE(statusLog.size(), 2u);
    EXPECT_EQ(statusLog[statusLog.size() - 2], std::make_pair(0, "Not packed: parts.DBF (" + held + ")"));
    EXPECT_EQ(statusLog.back(), std::make_pair(1, QString("Pack and re-index not completed")));
    EXPECT_EQ(maintenanceDate(), QDate(2001, 2, 3));

    // Refused for a permission: the engine's text with the reason, nothing of another workstation.
    CloseAllTables(state, store);
    const QString parts = dataFolder + "/parts.DBF";
    // The folders of this test open to an ordinary user, the table itself not.
    const QString systemTemp = QFileInfo(QDir::tempPath()).path().section('/', 0, 1);
    for (QDir up(dataFolder); up.absolutePath() != systemTemp && up.absolutePath().length() > 1; up.cdUp())
        ASSERT_TRUE(QFile::setPermissions(
            up.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(parts, QFile::ReadOwner));
    boxes.clear();
    {
        const test::OrdinaryFileRights ordinary;
        ASSERT_TRUE(test::OrdinaryFileRights::held());
        EXPECT_EQ(PackAndReindexTable(state, store.PartsTable4, "parts"), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(parts, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
    EXPECT_TRUE(boxes.shown()[0].text.contains("Permission denied")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[1].text, "Reindex failed");
    EXPECT_EQ(recordsInFile("parts.DBF"), 2);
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
    QProcess elsewhere;
    elsewhere.setProgram(QStringLiteral(DBF_PEER_PROCESS));
    elsewhere.setArguments({"hold-all", parameters, "cest.DBF"});
    elsewhere.start();
    ASSERT_TRUE(elsewhere.waitForReadyRead(10000));
    ASSERT_EQ(elsewhere.readLine().trimmed(), "ready") << elsewhere.readAllStandardError().toStdString();
    EXPECT_EQ(
        SortTableInPlace(state, store.ParametersDatabase, store.CestTable, {{fieldNumber("CODE"), false}}),
        0);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
    elsewhere.closeWriteChannel();
    EXPECT_TRUE(elsewhere.waitForFinished(10000));
}

// An open of the table this program holds itself lets go of it for the sort and holds the sorted
// file afterwards.
TEST_F(SortInPlaceTest, ThisProgramsOwnOpenOfTheTableLetsGoForTheSort)
{
    dbf::Table own;
    own.open(parameters, "cest.DBF");
    EXPECT_EQ(
        SortTableInPlace(state, store.ParametersDatabase, store.CestTable, {{fieldNumber("CODE"), false}}),
        1);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 1, 4, 5}));
    ASSERT_TRUE(own.isOpen());
    own.read(1);
    EXPECT_EQ(own.text("CODE"), "A");
}

} // namespace
} // namespace costrel::data
