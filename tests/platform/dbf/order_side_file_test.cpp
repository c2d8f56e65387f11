// The orders and live records of a large table kept beside it: taken by another open only while the
// table and its tags are exactly as they were read, and made again otherwise.

#include "platform/dbf/side_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/tag_file.h"
#include "platform/os/background_tasks.h"
#include "support/outside_write.h"
#include "support/pipe_in_place.h"
#include "support/quick_settling.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstring>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <utility>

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
        quick.settle();
    }

    // An open as a start makes one: both orders and the live records.
    Read open() { return openIn(dir.path()); }
    Read openIn(const QString& folder)
    {
        const int before = Table::sideFileTakes();
        Table t;
        t.open(folder, "big");
        Read read{t.order("NAME"), t.order("BID"), t.liveRecords()};
        read.takes = Table::sideFileTakes() - before;
        costrel::os::waitForBackgroundTasks(); // the side file written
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
        costrel::os::waitForBackgroundTasks();
        QFile::remove(sideFile());
        if (had)
            QFile::rename(aside, sideFile());
        return read;
    }

    costrel::test::QuickSettling quick; // before dir: settle() waits for its moment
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
// A named pipe under the side file's name (put there by another program) is not waited on: the open
// reads the table as if there were no side file, and the one it writes takes the pipe's place.
TEST_F(OrderSideFile, APipeInPlaceOfTheSideFileIsReadAroundAndReplaced)
{
    const Read whole = readWhole();
    QFile::remove(sideFile());
    costrel::test::PipeInPlace pipe(sideFile());
    ASSERT_TRUE(pipe.made());
    const Read first = open();
    EXPECT_EQ(first, whole);
    EXPECT_EQ(first.takes, 0);
    EXPECT_FALSE(pipe.waitedOn()) << "the open waited on the pipe";
    EXPECT_TRUE(QFileInfo(sideFile()).isFile());
    const Read again = open();
    EXPECT_EQ(again, whole);
    EXPECT_GT(again.takes, 0);
}

TEST_F(OrderSideFile, NothingIsKeptOfATableWrittenJustNow)
{
    const costrel::test::UnsettledTables unsettled;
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

// Temporary files of writers killed part way are removed by the next read that writes the side file;
// one that a writer holds, and names of other shapes, stay.
TEST_F(OrderSideFile, TemporariesOfKilledWritersAreRemoved)
{
    const QString killed = sideFile() + ".Ab12Cd.writing";
    const QString held = sideFile() + ".Zz99zz.writing";
    const QString others[] = {sideFile() + ".notes.writing", sideFile() + ".Ab12Cd7.writing",
                              QFileInfo(table()).path() + "/other.dbf.Ab12Cd.writing",
                              sideFile() + ".Ab12Cd"};
    for (const QString& path : {killed, held, others[0], others[1], others[2], others[3]}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a side file");
    }
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDWR);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(open().takes, 0);
    ::close(holder);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(held));
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
    EXPECT_EQ(open().takes, 3);
}

// A commit leaves the write of the side file to the background: the caller goes on while the disk is
// busy. A second commit of the same side file made meanwhile leaves the first writer's temporary alone,
// and once both are done one whole side file is left, the later one, and no temporary.
TEST_F(OrderSideFile, ACommitGoesOnWhileTheWriteWaitsAndTheLaterOfTwoCommitsIsKept)
{
    const char magic[8] = {'T', 'E', 'S', 'T', 'S', 'I', 'D', 'E'};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    struct Hook {
        explicit Hook(std::shared_future<void> until)
        {
            costrel::os::PublishedFile::setStepHookForTests([until](costrel::os::PublishedFile::Step step) {
                // Not for ever: a write done by the committing thread itself goes on after a long while.
                if (step == costrel::os::PublishedFile::Step::Write)
                    until.wait_for(std::chrono::seconds(60));
            });
        }
        ~Hook()
        {
            costrel::os::waitForBackgroundTasks();
            costrel::os::PublishedFile::setStepHookForTests({});
        }
    };
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()()
        {
            if (!std::exchange(done, true))
                promise.set_value();
        }
        ~Release() { (*this)(); }
    };
    const Hook hook(released);
    Release go{release};

    const std::optional<TableState> state = readTableState(table());
    ASSERT_TRUE(state);
    for (const char* text : {"first", "second"}) {
        SideFileWriter writer(sideFile(), table());
        ASSERT_TRUE(writer.keeps(*state));
        writer.add("words", QByteArray(text));
        EXPECT_TRUE(writer.commit(*state, magic));
    }
    EXPECT_FALSE(QFile::exists(sideFile())) << "a commit waited for its write";
    EXPECT_EQ(sideFiles().size(), 2) << "each writer's temporary, held";

    go();
    costrel::os::waitForBackgroundTasks();
    EXPECT_EQ(sideFiles(), QStringList{QFileInfo(sideFile()).fileName()});
    const SideFileReader side(sideFile(), magic, table());
    ASSERT_TRUE(side.valid());
    EXPECT_EQ(side.section("words"), std::optional<std::string_view>("second"));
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
    const costrel::test::QuickSettling quick;
    quick.settle();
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
// the open reads the file and shows what it holds now, and makes the side file again for the next. A
// copy of the table with its bytes and times is the same table.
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
    } else if (change == Change::Copied) {
        EXPECT_EQ(after.takes, 3); // the same table in another file, its bytes and times kept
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

// The bytes of one section of a side file, by its directory.
std::pair<std::uint64_t, std::uint64_t> sectionBounds(const QByteArray& side, const char* name)
{
    SideFileHead head{};
    std::memcpy(&head, side.constData(), sizeof head);
    for (std::uint32_t i = 0; i < head.sections; ++i) {
        SideFileEntry e{};
        std::memcpy(&e, side.constData() + sizeof head + i * sizeof e, sizeof e);
        if (std::strncmp(e.name, name, sizeof e.name) == 0)
            return {e.offset, e.offset + e.length};
    }
    ADD_FAILURE() << "no section " << name;
    return {0, 0};
}

enum class AfterTake { Untouched, Removed, KeysDamaged, KeysCut };
class OrderSideFileKeys : public OrderSideFile, public ::testing::WithParamInterface<AfterTake> {};

// An order taken from the side file reads its keys from it only when a seek, a record's key or a
// catch-up after a write of this process first needs them, through the side file it was taken from.
// Whatever became of that file meanwhile (removed, damaged or cut by another program), each answer
// is the one a table read whole gives.
TEST_P(OrderSideFileKeys, KeysReadWhenFirstNeededGiveTheAnswersOfAWholeRead)
{
    ASSERT_EQ(open().takes, 0);
    const QByteArray side = bytesOf(sideFile());
    const auto [keysFrom, keysTo] = sectionBounds(side, "k:NAME");
    ASSERT_LT(keysFrom, keysTo);
    const QString wanted[] = {QStringLiteral("name 0"), QStringLiteral("NAME 02"),
                              QStringLiteral("name 04199"), QStringLiteral("name 1234"),
                              QStringLiteral("zzz")};
    const int records[] = {1, 9, 2100, recordCount};
    struct Answers {
        std::vector<int> seeks;
        std::vector<std::string> keys;
        std::vector<int> afterWrite;
        bool operator==(const Answers&) const = default;
    };
    // SeekKeysReadAside: the keys read on another thread first, as a window does before its seek.
    enum class Use { Seek, SeekKeysReadAside, Key, Write };
    // Each use as the first to need the keys, on a table opened afresh (the write last: it changes the
    // table).
    for (const Use use : {Use::Seek, Use::SeekKeysReadAside, Use::Key, Use::Write}) {
        SCOPED_TRACE(static_cast<int>(use));
        auto answer = [&](Table& t) {
            Answers a;
            if (use == Use::Seek || use == Use::SeekKeysReadAside)
                for (const QString& key : wanted)
                    a.seeks.push_back(t.seek("NAME", key));
            if (use == Use::Key && !t.order("NAME").empty()) // keys as the order was last built
                for (int recno : records)
                    a.keys.emplace_back(t.orderKey("NAME", recno));
            if (use == Use::Write) {
                t.read(2100);
                t.setText("NAME", "aaa moved first");
                t.write();
                a.afterWrite = t.order("NAME");
            }
            return a;
        };
        Table t;
        t.open(dir.path(), "big");
        const int before = Table::sideFileTakes();
        ASSERT_EQ(t.order("NAME").size(), size_t(recordCount));
        ASSERT_EQ(Table::sideFileTakes() - before, 1);
        QByteArray changed = side;
        switch (GetParam()) {
        case AfterTake::Untouched:
            break;
        case AfterTake::Removed:
            ASSERT_TRUE(QFile::remove(sideFile()));
            break;
        case AfterTake::KeysDamaged:
        case AfterTake::KeysCut: {
            if (GetParam() == AfterTake::KeysCut)
                changed.truncate(qsizetype((keysFrom + keysTo) / 2));
            else
                changed[qsizetype(keysTo - 100)] = static_cast<char>(changed[qsizetype(keysTo - 100)] ^ 0x20);
            // In place, as another program's write: the open handle sees it.
            QFile file(sideFile());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(changed), changed.size());
            ASSERT_TRUE(file.resize(changed.size()));
            break;
        }
        }
        if (use == Use::SeekKeysReadAside) {
            int calls = 0;
            const bool ready = t.readWaitingKeys("NAME", [&calls] { ++calls; });
            EXPECT_GT(calls, 0);
            // Whole through the descriptor taken with the order, even once the file is gone.
            EXPECT_EQ(ready, GetParam() == AfterTake::Untouched || GetParam() == AfterTake::Removed);
        }
        const Answers got = answer(t);
        t.close();
        costrel::os::waitForBackgroundTasks();

        const QString aside = sideFile() + QStringLiteral(".aside");
        QFile::remove(aside);
        const bool had = QFile::rename(sideFile(), aside);
        if (use == Use::Write) {
            // The same write on the table as it was, read whole.
            Table reference;
            reference.open(dir.path(), "big");
            EXPECT_EQ(got.afterWrite, reference.order("NAME"));
        } else {
            Table reference;
            reference.open(dir.path(), "big");
            EXPECT_EQ(got, answer(reference));
        }
        costrel::os::waitForBackgroundTasks();
        QFile::remove(sideFile());
        if (had)
            QFile::rename(aside, sideFile());
        // The side file as it was made, for the next use.
        QFile file(sideFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(side);
    }
}

INSTANTIATE_TEST_SUITE_P(SideFiles, OrderSideFileKeys,
                         ::testing::Values(AfterTake::Untouched, AfterTake::Removed, AfterTake::KeysDamaged,
                                           AfterTake::KeysCut));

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

enum class InPlace { Renamed, Deleted };
class OrderSideFileInPlace : public OrderSideFile, public ::testing::WithParamInterface<InPlace> {};

// Another program writes a record in place without moving the change counter while a table is open
// that holds an order or live records read before: a side file made after that write (for the other
// one of the two) holds only what was read at the table's new state, and the next open shows the
// record as it is on disk.
TEST_P(OrderSideFileInPlace, ASideFileHoldsNothingReadBeforeAnotherProgramsWrite)
{
    Table t;
    t.open(dir.path(), "big");
    if (GetParam() == InPlace::Renamed)
        ASSERT_EQ(t.order("NAME").size(), size_t(recordCount));
    else
        ASSERT_EQ(t.liveRecords().size(), size_t(recordCount - 3));
    {
        FileHandle file;
        file.open(table(), FileHandle::Access::ReadWrite);
        const TableHeader header = readTableHeader(file);
        const std::int64_t record9 = header.headerLength + 8 * header.recordLength;
        if (GetParam() == InPlace::Renamed)
            file.writeAt(record9 + header.offsets[0], "aaa renamed", 11);
        else
            file.writeAt(record9, "*", 1);
    }
    settle();
    // The other one is read now, at the table's new state, and the side file made.
    if (GetParam() == InPlace::Renamed)
        t.liveRecords();
    else
        t.order("NAME");
    t.close();

    const Read expected = readWhole();
    const Read after = open();
    EXPECT_EQ(after, expected);
    if (GetParam() == InPlace::Renamed) {
        EXPECT_EQ(after.byName.front(), 9);
    } else {
        EXPECT_TRUE(std::find(after.live.begin(), after.live.end(), 9) == after.live.end());
    }
    EXPECT_EQ(open().takes, 3);
}

INSTANTIATE_TEST_SUITE_P(Writes, OrderSideFileInPlace, ::testing::Values(InPlace::Renamed, InPlace::Deleted));

// A side file made to pass for the table's (its real state recorded, its directory's checksum right)
// whose section claims to run almost to the end of the address space is refused, not read: the open
// reads the table.
TEST_F(OrderSideFile, ASectionRunningPastTheFileIsRefused)
{
    static constexpr char magic[8] = {'C', 'W', 'P', 'O', 'R', 'D', '0', '2'};
    const std::optional<TableState> state = readTableState(table());
    ASSERT_TRUE(state);
    constexpr int fileSize = 240;
    constexpr std::uint64_t sectionAt = sizeof(SideFileHead) + sizeof(SideFileEntry) + 8;
    auto write = [&](std::uint64_t length) {
        SideFileHead head{{},
                          state->stamp.device,
                          state->stamp.inode,
                          state->stamp.size,
                          state->stamp.modifiedNs,
                          state->stamp.changedNs,
                          state->counter,
                          std::uint32_t(state->count),
                          1,
                          0};
        std::memcpy(head.magic, magic, sizeof magic);
        SideFileEntry entry{"o:NAME", sectionAt, length, 0};
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
        const std::uint64_t hash = sideFileChecksum(bytes.constData(), std::size_t(bytes.size()));
        bytes.append(reinterpret_cast<const char*>(&hash), sizeof hash);
        bytes.append(QByteArray(fileSize - bytes.size(), 'x'));
        QFile side(sideFile());
        ASSERT_TRUE(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
        side.write(bytes);
    };
    write(fileSize - sectionAt); // as written, everything else about it passes
    EXPECT_TRUE(SideFileReader(sideFile(), magic, table()).valid());
    write(~std::uint64_t(0) - 50);
    EXPECT_FALSE(SideFileReader(sideFile(), magic, table()).valid());
    const Read read = open();
    EXPECT_EQ(read.takes, 0);
    EXPECT_EQ(read, readWhole());
}

// Another program writes a record and puts the modification time back (cp -p, rsync --inplace,
// touch -d): the change time still moves, and a read moments later keeps nothing, since a second
// such write within the same tick of the file system's clock would leave every time as it was.
TEST_F(OrderSideFile, AWriteWhoseModificationTimeWasPutBackIsNotSettled)
{
    ASSERT_EQ(open().takes, 0);
    const QByteArray first = bytesOf(sideFile());
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(table()).constData(), &before), 0);
    auto writeName = [&](int recno, const char* name) {
        FileHandle file;
        file.open(table(), FileHandle::Access::ReadWrite);
        const TableHeader header = readTableHeader(file);
        file.writeAt(header.headerLength + std::int64_t(recno - 1) * header.recordLength + header.offsets[0],
                     name, std::int64_t(std::strlen(name)));
        file.close();
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(table()).constData(), times, 0), 0);
    };
    {
        const costrel::test::UnsettledTables unsettled;
        writeName(9, "aaa first write");
        const Read during = open();
        EXPECT_EQ(during.takes, 0);
        EXPECT_EQ(during.byName.front(), 9);
        EXPECT_EQ(bytesOf(sideFile()), first); // nothing kept of that read
        writeName(10, "aaa at once after");
        const Read after = open();
        EXPECT_EQ(after.takes, 0);
        EXPECT_EQ(after.byName.front(), 10);
    }
    settle();
    EXPECT_EQ(open().takes, 0);
    EXPECT_EQ(open(), readWhole());
}

// The data folder copied elsewhere (new files, new change times): the copy's first open takes the
// side file when the table's size, modification time and header came along unchanged, and stamps it
// with the copy, so that its later opens take it as the original's do; a copy whose modification time
// or header differs is read whole.
TEST_F(OrderSideFile, ACopiedFolderTakesTheSideFileOfAnUnchangedTable)
{
    const Read original = open();
    ASSERT_EQ(open().takes, 3);
    struct stat source;
    ASSERT_EQ(::stat(QFile::encodeName(table()).constData(), &source), 0);
    enum class Copy { TimesKept, NewModificationTime, HeaderChanged };
    for (const Copy kind : {Copy::TimesKept, Copy::NewModificationTime, Copy::HeaderChanged}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempFolder copy;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            const QString to = QDir(copy.path()).filePath(name);
            ASSERT_TRUE(QFile::copy(QDir(dir.path()).filePath(name), to));
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(QDir(dir.path()).filePath(name)).constData(), &st), 0);
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0), 0);
        }
        const QString copied = resolveTablePath(copy.path(), "big");
        timespec modified = source.st_mtim;
        if (kind == Copy::NewModificationTime)
            modified.tv_nsec += 1;
        if (kind == Copy::HeaderChanged) {
            FileHandle file;
            file.open(copied, FileHandle::Access::ReadWrite);
            const char date[3] = {99, 1, 2}; // the date of the last update
            file.writeAt(1, date, 3);
        }
        const timespec times[2] = {{0, UTIME_OMIT}, modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copied).constData(), times, 0), 0);
        quick.settle();
        auto openCopy = [&] { return openIn(copy.path()); };
        const Read first = openCopy();
        EXPECT_EQ(first.takes, kind == Copy::TimesKept ? 3 : 0);
        EXPECT_EQ(first, original);
        // Stamped with the copy (or made again from it): its next open takes it as the original's do.
        EXPECT_EQ(openCopy().takes, 3);
        const SideFileHead head = [&] {
            SideFileHead h{};
            const QByteArray bytes = bytesOf(companionPath(copied, sideOrderExtension));
            std::memcpy(&h, bytes.constData(), std::min<std::size_t>(sizeof h, std::size_t(bytes.size())));
            return h;
        }();
        EXPECT_EQ(head.inode, fileStamp(copied).inode);
    }
    // The original's side file is untouched by its copies.
    EXPECT_EQ(open().takes, 3);
}

// Another program writes through a shared map of the table: the file system notes the time of such a
// write only when the page was clean, so a read kept in a side file first writes the table's pages
// back. A later write through the same map then moves the table's times, and the side file is not
// taken.
TEST_F(OrderSideFile, AWriteThroughASharedMapAfterTheReadIsSeen)
{
    struct statfs fs;
    ASSERT_EQ(::statfs(QFile::encodeName(dir.path()).constData(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "this file system never notes the time of a write through a map";
    const int fd = ::open(QFile::encodeName(table()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    char* map =
        static_cast<char*>(::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(map, MAP_FAILED);
    FileHandle file;
    file.open(table(), FileHandle::Access::ReadOnly);
    const TableHeader header = readTableHeader(file);
    auto flag = [&](int recno) -> char& {
        return map[header.headerLength + std::int64_t(recno - 1) * header.recordLength];
    };
    flag(9) = '*';
    settle();
    const Read first = open();
    EXPECT_EQ(first.takes, 0);
    EXPECT_TRUE(std::find(first.live.begin(), first.live.end(), 9) == first.live.end());
    flag(10) = '*'; // the same page as record 9's
    const Read after = open();
    EXPECT_EQ(after.takes, 0);
    EXPECT_TRUE(std::find(after.live.begin(), after.live.end(), 10) == after.live.end());
    ::munmap(map, size_t(st.st_size));
    ::close(fd);
}

// The rule by which a read is kept: both times at least the settle time before the read, and a whole
// tick of the times' own more where they fall on whole seconds (a file system that keeps no finer).
TEST(SideFileSettled, BothTimesCountAndCoarseTimesWaitATickMore)
{
    constexpr std::int64_t s = 1'000'000'000;
    constexpr std::int64_t t0 = 1'700'000'000 * s;
    struct Case {
        const char* what;
        std::int64_t modified, changed, started;
        bool settled;
    } cases[] = {
        {"both long before", t0 + 123, t0 + 456, t0 + 10 * s, true},
        {"both just 2 s before", t0 + 7, t0 + 7, t0 + 2 * s + 7, true},
        {"modified just under 2 s before", t0 + 7, t0, t0 + 2 * s + 6, false},
        {"modification time put back, changed now", t0 - 3600 * s, t0 + 7, t0 + s, false},
        {"whole seconds, 2 s before", t0 + s, t0 + s, t0 + 3 * s + 5, false},
        {"whole seconds, 3 s before", t0 + s, t0 + s, t0 + 4 * s, true},
        {"even seconds, 3 s before", t0, t0, t0 + 3 * s + 5, false},
        {"even seconds, 4 s before", t0, t0, t0 + 4 * s, true},
        {"whole-second modification, finer change time", t0, t0 + 99, t0 + 2 * s + 99, true},
    };
    for (const Case& c : cases) {
        FileStamp stamp{1, 2, 4096, c.modified, c.changed};
        EXPECT_EQ(SideFileWriter::settled(c.started, stamp), c.settled) << c.what;
    }
    EXPECT_FALSE(SideFileWriter::settled(t0 + 3600 * s, FileStamp{})) << "a table that cannot be read";
}

// Under a file-size limit (ulimit -f 200) whose signal is not ignored, a start that would write a
// side file larger than the limit goes on without it instead of ending by the signal.
TEST_F(OrderSideFile, ASizeLimitSkipsTheSideFileQuietly)
{
    const Read expected = readWhole();
    auto startUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{200 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Read read = open();
        std::_Exit(read == expected && read.takes == 0 && sideFiles().isEmpty() ? 0 : 1);
    };
    EXPECT_EXIT(startUnderLimit(), ::testing::ExitedWithCode(0), "");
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

// An order built by another open of the file (on another thread while the table in use answers its
// window) is taken over only while the file is as it was built from: whatever the table in use then
// lists is what an order built in place lists. One not taken is built again by order(). The live
// records come with the order, or were read by the table in use before; either way they are at hand
// only while the file is unchanged.
TEST_F(OrderSideFile, AnOrderBuiltAsideIsTakenOnlyWhileTheFileIsAsItWasBuiltFrom)
{
    struct Case {
        const char* name;
        std::function<void(Table& inUse)> after; // what happens between the build and the handover
        bool taken;
    };
    const Case cases[] = {
        {"nothing", [](Table&) {}, true},
        {"a write of the table in use",
         [](Table& inUse) {
             inUse.read(9);
             inUse.setText("NAME", "aaa written here");
             inUse.write();
         },
         false},
        {"another table's append",
         [this](Table&) {
             Table other;
             other.open(dir.path(), "big");
             other.clearBuffer();
             other.setText("NAME", "aaa appended");
             other.append();
         },
         false},
        {"another program's write in place",
         [this](Table&) {
             costrel::test::WriteTextInPlace(dir.path(), "big", 12, "NAME", "aaa in place", true);
         },
         false},
    };
    for (const Case& c : cases)
        for (const bool liveInUse : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (liveInUse ? ", live records read in use" : ""));
            SetUp(); // the table as made, no side file
            QFile::remove(sideFile());
            Table inUse;
            inUse.open(dir.path(), "big");
            ASSERT_FALSE(inUse.hasOrder("NAME"));
            ASSERT_FALSE(inUse.hasLiveRecords());
            if (liveInUse)
                inUse.liveRecords();
            BuiltOrder built = std::async(std::launch::async, [this, liveInUse] {
                                   return BuiltOrder::build(table(), "name", !liveInUse);
                               }).get();
            c.after(inUse);
            EXPECT_EQ(inUse.takeOrder(std::move(built)), c.taken);
            EXPECT_EQ(inUse.hasOrder("NAME"), c.taken);
            EXPECT_EQ(inUse.hasLiveRecords(), c.taken);
            const std::vector<int> byName = inUse.order("NAME");
            const std::vector<int> live = inUse.liveRecords();
            inUse.close();
            costrel::os::waitForBackgroundTasks();
            const Read whole = readWhole();
            EXPECT_EQ(byName, whole.byName);
            EXPECT_EQ(live, whole.live);
        }
}

// An order built from another file (a copy in another folder) is never taken, nor one built from an
// open that failed.
TEST_F(OrderSideFile, AnOrderBuiltFromAnotherFileIsNotTaken)
{
    TempFolder copy;
    ASSERT_TRUE(QFile::copy(table(), copy.path() + QStringLiteral("/big.dbf")));
    ASSERT_TRUE(QFile::copy(companionPath(table(), tagExtension),
                            companionPath(copy.path() + "/big.dbf", tagExtension)));
    Table inUse;
    inUse.open(dir.path(), "big");
    EXPECT_FALSE(inUse.takeOrder(BuiltOrder::build(copy.path() + QStringLiteral("/big.dbf"), "NAME", false)));
    EXPECT_FALSE(inUse.hasOrder("NAME"));
    EXPECT_THROW(BuiltOrder::build(dir.path() + QStringLiteral("/missing.dbf"), "NAME", false), DbfError);
    EXPECT_FALSE(inUse.takeOrder(BuiltOrder()));
    EXPECT_EQ(inUse.order("NAME"), readWhole().byName);
}

} // namespace
