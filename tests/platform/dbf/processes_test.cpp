#include "platform/dbf/table.h"
#include "platform/os/file_locks.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

void startPeer(QProcess& p, const QStringList& args)
{
    p.setProgram(QStringLiteral(DBF_PEER_PROCESS));
    p.setArguments(args);
    p.start();
    ASSERT_TRUE(p.waitForStarted());
}

// The error an open of the table throws; nullopt (and a failure) when the open is granted.
std::optional<DbfError> refusalOf(const QString& folder, const QString& table, OpenMode mode)
{
    Table t;
    try {
        t.open(folder, table, mode);
    } catch (const DbfError& e) {
        return e;
    }
    ADD_FAILURE() << "open granted";
    return std::nullopt;
}

} // namespace

TEST(DbfProcesses, TwoProcessesAppendingLoseNothing)
{
    TempFolder dir;
    createTable(dir.path(), "shared",
                TableDef{{{"NAME", FieldType::Character, 12, 0},
                          {"N", FieldType::Numeric, 6, 0},
                          {"NOTE", FieldType::Memo, 10, 0}},
                         {}});
    QProcess a, b;
    startPeer(a, {"append", dir.path(), "shared", "a", "1000"});
    startPeer(b, {"append", dir.path(), "shared", "b", "1000"});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    // The header as the appends left it, before an open could repair it.
    QFile raw(dir.file("shared.dbf"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray head = raw.read(8);
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), 2000u);
    raw.close();

    Table t;
    t.open(dir.path(), "shared");
    ASSERT_EQ(t.recordCount(), 2000);
    std::set<QString> names;
    int lastA = 0, lastB = 0;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        const QString name = t.text("NAME");
        names.insert(name);
        EXPECT_EQ(t.text("NOTE"), (name + ' ').repeated(100)) << name.toStdString();
        // Each process's records keep their own order.
        int& last = name.startsWith('a') ? lastA : lastB;
        EXPECT_EQ(t.integer("N"), last + 1) << name.toStdString();
        last = static_cast<int>(t.integer("N"));
    }
    EXPECT_EQ(names.size(), 2000u);
    EXPECT_EQ(QFileInfo(t.filePath()).size(), 32 + 3 * 32 + 1 + 2000 * t.recordLength() + 1);
}

TEST(DbfProcesses, ExclusiveOpenFailsWhileAnotherProcessHasTheTable)
{
    TempFolder dir;
    createTable(dir.path(), "busy",
                TableDef{{{"NAME", FieldType::Character, 12, 0}, {"N", FieldType::Numeric, 6, 0}}, {}});
    QProcess holder;
    startPeer(holder, {"hold", dir.path(), "busy"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "ready");
    Table t;
    try {
        t.open(dir.path(), "BUSY", OpenMode::Exclusive);
        ADD_FAILURE() << "exclusive open granted";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TableBusy);
    }
    EXPECT_THROW(packTable(dir.path(), "busy"), DbfError);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    t.open(dir.path(), "busy", OpenMode::Exclusive);
    EXPECT_TRUE(t.isOpen());
}

TEST(DbfProcesses, NoOpenSucceedsWhileAnotherProcessHasTheTableExclusively)
{
    TempFolder dir;
    createTable(dir.path(), "mine",
                TableDef{{{"NAME", FieldType::Character, 12, 0}, {"N", FieldType::Numeric, 6, 0}}, {}});
    QProcess holder;
    startPeer(holder, {"hold", dir.path(), "mine", "exclusive"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "ready");
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        const std::optional<DbfError> refusal = refusalOf(dir.path(), "mine", mode);
        EXPECT_TRUE(refusal && refusal->code() == ErrorCode::TableBusy);
    }
    // A second process appending meanwhile is refused too and writes nothing.
    QProcess appender;
    startPeer(appender, {"append", dir.path(), "mine", "x", "5"});
    ASSERT_TRUE(appender.waitForFinished(10000));
    EXPECT_EQ(appender.exitCode(), 1);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    Table t;
    t.open(dir.path(), "mine");
    EXPECT_EQ(t.recordCount(), 0);
}

namespace {

TableDef notedDef()
{
    return TableDef{{{"NAME", FieldType::Character, 20, 0},
                     {"N", FieldType::Numeric, 6, 0},
                     {"NOTE", FieldType::Memo, 10, 0}},
                    {}};
}

// Each record's memo follows from its name, and the memos differ in length, so that a record read
// with another state's memo file shows a memo not its own (or none).
QString noteOf(const QString& name, int i)
{
    return (name + ' ').repeated(20 + 37 * i);
}

void fillNoted(const QString& folder, const QString& table, const QString& tag, int count)
{
    createTable(folder, table, notedDef());
    Table t;
    t.open(folder, table);
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
        t.clearBuffer();
        t.setText("NAME", name);
        t.setInteger("N", i);
        t.setText("NOTE", noteOf(name, i));
        t.append();
    }
}

// The records of an open table in their order, each checked against its memo.
QStringList wholeRecords(Table& t)
{
    QStringList names;
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        const QString name = t.text("NAME");
        EXPECT_EQ(t.text("NOTE"), noteOf(name, int(t.integer("N")))) << "record " << r;
        names << name;
    }
    return names;
}

QStringList numbered(const QString& tag, const std::vector<int>& numbers)
{
    QStringList names;
    for (int i : numbers)
        names << QStringLiteral("%1-%2").arg(tag).arg(i);
    return names;
}

} // namespace

// Another workstation opening a table while a change replaces its files: at every step of the change
// its open is refused, or it gets the old table whole or the new one whole, never the old records with
// the new memo file; and what it writes afterwards is in the table, not in a file the change replaced.
TEST(DbfProcesses, AnOpenDuringATableChangeGetsTheOldOrTheNewTableWholeAndKeepsItsWrites)
{
    const std::vector<int> eight{1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* op;
        QStringList oldNames, newNames;
    } ops[] = {
        {"copy", numbered("old", eight), numbered("new", {1, 2, 3, 4, 5})}, // as a restore reloads one
        {"move", numbered("old", eight), numbered("new", {1, 2, 3, 4, 5})}, // as an upgrade puts one in
        {"pack", numbered("old", eight), numbered("old", {1, 3, 5, 7, 8})},
        {"sort", numbered("old", eight), numbered("old", {8, 7, 6, 5, 4, 3, 2, 1})},
        {"empty", numbered("old", eight), {}},
    };
    for (const auto& op : ops) {
        for (const char* step :
             {"written", "before commit", "committed", "file in place", "files replaced"}) {
            if (QByteArray(op.op) == "empty" && QByteArray(step) == "written")
                continue; // an empty table has nothing to write
            SCOPED_TRACE(std::string(op.op) + " paused at " + step);
            TempFolder dir, source;
            fillNoted(dir.path(), "parts", "old", 8);
            {
                Table t;
                t.open(dir.path(), "parts");
                t.markDeleted({2, 4, 6});
            }
            fillNoted(source.path(), "parts", "new", 5);
            QProcess peer;
            QStringList args{"pause-at", step, op.op, dir.path(), "parts"};
            if (QByteArray(op.op) == "copy" || QByteArray(op.op) == "move")
                args << source.path() << "parts";
            startPeer(peer, args);
            ASSERT_TRUE(peer.waitForReadyRead(20000)) << peer.readAllStandardError().toStdString();
            ASSERT_EQ(peer.readLine().trimmed(), "paused");

            Table during;
            try {
                during.open(dir.path(), "parts");
                const QStringList seen = wholeRecords(during);
                EXPECT_TRUE(seen == op.oldNames || seen == op.newNames) << seen.join(' ').toStdString();
            } catch (const DbfError& e) {
                EXPECT_EQ(e.code(), ErrorCode::TableBusy) << e.what();
            }
            peer.write("go\n");
            peer.closeWriteChannel();
            ASSERT_TRUE(peer.waitForFinished(20000));
            EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();

            // Written through the open of the change's time where it was granted, else through a new one.
            if (!during.isOpen())
                during.open(dir.path(), "parts");
            during.clearBuffer();
            during.setText("NAME", "late-9");
            during.setInteger("N", 9);
            during.setText("NOTE", noteOf("late-9", 9));
            during.append();
            during.close();
            Table after;
            after.open(dir.path(), "parts");
            EXPECT_EQ(wholeRecords(after), QStringList(op.newNames) << "late-9");
        }
    }
}

// A change to a table that does not exist yet, as a restore makes a table the database lacked: until
// it is done an open finds no table or is refused, and then finds the new one whole.
TEST(DbfProcesses, AnOpenDuringACopyToANewTableFindsNoneOrTheNewOneWhole)
{
    for (const char* step : {"written", "committed", "file in place", "files replaced"}) {
        SCOPED_TRACE(step);
        TempFolder dir, source;
        fillNoted(source.path(), "parts", "new", 5);
        QProcess peer;
        startPeer(peer, {"pause-at", step, "copy", dir.path(), "parts", source.path(), "parts"});
        ASSERT_TRUE(peer.waitForReadyRead(20000)) << peer.readAllStandardError().toStdString();
        ASSERT_EQ(peer.readLine().trimmed(), "paused");
        Table during;
        try {
            during.open(dir.path(), "parts");
            EXPECT_EQ(wholeRecords(during), numbered("new", {1, 2, 3, 4, 5}));
        } catch (const DbfError& e) {
            EXPECT_TRUE(e.code() == ErrorCode::TableNotFound || e.code() == ErrorCode::TableBusy) << e.what();
            if (e.code() == ErrorCode::TableBusy) {
                EXPECT_EQ(e.detail(), "Table parts.dbf is being replaced by another workstation, try again");
            }
        }
        during.close();
        peer.write("go\n");
        peer.closeWriteChannel();
        ASSERT_TRUE(peer.waitForFinished(20000));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        Table after;
        after.open(dir.path(), "parts");
        EXPECT_EQ(wholeRecords(after), numbered("new", {1, 2, 3, 4, 5}));
    }
}

// A folder whose file system has no byte-range locks (here every lock in it fails with ENOLCK): a
// table there is refused with a reason that names the folder, not one of the table's files, and a
// killed writer's staged files stay; once the folder is used without locks, the table opens and
// they are removed.
TEST(DbfProcesses, AFolderWithoutLocksIsNamedUntilItIsUsedWithoutThem)
{
    TempFolder dir;
    const TableDef definition{{{"NAME", FieldType::Character, 12, 0}, {"N", FieldType::Numeric, 6, 0}}, {}};
    createTable(dir.path(), "source", definition);
    createTable(dir.path(), "target", definition);
    QProcess writer;
    startPeer(writer, {"killed-before-commit", "copy", dir.path(), "source", "target"});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
    const auto staged = [&] { return QDir(dir.path()).entryList({"*.writing"}, QDir::Files | QDir::Hidden); };
    ASSERT_FALSE(staged().isEmpty());

    EXPECT_EQ(costrel::os::ProbeFolderLocks(dir.path()), costrel::os::FolderLocks::Available);
    costrel::os::SetLocksUnavailableIn(dir.path());
    EXPECT_EQ(costrel::os::ProbeFolderLocks(dir.path()), costrel::os::FolderLocks::Unavailable);
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        const std::optional<DbfError> refusal = refusalOf(dir.path(), "target", mode);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code(), ErrorCode::NoLocks);
        EXPECT_EQ(refusal->detail(), dir.path());
        EXPECT_TRUE(QString(refusal->what()).contains("cannot lock files")) << refusal->what();
    }
    EXPECT_FALSE(staged().isEmpty());

    costrel::os::WaiveLocksIn(dir.path());
    Table t;
    t.open(dir.path(), "target");
    EXPECT_TRUE(staged().isEmpty()) << staged().join(' ').toStdString();
    t.clearBuffer();
    t.setText("NAME", "written");
    t.append();
    EXPECT_EQ(t.recordCount(), 1);
    costrel::os::SetLocksUnavailableIn({});
}
