// Side files carried across a rewrite of a table's records in place: a rewrite that left what a side
// file is read from as it was puts the table's new state in the side file's head, and the side file
// is then byte for byte what a read of the table would make again; any other change, another
// process's write meanwhile or a head torn part-way leaves a side file the next open refuses.

#include "platform/dbf/side_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"
#include "platform/os/published_file.h"
#include "support/outside_write.h"
#include "support/quick_settling.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace costrel::dbf;
using costrel::test::TempFolder;

namespace {

// About 1.3 MB of records: large enough for a side file of orders.
constexpr int recordCount = 5000;
constexpr char pidMagic[8] = {'C', 'W', 'T', 'E', 'S', 'T', '0', '1'};

TableDef definition()
{
    return TableDef{{{"NAME", FieldType::Character, 230, 0},
                     {"PID", FieldType::Numeric, 10, 0},
                     {"PRICE", FieldType::Numeric, 12, 2}},
                    {{"NAME", "UPPER(NAME)", false}}};
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class SideFileCarryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createTable(dir.path(), "items", definition());
        Table t;
        t.open(dir.path(), "items", OpenMode::Exclusive);
        t.beginBatch();
        for (int i = 1; i <= recordCount; ++i) {
            t.clearBuffer();
            t.setText("NAME",
                      QStringLiteral("item %1").arg((i * 7919) % recordCount, 5, 10, QLatin1Char('0')));
            t.setInteger("PID", 1 + i / 40);
            t.setNumber("PRICE", i % 97);
            t.append();
        }
        t.flush();
        for (int r : {3, 700})
            t.markDeleted(r);
        t.close();
        quick.settle();
        makeSideFiles();
    }

    QString table() const { return resolveTablePath(dir.path(), "items"); }
    QString pidSide() const { return companionPath(table(), sideIndexExtension); }
    QString orderSide() const { return companionPath(table(), sideOrderExtension); }

    // Both side files made from whole reads, as a start makes them: the record numbers by PID (made
    // here as a program's own index is) and the orders with the live records.
    void makeSideFiles()
    {
        SideFileWriter pids(pidSide(), table());
        const std::optional<TableState> state = readTableState(table());
        ASSERT_TRUE(state);
        QByteArray section;
        Table t;
        t.open(dir.path(), "items");
        t.forEachRecord(1, t.recordCount(),
                        [&] { section.append(QByteArray::number(t.integer("PID"))).append(','); });
        pids.add("pids", section);
        pids.derivesFrom({"PID"});
        ASSERT_TRUE(pids.commit(*state, pidMagic));
        t.order("NAME");
        t.liveRecords();
        t.close();
        costrel::os::waitForBackgroundTasks();
        ASSERT_TRUE(QFile::exists(pidSide()));
        ASSERT_TRUE(QFile::exists(orderSide()));
    }

    bool pidSideMatches() const { return SideFileReader(pidSide(), pidMagic, table()).valid(); }
    bool orderSideMatches() const { return hasMatchingSideOrders(table()); }

    // Rewrites every record through a shared open as a mass update does.
    int rewrite(const std::function<void(Table&)>& change)
    {
        Table t;
        t.open(dir.path(), "items");
        return t.rewriteRecords(1, t.recordCount(), [&] {
            change(t);
            return true;
        });
    }

    // What reads of the whole table make of both side files now.
    std::pair<QByteArray, QByteArray> rebuilt()
    {
        QFile::remove(pidSide());
        QFile::remove(orderSide());
        quick.settle();
        makeSideFiles();
        return {costrel::test::BytesOf(pidSide()), costrel::test::BytesOf(orderSide())};
    }

    void startPeer(QProcess& peer, const QStringList& args)
    {
        peer.setProgram(QStringLiteral(DBF_PEER_PROCESS));
        peer.setArguments(args);
        peer.start();
        ASSERT_TRUE(peer.waitForStarted());
        ASSERT_TRUE(peer.waitForReadyRead(20000)) << peer.readAllStandardError().toStdString();
        ASSERT_EQ(peer.readLine().trimmed(), "paused");
    }

    costrel::test::QuickSettling quick; // before dir: its settle() waits for its moment
    TempFolder dir;
};

TEST_F(SideFileCarryTest, ARewriteCarriesTheSideFilesThatDoNotReadWhatItChanged)
{
    struct Case {
        const char* name;
        std::function<void(Table&)> change;
        bool pidsCarried, ordersCarried;
    };
    const Case cases[] = {
        {"a field no side file reads", [](Table& t) { t.setNumber("PRICE", t.number("PRICE") + 1); }, true,
         true},
        {"the PID", [](Table& t) { t.setInteger("PID", t.integer("PID") + (t.recno() == 4000 ? 1 : 0)); },
         false, true},
        {"an indexed field",
         [](Table& t) {
             if (t.recno() == 10)
                 t.setText("NAME", "AAA");
         },
         true, false},
        {"a deletion flag",
         [](Table& t) {
             if (t.recno() == 11)
                 t.setDeleted(true);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pidSideMatches());
        ASSERT_TRUE(orderSideMatches());
        ASSERT_GT(rewrite(c.change), 0);
        EXPECT_EQ(pidSideMatches(), c.pidsCarried);
        EXPECT_EQ(orderSideMatches(), c.ordersCarried);
        const QByteArray pids = costrel::test::BytesOf(pidSide());
        const QByteArray orders = costrel::test::BytesOf(orderSide());
        // The next open takes what was carried, and it is what a read of the whole table gives.
        const int takes = Table::sideFileTakes();
        {
            Table t;
            t.open(dir.path(), "items");
            t.order("NAME");
            t.liveRecords();
        }
        EXPECT_EQ(Table::sideFileTakes() - takes, c.ordersCarried ? 2 : 0);
        costrel::os::waitForBackgroundTasks();
        const auto [pidsRebuilt, ordersRebuilt] = rebuilt();
        if (c.pidsCarried) {
            EXPECT_EQ(pids, pidsRebuilt);
        }
        if (c.ordersCarried) {
            EXPECT_EQ(orders, ordersRebuilt);
        }
    }
}

TEST_F(SideFileCarryTest, AWriteOfAnotherBetweenTheRewriteAndTheRestampKeepsTheSideFilesFromBeingCarried)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> write;
    };
    const Case cases[] = {
        {"a PID written in place by another program",
         [](const QString& folder) {
             costrel::test::WriteTextInPlace(folder, "items", 20, "PID", "77", false);
         }},
        {"a record appended by another workstation",
         [](const QString& folder) {
             Table t;
             t.open(folder, "items");
             t.clearBuffer();
             t.setInteger("PID", 5);
             t.append();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess peer;
        startPeer(peer, {"pause-at", "records rewritten", "rewrite", dir.path(), "items", "PRICE"});
        c.write(dir.path());
        peer.write("go\n");
        peer.closeWriteChannel();
        ASSERT_TRUE(peer.waitForFinished(20000));
        EXPECT_EQ(peer.readAllStandardOutput().trimmed(), "done")
            << peer.readAllStandardError().toStdString();
        EXPECT_FALSE(pidSideMatches());
        EXPECT_FALSE(orderSideMatches());
        rebuilt();
    }
}

TEST_F(SideFileCarryTest, ARewriteKilledBeforeTheRestampLeavesSideFilesTheNextOpenRefusesAndMakesAgain)
{
    const QByteArray pidsBefore = costrel::test::BytesOf(pidSide());
    QProcess peer;
    startPeer(peer, {"pause-at", "records rewritten", "rewrite", dir.path(), "items", "PRICE"});
    ::kill(static_cast<pid_t>(peer.processId()), SIGKILL);
    ASSERT_TRUE(peer.waitForFinished(20000));
    EXPECT_EQ(costrel::test::BytesOf(pidSide()), pidsBefore);
    EXPECT_FALSE(pidSideMatches());
    EXPECT_FALSE(orderSideMatches());

    std::vector<int> byName;
    const int takes = Table::sideFileTakes();
    {
        Table t;
        t.open(dir.path(), "items");
        byName = t.order("NAME");
    }
    EXPECT_EQ(Table::sideFileTakes(), takes);
    costrel::os::waitForBackgroundTasks();
    quick.settle();
    // Once the table has settled, a whole read makes the side file again, and the next open takes it.
    for (int open = 0; open < 2; ++open) {
        Table t;
        t.open(dir.path(), "items");
        EXPECT_EQ(t.order("NAME"), byName);
        t.close();
        costrel::os::waitForBackgroundTasks();
    }
    EXPECT_EQ(Table::sideFileTakes(), takes + 1);
    EXPECT_TRUE(orderSideMatches());
}

// Holds every side file given to the background at its first write until released (or destroyed).
class HeldSideFileWrites {
public:
    HeldSideFileWrites()
    {
        costrel::os::PublishedFile::setStepHookForTests(
            [until = released_](costrel::os::PublishedFile::Step step) {
                if (step == costrel::os::PublishedFile::Step::Write)
                    until.wait_for(std::chrono::seconds(60));
            });
    }
    ~HeldSideFileWrites()
    {
        release();
        costrel::os::waitForBackgroundTasks();
        costrel::os::PublishedFile::setStepHookForTests({});
    }
    void release()
    {
        if (!std::exchange(done_, true))
            release_.set_value();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool done_ = false;
};

// The orders read again while the side file of the last read is still going out to the disk.
void readOrdersAgain(const QString& folder)
{
    Table t;
    t.open(folder, "items");
    t.order("NAME");
    t.liveRecords();
}

TEST_F(SideFileCarryTest, ARewriteWaitsForTheSideFileStillGoingOutAndCarriesIt)
{
    ASSERT_TRUE(QFile::remove(orderSide()));
    HeldSideFileWrites held;
    readOrdersAgain(dir.path());
    ASSERT_FALSE(QFile::exists(orderSide())) << "the side file is held";
    auto rewriting =
        std::async(std::launch::async, [&] { return rewrite([](Table& t) { t.setNumber("PRICE", 1); }); });
    // The rewrite begins meanwhile; had it not waited for the side file, it would find none to carry.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.release();
    ASSERT_GT(rewriting.get(), 0);
    costrel::os::waitForBackgroundTasks();
    ASSERT_TRUE(orderSideMatches());
    const QByteArray carried = costrel::test::BytesOf(orderSide());
    EXPECT_EQ(carried, rebuilt().second);
}

TEST_F(SideFileCarryTest, ASideFileWhoseTableMovedOnBeforeItLandedIsDropped)
{
    ASSERT_TRUE(QFile::remove(orderSide()));
    {
        HeldSideFileWrites held;
        readOrdersAgain(dir.path());
        // Another program changes an indexed field after the read, before the side file is in place.
        costrel::test::WriteTextInPlace(dir.path(), "items", 10, "NAME", "AAA", false);
    }
    EXPECT_FALSE(QFile::exists(orderSide())) << "a side file of a state the table left";
    EXPECT_FALSE(orderSideMatches());
    // With nothing between the read and the landing the side file lands.
    quick.settle();
    readOrdersAgain(dir.path());
    costrel::os::waitForBackgroundTasks();
    EXPECT_TRUE(orderSideMatches());
}

TEST_F(SideFileCarryTest, AHeadTornPartWayIsRefused)
{
    const QByteArray before = costrel::test::BytesOf(pidSide());
    ASSERT_GT(rewrite([](Table& t) { t.setNumber("PRICE", t.number("PRICE") + 1); }), 0);
    const QByteArray carried = costrel::test::BytesOf(pidSide());
    ASSERT_TRUE(pidSideMatches());
    ASSERT_EQ(before.size(), carried.size());
    // The restamp writes the head and directory as one piece: cut after any of its bytes.
    int differing = 0;
    for (int cut = 1; cut < int(sizeof(SideFileHead) + 2 * sizeof(SideFileEntry) + 8); ++cut) {
        const QByteArray torn = carried.left(cut) + before.mid(cut);
        writeBytes(pidSide(), torn);
        if (torn == carried)
            continue;
        ++differing;
        EXPECT_FALSE(pidSideMatches()) << "cut after " << cut << " bytes";
    }
    EXPECT_GT(differing, 0);
}

TEST_F(SideFileCarryTest, ARewriteWaitsOnlyAWhileForASideFileHeldBehindOtherBackgroundWork)
{
    // Other background work that does not end until released, and a side file queued behind it.
    std::promise<void> release;
    costrel::os::runInBackground([held = release.get_future().share()] { held.wait(); });
    {
        SideFileWriter late(pidSide(), table());
        const std::optional<TableState> state = readTableState(table());
        ASSERT_TRUE(state);
        late.add("pids", "written late");
        ASSERT_TRUE(late.commit(*state, pidMagic));
    }
    EXPECT_FALSE(waitForSideFileWrites(table(), std::chrono::milliseconds(50)));

    // The rewrite, its records locked, goes on without the side file rather than wait for the work.
    std::future<int> rewritten = std::async(std::launch::async, [this] {
        return rewrite([](Table& t) { t.setNumber("PRICE", t.number("PRICE") + 1); });
    });
    const bool ended = rewritten.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(ended) << "the rewrite waited for the background work";
    EXPECT_GT(rewritten.get(), 0);

    // The late side file finds the table moved on and is dropped; the one carried stays.
    costrel::os::waitForBackgroundTasks();
    EXPECT_TRUE(waitForSideFileWrites(table(), std::chrono::milliseconds(0)));
    EXPECT_TRUE(pidSideMatches());
    EXPECT_FALSE(costrel::test::BytesOf(pidSide()).contains("written late"));
}

} // namespace
