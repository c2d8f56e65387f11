// Passes over many records: reads in blocks, rewrites in blocks as one change.
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"
#include "platform/dbf/unlocked_read.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// Records of 101 bytes, so that 25,000 of them span three blocks of a megabyte.
constexpr int manyRecords = 25'000;

TableDef itemsDef()
{
    return TableDef{{{"ID", FieldType::Numeric, 8, 0},
                     {"ORGID", FieldType::Numeric, 10, 0},
                     {"STAMP", FieldType::Numeric, 16, 6},
                     {"NAME", FieldType::Character, 60, 0},
                     {"GONE", FieldType::Logical, 1, 0},
                     {"NOTE", FieldType::Memo, 10, 0}},
                    {{"ORGID", "ORGID", false}}};
}

// Records ID 1..count, ORGID 5, NAME "item <id>", GONE on every seventh; record 3 deleted.
void fillItems(const QString& folder, int count)
{
    createTable(folder, "items", itemsDef());
    Table t;
    t.open(folder, "items", OpenMode::Exclusive);
    t.beginBatch();
    for (int i = 1; i <= count; ++i) {
        t.clearBuffer();
        t.setInteger("ID", i);
        t.setInteger("ORGID", 5);
        t.setNumber("STAMP", 1.5);
        t.setText("NAME", QStringLiteral("item %1").arg(i));
        t.setBoolean("GONE", i % 7 == 0);
        t.append();
    }
    t.flush();
    if (count >= 3)
        t.markDeleted(3);
}

// The items of fillItems(count) open in a batch, with record count + 1 (ID count + 1) appended and
// waiting in memory until the flush.
void openWithAnAppendWaiting(Table& t, const QString& folder, int count, OpenMode mode)
{
    fillItems(folder, count);
    t.open(folder, "items", mode);
    t.beginBatch();
    t.clearBuffer();
    t.setInteger("ID", count + 1);
    t.append();
}

struct SimulatedCrash {};

class CrashAtBlock {
public:
    explicit CrashAtBlock(int nth)
    {
        setMaintenanceStepHook([nth, seen = 0](std::string_view step) mutable {
            if (step == "block rewritten" && ++seen == nth)
                throw SimulatedCrash{};
        });
    }
    ~CrashAtBlock() { setMaintenanceStepHook(nullptr); }
};

// Gives every live record ORGID `org` and STAMP 2.25.
int restamp(Table& t, int org)
{
    return t.rewriteRecords(1, t.recordCount(), [&] {
        if (t.isDeleted())
            return false;
        t.setInteger("ORGID", org);
        t.setNumber("STAMP", 2.25);
        return true;
    });
}

} // namespace

TEST(DbfPasses, ForEachRecordVisitsTheRangeInFileOrderWithWaitingAppends)
{
    TempFolder dir;
    Table t;
    openWithAnAppendWaiting(t, dir.path(), manyRecords, OpenMode::Exclusive);
    const struct {
        int first, last;
        int expectedFirst, expectedLast;
    } cases[] = {{1, manyRecords + 1, 1, manyRecords + 1},
                 {-5, 2, 1, 2},
                 {manyRecords - 1, manyRecords + 100, manyRecords - 1, manyRecords + 1},
                 {10, 9, 0, -1}};
    for (const auto& c : cases) {
        std::vector<int> seen;
        bool idsMatch = true;
        t.forEachRecord(c.first, c.last, [&] {
            seen.push_back(t.recno());
            idsMatch = idsMatch && t.integer("ID") == t.recno();
        });
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.expectedLast - c.expectedFirst + 1)) << c.first;
        if (!seen.empty()) {
            EXPECT_EQ(seen.front(), c.expectedFirst);
            EXPECT_EQ(seen.back(), c.expectedLast);
        }
        EXPECT_TRUE(idsMatch) << c.first;
    }
    int deleted = 0;
    t.forEachRecord(1, 10, [&] { deleted += t.isDeleted() ? t.recno() : 0; });
    EXPECT_EQ(deleted, 3);
    t.flush();

    // The buffer keeps the last record visited, also when the visit throws: it can be changed and
    // written like a record read().
    t.forEachRecord(5, 8, [] {});
    EXPECT_EQ(t.recno(), 8);
    EXPECT_THROW(t.forEachRecord(1, 100,
                                 [&] {
                                     if (t.recno() == 6)
                                         throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(t.recno(), 6);
    t.setText("NAME", QStringLiteral("six"));
    t.write();
    t.read(6);
    EXPECT_EQ(t.text("NAME"), QStringLiteral("six"));
    EXPECT_EQ(t.integer("ID"), 6);
}

// The ID stored in each record of a block, in order.
std::vector<int> storedIds(Table& t, int count, const char* bytes)
{
    const int at = storedFieldOffset(t, t.field("ID"));
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        const char* field = bytes + std::ptrdiff_t(i) * t.recordLength() + at;
        int id = 0;
        const char* digits = field;
        while (*digits == ' ')
            ++digits;
        std::from_chars(digits, field + 8, id);
        ids.push_back(id);
    }
    return ids;
}

// A block pass over a file larger than the part it holds mapped at a time: every record once, in file
// order, from any first record (none on a page boundary), the last block and the waiting appends
// included. A pass during which another program cuts the file short ends with the table's error for
// it, and the program goes on.
TEST(DbfPasses, BlockPassReadsEveryRecordInPlaceAndStopsWhereAnotherProgramCutsTheFile)
{
    TempFolder dir;
    constexpr int count = 120'000; // twelve megabytes
    Table t;
    openWithAnAppendWaiting(t, dir.path(), count, OpenMode::Shared);
    for (const auto& [first, last] : {std::pair{1, count + 1}, {12'345, count - 7}, {count - 2, count + 1}}) {
        int expected = first;
        bool inOrder = true;
        forEachStoredBlock(t, first, last, [&](int start, int n, const char* bytes) {
            inOrder = inOrder && start == expected;
            for (int id : storedIds(t, n, bytes))
                inOrder = inOrder && id == expected++;
        });
        EXPECT_TRUE(inOrder) << first;
        EXPECT_EQ(expected, last + 1) << first;
    }
    t.flush();

    const QString path = t.filePath();
    int blocks = 0;
    try {
        forEachStoredBlock(t, 1, count, [&](int, int n, const char* bytes) {
            storedIds(t, n, bytes);
            if (++blocks == 1) {
                ASSERT_TRUE(QFile::resize(path, QFile(path).size() / 4)); // another program cuts it
            }
        });
        ADD_FAILURE() << "the pass went on over the part cut off";
    } catch (const DbfError& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("Another program cut it short")))
            << e.detail().toStdString();
    }
    EXPECT_LT(blocks, 20); // at the cut, a quarter of the way through its 47 blocks
}

TEST(DbfPasses, RewriteChangesWhatTheEditChangesAsOneChange)
{
    TempFolder dir;
    fillItems(dir.path(), manyRecords);
    Table t, other;
    t.open(dir.path(), "items");
    other.open(dir.path(), "items");
    other.order("ORGID"); // built before: must follow the rewrite
    const std::uint32_t counter = t.changeCounter();
    EXPECT_EQ(restamp(t, 77), manyRecords - 1);
    EXPECT_EQ(t.changeCounter(), counter + 1);
    EXPECT_EQ(t.lastOwnChangeCounter(), counter + 1);
    EXPECT_TRUE(other.refresh());
    for (int r : {1, 2, 4, 12'000, manyRecords}) {
        other.read(r);
        EXPECT_EQ(other.integer("ORGID"), 77) << r;
        EXPECT_DOUBLE_EQ(other.number("STAMP"), 2.25) << r;
        EXPECT_EQ(other.text("NAME"), QStringLiteral("item %1").arg(r)) << r;
    }
    other.read(3);
    EXPECT_EQ(other.integer("ORGID"), 5); // deleted: left alone
    EXPECT_EQ(other.order("ORGID").front(), 3);

    // Nothing changed: nothing written, the counter stays.
    EXPECT_EQ(restamp(t, 77), 0);
    EXPECT_EQ(t.changeCounter(), counter + 1);
}

TEST(DbfPasses, RewriteSetsDeletionFlagsAndMemos)
{
    TempFolder dir;
    fillItems(dir.path(), 50);
    Table t;
    t.open(dir.path(), "items");
    const int changed = t.rewriteRecords(1, 50, [&] {
        if (t.recno() == 1)
            t.setText("NOTE", QStringLiteral("a note of record one"));
        else if (t.boolean("GONE"))
            t.setDeleted(true);
        else if (t.recno() == 3)
            t.setDeleted(false);
        else
            return false;
        return true;
    });
    EXPECT_EQ(changed, 1 + 7 + 1);
    Table fresh;
    fresh.open(dir.path(), "items");
    for (int r = 1; r <= 50; ++r)
        EXPECT_EQ(fresh.isDeleted(r), r % 7 == 0) << r;
    fresh.read(1);
    EXPECT_EQ(fresh.text("NOTE"), QStringLiteral("a note of record one"));
}

TEST(DbfPasses, RewriteRefusedWhileAnotherHoldsARecordOfTheRange)
{
    TempFolder dir;
    fillItems(dir.path(), 100);
    Table t, holder;
    t.open(dir.path(), "items");
    holder.open(dir.path(), "items");
    holder.lockRecord(60);
    EXPECT_THROW(restamp(t, 9), DbfError);
    t.read(1);
    EXPECT_EQ(t.integer("ORGID"), 5); // refused before anything was written
    holder.unlockRecord(60);

    // This table's own lock inside the range is kept through the pass and after it.
    t.lockRecord(40);
    EXPECT_EQ(restamp(t, 9), 99);
    EXPECT_TRUE(t.isRecordLockedByMe(40));
    EXPECT_THROW(holder.lockRecord(40), DbfError);
    EXPECT_NO_THROW(holder.lockRecord(41));
    holder.unlockRecord(41);
    t.unlockRecord(40);
    EXPECT_NO_THROW(holder.lockRecord(40));
}

TEST(DbfPasses, CrashPartWayLeavesEachRecordOldOrNew)
{
    TempFolder dir;
    fillItems(dir.path(), manyRecords);
    std::uint32_t counter = 0;
    {
        Table t;
        t.open(dir.path(), "items");
        counter = t.changeCounter();
        CrashAtBlock crash(2);
        EXPECT_THROW(restamp(t, 77), SimulatedCrash);
    }
    Table t;
    t.open(dir.path(), "items");
    EXPECT_EQ(t.recordCount(), manyRecords);
    EXPECT_EQ(t.changeCounter(), counter + 1); // others hear of the blocks written
    int restamped = 0;
    bool whole = true, inOrder = true, seenOld = false;
    t.forEachRecord(1, manyRecords, [&] {
        if (t.isDeleted())
            return;
        const bool isNew = t.integer("ORGID") == 77;
        whole = whole && (isNew ? t.number("STAMP") == 2.25 : t.number("STAMP") == 1.5) &&
                t.text("NAME") == QStringLiteral("item %1").arg(t.recno());
        inOrder = inOrder && !(isNew && seenOld);
        seenOld = seenOld || !isNew;
        restamped += isNew ? 1 : 0;
    });
    EXPECT_TRUE(whole);
    EXPECT_TRUE(inOrder); // the blocks before the crash, then none
    EXPECT_GT(restamped, 0);
    EXPECT_LT(restamped, manyRecords - 1);
    // Running it again finishes the job.
    EXPECT_EQ(restamp(t, 77), manyRecords - 1 - restamped);
}

TEST(DbfPasses, DbfreadReadsARewrittenTable)
{
    TempFolder dir;
    fillItems(dir.path(), manyRecords);
    {
        Table t;
        t.open(dir.path(), "items");
        t.markDeleted(std::vector<int>{manyRecords, 10, 20'000, 10});
        restamp(t, 123456789);
    }
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import dbfread,sys\n"
                                 "t = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)\n"
                                 "rs = list(t)\n"
                                 "print(len(rs), len(t.deleted), sorted(set(r['ORGID'] for r in rs)),\n"
                                 "      sorted(set(r['STAMP'] for r in rs)), rs[-1]['NAME'])\n",
                                 dir.file("items.dbf")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("%1 4 [123456789] [2.25] item %2").arg(manyRecords - 4).arg(manyRecords - 1));
}

// A read on another thread beside the program's own opens: every stored record in file order, deleted
// ones flagged, and no lock taken, so an exclusive open made while it reads is granted.
TEST(DbfPasses, AnUnlockedReadSeesEveryRecordAndRefusesNoExclusiveOpen)
{
    TempFolder dir;
    fillItems(dir.path(), manyRecords);
    const QString path = resolveTablePath(dir.path(), "items");
    std::vector<int> ids;
    std::vector<int> deleted;
    bool exclusiveGranted = false;
    const UnlockedRead read =
        readRecordsUnlocked(path, [&](const TableHeader& header, int first, int count, const char* bytes) {
            if (first == 1) {
                Table exclusive;
                exclusive.open(dir.path(), "items", OpenMode::Exclusive);
                exclusiveGranted = exclusive.isOpen();
            }
            for (int i = 0; i < count; ++i) {
                const char* record = bytes + std::int64_t(i) * header.recordLength;
                ids.push_back(std::stoi(std::string(record + header.offsets[0], 8)));
                if (record[0] == '*')
                    deleted.push_back(first + i);
            }
        });
    EXPECT_TRUE(exclusiveGranted);
    ASSERT_EQ(read.records, manyRecords);
    ASSERT_EQ(ids.size(), size_t(manyRecords));
    for (int i = 0; i < manyRecords; ++i)
        ASSERT_EQ(ids[size_t(i)], i + 1);
    EXPECT_EQ(deleted, std::vector<int>{3});
    Table t;
    t.open(dir.path(), "items");
    EXPECT_EQ(read.header.changeCounter, t.changeCounter());
    EXPECT_EQ(read.stamp, fileStamp(path));

    try {
        readRecordsUnlocked(dir.path() + "/missing.dbf", [](const TableHeader&, int, int, const char*) {});
        ADD_FAILURE() << "a missing file was read";
    } catch (const DbfError& e) {
        EXPECT_EQ(e.code(), ErrorCode::TableNotFound);
    }
}

namespace {

// Kilobytes of the file resident in this process's maps of it, by /proc/self/smaps; -1 when none
// maps it.
long residentKbOf(const QString& path)
{
    const QByteArray file = QFileInfo(path).canonicalFilePath().toLocal8Bit();
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    long kb = -1;
    bool ours = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A map's own line begins with its address range, "start-end", in hexadecimal.
        const qsizetype dash = line.indexOf('-'), space = line.indexOf(' ');
        bool range = false;
        if (dash > 0 && space > dash)
            line.left(dash).toULongLong(&range, 16);
        if (range)
            ours = line.endsWith(file);
        else if (ours && line.startsWith("Rss:"))
            kb = std::max(0L, kb) + line.mid(4).trimmed().split(' ').front().toLong();
    }
    return kb;
}

} // namespace

// Reads in place of a file three times the part of it the table holds resident: in file order, and
// one record every 64 KB (as the matches of a find are put in tag order), by reading the record or
// asking whether it is deleted. Whatever the order, the file's pages held stay well under the file.
TEST(DbfPasses, ReadsInPlaceHoldAPartOfALargeFileWhateverTheirOrder)
{
    TempFolder dir;
    constexpr int count = 250'000; // 25 MB of 101-byte records
    fillItems(dir.path(), count);
    Table t;
    t.open(dir.path(), "items");
    const long fileKb = QFileInfo(t.filePath()).size() / 1024;
    enum class Read { Record, DeletionFlag };
    struct Case {
        const char* name;
        int step; // records from one read to the next
        Read read;
    };
    for (const Case& c :
         {Case{"file order", 1, Read::Record}, Case{"a record every 64 KB", 650, Read::Record},
          Case{"a flag every 64 KB", 650, Read::DeletionFlag}}) {
        long most = -1;
        int reads = 0;
        for (int recno = 1; recno <= count; recno += c.step) {
            if (c.read == Read::Record) {
                t.read(recno);
                ASSERT_EQ(t.integer("ID"), recno) << c.name;
            } else {
                ASSERT_EQ(t.isDeleted(recno), recno == 3) << c.name;
            }
            if (++reads % std::max(1, 2000 / c.step) == 0)
                most = std::max(most, residentKbOf(t.filePath()));
        }
        ASSERT_GE(most, 0) << c.name << ": the file was not read in place";
        EXPECT_LT(most, fileKb / 2) << c.name << ": " << most << " kB of the file's " << fileKb << " kB held";
    }
}

namespace {

long minorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// Reads scattered over a large file (one record every 64 KB, as a lookup by key reads them) would
// fault a piece of the map in for each record and give it back soon after, over and over; once found
// scattered they are read by a call each and fault nothing, see what another handle wrote, and go back
// to the map when reads come in file order again.
TEST(DbfPasses, ScatteredReadsGoByCallAndFaultNothing)
{
    TempFolder dir;
    constexpr int count = 250'000; // 25 MB of 101-byte records
    constexpr int apart = 650;     // records 64 KB apart
    fillItems(dir.path(), count);
    Table t;
    t.open(dir.path(), "items");
    auto readScattered = [&](int rounds) {
        for (int round = 0; round < rounds; ++round)
            for (int recno = 1 + round; recno <= count; recno += apart) {
                t.read(recno);
                ASSERT_EQ(t.integer("ID"), recno);
            }
    };
    readScattered(1); // more than 8 MB of pieces: the reads are found scattered
    const long faultsBefore = minorFaultsOfThisThread();
    readScattered(3);
    const long faults = minorFaultsOfThisThread() - faultsBefore;
    EXPECT_LT(faults, 3 * count / apart / 10) << "scattered reads still fault the map in";

    Table other;
    other.open(dir.path(), "items");
    other.read(apart * 7 + 1);
    other.setText("NAME", QStringLiteral("changed elsewhere"));
    other.write();
    t.read(apart * 7 + 1);
    EXPECT_EQ(t.text("NAME"), QStringLiteral("changed elsewhere"));
    EXPECT_FALSE(t.isDeleted(apart * 9 + 1));
    EXPECT_TRUE(t.isDeleted(3));

    const long residentBefore = residentKbOf(t.filePath());
    for (int recno = 1; recno <= 20'000; ++recno) {
        t.read(recno);
        ASSERT_EQ(t.integer("ID"), recno);
    }
    EXPECT_GT(residentKbOf(t.filePath()), residentBefore + 1024)
        << "reads in file order went back not to the map";
}
