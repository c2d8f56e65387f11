#include "estimates/estimate_item_index.h"

#include "estimate_fixture.h"
#include "estimates/item_index_side_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"
#include "support/quick_settling.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>

namespace costrel::estimates::test {
namespace {

// What another program does to the items file while this one is not looking: nothing; moves record 1
// to estimate 80 in place (same size, same count); appends ESTID 4 of estimate 70; or removes record 1
// (so the old record numbers mean other rows now).
enum class Change { Nothing, PidWrittenInPlace, Appended, Packed };

class EstimateItemIndexTest : public EstimateFixture {
protected:
    // ESTID of the listed records, in the order listed.
    std::vector<RecordId> estids(const std::vector<int>& records)
    {
        std::vector<RecordId> ids;
        dbf::Table& file = data.EstimateTable2.engineTable();
        for (int r : records) {
            file.read(r);
            ids.push_back(file.integer("ESTID"));
        }
        return ids;
    }
    std::vector<RecordId> rowsOf(RecordId pid) { return estids(index.recordsOf(pid)); }

    // What another program does to the items file while this one is not looking.
    void change(Change c)
    {
        if (c == Change::Nothing)
            return;
        dbf::Table file;
        file.open(folder.path(), "estimate.dbf");
        if (c == Change::PidWrittenInPlace) {
            file.read(1);
            file.setInteger("PID", 80);
            file.write();
        } else if (c == Change::Appended) {
            file.clearBuffer();
            file.setInteger("ESTID", 4);
            file.setInteger("PID", 70);
            file.append();
        } else {
            file.markDeleted(1);
        }
        file.close();
        if (c == Change::Packed)
            dbf::packTable(folder.path(), "estimate.dbf");
    }
};

TEST_F(EstimateItemIndexTest, ListsAnEstimatesRowsInFileOrderWithoutReadingTheFileAgain)
{
    item(1, 70, Row::Free);
    item(2, 80, Row::Free);
    item(3, 70, Row::Member, 5);
    item(4, 70, Row::Free, 0, /*deleted*/ true);
    // A blank PID names no estimate: the file is not read for it.
    EXPECT_TRUE(rowsOf(0).empty());
    EXPECT_EQ(index.indexedRecords(), 0);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 3, 4}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2}));
    EXPECT_TRUE(rowsOf(90).empty());
    EXPECT_TRUE(rowsOf(0).empty());
    // Appends by any component are picked up at the next look-up, one record at a time.
    item(5, 80, Row::Free);
    item(6, 70, Row::Free);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 3, 4, 6}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2, 5}));
    EXPECT_EQ(index.indexedRecords(), 6);
    EXPECT_EQ(index.fullReads(), 1);
}

TEST_F(EstimateItemIndexTest, ARowWhosePidWasChangedMovesToItsNewEstimate)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    EXPECT_EQ(rowsOf(70).size(), 2u);
    // Another writer (a sync, another workstation) moves row 2 to estimate 80 in place.
    dbf::Table other;
    other.open(folder.path(), "estimate.dbf");
    other.lockRecord(2);
    other.read(2);
    other.setInteger("PID", 80);
    other.write();
    other.unlockRecord(2);
    other.close();
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{2}));
}

TEST_F(EstimateItemIndexTest, OwnPidWritesAreNotedAtOnce)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    EXPECT_EQ(rowsOf(80).size(), 0u);
    data.EstimateTable2.refresh();
    ASSERT_TRUE(data.EstimateTable2.locate("ESTID", RecordId{1}));
    data.EstimateTable2.edit();
    data.EstimateTable2.setInteger("PID", 80);
    data.EstimateTable2.post();
    index.noteRecord(data.EstimateTable2.physicalRecord(), 80);
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{1}));
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{2}));
}

TEST_F(EstimateItemIndexTest, RowsMovedByOwnWritesAreListedOnceUnderTheEstimateTheyNameNow)
{
    // Runs of rows of one estimate, broken by others.
    for (RecordId estid = 1; estid <= 8; ++estid)
        item(estid, estid <= 3 || estid == 6 ? 70 : 80, Row::Free);
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 2, 3, 6}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{4, 5, 7, 8}));
    auto movePid = [&](RecordId estid, RecordId pid) {
        data.EstimateTable2.refresh();
        ASSERT_TRUE(data.EstimateTable2.locate("ESTID", estid));
        data.EstimateTable2.edit();
        data.EstimateTable2.setInteger("PID", pid);
        data.EstimateTable2.post();
        index.noteRecord(data.EstimateTable2.physicalRecord(), pid);
    };
    // Each step: the row moved, where it goes, and both estimates' rows afterwards (the estimate it
    // left looked up last, so that its old listing is still there while the other is looked up).
    const struct {
        RecordId estid, to;
        std::vector<RecordId> rows70, rows80;
    } steps[] = {
        {2, 80, {1, 3, 6}, {2, 4, 5, 7, 8}},
        {2, 70, {1, 2, 3, 6}, {4, 5, 7, 8}},
        {7, 70, {1, 2, 3, 6, 7}, {4, 5, 8}},
        {7, 0, {1, 2, 3, 6}, {4, 5, 8}},
    };
    for (const auto& step : steps) {
        movePid(step.estid, step.to);
        if (step.to == 70) {
            EXPECT_EQ(rowsOf(70), step.rows70) << step.estid;
            EXPECT_EQ(rowsOf(80), step.rows80) << step.estid;
        } else {
            EXPECT_EQ(rowsOf(80), step.rows80) << step.estid;
            EXPECT_EQ(rowsOf(70), step.rows70) << step.estid;
        }
    }
    EXPECT_EQ(index.fullReads(), 1);
}

// While the items are closed (a pack start closes every table), the file is left alone, changed in
// place by another program, or packed: only a file left as it was keeps what the index read. A pack
// start asks for the file to be read on another thread before it reopens the tables: not begun for a
// file the index keeps, and taken for one it does not.
struct Reopening {
    Change change;
    std::vector<RecordId> rows70, rows80;
    int fullReads;
    bool prefetch = false;
    int prefetchesTaken = 0;
};
class EstimateItemIndexReopenTest : public EstimateItemIndexTest,
                                    public ::testing::WithParamInterface<Reopening> {};

TEST_P(EstimateItemIndexReopenTest, AReopenedFileIsReadWholeAgainUnlessItWasLeftAsItWas)
{
    const Reopening& c = GetParam();
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    EXPECT_EQ(rowsOf(70).size(), 2u);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    EXPECT_TRUE(index.recordsOf(70).empty());
    change(c.change);
    if (c.prefetch)
        index.prefetch(folder.path());
    data.EstimateTable2.open();
    EXPECT_EQ(rowsOf(70), c.rows70);
    EXPECT_EQ(rowsOf(80), c.rows80);
    EXPECT_EQ(index.fullReads(), c.fullReads);
    EXPECT_EQ(index.prefetchesTaken(), c.prefetchesTaken);
}

INSTANTIATE_TEST_SUITE_P(WhileClosed, EstimateItemIndexReopenTest,
                         ::testing::Values(Reopening{Change::Nothing, {1, 2}, {3}, 1},
                                           Reopening{Change::PidWrittenInPlace, {2}, {1, 3}, 2},
                                           Reopening{Change::Packed, {2}, {3}, 2},
                                           Reopening{Change::Nothing, {1, 2}, {3}, 1, true, 0},
                                           Reopening{Change::PidWrittenInPlace, {2}, {1, 3}, 2, true, 1},
                                           Reopening{Change::Packed, {2}, {3}, 2, true, 1}));

// A start asks for the items file to be read on another thread before it opens the tables. The first
// use takes that read only when the file is still as it was when the read was asked for; otherwise it
// reads the file itself. Either way it lists what the file holds now.
struct Prefetching {
    Change change;
    std::vector<RecordId> rows70, rows80;
    std::optional<bool> taken; // none: a write in place may land before or after the read
};
class EstimateItemIndexPrefetchTest : public EstimateItemIndexTest,
                                      public ::testing::WithParamInterface<Prefetching> {};

TEST_P(EstimateItemIndexPrefetchTest, APrefetchedReadIsTakenOnlyWhileTheFileIsAsItWas)
{
    const Prefetching& c = GetParam();
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    index.prefetch(folder.path());
    change(c.change);
    data.EstimateTable2.open();
    EXPECT_EQ(rowsOf(70), c.rows70);
    EXPECT_EQ(rowsOf(80), c.rows80);
    EXPECT_EQ(index.fullReads(), 1);
    if (c.taken) {
        EXPECT_EQ(index.prefetchesTaken(), *c.taken ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AfterPrefetch, EstimateItemIndexPrefetchTest,
                         ::testing::Values(Prefetching{Change::Nothing, {1, 2}, {3}, true},
                                           Prefetching{Change::PidWrittenInPlace, {2}, {1, 3}, {}},
                                           Prefetching{Change::Appended, {1, 2, 4}, {3}, false},
                                           Prefetching{Change::Packed, {2}, {3}, false}));

// A view about to open waits for the read on another thread (the window painting meanwhile) and leaves it
// to the first use, which takes it: waiting reads nothing itself, and with no read running it returns.
TEST_F(EstimateItemIndexTest, WaitingForAPrefetchLeavesItToTheFirstUse)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    index.awaitPrefetch();
    index.prefetch(folder.path());
    index.awaitPrefetch();
    EXPECT_EQ(index.fullReads(), 0);
    data.EstimateTable2.open();
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1, 2}));
    EXPECT_EQ(rowsOf(80), (std::vector<RecordId>{3}));
    EXPECT_EQ(index.fullReads(), 1);
    EXPECT_EQ(index.prefetchesTaken(), 1);
}

// A prefetch of a folder without the items file, or of a file that is not a table, leaves the use to
// read (and report) for itself.
TEST_F(EstimateItemIndexTest, APrefetchThatCannotReadIsNotTaken)
{
    item(1, 70, Row::Free);
    index.prefetch(folder.path() + QStringLiteral("/nowhere"));
    EXPECT_EQ(rowsOf(70), (std::vector<RecordId>{1}));
    EXPECT_EQ(index.prefetchesTaken(), 0);
    EXPECT_EQ(index.fullReads(), 1);
}

// The index kept beside the items file. Each start here is a new index over the reopened tables, as a
// new process would have, asking for the read on another thread as the start-up does.
class ItemIndexSideFileTest : public EstimateItemIndexTest {
protected:
    QString table() const { return dbf::resolveTablePath(folder.path(), "estimate.dbf"); }
    QString sideFile() const { return itemSideFilePath(table()); }
    QStringList sideFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("*.pidx*")}, QDir::Files | QDir::Hidden);
    }

    // The items file as one written long ago, always at the same time: a file that has been there a
    // while, and one whose times another program put back after writing it.
    void settle()
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'456'789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(table()).constData(), times, 0), 0);
        quick.settle(); // its change time moved all the same
    }
    costrel::test::QuickSettling quick;

    struct Start {
        std::vector<RecordId> rows70, rows80;
        int sideFilesTaken = 0;
    };
    Start start()
    {
        for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
            t->close();
        EstimateItemIndex fresh;
        fresh.attach(&data.EstimateTable2);
        fresh.prefetch(folder.path());
        data.EstimateTable2.open();
        data.EstimateTable.open();
        Start s;
        s.rows70 = estids(fresh.recordsOf(70));
        s.rows80 = estids(fresh.recordsOf(80));
        s.sideFilesTaken = fresh.sideFilesTaken();
        fresh.attach(nullptr);
        os::waitForBackgroundTasks(); // the side file written
        return s;
    }

    // Record 1's PID written as another program would: the bytes alone, counter and count left as
    // they were.
    void writePidBytes(const char* text)
    {
        dbf::FileHandle file;
        file.open(table(), dbf::FileHandle::Access::ReadWrite);
        const dbf::TableHeader header = dbf::readTableHeader(file);
        const int pid = dbf::fieldIndex(header, "PID");
        const int width = header.fields[size_t(pid)].width;
        const QByteArray value = QByteArray(text).rightJustified(width, ' ');
        file.writeAt(header.headerLength + header.offsets[size_t(pid)], value.constData(), width);
    }
};

enum class SideChange {
    None,
    PidWrittenInPlace,
    PidBytesWrittenTimesPutBack,
    Appended,
    Packed,
    Copied,
    SideFileDamaged,
    SideFileCut
};
struct SideFileCase {
    SideChange change;
    std::vector<RecordId> rows70, rows80;
};
class ItemIndexSideFileChangeTest : public ItemIndexSideFileTest,
                                    public ::testing::WithParamInterface<SideFileCase> {};

// A start takes the side file only while the items file is exactly as it was read for it (or is a copy
// of it with the same bytes and modification time); any other start reads the file whole, shows what it
// holds now, and makes the side file again, which the next start takes.
TEST_P(ItemIndexSideFileChangeTest, AStaleOrDamagedSideFileIsNotTakenAndIsMadeAgain)
{
    const SideFileCase& c = GetParam();
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    settle();
    EXPECT_FALSE(QFile::exists(sideFile()));
    const Start first = start();
    EXPECT_EQ(first.rows70, (std::vector<RecordId>{1, 2}));
    EXPECT_EQ(first.sideFilesTaken, 0);
    ASSERT_EQ(sideFiles(), QStringList{QStringLiteral("estimate.pidx")});

    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    switch (c.change) {
    case SideChange::None:
        break;
    case SideChange::PidWrittenInPlace:
        change(Change::PidWrittenInPlace);
        break;
    case SideChange::PidBytesWrittenTimesPutBack:
        writePidBytes("80");
        break;
    case SideChange::Appended:
        change(Change::Appended);
        break;
    case SideChange::Packed:
        change(Change::Packed);
        break;
    case SideChange::Copied: {
        // The same bytes and times in another file: a database copied with its side file.
        const QString copy = table() + QStringLiteral(".copy");
        ASSERT_TRUE(QFile::copy(table(), copy));
        ASSERT_TRUE(QFile::remove(table()));
        ASSERT_TRUE(QFile::rename(copy, table()));
        break;
    }
    case SideChange::SideFileDamaged:
    case SideChange::SideFileCut: {
        QFile side(sideFile());
        ASSERT_TRUE(side.open(QIODevice::ReadWrite));
        QByteArray bytes = side.readAll();
        if (c.change == SideChange::SideFileCut) {
            bytes.chop(bytes.size() / 2);
        } else {
            // The first run, estimate 70 from record 1 (of the two runs that end the file): two
            // records long, now one.
            bytes[bytes.size() - 32 + 12] = 1;
        }
        side.resize(0);
        side.seek(0);
        side.write(bytes);
        break;
    }
    }
    // A changed items file settled again, as one the user leaves for a while; an untouched one keeps
    // every time it had.
    const bool tableChanged = c.change != SideChange::None && c.change != SideChange::SideFileDamaged &&
                              c.change != SideChange::SideFileCut;
    if (tableChanged)
        settle();

    const Start second = start();
    EXPECT_EQ(second.rows70, c.rows70);
    EXPECT_EQ(second.rows80, c.rows80);
    // A copy of the items file with its bytes and modification time is the same table: its side file
    // is taken.
    EXPECT_EQ(second.sideFilesTaken, c.change == SideChange::None || c.change == SideChange::Copied ? 1 : 0);

    const Start third = start();
    EXPECT_EQ(third.rows70, c.rows70);
    EXPECT_EQ(third.rows80, c.rows80);
    EXPECT_EQ(third.sideFilesTaken, 1);
    EXPECT_EQ(sideFiles(), QStringList{QStringLiteral("estimate.pidx")});
}

INSTANTIATE_TEST_SUITE_P(Changes, ItemIndexSideFileChangeTest,
                         ::testing::Values(SideFileCase{SideChange::None, {1, 2}, {3}},
                                           SideFileCase{SideChange::PidWrittenInPlace, {2}, {1, 3}},
                                           SideFileCase{SideChange::PidBytesWrittenTimesPutBack, {2}, {1, 3}},
                                           SideFileCase{SideChange::Appended, {1, 2, 4}, {3}},
                                           SideFileCase{SideChange::Packed, {2}, {3}},
                                           SideFileCase{SideChange::Copied, {1, 2}, {3}},
                                           SideFileCase{SideChange::SideFileDamaged, {1, 2}, {3}},
                                           SideFileCase{SideChange::SideFileCut, {1, 2}, {3}}));

// A rewrite of every item in place that moves none to another estimate (as the refresh of every
// estimate makes) takes the side file with the items file to its new state: the next start takes it,
// and it is byte for byte what a read of the whole file makes. One that moves an item leaves it to be
// made again.
TEST_F(ItemIndexSideFileTest, ARewriteThatMovesNoItemCarriesTheSideFileAlong)
{
    item(1, 70, Row::Free);
    item(2, 70, Row::Free);
    item(3, 80, Row::Free);
    settle();
    EXPECT_EQ(start().sideFilesTaken, 0);
    ASSERT_EQ(sideFiles(), QStringList{QStringLiteral("estimate.pidx")});
    auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        bool movesAnItem;
        std::vector<RecordId> rows70, rows80;
    };
    for (const Case& c : {Case{"quantities", false, {1, 2}, {3}}, Case{"an item moved", true, {2}, {1, 3}}}) {
        SCOPED_TRACE(c.name);
        {
            dbf::Table items;
            items.open(folder.path(), "estimate.dbf");
            ASSERT_GT(items.rewriteRecords(1, items.recordCount(),
                                           [&] {
                                               if (c.movesAnItem && items.recno() == 1)
                                                   items.setInteger("PID", 80);
                                               items.setNumber("QTY", items.number("QTY") + 1);
                                               return true;
                                           }),
                      0);
        }
        const QByteArray carried = bytesOf(sideFile());
        const Start next = start();
        EXPECT_EQ(next.sideFilesTaken, c.movesAnItem ? 0 : 1);
        EXPECT_EQ(next.rows70, c.rows70);
        EXPECT_EQ(next.rows80, c.rows80);
        // Made again from a whole read once the file has settled (its times kept, unlike settle()).
        QFile::remove(sideFile());
        quick.settle();
        EXPECT_EQ(start().sideFilesTaken, 0);
        if (!c.movesAnItem) {
            EXPECT_EQ(bytesOf(sideFile()), carried);
        }
    }
}

// A session that wrote the items file makes the side file again as the program closes, so that the next
// start need not read the whole file.
TEST_F(ItemIndexSideFileTest, TheCloseMakesTheSideFileForTheNextStart)
{
    item(1, 70, Row::Free);
    item(2, 80, Row::Free);
    settle();
    EXPECT_EQ(start().sideFilesTaken, 0);
    item(3, 70, Row::Free);
    for (TableComponent* t : {&data.EstimateTable, &data.EstimateTable2})
        t->close();
    settle(); // the user closes a while after the last change
    {
        EstimateItemIndex closing;
        closing.attach(&data.EstimateTable2);
        closing.keepForNextStart(folder.path());
    }                             // the close waits for the read
    os::waitForBackgroundTasks(); // and the program's end for the write
    const Start next = start();
    EXPECT_EQ(next.sideFilesTaken, 1);
    EXPECT_EQ(next.rows70, (std::vector<RecordId>{1, 3}));
    EXPECT_EQ(next.rows80, (std::vector<RecordId>{2}));
}

// A file written moments before its read may be written again within the same tick of the file
// system's clock without its times changing: no side file is kept from such a read.
TEST_F(ItemIndexSideFileTest, NoSideFileIsKeptForAFileWrittenJustBeforeItsRead)
{
    const costrel::test::UnsettledTables unsettled;
    item(1, 70, Row::Free);
    const Start first = start();
    EXPECT_EQ(first.rows70, (std::vector<RecordId>{1}));
    EXPECT_TRUE(sideFiles().isEmpty());
}

// A side file that cannot be written whole (a size limit standing in for a full disk) leaves the old
// one as it was and no temporary file; the start shows the right rows, and a later start makes it.
TEST_F(ItemIndexSideFileTest, AFailedWriteLeavesTheOldSideFileAndNothingElse)
{
    for (RecordId estid = 1; estid <= 12; ++estid)
        item(estid, estid % 2 ? 70 : 80, Row::Free);
    {
        QFile old(sideFile());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old side file");
    }
    settle();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit capped = limit;
    capped.rlim_cur = 100; // the head, then a run or two
    setrlimit(RLIMIT_FSIZE, &capped);
    const Start failed = start();
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(failed.rows70, (std::vector<RecordId>{1, 3, 5, 7, 9, 11}));
    EXPECT_EQ(failed.sideFilesTaken, 0);
    EXPECT_EQ(sideFiles(), QStringList{QStringLiteral("estimate.pidx")});
    QFile old(sideFile());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an old side file");
    old.close();

    EXPECT_EQ(start().sideFilesTaken, 0);
    const Start later = start();
    EXPECT_EQ(later.sideFilesTaken, 1);
    EXPECT_EQ(later.rows80, (std::vector<RecordId>{2, 4, 6, 8, 10, 12}));
}

TEST_F(EstimateItemIndexTest, TheItemViewBuiltFromTheIndexShowsTheVisibleRows)
{
    item(1, 70, Row::Free);
    item(2, 80, Row::Free);
    item(3, 70, Row::Header, 5);
    item(4, 70, Row::Member, 5);
    item(5, 70, Row::Free, 0, true);
    TableComponent& view = data.EstimateTable;
    RecordId shown = 70;
    view.setRecordSource([&] { return index.recordsOf(shown); });
    view.setFilter("(S4) AND (NOT DELETEDX) AND (PID = 70)");
    view.setFiltered(true);
    view.refresh();
    std::vector<RecordId> ids;
    for (view.first(); !view.eof(); view.next())
        ids.push_back(view.integer("ESTID"));
    EXPECT_EQ(ids, (std::vector<RecordId>{1, 3}));
    // A row appended to the shown estimate appears at the next refresh.
    item(6, 70, Row::Free);
    view.refresh();
    EXPECT_EQ(view.recordCount(), 3);
    // In tag order too.
    view.setIndexName("CODE");
    EXPECT_EQ(view.recordCount(), 3);
}

TEST_F(EstimateItemIndexTest, AFewRowsOfALargerFileAreShownInTagOrder)
{
    // Far fewer rows shown than the file holds, with equal keys (kept in record order) and a blank.
    for (RecordId estid = 1; estid <= 100; ++estid)
        item(estid, 80, Row::Free);
    const struct {
        RecordId estid;
        const char* code;
    } shownRows[] = {{101, "WIRE"}, {102, "BOX"}, {103, ""}, {104, "CONDUIT"}, {105, "BOX"}};
    for (const auto& row : shownRows) {
        item(row.estid, 70, Row::Free);
        dbf::Table file;
        file.open(folder.path(), "estimate.dbf");
        const int recno = file.recordCount();
        file.lockRecord(recno);
        file.read(recno);
        file.setText("CODE", QString::fromLatin1(row.code));
        file.write();
        file.unlockRecord(recno);
    }
    TableComponent& view = data.EstimateTable;
    view.setRecordSource([&] { return index.recordsOf(70); });
    view.setFilter("(S4) AND (NOT DELETEDX) AND (PID = 70)");
    view.setFiltered(true);
    const struct {
        const char* tag;
        std::vector<RecordId> estids;
    } orders[] = {{"CODE", {103, 102, 105, 104, 101}}, {"", {101, 102, 103, 104, 105}}};
    for (const auto& order : orders) {
        view.setIndexName(QString::fromLatin1(order.tag));
        view.refresh();
        std::vector<RecordId> ids;
        for (view.first(); !view.eof(); view.next())
            ids.push_back(view.integer("ESTID"));
        EXPECT_EQ(ids, order.estids) << order.tag;
    }
}

} // namespace
} // namespace costrel::estimates::test
