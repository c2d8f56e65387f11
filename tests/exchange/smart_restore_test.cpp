/*
 * Drives the restore command end to end against the fixture's real data folder. Each test writes
 * live tables and archives them, either with the fixture's backUp or with an LhaWriter built by
 * hand. It then changes the live tables, runs SmartRestore through restore or restoreYes, and
 * checks the tables on disk, the recorded message boxes, the status panels and the hook steps.
 * Boxes are answered in advance by queuing buttons on the recorder. Extractions are removed on
 * another thread, so tests that inspect the restore folder first call WaitForExtractionRemovals.
 */
#include "exchange/smart_restore.h"

#include "exchange/restored_table_merge.h"
#include "exchange/win7_advice.h"
#include "restore_fixture.h"
#include "support/pipe_in_place.h"
#include "support/tables_held_elsewhere.h"
#include "support/write_limits.h"

#include "platform/lha/lha_writer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <iostream>
#include <memory>
#include <sys/resource.h>

namespace costrel::exchange {
namespace {

using test::Record;
using widgets::MessageButton;

// Stamps of 2020: single precision cannot tell apart values less than 64 seconds from each other.
constexpr double Base = 600'000'000.0;

// Builds a parts record with ORGID 11 and CREATION 7, so a test can tell whether the restore
// stamped the fixture's organization id 4242 on a record and whether it kept its creation value;
// appended records are expected with CREATION 0.
Record part(qint64 id, const char* desc, double update, bool deleted = false, double creation = 7)
{
    return {{"PARTID", id},        {"DESC", desc}, {"UPDATE", update},
            {"DELETEDX", deleted}, {"ORGID", 11},  {"CREATION", creation}};
}

// Adds RestoreHooks to RestoreFixture. Each hook records its name in steps, so a test can assert
// which window refreshes ran, and that none did when a restore was refused.
class SmartRestoreTest : public test::RestoreFixture {
protected:
    SmartRestoreTest()
    {
        // Grants administrator rights without asking, so the rights check never stops a restore
        // here; the rights test replaces this hook to see the refusal.
        hooks.CheckAdministrator = [this](const QString&) { state.IsAdministrator = true; };
        // step(name) returns a hook that only records name; the inner lambda keeps the const char*
        // itself, so only string literals are passed to it.
        auto step = [this](const char* name) { return [this, name] { steps << name; }; };
        // Records the step and also really closes the data module's tables. Several tests replace
        // this hook, because this is the point at which they inspect the extraction or lower the
        // file size limit.
        hooks.CloseAllTables = [this] {
            steps << "CloseAllTables";
            data::CloseAllTables(state, store);
        };
        hooks.OpenAndValidateDatabase = step("OpenAndValidateDatabase");
        hooks.SetDefaultNamesClick = step("SetDefaultNamesClick");
        hooks.PackAndReindexAll = step("PackAndReindexAll");
        hooks.LoadCostBasisNames = step("LoadCostBasisNames");
        hooks.ApplyEstimateFields = step("ApplyEstimateFields");
        hooks.FitGridColumns = step("FitGridColumns");
        hooks.ShowFirstRecords = step("ShowFirstRecords");
        hooks.RefreshCatalog = step("RefreshCatalog");
        hooks.RefreshBidView = step("RefreshBidView");
        hooks.ShowDriveSpace = step("ShowDriveSpace");
        hooks.ResetSortChoices = step("ResetSortChoices");
    }

    // A new SmartRestore is built for each call over the fixture's shared state, store and hooks,
    // with SelectedFile answering the given path.
    void restore(const QString& path)
    {
        hooks.SelectedFile = [path] { return path; };
        SmartRestore(state, store, hooks).RestoreClick();
    }
    // Queues two Yes answers that the recorder hands to the first two boxes: the restore
    // confirmation and the question whether other copies are closed.
    void restoreYes(const QString& path)
    {
        boxes.answerNext(MessageButton::Yes);
        boxes.answerNext(MessageButton::Yes);
        restore(path);
    }

    // A backup whose parts table holds `count` parts (ids from 1, stamped Base); the live parts table is
    // then given `liveRows`.
    QString backUpParts(int count, const char* desc, const std::vector<Record>& liveRows)
    {
        // Builds count parts with ids 1..count, all stamped Base; for example, count 3 gives ids
        // 1, 2 and 3.
        std::vector<Record> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back(part(i, desc, Base));
        writeTable("parts.DBF", rows);
        const QString archive = backUp();
        // The archive is already written, so replacing the live table here leaves the backup's
        // copy as it was and those parts exist only in the archive.
        writeTable("parts.DBF", liveRows);
        return archive;
    }

    // What the panel says once everything is done.
    QString lastStatus(int panel) const
    {
        // Walks the log from its end, so the text returned is the last one shown on that panel; an
        // empty string means the panel never got one.
        for (auto it = statusLog.rbegin(); it != statusLog.rend(); ++it)
            if (it->first == panel)
                return it->second;
        return {};
    }

    bool statusShown(int panel, const QString& text) const
    {
        // True if the exact panel and text pair was shown at any time during the restore, not only
        // last.
        return std::find(statusLog.begin(), statusLog.end(), std::make_pair(panel, text)) != statusLog.end();
    }

    // Filled in by the constructor; a test may swap single hooks before calling restore.
    RestoreHooks hooks;
};

// The backup's parts against the live ones, each key with the outcome the merge must give.
// The live parts as an independent dBASE reader sees them: PARTID -> [DESC, UPDATE, DELETEDX, ORGID],
// records deleted in the file left out.
QJsonObject PartsByDbfread(const QString& folder)
{
    // The script finds the parts file whatever the case of its name and reads it with dbfread.
    // ignore_missing_memofile lets it open a table whose memo file is absent. It prints one JSON
    // object keyed by PARTID as text.
    const QString script = QStringLiteral(R"(
import json, os, sys
from dbfread import DBF
folder = sys.argv[1]
name = [n for n in os.listdir(folder) if n.lower() == 'parts.dbf'][0]
rows = {}
for r in DBF(os.path.join(folder, name), ignore_missing_memofile=True):
    rows[str(r['PARTID'])] = [r['DESC'], r['UPDATE'], r['DELETEDX'], r['ORGID']]
print(json.dumps(rows))
)");
    QProcess python;
    // If the interpreter does not finish within a minute or exits nonzero, the test fails with its
    // stderr and an empty object is returned, so any later size checks fail as well.
    python.start("/usr/bin/python3", {"-c", script, folder});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "dbfread failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    // Keys are PARTID as Python prints them, such as "100", which is why callers compare against
    // string lists.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// One key of the merge test. An empty backup or live means the key is absent from that table;
// outcome states what the merged live table must show for that key.
struct PartCase {
    const char* what;
    qint64 id;
    std::optional<Record> backup, live;
    enum Outcome { Overwritten, Stays, Appended, Absent } outcome;
};

TEST_F(SmartRestoreTest, MergesPartsNewerWinsAndAppendsNewKeys)
{
    // Stamps are offsets in seconds from Base. A backup record replaces the live one only when its
    // UPDATE is strictly greater: Base+100 beats Base+50, but an equal Base+100 keeps the live
    // record. Case 6 shows that a 30 second lead still wins, although the two stamps are equal in
    // single precision.
    const std::vector<PartCase> cases{
        {"newer in backup", 1, part(1, "backup", Base + 100), part(1, "live", Base + 50),
         PartCase::Overwritten},
        {"equal stamps", 2, part(2, "backup", Base + 100), part(2, "live", Base + 100), PartCase::Stays},
        {"older in backup", 3, part(3, "backup", Base + 100), part(3, "live", Base + 200), PartCase::Stays},
        {"only in backup", 4, part(4, "backup", Base), std::nullopt, PartCase::Appended},
        {"deleted in backup, not live", 5, part(5, "backup", Base, true), std::nullopt, PartCase::Absent},
        {"30 s newer (same in single precision)", 6, part(6, "backup", Base + 30), part(6, "live", Base),
         PartCase::Overwritten},
        {"deleted later in backup", 7, part(7, "backup", Base + 500, true), part(7, "live", Base),
         PartCase::Overwritten},
        {"only live", 8, std::nullopt, part(8, "live", Base), PartCase::Stays},
    };
    // All cases share one table, and each key goes into the backup rows, the live rows, or both.
    std::vector<Record> backupRows, liveRows;
    for (const PartCase& c : cases) {
        if (c.backup)
            backupRows.push_back(*c.backup);
        if (c.live)
            liveRows.push_back(*c.live);
    }
    // The backup rows are archived first; the live rows then replace them, so the live table holds
    // exactly the live side of each case.
    writeTable("parts.DBF", backupRows);
    const QString archive = backUp();
    writeTable("parts.DBF", liveRows);

    restoreYes(archive);

    // readTable drops records deleted in the file, so key 5 (deleted in the backup, absent live)
    // must not appear at all.
    const auto rows = readTable("parts.DBF");
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap* row = withKey(rows, "PARTID", c.id);
        if (c.outcome == PartCase::Absent) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        switch (c.outcome) {
        // An overwritten record takes the backup's fields, the restore's stamp and the live
        // organization id 4242. It keeps CREATION 7 and carries the backup's DELETEDX (index 3 of
        // the record), so key 7 remains in the table, marked deleted only by that field.
        case PartCase::Overwritten:
            EXPECT_EQ(row->value("DESC").toString(), "backup");
            EXPECT_DOUBLE_EQ(row->value("UPDATE").toDouble(), now());
            EXPECT_EQ(row->value("ORGID").toLongLong(), 4242);
            EXPECT_EQ(row->value("DELETEDX").toBool(), c.backup->at(3).second.toBool());
            EXPECT_DOUBLE_EQ(row->value("CREATION").toDouble(), 7);
            break;
        case PartCase::Stays:
            EXPECT_EQ(row->value("DESC").toString(), "live");
            EXPECT_EQ(row->value("ORGID").toLongLong(), 11);
            break;
        // An appended record has no live CREATION to keep, so CREATION is expected to be 0, and
        // DELETEDX false.
        case PartCase::Appended:
            EXPECT_EQ(row->value("DESC").toString(), "backup");
            EXPECT_DOUBLE_EQ(row->value("UPDATE").toDouble(), now());
            EXPECT_EQ(row->value("ORGID").toLongLong(), 4242);
            EXPECT_DOUBLE_EQ(row->value("CREATION").toDouble(), 0);
            EXPECT_FALSE(row->value("DELETEDX").toBool());
            break;
        case PartCase::Absent:
            break;
        }
    }
    // Seven of the eight keys remain; only key 5 is missing.
    EXPECT_EQ(rows.size(), 7u);

    // An independent reader sees the same records.
    const QJsonObject read = PartsByDbfread(dataFolder);
    EXPECT_EQ(read.size(), 7);
    // Each record read by this program must have a dbfread entry of four values agreeing in
    // description, stamp, deletion field and organization id.
    for (const QVariantMap& row : rows) {
        const QJsonArray other = read.value(row.value("PARTID").toString()).toArray();
        ASSERT_EQ(other.size(), 4) << row.value("PARTID").toLongLong();
        EXPECT_EQ(other[0].toString(), row.value("DESC").toString());
        EXPECT_DOUBLE_EQ(other[1].toDouble(), row.value("UPDATE").toDouble());
        EXPECT_EQ(other[2].toBool(), row.value("DELETEDX").toBool());
        EXPECT_EQ(other[3].toInteger(), row.value("ORGID").toLongLong());
    }
}

TEST_F(SmartRestoreTest, RefreshesEveryViewOnceAndClosesTheWindowForARestart)
{
    // An archive of the freshly created data folder is enough here: the test is about the steps
    // and boxes, not merged contents.
    const QString archive = backUp();
    restoreYes(archive);

    // Every view of the window shows the restored database; the window then closes.
    QStringList expected{"CloseAllTables",     "OpenAndValidateDatabase", "PackAndReindexAll",
                         "LoadCostBasisNames", "ApplyEstimateFields",     "FitGridColumns",
                         "ShowFirstRecords",   "RefreshCatalog",          "RefreshBidView",
                         "ShowDriveSpace",     "ResetSortChoices",        "CloseMainWindow"};
    // Comparing sorted copies checks that each step ran exactly once without fixing their order;
    // only CloseMainWindow's place, last, is checked.
    QStringList ran = steps;
    ran.sort();
    expected.sort();
    EXPECT_EQ(ran, expected);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), "CloseMainWindow");
    // Three boxes in all: the confirmation, whose default button is No, the advisory question, and
    // the restart warning.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text, "Restore " + archive);
    EXPECT_EQ(boxes.shown()[0].caption, "Restore");
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::No);
    EXPECT_EQ(boxes.shown()[1].text, "Are all other Costrel Works copies closed down ?");
    EXPECT_EQ(boxes.shown()[1].caption, "Restore advisory");
    EXPECT_EQ(boxes.shown()[2].text, "Please restart Costrel Works normally");
    EXPECT_EQ(boxes.shown()[2].caption, "Advisory");
    EXPECT_EQ(boxes.shown()[2].icon, widgets::MessageIcon::Warning);
    // Panel 0 shows the step in progress and panel 1 the result, as the later tests also read
    // them.
    EXPECT_TRUE(statusShown(0, "Scanning"));
    EXPECT_TRUE(statusShown(0, "Completed backup file scan"));
    EXPECT_TRUE(statusShown(0, "Checking bid.dbf"));
    EXPECT_TRUE(statusShown(0, "Appending estimate.dbf"));
    EXPECT_TRUE(statusShown(0, "Restoring"));
    EXPECT_TRUE(statusShown(1, "Completed database update"));
    EXPECT_FALSE(state.ArchiveIsBackup);
}

TEST_F(SmartRestoreTest, ProgressCountsTheRestoredRecords)
{
    // Three parts in the backup and none live, so the progress on panel 1 runs from 1 of 3 to 3 of
    // 3.
    const QString archive = backUpParts(3, "p", {});
    restoreYes(archive);
    EXPECT_TRUE(statusShown(1, "Record 1 of 3"));
    EXPECT_TRUE(statusShown(1, "Record 3 of 3"));
}

TEST_F(SmartRestoreTest, MyCompanyWithAnotherIdKeepsOnlyTheBackupsRecord)
{
    // Backup and live have different CID values and the live record is newer. The result still
    // holds only the backup's record, so this table is replaced, not merged by key.
    writeTable("mycomp.dbf", {{{"CID", 10}, {"MYCOMPY", "Backup Ltd"}, {"UPDATE", Base}}});
    const QString archive = backUp();
    writeTable("mycomp.dbf", {{{"CID", 20}, {"MYCOMPY", "Live Ltd"}, {"UPDATE", Base + 5000}}});

    restoreYes(archive);

    const auto rows = readTable("mycomp.dbf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("CID").toLongLong(), 10);
    EXPECT_EQ(rows[0].value("MYCOMPY").toString(), "Backup Ltd");
}

TEST_F(SmartRestoreTest, ABackupWithoutRatesLeavesTheLiveRatesAlone)
{
    writeTable("rates.DBF", {{{"RATEID", 1}, {"DESC", "backup"}, {"UPDATE", Base + 900}}});
    // Rates are changed before archiving and then left out of the archive, so any write to the
    // live rates would show up as changed bytes.
    const QString archive = backUp({"rates"});
    writeTable("rates.DBF", {{{"RATEID", 1}, {"DESC", "live"}, {"UPDATE", Base}}});
    // Whole-file bytes are compared, not records, so even a rewrite holding the same records would
    // fail the test.
    const QByteArray before = [&] {
        QFile f(dbf::resolveTablePath(dataFolder, "rates.DBF"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    restoreYes(archive);

    QFile after(dbf::resolveTablePath(dataFolder, "rates.DBF"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(SmartRestoreTest, AnOlderStructureInTheBackupIsUpgradedBeforeTheMerge)
{
    // The older structure is the current schema without ITEMLID; writeTable given this definition
    // writes labor.dbf in that layout, and the archive carries it.
    dbf::TableDef older = data::schemaFor(u"labor.dbf").definition;
    std::erase_if(older.fields, [](const dbf::FieldDef& f) { return f.name == "ITEMLID"; });
    writeTable("labor.dbf", {{{"LABORID", 3}, {"DESC", "old labor"}, {"UPDATE", Base}}}, dataFolder, &older);
    const QString archive = backUp();
    // The live labor table is emptied, so the single record found after the restore can only come
    // from the backup.
    writeTable("labor.dbf", {});

    restoreYes(archive);

    const auto rows = readTable("labor.dbf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("DESC").toString(), "old labor");
    EXPECT_TRUE(rows[0].contains("ITEMLID"));
    // The live file ends with as many fields as the current schema, so the restored copy was
    // widened rather than copied as it stood.
    EXPECT_EQ(dbf::readStructure(dataFolder, "labor.dbf").fields.size(),
              data::schemaFor(u"labor.dbf").definition.fields.size());
}

TEST_F(SmartRestoreTest, ALiveTableThatCannotBeOpenedIsReplacedByTheRestoredCopy)
{
    writeTable("estnames.dbf", {{{"PID", 1}, {"NAME", "Ann"}}, {{"PID", 2}, {"NAME", "Bo"}}});
    const QString archive = backUp();
    // The live estnames file is overwritten with text so that it cannot be opened as a table; its
    // tag file, if there is one, is left as it was.
    QFile damaged(dbf::resolveTablePath(dataFolder, "estnames.dbf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a table at all");
    damaged.close();
    // Read before the restore, so the kept copy of the tag file can be compared byte for byte;
    // this is empty if there is no tag file.
    const QByteArray tags = [this] {
        QFile f(dataFolder + "/estnames.ctg");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    restoreYes(archive);

    const auto rows = readTable("estnames.dbf");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value("NAME").toString(), "Bo");
    // The damaged files are kept beside the table, its tag file too, and named in one box before
    // the restart advice.
    QFile kept(dataFolder + "/estnames.dbf.damaged-20260302-091540");
    // The suffix is built from the fixture's still clock, date and time to the second, so the kept
    // name is fixed.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "not a table at all");
    QFile keptTags(dataFolder + "/estnames.ctg.damaged-20260302-091540");
    ASSERT_TRUE(keptTags.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptTags.readAll(), tags);
    const QStringList texts = boxes.texts();
    ASSERT_FALSE(texts.isEmpty());
    // The kept-files box is the last but one, with the restart advice after it.
    EXPECT_EQ(texts[texts.size() - 2], "The damaged files of these tables were kept: \n"
                                       "estnames.dbf.damaged-20260302-091540\n"
                                       "estnames.ctg.damaged-20260302-091540");
    EXPECT_EQ(texts.back(), SmartRestore::RestartAdvice);
}

// A damaged table is kept beside itself before the backup's copy replaces it. A named pipe among its
// files (the table's own name, or its tag file's) is refused at once, never waited on: the table is
// named as not restored with the pipe, and the live files are left as they stand.
TEST_F(SmartRestoreTest, APipeAmongADamagedTablesFilesIsRefusedWithoutAWait)
{
    struct PipeCase {
        const char* what;
        const char* pipe; // beside the data, where one of the table's files belongs
    };
    // Each case puts the named pipe at a different one of the table's files. The table is damaged
    // as before, so the restore takes the keep-then-replace path.
    const PipeCase cases[] = {
        {"the table itself", "estnames.dbf"},
        {"its tag file", "estnames.ctg"},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeTable("estnames.dbf", {{{"PID", 1}, {"NAME", "Ann"}}});
        const QString archive = backUp();
        const QString table = dbf::resolveTablePath(dataFolder, "estnames.dbf");
        {
            QFile damaged(table);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("not a table at all");
        }
        const QString pipePath = dataFolder + "/" + c.pipe;
        // Any file at that name, such as an existing tag file, is removed first so the pipe can be
        // made in its place.
        QFile::remove(pipePath);
        costrel::test::PipeInPlace pipe(pipePath);
        ASSERT_TRUE(pipe.made());
        // Boxes left from the previous case are cleared, so the checks below see only this
        // restore's boxes.
        boxes.clear();

        restoreYes(archive);

        EXPECT_FALSE(pipe.waitedOn());
        const QString failures = boxes.texts().join("\n");
        EXPECT_TRUE(failures.contains("estnames.dbf was not restored")) << failures.toStdString();
        EXPECT_TRUE(failures.contains(pipePath + ": a named pipe, not a file")) << failures.toStdString();
        // Neither a kept-files box nor any .damaged copy may appear: keeping is all or nothing
        // across a table's files.
        EXPECT_FALSE(failures.contains("were kept")) << failures.toStdString();
        EXPECT_TRUE(QDir(dataFolder).entryList({"estnames.*.damaged-*"}).isEmpty())
            << "no copy is left of a table whose files could not all be kept";
        // The pipe and the damaged table are removed, so the next case starts from a normal table
        // written by writeTable.
        QFile::remove(pipePath);
        QFile::remove(table);
    }
}

// An archive may hold anything; only the files of the restored tables are ever extracted, so a
// planted commit marker or any other file never reaches the disk.
TEST_F(SmartRestoreTest, OnlyTheRestoredTablesFilesAreExtracted)
{
    // Only this one part is live when the table files are archived, so the restore must give back
    // exactly one record.
    writeTable("parts.DBF", {part(1, "backup", Base)});
    const QString victim = folder.write("victim.txt", "keep me");
    const QString archive = backupFolder + "/CWXData_planted.zip";
    {
        lha::LhaWriter writer(archive);
        for (const QString& name : FilesToBackUp(dataFolder, "CWXData"))
            writer.addFile(dataFolder + "/" + name, name);
        // The planted commit entry holds a remove line naming victim.txt; if it reached the disk
        // and were acted on, the victim file would be gone or changed.
        writer.addData("parts.DBF.commit", "remove\t" + victim.toUtf8() + "\n", QDateTime());
        writer.addData("payload.txt", "#!/bin/sh\n", QDateTime());
        writer.addData("parts.DBF.new", "not a table", QDateTime());
        writer.finish();
    }
    writeTable("parts.DBF", {});
    // What the extraction holds, looked at once it is done (the tables are closed for the merge then).
    QStringList extracted, files;
    // Replaced so that, when the tables are closed for the merge, the single restore-* folder and
    // the files in it are recorded before the real close.
    hooks.CloseAllTables = [&] {
        extracted = QDir(restoreFolder).entryList({"restore-*"}, QDir::Dirs);
        if (extracted.size() == 1)
            files = QDir(restoreFolder + "/" + extracted[0]).entryList(QDir::Files | QDir::Hidden);
        data::CloseAllTables(state, store);
    };

    restoreYes(archive);

    EXPECT_EQ(readTable("parts.DBF").size(), 1u);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    ASSERT_EQ(extracted.size(), 1);
    // None of the three planted names may appear among the extracted files, while the parts table
    // must.
    EXPECT_TRUE(files.filter(QRegularExpression("commit|payload|\\.new$")).isEmpty())
        << files.join(",").toStdString();
    EXPECT_TRUE(files.contains("parts.DBF"));
    EXPECT_TRUE(boxes.texts().contains(SmartRestore::RestartAdvice));
}

// A merge the system stops part way (here a file size limit standing in for a full disk) is reported
// with its reason, and the live table is left exactly as it was.
TEST_F(SmartRestoreTest, AFailedMergeIsReportedAndLeavesTheLiveTableAsItWas)
{
    const QString archive = backUpParts(40, "backup", {part(100, "live", Base)});
    const QString live = dbf::resolveTablePath(dataFolder, "parts.DBF");
    QFile before(live);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    // With SIGXFSZ ignored, a write past the limit fails with the error "File too large" instead
    // of ending the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The limit is the live file's current size, so any write that grows the parts table fails,
    // while the extraction done before this hook is not affected.
    hooks.CloseAllTables = [&] {
        steps << "CloseAllTables";
        data::CloseAllTables(state, store);
        rlimit capped = old; // once the archive is extracted: the live parts may not grow
        capped.rlim_cur = static_cast<rlim_t>(bytes.size());
        setrlimit(RLIMIT_FSIZE, &capped);
    };
    // The limit is lifted at the next step, and once more after the restore in case that step
    // never ran.
    hooks.OpenAndValidateDatabase = [&] {
        setrlimit(RLIMIT_FSIZE, &old);
        steps << "OpenAndValidateDatabase";
    };
    restoreYes(archive);
    setrlimit(RLIMIT_FSIZE, &old);

    const QStringList texts = boxes.texts();
    // Exactly one box must name the parts table with the system's reason; the live file must then
    // match its old bytes, and dbfread must see only key 100.
    const QStringList failed = texts.filter("parts.dbf was not restored: ");
    ASSERT_EQ(failed.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(failed[0].contains("File too large")) << failed[0].toStdString();
    QFile after(live);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    const QJsonObject byDbfread = PartsByDbfread(dataFolder);
    EXPECT_EQ(byDbfread.keys(), QStringList{"100"});
}

// Every table held by another copy: one box names them all; nothing was restored, so there is no
// "Completed database update" and no restart, and the status bar says nothing was restored.
TEST_F(SmartRestoreTest, TablesHeldByAnotherCopyAreNamedInOneBox)
{
    const QString archive = backUp();
    QStringList names;
    // Collects each table in the restore list that exists in the data folder, once even if the
    // list names it twice.
    for (const RestoreTableEntry& entry : RestoreTableList()) {
        if (!dbf::tableExists(dataFolder, entry.file) || names.contains(entry.file))
            continue;
        names << entry.file;
    }
    // More than ten tables, so the one box must list them all, not only the first.
    ASSERT_GT(names.size(), 10);
    costrel::test::TablesHeldElsewhere held(QStringLiteral(DBF_PEER_PROCESS), dataFolder, names);
    // holding() is checked first, so that a failure to hold the tables cannot pass as a restore
    // that left them alone.
    ASSERT_TRUE(held.holding());

    restoreYes(archive);

    // The first two boxes are the confirmation and the advisory question; exactly one box follows
    // them.
    const QStringList texts = boxes.texts().mid(2);
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_EQ(texts[0], "These tables are open in another copy of Costrel Works and were not restored: \n" +
                            names.join("\n"));
    EXPECT_FALSE(statusShown(1, "Completed database update"));
    EXPECT_EQ(lastStatus(0), "Database not updated");
    EXPECT_EQ(lastStatus(1), "No table of the backup was restored");
    EXPECT_FALSE(steps.contains("CloseMainWindow"));
    EXPECT_FALSE(steps.contains("PackAndReindexAll"));
}

TEST_F(SmartRestoreTest, ATableHeldByAnotherCopyIsReportedAndLeftAlone)
{
    // estnames holds Ann in the archive and Live on disk; held while the restore runs, it must
    // still read Live afterwards.
    writeTable("estnames.dbf", {{{"PID", 1}, {"NAME", "Ann"}}});
    const QString archive = backUp();
    writeTable("estnames.dbf", {{{"PID", 2}, {"NAME", "Live"}}});
    costrel::test::TablesHeldElsewhere held(QStringLiteral(DBF_PEER_PROCESS), dataFolder, {"estnames.dbf"});
    ASSERT_TRUE(held.holding());

    restoreYes(archive);
    // Released only after the restore, so the table was held throughout it.
    held.release();

    const auto rows = readTable("estnames.dbf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("NAME").toString(), "Live");
    EXPECT_TRUE(boxes.texts().contains(
        "These tables are open in another copy of Costrel Works and were not restored: \nestnames.dbf"));
    // The other tables were restored; the status bar names the one that was not.
    EXPECT_EQ(lastStatus(0), "Not restored: estnames.dbf");
    EXPECT_EQ(lastStatus(1), "Completed database update");
}

TEST_F(SmartRestoreTest, StaleFilesInTheRestoreFolderAreNeverMerged)
{
    // Parts is left out of the archive, and stale parts tables are placed both in the restore
    // folder itself and in a restore-old folder. The live parts stay empty only if neither is
    // picked up.
    const QString archive = backUp({"parts"});
    QDir().mkpath(restoreFolder);
    writeTable("parts.DBF", {part(99, "stale", Base)}, restoreFolder);
    QDir().mkpath(restoreFolder + "/restore-old");
    writeTable("parts.DBF", {part(98, "stale", Base)}, restoreFolder + "/restore-old");

    restoreYes(archive);

    EXPECT_TRUE(readTable("parts.DBF").empty());
}

TEST_F(SmartRestoreTest, TableFilesAreFoundWhateverTheirCase)
{
    // The archive holds "PARTS.DBF"; the list names "parts.dbf"; the live file is "parts.DBF".
    writeTable("parts.DBF", {part(1, "backup", Base)});
    QDir data(dataFolder);
    // Renaming before backUp puts the upper-case name in the archive; renaming back gives the live
    // file its usual name.
    data.rename("parts.DBF", "PARTS.DBF");
    const QString archive = backUp();
    data.rename("PARTS.DBF", "parts.DBF");
    writeTable("parts.DBF", {});

    restoreYes(archive);

    ASSERT_EQ(readTable("parts.DBF").size(), 1u);
    // Both names existing at once would mean the restore wrote a second file beside the live one,
    // which a case-sensitive file system allows.
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/PARTS.DBF") &&
                 QFileInfo::exists(dataFolder + "/parts.DBF"));
}

// One refused restore: the file chosen, the answers queued, the first line of each expected box,
// and a status pair to find, where an empty text means none is checked.
struct Refusal {
    const char* what;
    QString fileName;
    QList<MessageButton> answers;
    QStringList boxTexts;
    std::pair<int, QString> lastStatus;
};

TEST_F(SmartRestoreTest, RefusalsRestoreNothing)
{
    writeTable("parts.DBF", {part(1, "backup", Base)});
    const QString archive = backUp();
    writeTable("parts.DBF", {});
    // Copies of the valid archive under an upper-case extension and under another extension; both
    // cases end with nothing restored.
    const QString upper = backupFolder + "/CWXData_upper.ZIP";
    const QString tablet = backupFolder + "/CWXData_tablet.bcw";
    QFile::copy(archive, upper);
    QFile::copy(archive, tablet);
    // 4000 bytes of filler, which is not an archive at all.
    const QString refused = backupFolder + "/CWXData_bad.zip";
    {
        QFile bad(refused);
        bad.open(QIODevice::WriteOnly);
        bad.write(QByteArray(4000, 'x'));
    }
    const QString question = "Are all other Costrel Works copies closed down ?";
    const std::vector<Refusal> cases{
        {"no file", "", {}, {"Select a backup file"}, {}},
        {"No to the first question", archive, {MessageButton::No}, {"Restore " + archive}, {}},
        {"No to the second question",
         archive,
         {MessageButton::Yes, MessageButton::No},
         {"Restore " + archive, question},
         {1, "on the network before restoring."}},
        {"upper-case extension",
         upper,
         {MessageButton::Yes, MessageButton::Yes},
         {"Restore " + upper, question},
         {}},
        {"tablet backup",
         tablet,
         {MessageButton::Yes, MessageButton::Yes},
         {"Restore " + tablet, question, "Windows Costrel Works does not process Ipad backup files"},
         {}},
        {"refused archive",
         refused,
         {MessageButton::Yes, MessageButton::Yes},
         {"Restore " + refused, question, "Check backup file selection"},
         {0, "Invalid backup file"}},
    };
    // Boxes, steps and status are cleared for each case, so each checks only its own restore; the
    // parts table must stay empty every time.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        steps.clear();
        statusLog.clear();
        for (MessageButton b : c.answers)
            boxes.answerNext(b);
        restore(c.fileName);
        QStringList firstLines; // a refused archive's box gives the reason on the lines after
        for (const QString& text : boxes.texts())
            firstLines << text.section('\n', 0, 0);
        EXPECT_EQ(firstLines, c.boxTexts);
        // No hook ran, so no table was closed or refreshed.
        EXPECT_TRUE(steps.isEmpty()) << steps.join(",").toStdString();
        EXPECT_TRUE(readTable("parts.DBF").empty());
        if (!c.lastStatus.second.isEmpty()) {
            EXPECT_TRUE(statusShown(c.lastStatus.first, c.lastStatus.second));
        }
    }
    // Nothing extracted for the refused archive.
    WaitForExtractionRemovals();
    // Every restore-* folder, including the one made for the refused archive, must be gone once
    // the background removals end.
    EXPECT_TRUE(QDir(restoreFolder).entryList({"restore-*"}, QDir::Dirs).isEmpty());
}

// A parts table in the backup whose header does not agree with its size (its header length raised, as
// by damage) is skipped and named in the final box, before the restart advice: nothing of it reaches
// the live table. A header that another dBASE program padded past its field list, sizes agreeing,
// is restored.
TEST_F(SmartRestoreTest, ADamagedTableInTheBackupIsSkippedAndNamed)
{
    // Two parts and one labor record; the labor table shows whether the rest of the backup came
    // back while parts was refused.
    writeTable("parts.DBF", {part(1, "backup one", Base), part(2, "backup two", Base)});
    writeTable("labor.dbf", {{{"LABORID", 5}, {"DESC", "from the backup"}, {"UPDATE", Base}}});
    // pristine keeps an untouched copy of the data folder; each case copies it into backup-data
    // and damages only that copy's parts file.
    const QString pristine = folder.file("pristine"), backup = folder.file("backup-data");
    QDir().mkpath(pristine);
    for (const QString& name : QDir(dataFolder).entryList(QDir::Files))
        QFile::copy(dataFolder + "/" + name, pristine + "/" + name);
    const struct {
        const char* what;
        int raise; // added to the header length
        bool pad;  // bytes inserted after the field list as well
        bool restored;
    } cases[] = {
        // The first record's deletion flag taken into the header: the size still agrees, every record
        // would be read one byte off.
        {"header length + 1", 1, false, false},    {"header length + 10", 10, false, false},
        {"header length + 40", 40, false, false},  {"header length + 100", 100, false, false},
        {"header length 65535", -1, false, false}, {"header padded by another program", 263, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(backup).removeRecursively();
        QDir().mkpath(backup);
        for (const QString& name : QDir(pristine).entryList(QDir::Files))
            QFile::copy(pristine + "/" + name, backup + "/" + name);
        const QString partsFile = dbf::resolveTablePath(backup, "parts.DBF");
        QFile f(partsFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // Bytes 8 and 9 hold the header length, low byte first, as in the dBASE file layout.
        const int length = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        // A raise of -1 stands for the largest value, 65535; otherwise the length grows by raise,
        // so a header of 300 raised by 10 gives 310.
        const int raised = c.raise < 0 ? 65535 : length + c.raise;
        // For padding, raise zero bytes are inserted where the records began, so the file grows as
        // much as the header and the sizes still agree.
        if (c.pad)
            bytes.insert(length, QByteArray(c.raise, '\0'));
        bytes[8] = char(raised & 0xFF);
        bytes[9] = char(raised >> 8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const QString archive = backupFolder + "/CWXData_damaged.zip";
        QFile::remove(archive);
        {
            // Archived as the files stand: the program's own backups leave out a table they cannot read
            // whole, but a backup may come from elsewhere.
            lha::LhaWriter writer(archive);
            // Entries come from the damaged copy in name order, added directly rather than chosen
            // by FilesToBackUp.
            for (const QString& name : QDir(backup).entryList(QDir::Files, QDir::Name)) {
                QFile file(backup + "/" + name);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                writer.addData(name, file.readAll(), {});
            }
            writer.finish();
        }

        // Before each restore, the live parts hold key 100 only and labor is emptied.
        writeTable("parts.DBF", {part(100, "live", Base)});
        writeTable("labor.dbf", {});
        boxes.clear();
        restoreYes(archive);

        const QJsonObject live = PartsByDbfread(dataFolder);
        // QJsonObject sorts its keys as text, so the restored case lists 1, 100 and 2 in that
        // order.
        EXPECT_EQ(live.keys(), c.restored ? (QStringList{"1", "100", "2"}) : QStringList{"100"});
        EXPECT_EQ(readTable("labor.dbf").size(), 1u); // the other tables are restored
        const QStringList texts = boxes.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.back(), SmartRestore::RestartAdvice);
        const QStringList failed = texts.filter("parts.dbf was not restored: ");
        if (c.restored) {
            EXPECT_TRUE(failed.isEmpty()) << texts.join("|").toStdString();
        } else {
            ASSERT_EQ(failed.size(), 1) << texts.join("|").toStdString();
            // The failure box is the last but one, right before the restart advice.
            EXPECT_EQ(texts.indexOf(failed[0]), texts.size() - 2);
            // The other tables came back: the restore partly completed, it did not fail.
            const widgets::MessageRequest& told = boxes.shown()[texts.indexOf(failed[0])];
            EXPECT_EQ(told.caption, "Restore partly completed");
            EXPECT_TRUE(told.text.endsWith("\n\nThe other tables of the backup were restored."));
        }
    }
}

// Whatever way a restore ends, what it extracted is removed (in the background, which the test waits
// for); so is what an earlier restore left.
TEST_F(SmartRestoreTest, NothingExtractedStaysOnDisk)
{
    // 300 parts in the archive and none live; only the first case brings them back, which is
    // checked at the end.
    const QString archive = backUpParts(300, "backup", {});
    const QString foreign = backupFolder + "/CWXData_foreign.zip";
    {
        lha::LhaWriter writer(foreign);
        writer.addData("readme.txt", "not ours", {});
        writer.finish();
    }
    // Damaged past its directory: the extraction fails part-way.
    const QString damaged = backupFolder + "/CWXData_damaged.zip";
    // A copy of the good archive with 64 bytes overwritten at its middle.
    QFile::copy(archive, damaged);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(64, '\x5a'));
    }
    // A folder that an earlier restore left, with a table in it, must also be gone after the first
    // case.
    QDir().mkpath(restoreFolder + "/restore-earlier");
    writeTable("parts.DBF", {part(98, "left by an earlier restore", Base)},
               restoreFolder + "/restore-earlier");
    const struct {
        const char* what;
        QString archive;
        const char* lastBox;
    } cases[] = {{"restored", archive, "Please restart Costrel Works normally"},
                 {"no tables in it", foreign, "The backup file holds no Costrel Works tables"},
                 {"damaged", damaged, "Check backup file selection"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        restoreYes(c.archive);
        WaitForExtractionRemovals();
        ASSERT_FALSE(boxes.texts().isEmpty());
        EXPECT_EQ(boxes.texts().back().section('\n', 0, 0), c.lastBox);
        // The check is not limited to restore-* folders: the restore folder must hold no entry at
        // all, hidden ones included.
        EXPECT_TRUE(
            QDir(restoreFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << QDir(restoreFolder)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                   .join(",")
                   .toStdString();
    }
    // Only the first case restored anything; the later two left its 300 parts in place.
    EXPECT_EQ(readTable("parts.DBF").size(), 300u);
}

// An LHA archive of another program (no table of ours in it): the restore says so and touches nothing.
TEST_F(SmartRestoreTest, AForeignArchiveSaysItHoldsNoTables)
{
    writeTable("parts.DBF", {part(1, "live", Base)});
    const QString archive = backupFolder + "/CWXData_foreign.zip";
    {
        lha::LhaWriter writer(archive);
        writer.addData("readme.txt", "not ours", {});
        writer.addData("photo.jpg", QByteArray(3000, 'j'), {});
        writer.finish();
    }
    restoreYes(archive);
    // After the two Yes answers, exactly one more box follows; it is an error box, and no hook
    // ran.
    ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.texts()[2], "The backup file holds no Costrel Works tables");
    EXPECT_EQ(boxes.shown()[2].icon, widgets::MessageIcon::Error);
    EXPECT_TRUE(statusShown(0, "Invalid backup file"));
    EXPECT_TRUE(steps.isEmpty()) << steps.join(",").toStdString();
    EXPECT_EQ(readTable("parts.DBF").size(), 1u);
}

// No room in the restore folder, as a file size limit or a full file system makes it: the archive is
// not at fault, so the box gives the system's reason and the folder and does not point at the file
// chosen; nothing is restored and no folder is left behind.
TEST_F(SmartRestoreTest, AFullRestoreFolderGivesTheReasonAndBlamesNotTheFileChosen)
{
    // 400 backup parts and one live part; the live table must keep its one record in both cases.
    const QString archive = backUpParts(400, "backup", {part(1000, "live", Base)});
    test::SmallFileSystem disk(256 * 1024);
    const struct {
        const char* what;
        QString folder;
        QString reason;
    } cases[] = {
        {"a file size limit", restoreFolder, "File too large"},
        {"a full file system", disk.path() + "/restore", "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // When the small file system cannot be mounted, that case is skipped with the reason
        // printed, and the other case still runs.
        if (c.folder.startsWith(disk.path()) && !disk.isMounted()) {
            std::cout << "Skipped " << c.what
                      << ": no small file system can be mounted here: " << disk.reason().toStdString()
                      << std::endl;
            continue;
        }
        state.RestoreFolder = c.folder;
        boxes.clear();
        statusLog.clear();
        {
            // A 20000 byte file size limit for the first case; the limit object lives only inside
            // this block, around the restore.
            std::unique_ptr<test::FileSizeLimit> limit;
            if (c.folder == restoreFolder)
                limit = std::make_unique<test::FileSizeLimit>(20000);
            else {
                ASSERT_TRUE(QDir().mkpath(c.folder));
                // For the second case the folder is made first, and the file system is then filled
                // so the extraction runs out of room.
                disk.fill();
            }
            restoreYes(archive);
        }
        WaitForExtractionRemovals();

        ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join("|").toStdString();
        const QString text = boxes.texts()[2];
        // The first line names unpacking into the restore folder as the problem; the system's
        // reason and the folder path follow, and the invalid-file text must not appear.
        EXPECT_EQ(text.section('\n', 0, 0), "The backup file could not be unpacked into the restore folder");
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.folder)) << text.toStdString();
        EXPECT_FALSE(text.contains("Check backup file selection"));
        EXPECT_EQ(boxes.shown()[2].caption, "Restore failed");
        EXPECT_TRUE(statusShown(0, "Restore failed"));
        EXPECT_FALSE(statusShown(0, "Invalid backup file"));
        EXPECT_TRUE(steps.isEmpty());
        EXPECT_TRUE(
            QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(readTable("parts.DBF").size(), 1u);
    }
}

TEST_F(SmartRestoreTest, WithoutRightsTheAdviceIsShownAndNothingRestored)
{
    writeTable("parts.DBF", {part(1, "backup", Base)});
    const QString archive = backUp();
    writeTable("parts.DBF", {});
    // The rights check is given a query that answers false; the only box is then the restore
    // advice, and no restore step runs.
    hooks.CheckAdministrator = [this](const QString& advice) {
        TWin7Advice::CheckAdministrator(state, advice, [] { return std::optional<bool>(false); });
    };
    // Plain restore, not restoreYes: no answers are queued, because no question is reached.
    restore(archive);
    EXPECT_EQ(boxes.texts(), QStringList{TWin7Advice::RestoreAdvice});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(readTable("parts.DBF").empty());
}

TEST(KeepNewestRecord, KeepsTheGreatestStampAndTheLaterOfEquals)
{
    test::TempFolder folder;
    dbf::createTable(folder.path(), "fields.dbf", data::schemaFor(u"fields.dbf").definition);
    dbf::Table t;
    t.open(folder.path(), "fields.dbf", dbf::OpenMode::Exclusive);
    // Stamps +10, +40, +40 and +20: the greatest is shared by records 2 and 3, and the later one,
    // 3, is expected to be kept.
    for (auto [id, update] : {std::pair{1, Base + 10}, {2, Base + 40}, {3, Base + 40}, {4, Base + 20}}) {
        t.clearBuffer();
        t.setInteger("FLDSID", id);
        t.setNumber("UPDATE", update);
        t.append();
    }
    EXPECT_EQ(KeepNewestRecord(t), 3);
    // kept ends as the id of the last record not marked deleted in the file.
    int kept = 0;
    for (int r = 1; r <= t.recordCount(); ++r)
        if (!t.isDeleted(r)) {
            t.read(r);
            kept = int(t.integer("FLDSID"));
        }
    EXPECT_EQ(kept, 3);
}

} // namespace
} // namespace costrel::exchange
