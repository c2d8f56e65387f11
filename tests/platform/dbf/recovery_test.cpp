// Finishing interrupted changes safely, appends that fail, and files cut by another program.
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

TableDef partsDef()
{
    return TableDef{{{"NAME", FieldType::Character, 20, 0},
                     {"N", FieldType::Numeric, 6, 0},
                     {"NOTE", FieldType::Memo, 10, 0}},
                    {}};
}

void fillParts(const QString& folder, const QString& name, int count)
{
    createTable(folder, name, partsDef());
    Table t;
    t.open(folder, name);
    for (int i = 1; i <= count; ++i) {
        t.clearBuffer();
        t.setText("NAME", QStringLiteral("%1-%2").arg(name).arg(i));
        t.setInteger("N", i);
        t.setText("NOTE", QStringLiteral("note %1").arg(i));
        t.append();
    }
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList names(const Table& t)
{
    Table& table = const_cast<Table&>(t);
    QStringList out;
    for (int r = 1; r <= table.recordCount(); ++r) {
        table.read(r);
        out << table.text("NAME");
    }
    return out;
}

} // namespace

// A marker that names anything but the table's own files in its folder is refused whole: nothing is
// removed or renamed, the open reports it, and the table and every other file stay as they were.
TEST(DbfRecovery, MarkerNamingOtherFilesIsRefused)
{
    TempFolder outside;
    const QString victim = outside.write("victim.txt", "keep me");
    const struct {
        const char* what;
        QByteArray marker;
    } cases[] = {
        {"absolute path", "remove\t" + victim.toUtf8() + "\n"},
        {"parent folder", "remove\t../" + QFileInfo(outside.path()).fileName().toUtf8() + "/victim.txt\n"},
        {"another table", "remove\tlabor.dbf\n"},
        {"another table's temporary", "rename\tlabor.dbf.new\tparts.dbf\n"},
        {"planted file as the table", "rename\tpayload.txt\tparts.dbf\n"},
        {"rename out of the folder", "rename\tparts.dbf.new\t/tmp/owned.sh\n"},
        {"a folder", "remove\tparts.dbt\n"},
        {"unknown verb", "truncate\tparts.dbf\n"},
        {"a good line, then a bad one", "remove\tparts.mdx\nremove\t" + victim.toUtf8() + "\n"},
        {"the table's names in another case", "rename\tPARTS.DBF.new\tPARTS.DBF\n"},
        {"the memo's name in another case", "remove\tParts.dbt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const QString dir = root.path() + "/data";
        QDir().mkpath(dir);
        fillParts(dir, "parts", 3);
        fillParts(dir, "labor", 2);
        TempFolder planted;
        QFile::copy(dir + "/labor.dbf", dir + "/labor.dbf.new");
        QFile::copy(dir + "/labor.dbf", dir + "/payload.txt");
        if (QByteArray(c.what) == "a folder") {
            QFile::remove(dir + "/parts.dbt");
            QDir().mkpath(dir + "/parts.dbt");
        }
        QFile marker(dir + "/parts.dbf.commit");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(c.marker);
        marker.close();
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        const QByteArray partsBefore = bytesOf(dir + "/parts.dbf");

        Table t;
        try {
            t.open(dir, "parts");
            ADD_FAILURE() << "opened";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.code(), ErrorCode::OpenFailed);
            EXPECT_TRUE(e.detail().contains("parts.dbf.commit: an unfinished change names files"))
                << e.detail().toStdString();
        }
        EXPECT_EQ(bytesOf(victim), "keep me");
        EXPECT_FALSE(QFile::exists("/tmp/owned.sh"));
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
        EXPECT_EQ(bytesOf(dir + "/parts.dbf"), partsBefore);
        Table labor;
        labor.open(dir, "labor");
        EXPECT_EQ(labor.recordCount(), 2);
    }
}

// What a copy or create killed before its commit point left (temporaries, no marker) is removed when
// the table is opened, also when the table does not exist (the open then fails as before). The
// temporaries of a copy still running (it holds the temporary marker locked) stay.
TEST(DbfRecovery, LeftoversOfAKilledCopyAreRemovedByTheOpen)
{
    const QStringList leftovers{"fresh.dbf.new", "fresh.dbt.new", "fresh.ctg.new", "fresh.dbf.commit.new"};
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "still running" : "killed");
        TempFolder dir;
        for (const QString& name : leftovers)
            dir.write(name, "half written");
        FileHandle claim;
        if (running) {
            claim.open(dir.file("fresh.dbf.commit.new"), FileHandle::Access::ReadWrite);
            ASSERT_TRUE(claim.lock(std::int64_t(1) << 40, 1, true, false));
        }
        Table t;
        EXPECT_THROW(t.open(dir.path(), "fresh"), DbfError);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), running ? leftovers.size() : 0);
    }
    TempFolder dir;
    fillParts(dir.path(), "parts", 3);
    dir.write("parts.dbf.new", "half written");
    dir.write("parts.dbt.new", "half written");
    Table t;
    t.open(dir.path(), "parts");
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_FALSE(QFile::exists(dir.file("parts.dbf.new")));
    EXPECT_FALSE(QFile::exists(dir.file("parts.dbt.new")));
}

// A copy or create killed right after its commit point is finished by the next open, also when the
// table did not exist before.
TEST(DbfRecovery, KilledCopyOrCreateIsFinishedByOpen)
{
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "create" : "copy");
        TempFolder dir;
        fillParts(dir.path(), "parts", 4);
        QProcess peer;
        const QStringList args =
            create ? QStringList{"killed-after-commit", "create", dir.path(), "fresh"}
                   : QStringList{"killed-after-commit", "copy", dir.path(), "parts", "fresh"};
        peer.start(DBF_PEER_PROCESS, args);
        ASSERT_TRUE(peer.waitForFinished(20000));
        ASSERT_EQ(peer.exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(QFile::exists(dir.file("fresh.dbf.commit")));
        ASSERT_FALSE(QFile::exists(dir.file("fresh.dbf")));

        EXPECT_TRUE(tableExists(dir.path(), "fresh"));
        Table t;
        t.open(dir.path(), "fresh");
        if (create) {
            EXPECT_EQ(t.recordCount(), 0);
        } else {
            EXPECT_EQ(names(t), (QStringList{"parts-1", "parts-2", "parts-3", "parts-4"}));
            t.read(4);
            EXPECT_EQ(t.text("NOTE"), "note 4");
        }
        const QStringList left = QDir(dir.path()).entryList({"*.new", "*.commit"}, QDir::Files);
        EXPECT_EQ(left, QStringList());
    }
}

// An append that the system refuses part way (here a file size limit) leaves the file byte for byte
// as it was: no partial record, the end-of-file marker in place.
TEST(DbfRecovery, FailedAppendLeavesTheFileAsItWas)
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        SCOPED_TRACE(mode == OpenMode::Shared ? "shared" : "exclusive");
        TempFolder dir;
        createTable(dir.path(), "parts",
                    TableDef{{{"NAME", FieldType::Character, 200, 0}, {"N", FieldType::Numeric, 6, 0}}, {}});
        Table t;
        t.open(dir.path(), "parts", mode);
        for (int i = 1; i <= 3; ++i) {
            t.clearBuffer();
            t.setText("NAME", QStringLiteral("kept %1").arg(i));
            t.append();
        }
        t.flush();
        const QByteArray before = bytesOf(dir.file("parts.dbf"));
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit capped = old;
        capped.rlim_cur = static_cast<rlim_t>(before.size() + 100); // half of the next record fits
        setrlimit(RLIMIT_FSIZE, &capped);
        t.clearBuffer();
        t.setText("NAME", "lost");
        EXPECT_THROW(t.append(), DbfError);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(bytesOf(dir.file("parts.dbf")), before);
        EXPECT_EQ(t.recordCount(), 3);
    }
}

// A table cut short by another program while it is open and mapped gives an error, never a crash.
TEST(DbfRecovery, TableCutByAnotherProgramGivesAnError)
{
    TempFolder dir;
    fillParts(dir.path(), "parts", 2000);
    Table t;
    t.open(dir.path(), "parts");
    t.read(1990);
    EXPECT_EQ(t.text("NAME"), "parts-1990");
    const int length = t.recordLength();
    const qint64 headerLength = QFile(dir.file("parts.dbf")).size() - 1 - qint64(2000) * length;
    ASSERT_TRUE(QFile::resize(dir.file("parts.dbf"), headerLength + qint64(10) * length));
    try {
        t.refresh();
        ADD_FAILURE() << "no error";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), ErrorCode::ReadFailed);
        EXPECT_TRUE(e.detail().contains("shorter than its header")) << e.detail().toStdString();
    }
    EXPECT_THROW(t.read(1995), DbfError);
    t.read(5);
    EXPECT_EQ(t.text("NAME"), "parts-5");
}

// Reads straight after the cut, with no refresh between: a record past the new end is reported as the
// cut, never read (its pages are gone from the map), also when it was read before; records within the
// file still read, and a record read before the cut gives zeros rather than a crash.
TEST(DbfRecovery, ReadsPastACutGiveTheCutNotACrash)
{
    TempFolder dir;
    fillParts(dir.path(), "parts", 20000);
    Table t;
    t.open(dir.path(), "parts");
    t.read(19990);
    EXPECT_EQ(t.text("NAME"), "parts-19990");
    const int length = t.recordLength();
    const qint64 headerLength = QFile(dir.file("parts.dbf")).size() - 1 - qint64(20000) * length;
    ASSERT_TRUE(QFile::resize(dir.file("parts.dbf"), headerLength + qint64(100) * length));
    (void)t.text("NAME"); // the current record lay in the part cut off
    for (const int r : {19990, 20000, 15000}) {
        try {
            t.read(r);
            ADD_FAILURE() << "record " << r << " read";
        } catch (const DbfError& e) {
            EXPECT_TRUE(e.detail().contains("shorter than its header says")) << e.detail().toStdString();
        }
    }
    t.read(100);
    EXPECT_EQ(t.text("NAME"), "parts-100");
}
