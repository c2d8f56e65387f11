// Finishing interrupted changes safely, appends that fail, and files cut by another program.
#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "platform/os/published_file.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A parts table of `records` records, open, with record `readFirst` read (its pages in the map),
// for another program to cut short with cutTo.
struct OpenTableToCut {
    OpenTableToCut(int records, int readFirst, OpenMode mode = OpenMode::Shared)
    {
        fillParts(dir.path(), "parts", records);
        table.open(dir.path(), "parts", mode);
        EXPECT_EQ(table.recordLength(), 37);
        headerLength = QFile(file()).size() - 1 - qint64(records) * table.recordLength();
        table.read(readFirst);
        EXPECT_EQ(table.text("NAME"), QStringLiteral("parts-%1").arg(readFirst));
    }
    QString file() const { return dir.file("parts.dbf"); }
    // Cuts the file to its header and `bytesOfRecords` bytes after it.
    bool cutTo(qint64 bytesOfRecords) const { return QFile::resize(file(), headerLength + bytesOfRecords); }

    TempFolder dir;
    Table table;
    qint64 headerLength = 0;
};

} // namespace

// A marker that names anything but the table's own files in its folder, or is no marker at all, is
// refused whole: nothing is removed or renamed, the table is opened as it stands with the reason (the
// marker, what is wrong with it) to tell, and the table and every other file stay as they were.
TEST(DbfRecovery, MarkerNamingOtherFilesIsRefused)
{
    TempFolder outside;
    const QString victim = outside.write("victim.txt", "keep me");
    const struct {
        const char* what;
        QByteArray marker;
        const char* said = "names files that are not";
    } cases[] = {
        {"absolute path", "remove\t" + victim.toUtf8() + "\n"},
        {"parent folder", "remove\t../" + QFileInfo(outside.path()).fileName().toUtf8() + "/victim.txt\n"},
        {"another table", "remove\tlabor.dbf\n"},
        {"another table's new file", "rename\tlabor.dbf.Ab12Cd.writing\tparts.dbf\n"},
        {"another table's file as an earlier version named it", "rename\tlabor.dbf.new\tparts.dbf\n"},
        {"planted file as the table", "rename\tpayload.txt\tparts.dbf\n"},
        {"rename out of the folder",
         "rename\tparts.dbf.Ab12Cd.writing\t" + outside.file("owned.sh").toUtf8() + "\n"},
        {"a folder", "remove\tparts.dbt\n"},
        {"unknown verb", "truncate\tparts.dbf\n"},
        {"a good line, then a bad one", "remove\tparts.mdx\nremove\t" + victim.toUtf8() + "\n"},
        {"the table's names in another case", "rename\tPARTS.DBF.new\tPARTS.DBF\n"},
        {"the memo's name in another case", "remove\tParts.dbt\n"},
        {"the table's own file removed", "remove\tparts.dbf\n", "remove the table's own file parts.dbf"},
        {"the table's own file removed beside a change",
         "rename\tparts.dbt.Ab12Cd.writing\tparts.dbt\nremove\tparts.dbf\n", "remove the table's own file"},
        {"a companion removed without a new table", "remove\tparts.dbt\n",
         "remove parts.dbt without putting a new parts.dbf in place"},
        {"10 MB of junk", QByteArray(10 << 20, 'x')},
        {"a long junk line", "rename\t" + QByteArray(20000, 'y') + "\tparts.dbf\n"},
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
        QFile::copy(dir + "/labor.dbf", dir + "/labor.dbf.Ab12Cd.writing");
        QFile::copy(dir + "/labor.dbf", dir + "/parts.dbf.Ab12Cd.writing");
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
        const QByteArray partsBefore = costrel::test::BytesOf(dir + "/parts.dbf");

        Table t;
        try {
            t.open(dir, "parts");
            EXPECT_EQ(names(t), (QStringList{"parts-1", "parts-2", "parts-3"}));
            const QString reason = t.refusedChange();
            EXPECT_TRUE(reason.startsWith(dir + "/parts.dbf.commit")) << reason.toStdString();
            EXPECT_TRUE(reason.contains(c.marker.size() > 100000 ? QStringLiteral(" holds 10485760 bytes")
                                                                 : QString::fromUtf8(c.said)))
                << reason.toStdString();
            EXPECT_LT(reason.size(), 400); // a line of the marker is shown in part
        } catch (const DbfError& e) {
            // Only the table whose memo file is a folder cannot be opened as it stands.
            EXPECT_EQ(QByteArray(c.what), "a folder") << e.what();
        }
        t.close();
        EXPECT_EQ(costrel::test::BytesOf(victim), "keep me");
        EXPECT_FALSE(QFile::exists(outside.file("owned.sh")));
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
        EXPECT_EQ(costrel::test::BytesOf(dir + "/parts.dbf"), partsBefore);
        Table labor;
        labor.open(dir, "labor");
        EXPECT_EQ(labor.recordCount(), 2);
    }
}

// Something other than a file under the name of a change's marker or of a new file a killed writer
// left (a named pipe, a folder, a socket: put there by another program) is never opened and waited on.
// The table opens as it stands, a marker that is no file being told as any refused marker is, and a
// pack of the table goes through.
TEST(DbfRecovery, WhatIsNoFileUnderTheNamesOfAChangeIsNotWaitedOn)
{
    struct Case {
        const char* name;
        const char* kind;    // pipe, folder or socket
        const char* refused; // the end of the reason the open tells; empty: none
    };
    const Case cases[] = {
        {"parts.dbf.commit", "pipe", "parts.dbf.commit: a named pipe, not a file"},
        {"parts.dbf.commit", "folder", "parts.dbf.commit: a folder, not a file"},
        {"parts.dbf.commit", "socket", "parts.dbf.commit: a socket, not a file"},
        {"parts.dbf.Ab12Cd.writing", "pipe", ""},
        {"parts.dbt.Ab12Cd.writing", "pipe", ""},
        {"parts.dbf.commit.Ab12Cd.writing", "pipe", ""},
        {"parts.dbf.new", "pipe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind);
        TempFolder dir;
        fillParts(dir.path(), "parts", 3);
        {
            Table t;
            t.open(dir.path(), "parts");
            t.markDeleted(2);
        }
        const QString path = dir.file(c.name);
        std::unique_ptr<costrel::test::PipeInPlace> pipe;
        int socketFd = -1;
        if (QByteArray(c.kind) == "pipe") {
            pipe = std::make_unique<costrel::test::PipeInPlace>(path);
            ASSERT_TRUE(pipe->made());
        } else if (QByteArray(c.kind) == "folder") {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(path);
            ASSERT_LT(native.size(), int(sizeof address.sun_path));
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }

        Table t;
        ASSERT_NO_THROW(t.open(dir.path(), "parts"));
        EXPECT_EQ(names(t), (QStringList{"parts-1", "parts-2", "parts-3"}));
        if (*c.refused)
            EXPECT_EQ(t.refusedChange(),
                      dir.path() + "/" + c.refused +
                          ", so the unfinished change it should record was not carried out");
        else
            EXPECT_EQ(t.refusedChange(), QString());
        t.close();
        if (QByteArray(c.kind) != "folder") {
            EXPECT_NO_THROW(packTable(dir.path(), "parts"));
            t.open(dir.path(), "parts");
            EXPECT_EQ(names(t), (QStringList{"parts-1", "parts-3"}));
        }
        if (pipe) {
            EXPECT_FALSE(pipe->waitedOn()) << "the open waited on the pipe";
        }
        if (socketFd >= 0)
            ::close(socketFd);
    }
}

// What a copy or create killed before its commit point left (new files, no marker) is removed when the
// table is opened, also when the table does not exist (the open then fails as before), and so are the
// new files an earlier version named otherwise. Those of a copy still running (it holds its claim on
// the name) stay.
TEST(DbfRecovery, LeftoversOfAKilledCopyAreRemovedByTheOpen)
{
    const QStringList leftovers{"fresh.dbf.Ab12Cd.writing",
                                "fresh.dbt.Xy34Zw.writing",
                                "fresh.ctg.Qq11Rr.writing",
                                "fresh.dbf.commit.Mm22Nn.writing",
                                "fresh.dbf.new",
                                "fresh.dbf.commit.new"};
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
    const QStringList partsLeftovers{"parts.dbf.Ab12Cd.writing", "parts.dbt.Xy34Zw.writing", "parts.dbt.new"};
    for (const QString& name : partsLeftovers)
        dir.write(name, "half written");
    const QString other = dir.write("parts.dbf.notes.writing", "not a file of the table's");
    Table t;
    t.open(dir.path(), "parts");
    EXPECT_EQ(t.recordCount(), 3);
    for (const QString& name : partsLeftovers)
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(other));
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
        const QStringList left = QDir(dir.path()).entryList({"*.new", "*.commit", "*.writing"}, QDir::Files);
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
        const QByteArray before = costrel::test::BytesOf(dir.file("parts.dbf"));
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit capped = old;
        capped.rlim_cur = static_cast<rlim_t>(before.size() + 100); // half of the next record fits
        setrlimit(RLIMIT_FSIZE, &capped);
        t.clearBuffer();
        t.setText("NAME", "lost");
        EXPECT_THROW(t.append(), DbfError);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(costrel::test::BytesOf(dir.file("parts.dbf")), before);
        EXPECT_EQ(t.recordCount(), 3);
    }
}

// A table cut short by another program while it is open and mapped gives an error, never a crash.
TEST(DbfRecovery, TableCutByAnotherProgramGivesAnError)
{
    OpenTableToCut cut(2000, 1990);
    Table& t = cut.table;
    ASSERT_TRUE(cut.cutTo(10 * 37));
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
    OpenTableToCut cut(20000, 19990);
    Table& t = cut.table;
    ASSERT_TRUE(cut.cutTo(100 * 37));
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

// A cut that leaves the file's new end inside the page holding its last records: the map keeps that
// page, and the bytes past the end read as zeros with no fault. Those records are reported as the cut,
// never read as records of zeros; the records before the new end still read.
TEST(DbfRecovery, RecordsCutOffInsideTheLastPageAreReportedNotReadAsZeros)
{
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    constexpr int records = 400; // 37 bytes each: several pages
    const struct {
        const char* what;
        int partOfNext; // bytes of the first record cut off that stay in the file
    } cases[] = {
        {"cut between two records", 0},
        {"cut inside a record", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenTableToCut cut(records, records); // the last page is in the map
        Table& t = cut.table;
        const qint64 headerLength = cut.headerLength;
        // Keep the records that end before the last page starts and one more: the new end lies in the
        // last page, with the records after it.
        const qint64 lastPage = (headerLength + qint64(records) * 37 - 1) / page * page;
        const int kept = lastPage <= headerLength ? 1 : static_cast<int>((lastPage - headerLength) / 37) + 1;
        ASSERT_LT(kept + 2, records);
        ASSERT_GE(headerLength + qint64(kept) * 37, lastPage);
        ASSERT_TRUE(cut.cutTo(qint64(kept) * 37 + c.partOfNext));

        for (const int r : {kept + 1, kept + 2, records}) {
            try {
                t.read(r);
                ADD_FAILURE() << "record " << r << " read as \"" << t.text("NAME").toStdString() << "\"";
            } catch (const DbfError& e) {
                EXPECT_TRUE(e.detail().contains("the file is shorter than its header says"))
                    << e.detail().toStdString();
            }
        }
        t.read(kept);
        EXPECT_EQ(t.text("NAME"), QStringLiteral("parts-%1").arg(kept));
    }
}

// A write to a table another program cut short is refused and writes nothing: after a cut inside the
// page of the record written (its bytes past the new end read as zeros with no fault) and after a cut
// of many pages (the record read before the cut). A read of a record cut off is refused too.
TEST(DbfRecovery, WritesToACutTableAreRefusedAndWriteNothing)
{
    const struct {
        const char* what;
        int records;
        int written;
        qint64 keptBytesOfRecords; // from the header's end; negative: up to the written record + 5 bytes
    } cases[] = {
        {"cut inside the written record", 200, 199, -1},
        {"cut a record before the written one", 200, 200, 198 * 37},
        {"cut of many pages", 20000, 19990, 100 * 37},
    };
    for (const auto& c : cases) {
        for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
            SCOPED_TRACE(std::string(c.what) + (mode == OpenMode::Shared ? ", shared" : ", exclusive"));
            OpenTableToCut table(c.records, c.written, mode);
            Table& t = table.table;
            const QString file = table.file();
            const qint64 kept =
                c.keptBytesOfRecords < 0 ? qint64(c.written - 1) * 37 + 5 : c.keptBytesOfRecords;
            ASSERT_TRUE(table.cutTo(kept));
            const QByteArray cut = costrel::test::BytesOf(file);
            const QByteArray memo = costrel::test::BytesOf(table.dir.file("parts.dbt"));

            t.setInteger("N", 7);
            t.setText("NOTE", "new note");
            try {
                t.write();
                ADD_FAILURE() << "written";
            } catch (const DbfError& e) {
                EXPECT_TRUE(e.detail().contains(": the file is shorter than its header says (")) << e.what();
            }
            t.clearBuffer();
            t.setText("NAME", "appended");
            EXPECT_THROW(
                {
                    t.append();
                    t.flush();
                },
                DbfError);
            EXPECT_THROW(t.markDeleted(1), DbfError);
            EXPECT_THROW(t.read(c.written), DbfError);
            EXPECT_EQ(costrel::test::BytesOf(file), cut);
            EXPECT_EQ(costrel::test::BytesOf(table.dir.file("parts.dbt")), memo);
        }
    }
}

// A table whose file holds fewer records than its header counts is never shortened in silence: the
// open and the pack fail naming both numbers and change nothing; once the user agrees, the header
// is lowered to the whole records and what was dropped is told.
TEST(DbfRecovery, AShortTableIsShortenedOnlyWhenAsked)
{
    TempFolder dir;
    fillParts(dir.path(), "parts", 1000);
    const QString file = dir.file("parts.dbf");
    const qint64 headerLength = QFile(file).size() - 1 - qint64(1000) * 37;
    ASSERT_TRUE(QFile::resize(file, headerLength + 600 * 37 + 20)); // 600 whole records and part of one
    const QByteArray cut = costrel::test::BytesOf(file);

    for (const OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        Table t;
        try {
            t.open(dir.path(), "parts", mode);
            ADD_FAILURE() << "opened";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.detail(),
                      file + ": the file is shorter than its header says (1000 records; the file holds 600)");
        }
    }
    EXPECT_THROW(packTable(dir.path(), "parts"), DbfError);
    EXPECT_EQ(costrel::test::BytesOf(file), cut);

    const std::optional<RecordShortfall> found = findRecordShortfall(dir.path(), "parts");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->headerCount, 1000);
    EXPECT_EQ(found->inFile, 600);
    EXPECT_EQ(costrel::test::BytesOf(file), cut);

    {
        Table holder; // another user has it open: refused, nothing changed
        ASSERT_TRUE(QFile::resize(file, headerLength + 1000 * 37 + 1));
        holder.open(dir.path(), "parts");
        ASSERT_TRUE(QFile::resize(file, cut.size()));
        EXPECT_THROW(shortenToFile(dir.path(), "parts"), DbfError);
        EXPECT_EQ(costrel::test::BytesOf(file), cut);
    }
    const RecordShortfall done = shortenToFile(dir.path(), "parts");
    EXPECT_EQ(done.dropped(), 400);
    EXPECT_EQ(QFile(file).size(), headerLength + 600 * 37 + 1);
    EXPECT_FALSE(findRecordShortfall(dir.path(), "parts").has_value());
    Table t;
    t.open(dir.path(), "parts");
    EXPECT_EQ(t.recordCount(), 600);
    t.read(600);
    EXPECT_EQ(t.text("NAME"), "parts-600");
    EXPECT_EQ(t.text("NOTE"), "note 600");
    t.close();
    EXPECT_NO_THROW(checkTableLengths(dir.path(), "parts"));
}

// A copy taken from an archive is used only when its header length is that of its field list with
// the list's terminator (zero padding after it allowed) and the lengths fill the file.
TEST(DbfRecovery, ACopyWhoseHeaderLengthDisagreesWithItsFieldsIsRefused)
{
    TempFolder dir;
    fillParts(dir.path(), "parts", 3);
    const QByteArray good = costrel::test::BytesOf(dir.file("parts.dbf"));
    const int headerLength = quint8(good[8]) | (quint8(good[9]) << 8);
    ASSERT_EQ(headerLength, 32 + 3 * 32 + 1);
    auto withHeaderLength = [](QByteArray bytes, int length) {
        bytes[8] = char(length & 0xFF);
        bytes[9] = char(length >> 8);
        return bytes;
    };
    QByteArray padded = good;
    padded.insert(headerLength, QByteArray(263, '\0'));
    QByteArray noTerminator = good;
    noTerminator[headerLength - 1] = '\0';
    const struct {
        const char* what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"as written", good, true},
        {"without its end-of-file marker", good.left(good.size() - 1), true},
        {"zero padding after the field list", withHeaderLength(padded, headerLength + 263), true},
        // The extra byte is the first record's deletion flag: the size still agrees, the end-of-file
        // marker taken for the last record's byte.
        {"header length one byte too long", withHeaderLength(good, headerLength + 1), false},
        {"no terminator after the field list", noTerminator, false},
        {"one record too many counted",
         [&] {
             QByteArray b = good;
             b[4] = 4;
             return b;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(dir.file("copy.dbf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QFile::remove(dir.file("copy.dbt"));
        QFile::copy(dir.file("parts.dbt"), dir.file("copy.dbt"));
        if (c.accepted) {
            EXPECT_NO_THROW(checkTableLengths(dir.path(), "copy"));
        } else {
            try {
                checkTableLengths(dir.path(), "copy");
                ADD_FAILURE() << "accepted";
            } catch (const DbfError& e) {
                EXPECT_EQ(e.code(), ErrorCode::HeaderDamaged);
                EXPECT_TRUE(e.detail().startsWith(dir.file("copy.dbf") + ": ")) << e.what();
            }
        }
    }
}

// A marker whose new file a live writer still holds (here a file held by this process, standing for a
// writer that did not claim the table) is a change still being put in place: the open is refused,
// naming the table, rather than given part old, part new files; once the writer lets go it finishes.
TEST(DbfRecovery, AChangeAWriterStillPutsInPlaceRefusesTheOpen)
{
    TempFolder dir;
    fillParts(dir.path(), "parts", 3);
    TempFolder other;
    fillParts(other.path(), "parts", 5);
    const QByteArray memoBefore = costrel::test::BytesOf(dir.file("parts.dbt"));
    costrel::os::PublishedFile staged(dir.file("parts.dbt"));
    ASSERT_TRUE(staged.create());
    const QByteArray newMemo = costrel::test::BytesOf(other.file("parts.dbt"));
    ASSERT_TRUE(staged.write(newMemo.constData(), std::size_t(newMemo.size())));
    QFile marker(dir.file("parts.dbf.commit"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("rename\t" + QFileInfo(staged.temporaryPath()).fileName().toUtf8() + "\tparts.dbt\n");
    marker.close();

    Table t;
    try {
        t.open(dir.path(), "parts");
        ADD_FAILURE() << "opened while its files are being replaced";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TableBusy);
        EXPECT_EQ(e.detail(), "Table parts.dbf is being replaced by another workstation, try again");
    }
    EXPECT_EQ(costrel::test::BytesOf(dir.file("parts.dbt")), memoBefore);

    staged.release();
    t.open(dir.path(), "parts");
    EXPECT_EQ(costrel::test::BytesOf(dir.file("parts.dbt")), newMemo);
    EXPECT_FALSE(QFile::exists(dir.file("parts.dbf.commit")));
}
