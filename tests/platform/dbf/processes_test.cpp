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
