// The orders and live records of a large table kept beside it: taken by another open only while the
// table and its tags are exactly as they were read, and made again otherwise.

#include "platform/dbf/table.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/tag_file.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// About 1.1 MB of records: large enough to be kept beside.
constexpr int recordCount = 4200;

TableDef definition(const char* nameExpression = "UPPER(NAME)")
{
    return TableDef{{{"NAME", FieldType::Character, 250, 0}, {"ID", FieldType::Numeric, 10, 2}},
                    {{"NAME", nameExpression, false}, {"BID", "ID", true}}};
}

struct Read {
    std::vector<int> byName, byId, live;
    int takes = 0; // orders and live lists taken from the side file
    bool operator==(const Read& o) const { return byName == o.byName && byId == o.byId && live == o.live; }
};

class OrderSideFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        createTable(dir.path(), "big", definition());
        Table t;
        t.open(dir.path(), "big", OpenMode::Exclusive);
        t.beginBatch();
        for (int i = 1; i <= recordCount; ++i) {
            t.clearBuffer();
            t.setText("NAME",
                      QStringLiteral("name %1").arg((i * 7919) % recordCount, 5, 10, QLatin1Char('0')));
            t.setNumber("ID", (i * 31) % 1000);
            t.append();
        }
        t.flush();
        for (int r : {5, 77, recordCount})
            t.markDeleted(r);
        t.close();
        settle();
    }

    QString table() const { return resolveTablePath(dir.path(), "big"); }
    QString sideFile() const { return companionPath(table(), sideOrderExtension); }
    QStringList sideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*.pord*")}, QDir::Files | QDir::Hidden);
    }
    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The table as one written long ago: a file that has been there a while.
    void settle()
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'456'789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(table()).constData(), times, 0), 0);
    }

    // An open as a start makes one: both orders and the live records.
    Read open()
    {
        const int before = Table::sideFileTakes();
        Table t;
        t.open(dir.path(), "big");
        Read read{t.order("NAME"), t.order("BID"), t.liveRecords()};
        read.takes = Table::sideFileTakes() - before;
        return read;
    }

    // What a read of the whole file gives, with no side file to take.
    Read readWhole()
    {
        const QString aside = sideFile() + QStringLiteral(".aside");
        const bool had = QFile::rename(sideFile(), aside);
        Table t;
        t.open(dir.path(), "big");
        Read read{t.order("NAME"), t.order("BID"), t.liveRecords()};
        t.close();
        QFile::remove(sideFile());
        if (had)
            QFile::rename(aside, sideFile());
        return read;
    }

    TempFolder dir;
};

TEST_F(OrderSideFile, AnotherOpenTakesTheOrdersAndLiveRecordsOfTheFirst)
{
    const Read first = open();
    EXPECT_EQ(first.takes, 0);
    ASSERT_EQ(sideFiles(), QStringList{QFileInfo(sideFile()).fileName()});
    EXPECT_EQ(first.live.size(), size_t(recordCount - 3));
    EXPECT_TRUE(std::find(first.live.begin(), first.live.end(), 77) == first.live.end());

    const Read second = open();
    EXPECT_EQ(second.takes, 3);
    EXPECT_EQ(second, first);
}

// A table written within the last moments is read whole each time: a write in the same tick of the
// file system's clock would leave its times as they were.
TEST_F(OrderSideFile, NothingIsKeptOfATableWrittenJustNow)
{
    {
        Table t;
        t.open(dir.path(), "big");
        t.read(9);
        t.setText("NAME", "changed");
        t.write();
    }
    EXPECT_EQ(open().takes, 0);
    EXPECT_TRUE(sideFiles().isEmpty());
}

// A small table costs less to read than its side file: none is made.
TEST(OrderSideFileSmall, NoneIsMadeForASmallTable)
{
    TempFolder dir;
    createTable(dir.path(), "small", definition());
    Table t;
    t.open(dir.path(), "small");
    for (int i = 0; i < 20; ++i) {
        t.clearBuffer();
        t.setText("NAME", QString::number(i));
        t.append();
    }
    t.close();
    const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(resolveTablePath(dir.path(), "small")).constData(), times, 0),
        0);
    t.open(dir.path(), "small");
    EXPECT_EQ(t.order("NAME").size(), 20u);
    EXPECT_EQ(t.liveRecords().size(), 20u);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pord*")}, QDir::Files).isEmpty());
}

enum class Change {
    RecordWritten,
    RecordDeleted,
    Appended,
    TagRedefined,
    Copied,
    SideFileDamaged,
    SideFileCut
};

class OrderSideFileChange : public OrderSideFile, public ::testing::WithParamInterface<Change> {};

// Any change to the table or its tags, and any damage to the side file, leaves the side file untaken:
// the open reads the file and shows what it holds now, and makes the side file again for the next.
TEST_P(OrderSideFileChange, AStaleOrDamagedSideFileIsNotTakenAndIsMadeAgain)
{
    ASSERT_EQ(open().takes, 0);
    ASSERT_EQ(open().takes, 3);
    switch (GetParam()) {
    case Change::RecordWritten:
    case Change::RecordDeleted:
    case Change::Appended: {
        Table t;
        t.open(dir.path(), "big");
        if (GetParam() == Change::RecordWritten) {
            t.read(9);
            t.setText("NAME", "aaa first now");
            t.setNumber("ID", 5000);
            t.write();
        } else if (GetParam() == Change::RecordDeleted) {
            t.markDeleted(9);
        } else {
            t.clearBuffer();
            t.setText("NAME", "aaa appended");
            t.append();
        }
        break;
    }
    case Change::TagRedefined:
        // The tag file rewritten alone, the table untouched: NAME now sorts as stored.
        writeTagFile(companionPath(table(), tagExtension), definition("NAME").tags);
        break;
    case Change::Copied: {
        // The same bytes and times in another file: a database copied with its side file.
        const QString copy = table() + QStringLiteral(".copy");
        ASSERT_TRUE(QFile::copy(table(), copy));
        ASSERT_TRUE(QFile::remove(table()));
        ASSERT_TRUE(QFile::rename(copy, table()));
        break;
    }
    case Change::SideFileDamaged:
    case Change::SideFileCut: {
        QByteArray bytes = bytesOf(sideFile());
        if (GetParam() == Change::SideFileCut)
            bytes.chop(bytes.size() / 3);
        else
            bytes[bytes.size() - 10] = static_cast<char>(bytes[bytes.size() - 10] ^ 1);
        QFile side(sideFile());
        ASSERT_TRUE(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
        side.write(bytes);
        break;
    }
    }
    const Change change = GetParam();
    // A changed table settled again, as one the user leaves for a while; an untouched one keeps every
    // time it had.
    if (change != Change::TagRedefined && change != Change::SideFileDamaged && change != Change::SideFileCut)
        settle();
    const Read expected = readWhole();
    const Read after = open();
    EXPECT_EQ(after, expected);
    // What still matches is taken: the other order of a redefined tag, the sections of a damaged file
    // whose checksums hold. Nothing else.
    if (change == Change::TagRedefined) {
        EXPECT_EQ(after.takes, 2);
    } else if (change == Change::SideFileDamaged) {
        EXPECT_LT(after.takes, 3);
    } else {
        EXPECT_EQ(after.takes, 0);
    }
    if (change == Change::RecordDeleted) {
        EXPECT_TRUE(std::find(after.live.begin(), after.live.end(), 9) == after.live.end());
    }
    if (change == Change::Appended) {
        EXPECT_EQ(after.byName.front(), recordCount + 1);
    }

    const Read again = open();
    EXPECT_EQ(again.takes, 3);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(sideFiles(), QStringList{QFileInfo(sideFile()).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Changes, OrderSideFileChange,
                         ::testing::Values(Change::RecordWritten, Change::RecordDeleted, Change::Appended,
                                           Change::TagRedefined, Change::Copied, Change::SideFileDamaged,
                                           Change::SideFileCut));

// A side file that cannot be written whole (a full disk) leaves no temporary file and the old side file
// as it was; the orders are right all the same.
TEST_F(OrderSideFile, AWriteThatFailsLeavesTheOldSideFileWhole)
{
    ASSERT_EQ(open().takes, 0);
    const QByteArray kept = bytesOf(sideFile());
    ASSERT_GT(kept.size(), 100000);
    {
        Table t;
        t.open(dir.path(), "big");
        t.read(9);
        t.setText("NAME", "aaa first now");
        t.write();
    }
    settle();
    const Read expected = readWhole();
    Read during;
    {
        const costrel::test::FileSizeLimit limit(kept.size() / 2);
        during = open();
    }
    EXPECT_EQ(during, expected);
    EXPECT_EQ(during.takes, 0);
    EXPECT_EQ(bytesOf(sideFile()), kept);
    EXPECT_EQ(sideFiles(), QStringList{QFileInfo(sideFile()).fileName()});
    EXPECT_EQ(open().takes, 0); // the old one still does not match, and this open makes it again
    EXPECT_EQ(open().takes, 3);
}

// Another program that marks a record deleted in place without moving the change counter: the live
// records of an open table are read again all the same.
TEST(LiveRecords, ADeletionFlagWrittenByAnotherProgramIsSeen)
{
    TempFolder dir;
    createTable(dir.path(), "few", definition());
    Table t;
    t.open(dir.path(), "few");
    for (int i = 0; i < 5; ++i) {
        t.clearBuffer();
        t.setText("NAME", QString::number(i));
        t.append();
    }
    ASSERT_EQ(t.liveRecords(), (std::vector<int>{1, 2, 3, 4, 5}));
    {
        FileHandle file;
        file.open(t.filePath(), FileHandle::Access::ReadWrite);
        const TableHeader header = readTableHeader(file);
        file.writeAt(header.headerLength + 2 * header.recordLength, "*", 1);
    }
    EXPECT_EQ(t.liveRecords(), (std::vector<int>{1, 2, 4, 5}));
}

} // namespace
