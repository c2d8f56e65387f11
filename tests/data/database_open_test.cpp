/*
 * Tests opening, checking and closing the parameters and data databases through
 * OpenAndValidateDatabase, PointDatabases and CloseAllTables, with message boxes recorded rather
 * than shown. The fixture creates both databases as an installation does and points the state at
 * them. Tests then damage files, add records through dbf::Table before the components open, or
 * have another process hold a table, and check which components end open, which boxes appear and
 * that files stay untouched. State such as DamageReported carries across opens, so some tests use
 * a fresh MainState to allow a new damage box.
 */
#include "data/database_open.h"

#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/pack_reindex.h"
#include "data/table_schema.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/os/path_helpers.h"
#include "support/message_recorder.h"
#include "support/ordinary_file_rights.h"
#include "support/temp_folder.h"
#include "support/test_cases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <sys/stat.h>

#include <map>
#include <set>

namespace costrel::data {
namespace {

using dataset::TableComponent;
using test::MessageRecorder;
using test::TempFolder;

// Follows "Table <name>" on the first line of every damage box.
const QString damagedText =
    " may be damaged- use Smart restore to load a backup file or switch to a different database";

// A parameters folder and a data folder made as an installation makes them.
class DatabaseOpenTest : public ::testing::Test {
protected:
    DatabaseOpenTest()
    {
        parameters = folder.file("program");
        dataFolder = folder.file("data");
        createParametersDatabase(parameters);
        createDataDatabase(dataFolder);
        state.ParametersFolder = parameters;
        state.DataFolder = dataFolder;
    }

    // Overwrites the named table's file with plain text; resolveTablePath finds the file as it is
    // named on disk.
    void damage(const QString& folderPath, const QString& table)
    {
        QFile file(dbf::resolveTablePath(folderPath, table));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is not a table");
    }

    // Appends records to a table file before the components open it.
    void append(const QString& table,
                const std::vector<std::vector<std::pair<const char*, QVariant>>>& records)
    {
        // Writes through dbf::Table directly, so no component, filter or change note is involved.
        dbf::Table file;
        file.open(dataFolder, table);
        for (const auto& record : records) {
            file.clearBuffer();
            for (const auto& [field, value] : record)
                file.setValue(field, value);
            file.append();
        }
    }

    // 127 bids with terms: bid i's TERMS at block i of the memo file, 65,536 bytes in all.
    void appendBidsWithTerms()
    {
        // 127 bids plus the memo's header block make 128 blocks of 512 bytes, the 65,536 the tests
        // assert.
        std::vector<std::vector<std::pair<const char*, QVariant>>> bids;
        for (int i = 1; i <= 127; ++i)
            bids.push_back({{"BIDID", i}, {"TERMS", QStringLiteral("net %1 days").arg(i)}});
        append("bid.dbf", bids);
    }
    QString bidTable() const { return dbf::resolveTablePath(dataFolder, "bid.dbf"); }
    // Swaps the table path's last three letters for dbt in the same case, e.g. bid.dbf to bid.dbt
    // and BID.DBF to BID.DBT.
    QString bidMemo() const
    {
        const QString table = bidTable();
        return table.left(table.size() - 3) + (table.endsWith("dbf") ? "dbt" : "DBT");
    }
    // An unreadable file gives an empty array, which then differs from any saved content.
    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opens the database over damaged bid files: the bid tables stay closed, one damage box names the
    // table and says what is wrong, and neither file is written to.
    void expectBidsRefused(const QString& said)
    {
        // Both files are captured before the open, so any write made by it shows as a difference.
        const QByteArray memoBefore = bytes(bidMemo()), tableBefore = bytes(bidTable());
        MessageRecorder boxes;
        // Cleared so that this open may report damage again.
        state.DamageReported = false;
        OpenAndValidateDatabase(state, data);
        for (TableComponent* bid : {&data.BidTable, &data.BidTable2, &data.BidTable3})
            EXPECT_FALSE(bid->isOpen()) << bid->name().toStdString();
        EXPECT_TRUE(data.PartsTable.isOpen());
        // Closed before the bytes are compared, so nothing written on close escapes the check.
        CloseAllTables(state, data);
        EXPECT_EQ(bytes(bidMemo()), memoBefore);
        EXPECT_EQ(bytes(bidTable()), tableBefore);
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.texts()[0].section('\n', 0, 0), "Table bid.dbf" + damagedText);
        EXPECT_TRUE(boxes.texts()[0].contains(said)) << boxes.texts()[0].toStdString();
    }
    // Opens the database over whole bid files: no box, and the last bid's terms read.
    void expectBidsOpenWhole()
    {
        MessageRecorder boxes;
        state.DamageReported = false;
        OpenAndValidateDatabase(state, data);
        ASSERT_TRUE(data.BidTable.isOpen());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
        ASSERT_TRUE(data.BidTable.locate("BIDID", 127));
        EXPECT_EQ(data.BidTable.text("TERMS"), "net 127 days");
        CloseAllTables(state, data);
    }
    // ASSERT in a void helper ends only the helper, but a failed write still marks the test
    // failed.
    static void writeAt(const QString& path, qint64 offset, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(data), data.size());
    }

    // The components open at the moment of the call, across every table entry of the data module.
    std::set<TableComponent*> openComponents() const
    {
        std::set<TableComponent*> open;
        for (const TableEntry& entry : data.tables())
            if (entry.component->isOpen())
                open.insert(entry.component);
        return open;
    }

    TempFolder folder;
    QString parameters;
    QString dataFolder;
    MainState state;
    TEstimateData data;
    // Records every box shown during the test; tests read it or clear it between cases.
    MessageRecorder boxes;
};

TEST_F(DatabaseOpenTest, FreshDatabasesOpenEveryTableWithoutABox)
{
    // On fresh databases the open succeeds with no box, BusyGuard released and no damage reported.
    OpenAndValidateDatabase(state, data);

    EXPECT_TRUE(state.DatabaseOpen);
    EXPECT_FALSE(state.BusyGuard);
    EXPECT_FALSE(state.DamageReported);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("\n").toStdString();

    // Everything on the two databases is open but the references, the tables closed again after
    // their check, and the components that their owners open themselves.
    const std::set<TableComponent*> closed = {
        &data.ETable,           &data.CestTable,       &data.CestTable2,    &data.CWItemsTable,
        &data.CostFieldsTable2, &data.CostFieldsTable, &data.CompanyTable3, &data.EstimateTable4,
    };
    for (const TableEntry& entry : data.tables()) {
        SCOPED_TRACE(entry.component->name().toStdString());
        // A component is expected open when its role is working or instance and it is not in the
        // closed set; references and transfers stay closed.
        bool expectOpen = (entry.role == ComponentRole::Working || entry.role == ComponentRole::Instance) &&
                          !closed.contains(entry.component);
        EXPECT_EQ(entry.component->isOpen(), expectOpen);
    }
    // Components open on the file names as written and with the index their setup gives them.
    EXPECT_EQ(data.PartsTable.engineTable().fileName(), "parts.DBF");
    EXPECT_EQ(data.RatesTable.indexName(), "RATE");
    EXPECT_EQ(data.IPartsTable.indexName(), "ASSYID");
}

TEST_F(DatabaseOpenTest, EveryComponentOpensOnItsTableWithItsIndex)
{
    // Only points the components at their folders; each one is then opened by hand.
    PointDatabases(state, data);
    for (const TableEntry& entry : data.tables()) {
        if (entry.role == ComponentRole::Transfer)
            continue;
        TableComponent& table = *entry.component;
        SCOPED_TRACE(table.name().toStdString());
        const TableSchema& schema = schemaFor(entry.schemaFile);
        ASSERT_NO_THROW(table.open());
        // Reference components open on the schema's reference file, the rest on its own file; case
        // is ignored and the name may lack ".dbf".
        const QString expectedFile =
            entry.role == ComponentRole::Reference ? schema.referenceFileName : schema.fileName;
        QString actual = table.engineTable().fileName();
        EXPECT_EQ(actual.compare(expectedFile, Qt::CaseInsensitive) == 0 ||
                      actual.compare(expectedFile + ".dbf", Qt::CaseInsensitive) == 0,
                  true)
            << actual.toStdString() << " " << expectedFile.toStdString();
        EXPECT_EQ(table.engineTable().fields().size(), schema.definition.fields.size());
        // Only reference components open exclusively.
        EXPECT_EQ(table.exclusive(), entry.role == ComponentRole::Reference);
        // A component has a reference link exactly when it is not a reference itself and its
        // schema names a reference file; the linked entry must be a reference.
        EXPECT_EQ(entry.reference == nullptr,
                  entry.role == ComponentRole::Reference || schema.referenceFileName.isEmpty());
        if (entry.reference) {
            EXPECT_EQ(data.entryFor(*entry.reference)->role, ComponentRole::Reference);
        }
        table.close();
    }
}

TEST_F(DatabaseOpenTest, ClosingTheDataDatabaseClosesEveryComponentOnIt)
{
    OpenAndValidateDatabase(state, data);
    // Closing the data database closes every component on it; ParamsTable is on the parameters
    // database and stays open.
    data.CostrelDatabase.close();
    for (const TableEntry& entry : data.tables())
        if (entry.database == &data.CostrelDatabase) {
            EXPECT_FALSE(entry.component->isOpen()) << entry.component->name().toStdString();
        }
    EXPECT_TRUE(data.ParamsTable.isOpen());
}

TEST_F(DatabaseOpenTest, AFolderWithoutADatabaseShowsTwoBoxesAndKeepsTheParametersOpen)
{
    // An existing but empty folder, so no valid data database is found in it.
    state.DataFolder = folder.file("empty");
    QDir().mkpath(state.DataFolder);

    OpenAndValidateDatabase(state, data);

    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, "Invalid Costrel Works database");
    EXPECT_EQ(boxes.shown()[1].text, "Find the correct Costrel Works database");
    for (const widgets::MessageRequest& box : boxes.shown()) {
        EXPECT_EQ(box.caption, "Costrel Works");
        EXPECT_EQ(box.icon, widgets::MessageIcon::Error);
        EXPECT_TRUE(box.systemModal);
    }
    EXPECT_FALSE(state.DatabaseOpen);
    EXPECT_FALSE(state.BusyGuard);
    // Only the three parameters components are open after the failure.
    EXPECT_EQ(openComponents(),
              (std::set<TableComponent*>{&data.ParamsTable, &data.QBSetupTable, &data.SortTable}));
}

TEST_F(DatabaseOpenTest, SwitchingToAFolderWithoutADatabaseLeavesTheDataClosed)
{
    OpenAndValidateDatabase(state, data);
    state.DataFolder = folder.file("empty");
    QDir().mkpath(state.DataFolder);
    // A second open over an empty folder also closes the data tables the first open left open.
    OpenAndValidateDatabase(state, data);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_FALSE(state.DatabaseOpen);
    EXPECT_FALSE(data.EstimateTable.isOpen());
    EXPECT_TRUE(data.ParamsTable.isOpen());
}

TEST_F(DatabaseOpenTest, TheDatabaseMarkerIsFoundWhateverItsCase)
{
    // createDataDatabase writes "estimate.dbf"; the test looks for "Estimate.dbf".
    EXPECT_TRUE(IsValidDatabaseFolder(dataFolder));
    QFile::rename(dbf::resolveTablePath(dataFolder, "estimate.dbf"), dataFolder + "/ESTIMATE.DBF");
    EXPECT_TRUE(IsValidDatabaseFolder(dataFolder));
    // A missing folder and an empty path are both rejected.
    EXPECT_FALSE(IsValidDatabaseFolder(folder.file("missing")));
    EXPECT_FALSE(IsValidDatabaseFolder(QString()));
}

// One parameterized case: the tables to damage, the folder they are in, and the caption the single
// box must carry.
struct DamageCase {
    const char* name;
    bool inParameters;
    std::vector<QString> tables; // damaged, in open order
    QString caption;
};

class DamagedTablesTest : public DatabaseOpenTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedTablesTest, OnlyTheFirstFailureOfTheRunIsReported)
{
    const DamageCase& damageCase = GetParam();
    for (const QString& table : damageCase.tables)
        damage(damageCase.inParameters ? parameters : dataFolder, table);

    OpenAndValidateDatabase(state, data);

    // However many tables are damaged, one box appears, for the first in open order.
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
    const widgets::MessageRequest& box = boxes.shown().front();
    EXPECT_EQ(box.caption, damageCase.caption);
    // The box's first line names the first damaged table; the lines after it hold the engine's
    // text.
    EXPECT_EQ(box.text.section('\n', 0, 0), "Table " + damageCase.tables.front() + damagedText);
    // Then the engine's words, naming the file.
    EXPECT_TRUE(box.text.section('\n', 1).contains(damageCase.tables.front())) << box.text.toStdString();
    EXPECT_EQ(box.icon, widgets::MessageIcon::Error);
    EXPECT_TRUE(state.DamageReported);
    EXPECT_TRUE(state.DatabaseOpen); // the sound tables are usable all the same
    EXPECT_TRUE(data.EstimateTable.isOpen());

    // At most one damage box per run, even when the database is opened again.
    CloseAllTables(state, data);
    // The state keeps DamageReported true, so the second open adds no box.
    OpenAndValidateDatabase(state, data);
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Gives gtest a readable name for a case in its output.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    test::printCase(c, out);
}

// Damaged data tables that the check opens, and a damaged parameters table that is opened without
// a check; each case expects its own error code in the caption.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTablesTest,
    ::testing::Values(DamageCase{"CheckedTables", false, {"taxes.DBF", "parts.DBF"}, "Error code -1"},
                      DamageCase{"PlainlyOpenedTable", true, {"params.dbf"}, "Error code 11"}),
    test::ByCaseName());

TEST_F(DatabaseOpenTest, DamagedTablesStayClosedAndTheOthersOpen)
{
    // Damaging taxes.DBF and parts.DBF keeps every parts component closed, not only the grid's.
    damage(dataFolder, "taxes.DBF");
    damage(dataFolder, "parts.DBF");
    OpenAndValidateDatabase(state, data);
    for (TableComponent* table :
         {&data.TaxesTable, &data.PartsTable, &data.PartsTable2, &data.PartsTable3, &data.PartsTable4})
        EXPECT_FALSE(table->isOpen()) << table->name().toStdString();
    EXPECT_TRUE(data.MarkupsTable.isOpen());
    EXPECT_TRUE(data.LaborTable.isOpen());
}

// A record of an unfinished change that the table layer refuses (one naming a file outside the folder,
// or junk) is shown once with its own reason, the parts table opens as it stands with every part, and
// nothing advises loading a backup over it.
TEST_F(DatabaseOpenTest, ARefusedChangeIsShownWithItsReasonAndTheTableOpensWhole)
{
    std::vector<std::vector<std::pair<const char*, QVariant>>> parts;
    // 3000 parts, so a count of 3000 after the open shows that no record was lost.
    for (int i = 1; i <= 3000; ++i)
        parts.push_back({{"PARTID", i}, {"DESC", QStringLiteral("part %1").arg(i)}});
    append("parts.DBF", parts);
    const QString table = dbf::resolveTablePath(dataFolder, "parts.DBF");
    // A file outside the data folder that the first marker names; it must keep its content.
    const QString outside = folder.write("victim.txt", "keep me");
    const struct {
        const char* what;
        QByteArray marker;
        QString reason;
    } cases[] = {
        {"a file outside the folder", "remove\t" + outside.toUtf8() + "\n",
         "names files that are not the table's own, so it was not carried out: remove " + outside},
        {"10 MB of junk", QByteArray(10 << 20, '\x7f'), "holds 10485760 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker sits beside the table, named as the table's path plus ".commit".
        QFile marker(table + ".commit");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write(c.marker);
        marker.close();
        // A fresh state per case, so no earlier report holds back the box.
        MainState fresh;
        fresh.ParametersFolder = parameters;
        fresh.DataFolder = dataFolder;
        boxes.clear();

        OpenAndValidateDatabase(fresh, data);

        EXPECT_TRUE(data.PartsTable.isOpen());
        EXPECT_EQ(data.PartsTable.engineTable().recordCount(), 3000);
        // The table is not called damaged, so DamageReported stays false.
        EXPECT_FALSE(fresh.DamageReported);
        const QStringList texts = boxes.texts();
        ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
        // The file as it is named on the disk, which the user looks for beside the marker.
        EXPECT_TRUE(texts[0].startsWith("Table " + QFileInfo(table).fileName() + " was opened as it stands"))
            << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(table + ".commit")) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(c.reason)) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains("Smart restore"));
        CloseAllTables(fresh, data);
    }
    QFile victim(outside);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    // The outside file named by the marker was neither removed nor changed.
    EXPECT_EQ(victim.readAll(), "keep me");
}

// A table that cannot be opened for a reason of one of its files names that file and the system's
// reason beside the damage box's words: a memo file that is a named pipe or a folder, a record of an
// unfinished change that cannot be read. The table stays closed; the other tables open.
TEST_F(DatabaseOpenTest, TheDamageBoxNamesTheFileAndTheReason)
{
    const QString memo = dataFolder + "/bid.dbt";
    const QString parts = dbf::resolveTablePath(dataFolder, "parts.DBF");
    const QString marker = parts + ".commit";
    QByteArray memoBytes;
    {
        QFile f(memo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        memoBytes = f.readAll();
    }
    // Writes the memo's bytes back and resets its permissions, so the next case starts from a
    // whole bid table.
    const auto putMemoBack = [&] {
        QFile f(memo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(memoBytes);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(memo, QFileDevice::Permissions(0x6666)));
    };
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
        QString table;
        QString reason;
    };
    // Each case spoils one file before the open and mends it afterwards, and gives the table the
    // box must name and the reason it must contain.
    const Case cases[] = {
        {"a memo file that is a named pipe",
         [&] {
             ASSERT_TRUE(QFile::remove(memo));
             ASSERT_EQ(::mkfifo(QFile::encodeName(memo).constData(), 0666), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(memo).constData(), 0666), 0);
         },
         [&] {
             QFile::remove(memo);
             putMemoBack();
         },
         "bid.dbf", memo + ": a named pipe, not a file"},
        {"a memo file that is a folder",
         [&] {
             ASSERT_TRUE(QFile::remove(memo));
             ASSERT_TRUE(QDir().mkdir(memo));
         },
         [&] {
             QDir().rmdir(memo);
             putMemoBack();
         },
         "bid.dbf", memo + ": a folder, not a file"},
        {"a record of a change that cannot be read",
         [&] {
             QFile f(marker);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("remove\tparts.DBF.new\n");
             f.close();
             // Only the owner may write the marker, and nobody may read it, so reading it fails
             // with Permission denied.
             ASSERT_TRUE(QFile::setPermissions(marker, QFileDevice::WriteOwner));
         },
         [&] { QFile::remove(marker); }, "parts.dbf", marker + ": Permission denied"},
    };
    // The whole folder open to an ordinary user, who then cannot read the marker alone.
    for (const QString& path : {folder.path(), parameters, dataFolder})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    for (const QString& name : QDir(parameters).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(parameters + "/" + name).constData(), 0666), 0);
    for (const QString& name : QDir(dataFolder).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(dataFolder + "/" + name).constData(), 0666), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        MainState fresh;
        fresh.ParametersFolder = parameters;
        fresh.DataFolder = dataFolder;
        boxes.clear();
        {
            // The open runs with ordinary file rights while this object lives; held() confirms
            // they are in effect.
            const test::OrdinaryFileRights ordinary;
            ASSERT_TRUE(test::OrdinaryFileRights::held());
            OpenAndValidateDatabase(fresh, data);
        }
        c.mend();
        const QStringList texts = boxes.texts();
        ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
        // The box's first line names the table; the lines after it must carry the file and the
        // system's reason.
        EXPECT_EQ(texts[0].section('\n', 0, 0), "Table " + c.table + damagedText);
        EXPECT_TRUE(texts[0].section('\n', 1).contains(c.reason)) << texts[0].toStdString();
        EXPECT_TRUE(fresh.DatabaseOpen);
        // The other tables open despite the one refused.
        EXPECT_TRUE(data.LaborTable.isOpen());
        CloseAllTables(fresh, data);
    }
}

// A table another workstation holds for itself (here another process) is no damaged table: the open
// says so, naming it, and advises no restore; the next open, once it is free, takes it.
TEST_F(DatabaseOpenTest, ATableAnotherWorkstationHoldsIsNotCalledDamaged)
{
    QProcess holder;
    // Starts a peer process that holds parts.DBF exclusively and prints "ready" once it holds it.
    holder.start(QStringLiteral(DBF_PEER_PROCESS), {"hold", dataFolder, "parts.DBF", "exclusive"});
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "ready");

    OpenAndValidateDatabase(state, data);

    EXPECT_FALSE(data.PartsTable.isOpen());
    // A table held elsewhere is not reported as damage.
    EXPECT_FALSE(state.DamageReported);
    const QStringList texts = boxes.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Table parts.dbf cannot be opened now: another workstation"))
        << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains("Smart restore"));
    // Closing the peer's input ends it; the next open must then take parts.DBF.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    CloseAllTables(state, data);
    OpenAndValidateDatabase(state, data);
    EXPECT_TRUE(data.PartsTable.isOpen());
    // The recorder was not cleared, so a count still at 1 means the second open showed no box.
    EXPECT_EQ(boxes.texts().size(), 1);
}

// A memo file cut short (127 bids with terms, one block each after the header block) is found by
// the open: the bid tables stay closed, the damage box names the file and both sizes, and neither the
// memo file nor the table is written to. The whole file opens.
TEST_F(DatabaseOpenTest, AMemoFileCutShortKeepsItsTableClosed)
{
    appendBidsWithTerms();
    const QString memo = bidMemo();
    // 128 blocks of 512 bytes: the header block and one per bid.
    ASSERT_EQ(QFile(memo).size(), 65536);
    const QByteArray whole = bytes(memo);

    struct Case {
        qint64 size;
        QString said;
    };
    for (const Case& c :
         std::vector<Case>{{30000, "(30,000 of 65,536 bytes)"}, {65535, "(65,535 of 65,536 bytes)"}}) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(QFile::resize(memo, c.size));
        expectBidsRefused(QFileInfo(memo).fileName() + ": shorter than its header says " + c.said);
        QFile restore(memo);
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The whole memo is written back before the next size is tried.
        restore.write(whole);
    }
    expectBidsOpenWhole();
}

// A memo reference past the end of a memo file whose header agrees with its size (the file cut and its
// header's next free block made to match, a record pointing past the file, a value running past it)
// is found by the open: the bid tables stay closed, the damage box names the memo file and what is
// wrong, and neither file is written to. Put back whole, the table opens.
TEST_F(DatabaseOpenTest, AMemoReferencePastTheEndOfItsFileKeepsItsTableClosed)
{
    appendBidsWithTerms();
    const QString table = bidTable(), memo = bidMemo();
    const QByteArray wholeTable = bytes(table), wholeMemo = bytes(memo);
    const QString memoName = QFileInfo(memo).fileName();
    // Where record 5's TERMS holds its block number.
    qint64 termsOfRecord5 = 0;
    {
        dbf::Table file;
        file.open(dataFolder, "bid.dbf");
        // Starts at 1 for the deletion flag that precedes the fields in each record.
        int offset = 1;
        for (const dbf::FieldDef& field : file.fields()) {
            if (field.name == "TERMS")
                break;
            offset += field.width;
        }
        // The header length, stored little-endian at bytes 8 and 9 of the table file.
        const int headerLength = static_cast<uchar>(wholeTable[8]) | static_cast<uchar>(wholeTable[9]) << 8;
        // Record 5 starts after four records, so its TERMS sits at header length + 4 × record
        // length + the field's offset.
        termsOfRecord5 = headerLength + 4 * qint64(file.recordLength()) + offset;
    }

    struct Case {
        const char* name;
        std::function<void()> damage;
        QString said;
    };
    const Case cases[] = {
        {"cut, its header made to agree",
         [&] {
             // With the header's next free block set to agree with the cut size, block 59 would
             // start at 30,208, past the 30,000 bytes left.
             ASSERT_TRUE(QFile::resize(memo, 30000));
             writeAt(memo, 0, QByteArray("\x3a\0\0\0", 4)); // 58 blocks of 512 bytes: 29,696
         },
         memoName + ": record 59's TERMS points to block 59, past the end of the file (30,000 bytes)"},
        {"a record pointing past the file", [&] { writeAt(table, termsOfRecord5, "      9999"); },
         memoName + ": record 5's TERMS points to block 9999, past the end of the file (65,536 bytes)"},
        {"a value running past the file",
         [&] { writeAt(memo, 127 * 512 + 4, QByteArray("\x88\x13\0\0", 4)); },
         memoName + ": record 127's TERMS at block 127 is 5,000 bytes long, past the end of the file (65,536 "
                    "bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        expectBidsRefused(c.said);
        // Both files are written back after each case, so the next case starts from whole files.
        for (const auto& [path, whole] : {std::pair{memo, wholeMemo}, std::pair{table, wholeTable}}) {
            QFile restore(path);
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restore.write(whole);
        }
    }
    expectBidsOpenWhole();
}

// Records of unfinished changes that no change of their tables writes (one removing the customers
// table itself, one removing the bids' memo file without a new bid table) are not carried out: both
// tables open as they stand, a box names each marker, and every file stays as it was.
TEST_F(DatabaseOpenTest, AMarkerThatWouldRemoveATablesFilesIsRefusedWhole)
{
    // 50 customers and 3 bids give counts that show nothing was removed.
    std::vector<std::vector<std::pair<const char*, QVariant>>> customers, bids;
    for (int i = 1; i <= 50; ++i)
        customers.push_back({{"CID", i}, {"NAME", QStringLiteral("customer %1").arg(i)}});
    for (int i = 1; i <= 3; ++i)
        bids.push_back({{"BIDID", i}, {"TERMS", QStringLiteral("net %1 days").arg(i)}});
    append("company.dbf", customers);
    append("bid.dbf", bids);
    const QString company = dbf::resolveTablePath(dataFolder, "company.dbf");
    const QString bid = dbf::resolveTablePath(dataFolder, "bid.dbf");
    const struct {
        QString marker;
        QByteArray says;
    } markers[] = {{company + ".commit", "remove\tcompany.dbf\n"},
                   {bid + ".commit", "remove\t" + QFileInfo(bid).completeBaseName().toUtf8() + ".dbt\n"}};
    for (const auto& m : markers) {
        QFile file(m.marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m.says);
    }
    auto folderBytes = [&] {
        std::map<QString, QByteArray> all;
        for (const QString& name : QDir(dataFolder).entryList(QDir::Files)) {
            QFile file(QDir(dataFolder).filePath(name));
            all[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
        return all;
    };
    // A snapshot of every file's bytes, compared again after the close.
    const auto before = folderBytes();

    MessageRecorder boxes;
    OpenAndValidateDatabase(state, data);
    ASSERT_TRUE(data.CompanyTable.isOpen());
    ASSERT_TRUE(data.BidTable.isOpen());
    EXPECT_EQ(data.CompanyTable.recordCount(), 50);
    ASSERT_TRUE(data.BidTable.locate("BIDID", 3));
    EXPECT_EQ(data.BidTable.text("TERMS"), "net 3 days");
    EXPECT_FALSE(state.DamageReported);
    // Both markers are reported, in either order.
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    for (const auto& m : markers)
        EXPECT_TRUE(boxes.texts()[0].contains(m.marker + ": an unfinished change would remove") ||
                    boxes.texts()[1].contains(m.marker + ": an unfinished change would remove"))
            << m.marker.toStdString() << "\n"
            << boxes.texts().join("|").toStdString();
    CloseAllTables(state, data);
    EXPECT_TRUE(folderBytes() == before);
}

// A parts table cut short by another program: opening the database asks before the table is
// shortened, naming both counts, and changes nothing on No (the table stays closed with the damage
// box, and is not asked about again); on Yes the table is shortened, what was dropped is said and it
// opens. A pack before that refuses it with the same numbers.
TEST_F(DatabaseOpenTest, ATableCutShortIsShortenedOnlyWhenTheUserAgrees)
{
    std::vector<std::vector<std::pair<const char*, QVariant>>> parts;
    for (int i = 1; i <= 50; ++i)
        parts.push_back({{"PARTID", i}, {"DESC", QStringLiteral("part %1").arg(i)}});
    append("parts.DBF", parts);
    const QString file = dbf::resolveTablePath(dataFolder, "parts.DBF");
    int length = 0;
    {
        dbf::Table t;
        t.open(dataFolder, "parts.DBF");
        length = t.recordLength();
    }
    // Takes 1 byte, 20 whole records and 7 bytes of a 21st off the end, so the header still counts
    // 50 while the file holds 29 whole records, and 21 would be lost.
    ASSERT_TRUE(QFile::resize(file, QFile(file).size() - 1 - 20 * qint64(length) - 7));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cut = f.readAll();
    f.close();
    auto fileBytes = [&] {
        QFile g(file);
        return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray();
    };
    const QString question =
        "Table parts.DBF is shorter than its header says: its header counts 50 records, its file holds "
        "29.\n\nShorten the table to the 29 records in its file? The other 21 records are lost; Smart "
        "restore can load a backup file instead.";

    PointDatabases(state, data);
    // A pack before any open refuses the table: it returns 0, shows the counts and then "Reindex
    // failed", and the file stays as cut.
    EXPECT_EQ(PackAndReindexTable(state, data.PartsTable4, "parts"), 0);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(
        file + ": the file is shorter than its header says (50 records; the file holds 29)"))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.texts()[1], "Reindex failed");
    EXPECT_EQ(fileBytes(), cut);

    boxes.clear();
    // Answering No leaves the file as cut; the table is then reported as damaged and every parts
    // component stays closed.
    boxes.answerNext(widgets::MessageButton::No);
    OpenAndValidateDatabase(state, data);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.texts()[0], question);
    EXPECT_EQ(boxes.shown()[0].buttons, widgets::MessageButtons::YesNo);
    EXPECT_EQ(boxes.texts()[1].section('\n', 0, 0), "Table parts.dbf" + damagedText);
    EXPECT_TRUE(
        boxes.texts()[1].section('\n', 1).contains("parts.DBF: the file is shorter than its header says"))
        << boxes.texts()[1].toStdString();
    for (TableComponent* table : {&data.PartsTable, &data.PartsTable2, &data.PartsTable3, &data.PartsTable4})
        EXPECT_FALSE(table->isOpen()) << table->name().toStdString();
    EXPECT_TRUE(data.LaborTable.isOpen());
    EXPECT_EQ(fileBytes(), cut);

    // A new state for the second run, so the damage reported in the No run does not carry over.
    MainState next;
    next.ParametersFolder = parameters;
    next.DataFolder = dataFolder;
    CloseAllTables(state, data);
    boxes.clear();
    boxes.answerNext(widgets::MessageButton::Yes);
    OpenAndValidateDatabase(next, data);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.texts()[0], question);
    // After Yes the table holds 29 records and opens, with no damage reported.
    EXPECT_EQ(boxes.texts()[1], "Table parts.DBF was shortened to 29 records: 21 records were dropped.");
    ASSERT_TRUE(data.PartsTable4.isOpen());
    EXPECT_EQ(data.PartsTable4.engineTable().recordCount(), 29);
    EXPECT_TRUE(data.PartsTable.isOpen());
    EXPECT_FALSE(next.DamageReported);
}

// An older program's taxes.DBF: one field fewer than today's.
void writeOlderTaxes(const QString& folder)
{
    // The schema's taxes definition without its last field.
    dbf::TableDef older = schemaFor(u"taxes.DBF").definition;
    older.fields.pop_back();
    dbf::createTable(folder, "taxes.DBF", older);
}

TEST_F(DatabaseOpenTest, ATableRebuiltByTheCheckOpensWithoutABox)
{
    // The check rebuilds the older table to today's structure without showing a box.
    writeOlderTaxes(dataFolder);
    OpenAndValidateDatabase(state, data);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(data.TaxesTable.isOpen());
    EXPECT_FALSE(state.DamageReported);
}

TEST_F(DatabaseOpenTest, ARefusedUpgradeShowsOnlyItsOwnBox)
{
    writeOlderTaxes(dataFolder);
    // Makes the data folder appear as an NFS mount, where the open refuses to upgrade the table
    // and asks for the server copy to be updated.
    os::MountInfoOverride network(
        QStringLiteral("36 25 0:40 / %1 rw,relatime - nfs4 server:/export rw\n").arg(dataFolder).toUtf8());
    // A callable that does nothing, so the open can call it without a real window.
    state.CloseMainWindow = [] {};

    OpenAndValidateDatabase(state, data);

    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].text, "Update server Costrel Works before running this local copy");
    EXPECT_FALSE(data.TaxesTable.isOpen());
    EXPECT_TRUE(state.DamageReported);
}

TEST_F(DatabaseOpenTest, OpeningTwiceLeavesOpenTablesAlone)
{
    append("parts.DBF",
           {{{"PARTID", 1}, {"CODE", "A"}}, {{"PARTID", 2}, {"CODE", "B"}}, {{"PARTID", 3}, {"CODE", "C"}}});
    OpenAndValidateDatabase(state, data);
    data.PartsTable.setFilter("PARTID > 1");
    data.PartsTable.setFiltered(true);
    data.PartsTable.last();
    int scrolls = 0;
    // Counts scrolls of the grid; closing and reopening the table would fire this.
    data.PartsTableAfterScroll = [&](TableComponent&) { ++scrolls; };

    OpenAndValidateDatabase(state, data);

    EXPECT_EQ(scrolls, 0); // not closed and reopened
    // The cursor stays on the last filtered record and the filter still hides PARTID 1.
    EXPECT_EQ(data.PartsTable.integer("PARTID"), 3);
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(DatabaseOpenTest, CloseAllTablesClosesEverythingAndIsSilentOnClosedTables)
{
    OpenAndValidateDatabase(state, data);
    CloseAllTables(state, data);
    EXPECT_TRUE(openComponents().empty());
    EXPECT_FALSE(state.DatabaseOpen);
    EXPECT_FALSE(state.BusyGuard);
    EXPECT_FALSE(state.ClosingTables);

    // A second close over closed tables shows no box and still releases BusyGuard.
    CloseAllTables(state, data);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(state.BusyGuard);
}

TEST_F(DatabaseOpenTest, ClosingPostsAnEditInProgress)
{
    OpenAndValidateDatabase(state, data);
    // An appended record left unposted in the grid's component.
    data.RatesTable.append();
    data.RatesTable.setInteger("RATEID", 77);
    data.RatesTable.setText("DESC", "Journeyman");
    CloseAllTables(state, data);

    dbf::Table rates;
    rates.open(dataFolder, "rates.DBF");
    // The close posted it, so the file holds the one record.
    ASSERT_EQ(rates.recordCount(), 1);
    rates.read(1);
    EXPECT_EQ(rates.integer("RATEID"), 77);
}

TEST_F(DatabaseOpenTest, AssemblyLinesFollowTheAssemblyGrid)
{
    append("assy.DBF", {{{"ASSYID", 10}, {"DESC", "Alpha"}}, {{"ASSYID", 20}, {"DESC", "Beta"}}});
    append("iparts.dbf", {{{"IPARTID", 1}, {"ASSYID", 20}},
                          {{"IPARTID", 2}, {"ASSYID", 10}},
                          {{"IPARTID", 3}, {"ASSYID", 20}}});
    append("ilabor.dbf", {{{"ILABORID", 1}, {"ASSYID", 10}}});
    OpenAndValidateDatabase(state, data);

    // Alpha (10) comes first; its only part line is IPARTID 2, and it has one labor line.
    data.AssyTable.first();
    EXPECT_EQ(data.AssyTable.text("DESC"), "Alpha");
    EXPECT_EQ(data.IPartsTable.recordCount(), 1);
    EXPECT_EQ(data.IPartsTable.integer("IPARTID"), 2);
    EXPECT_EQ(data.ILaborTable.recordCount(), 1);

    data.AssyTable.next();
    EXPECT_EQ(data.IPartsTable.recordCount(), 2);
    EXPECT_EQ(data.IPartsTable.integer("ASSYID"), 20);
    EXPECT_EQ(data.ILaborTable.recordCount(), 0);
    EXPECT_EQ(data.IPartsTable2.recordCount(), 3); // the look-up instance follows nothing
}

TEST_F(DatabaseOpenTest, BidLinksFollowTheBidGrid)
{
    append("bid.dbf", {{{"BIDID", 5}, {"DESC", "B first"}}, {{"BIDID", 6}, {"DESC", "A second"}}});
    append("iother.DBF", {{{"IOTHERID", 1}, {"BIDID", 5}}, {{"IOTHERID", 2}, {"BIDID", 6}}});
    append("iproj.dbf", {{{"IPID", 1}, {"BIDID", 5}}, {{"IPID", 2}, {"BIDID", 5}}});
    OpenAndValidateDatabase(state, data);

    data.BidTable.first(); // DESC order: "A second" first
    EXPECT_EQ(data.BidTable.integer("BIDID"), 6);
    // Bid 6 links to other item 2 and has no project lines; bid 5 links to item 1 and both project
    // lines.
    EXPECT_EQ(data.IOtherTable.recordCount(), 1);
    EXPECT_EQ(data.IProjectTable.recordCount(), 0);

    data.BidTable.next();
    EXPECT_EQ(data.IOtherTable.integer("IOTHERID"), 1);
    EXPECT_EQ(data.IProjectTable.recordCount(), 2);
}

TEST_F(DatabaseOpenTest, ALookUpInstanceLeavesTheGridCursorAlone)
{
    append("parts.DBF", {{{"PARTID", 1}}, {{"PARTID", 2}}, {{"PARTID", 3}}, {{"PARTID", 4}}});
    OpenAndValidateDatabase(state, data);
    // The grid is filtered and placed on its second record before the look-up instance moves.
    data.PartsTable.setFilter("PARTID < 4");
    data.PartsTable.setFiltered(true);
    data.PartsTable.first();
    data.PartsTable.next();
    int scrolls = 0;
    data.PartsTableBeforeScroll = [&](TableComponent&) { ++scrolls; };
    data.PartsTableAfterScroll = [&](TableComponent&) { ++scrolls; };

    // PartsTable3 moves to its last record and locates PARTID 4, which the grid's filter hides.
    data.PartsTable3.last();
    ASSERT_TRUE(data.PartsTable3.locate("PARTID", std::int64_t{4}));

    EXPECT_EQ(data.PartsTable.integer("PARTID"), 2);
    EXPECT_EQ(data.PartsTable.recNo(), 2);
    EXPECT_EQ(data.PartsTable.filter(), "PARTID < 4");
    // No scroll callback of the grid fired.
    EXPECT_EQ(scrolls, 0);
}

TEST_F(DatabaseOpenTest, PointingAtAnotherDataFolderClosesTheDataTablesOnly)
{
    OpenAndValidateDatabase(state, data);
    TempFolder other;
    createDataDatabase(other.path());
    state.DataFolder = other.path();
    // Pointing at the other folder closes the data tables; ParamsTable, on the parameters
    // database, stays open.
    PointDatabases(state, data);
    EXPECT_FALSE(data.PartsTable.isOpen());
    EXPECT_TRUE(data.ParamsTable.isOpen());

    OpenAndValidateDatabase(state, data);
    EXPECT_TRUE(data.PartsTable.isOpen());
    // The reopen uses the new folder's files.
    EXPECT_TRUE(data.PartsTable.engineTable().filePath().startsWith(other.path()));
}

TEST(ShowBdeError, ShowsTheEnginesTextForTheCode)
{
    struct Case {
        int code;
        QString text;
    };
    // TableBusy must show the engine's own text for that code, and 112 the text given here.
    for (const Case& c : {Case{int(dbf::ErrorCode::TableBusy), dbf::errorText(dbf::ErrorCode::TableBusy)},
                          Case{112, "Field not found"}}) {
        MessageRecorder boxes;
        ShowBdeError(c.code);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].caption, "Dbi error");
        EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
        EXPECT_TRUE(boxes.shown()[0].systemModal);
    }
}

} // namespace
} // namespace costrel::data
