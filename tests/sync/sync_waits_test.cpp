#include "platform/os/background_tasks.h"
#include "support/message_recorder.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"
#include "sync/sync_engine_fixture.h"
#include "sync/sync_reply.h"
#include "sync/sync_runner.h"

#include <jansson.h>

namespace costrel::sync {
namespace {

using test::SyncServerProcess;
using test::SyncStore;
using T = dataset::TableComponent;

// An installation whose runner reports its statuses and lets a test answer its waits.
struct Site {
    Site(const QString& address)
    {
        store.state.Today = QDate(2026, 3, 5);
        store.state.SyncTrace = true;
        store.state.ShowStatusText = [this](int panel, const QString& text) {
            statuses.append(QString::number(panel) + ":" + text);
        };
        runner.ServerSettings = [address] { return SyncServerSettings{address, {}}; };
        runner.Engine.Hooks.Progress = [this](int position) { progress.append(position); };
        runner.Engine.Hooks.Wait = [this](qint64, qint64) {
            ++waits;
            return !goOn || goOn();
        };
        StoreLogin(store.data.ParamsTable, {"user1", "secret1"});
    }
    SyncStore store;
    SyncRunner runner{store.state, store.data};
    QStringList statuses;
    QList<int> progress;
    int waits = 0;
    std::function<bool()> goOn;
};

QString silentAddress(const costrel::test::SilentServer& silent)
{
    return QStringLiteral("http://127.0.0.1:%1/sync/").arg(silent.port());
}

TEST(SyncWaits, ALoginThatIsNeverAnsweredEndsWithItsReasonBesideTheFailure)
{
    costrel::test::SilentServer silent;
    Site site(silentAddress(silent));
    site.runner.SyncToCloudClick();
    EXPECT_TRUE(site.statuses.contains("1:HTTP request failure"));
    const bool reasonShown = std::any_of(site.statuses.cbegin(), site.statuses.cend(), [](const QString& s) {
        return s.startsWith("0:") && (s.contains("too slow") || s.contains("timed out"));
    });
    EXPECT_TRUE(reasonShown) << site.statuses.join(" | ").toStdString();
    EXPECT_GT(site.waits, 0); // the window had its turn while the login waited
    const QString trace = site.runner.Engine.Memo.join('\n');
    EXPECT_TRUE(trace.contains("too slow") || trace.contains("timed out")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("secret1"));
    EXPECT_FALSE(trace.contains("CheckSync.php"));
}

TEST(SyncWaits, CancelDuringATableRequestEndsTheRunWithEveryTableWhole)
{
    SyncServerProcess server;
    ASSERT_TRUE(server.started());
    costrel::test::SilentServer silent;
    Site site(server.baseUrl());
    for (int id : {10, 11})
        SyncStore::add(site.store.data.CompanyTable2, [&](T& t) {
            t.setNumber("CID", id);
            t.setText("NAME", QStringLiteral("Customer %1").arg(id));
            t.setNumber("UPDATE", 1000 + id);
        });
    SyncStore::add(site.store.data.ProjectsTable4, [](T& t) {
        t.setNumber("PID", 20);
        t.setNumber("CID", 10);
        t.setText("DESC", "Roof");
        t.setNumber("UPDATE", 1100);
    });
    // The Projects request goes to a server that never answers, and the user clicks Cancel.
    bool stalled = false;
    const SyncTransport original = site.runner.Engine.Transport;
    site.runner.Engine.Transport = [&, real = site.runner.Engine.Transport](const QString& url,
                                                                            const QByteArray* body) {
        if (!url.contains("tablename=Projects"))
            return real(url, body);
        stalled = true;
        QString elsewhere = url;
        elsewhere.replace(server.baseUrl(), silentAddress(silent));
        return real(elsewhere, body);
    };
    int stalledWaits = 0;
    site.goOn = [&] { return !stalled || ++stalledWaits < 10; };
    site.runner.SyncToCloudClick();

    EXPECT_EQ(stalledWaits, 10);
    EXPECT_TRUE(site.statuses.contains("1:Sync cancelled")) << site.statuses.join(" | ").toStdString();
    // The bar had come to the Projects table; the stopped run leaves it empty.
    EXPECT_TRUE(site.progress.contains(12));
    EXPECT_EQ(site.progress.last(), 0);
    EXPECT_EQ(std::count_if(site.statuses.cbegin(), site.statuses.cend(),
                            [](const QString& s) { return s.contains("sync failure"); }),
              0);
    // The customers went and are marked sent; the project stays waiting for the next run.
    dbf::Table& customers = site.store.data.CompanyTable2.engineTable();
    for (int recno = 1; recno <= customers.recordCount(); ++recno) {
        customers.read(recno);
        EXPECT_EQ(customers.number("CREATION"), customers.number("UPDATE"));
    }
    dbf::Table& projects = site.store.data.ProjectsTable4.engineTable();
    ASSERT_EQ(projects.recordCount(), 1);
    projects.read(1);
    EXPECT_LT(projects.number("CREATION"), projects.number("UPDATE"));

    // The next run, not cancelled, completes.
    site.runner.Engine.Transport = original;
    site.goOn = {};
    site.statuses.clear();
    site.runner.SyncToCloudClick();
    EXPECT_TRUE(site.statuses.last().startsWith("1:Completed database sync: 0 records inserted"))
        << site.statuses.join(" | ").toStdString();
    projects.read(1);
    EXPECT_EQ(projects.number("CREATION"), projects.number("UPDATE"));
}

// A reply too large for memory goes to a temporary file; when the temporary folder is full the run
// says which folder and why, not the transfer's "Failure writing output to destination".
TEST(SyncWaits, AFullTemporaryFolderIsNamedWithTheSystemsReason)
{
    SyncServerProcess server;
    ASSERT_TRUE(server.started());
    costrel::test::MessageRecorder boxes;
    costrel::test::TempFolder temporary;
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    Site site(server.baseUrl());
    SyncStore::add(site.store.data.CompanyTable2, [&](T& t) {
        t.setNumber("CID", 10);
        t.setText("NAME", "Customer 10");
        t.setNumber("UPDATE", 1010);
    });
    site.runner.Engine.Transport = [&, real = site.runner.Engine.Transport](const QString& url,
                                                                            const QByteArray* body) {
        if (!url.contains("tablename="))
            return real(url, body);
        // A large answer arriving as the transfer hands it on, into a folder that takes 1.5 MB.
        const costrel::test::FileSizeLimit full(1'500'000);
        const QByteArray piece(16384, ' ');
        for (int i = 0; i < 200; ++i)
            if (!site.runner.Engine.ReplyText.append(piece.constData(), piece.size()))
                return http::HttpResult{false, 200, {}, "Failure writing output to destination", false};
        return http::HttpResult{true, 200, {}, {}, false};
    };
    site.runner.Engine.WaitBeforeRetry = [](int) { return true; };
    site.runner.SyncToCloudClick();
    if (oldTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemporary);
    costrel::os::waitForBackgroundTasks(); // the reply's file is removed aside
    const QString expected =
        "0:Cannot write the temporary file of the reply in " + temporary.path() + ": File too large";
    EXPECT_TRUE(site.statuses.contains(expected)) << site.statuses.join(" | ").toStdString();
    EXPECT_EQ(boxes.texts(), QStringList{"Database sync failed on request, retry=3"});
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A second installation receives what the first sent; the user clicks Cancel as the merge of one
// table begins (its trace line "..., received N records").
struct CancelledMerge {
    CancelledMerge(const QString& address, const QString& mergedFile) : second(address)
    {
        second.runner.Engine.Hooks.TraceLine = [this, mergedFile](const QString& line) {
            if (line.contains(mergedFile + ", received"))
                merging = true;
            second.statuses.append("trace:" + line);
        };
        second.goOn = [this] { return !merging; };
    }
    Site second;
    bool merging = false;
};

// A first installation sends 40 records of one table, made by fill(table, id).
void sendFromFirstSite(const SyncServerProcess& server, dataset::TableComponent& (*table)(SyncStore&),
                       const std::function<void(T&, int id)>& fill)
{
    Site first(server.baseUrl());
    for (int id = 1; id <= 40; ++id)
        SyncStore::add(table(first.store), [&](T& t) {
            fill(t, id);
            t.setNumber("UPDATE", 1000 + id);
        });
    first.runner.SyncToCloudClick();
    ASSERT_TRUE(first.statuses.last().startsWith("1:Completed database sync"));
}

TEST(SyncWaits, CancelDuringAMergeShowsAtOnceFinishesThatTableAndStopsBeforeTheNext)
{
    SyncServerProcess server;
    ASSERT_TRUE(server.started());
    sendFromFirstSite(
        server, [](SyncStore& s) -> T& { return s.data.CompanyTable2; },
        [](T& t, int id) {
            t.setNumber("CID", id);
            t.setText("NAME", QStringLiteral("Customer %1").arg(id));
        });

    CancelledMerge run(server.baseUrl(), "COMPANY.DBF");
    server.clearLog();
    run.second.runner.SyncToCloudClick();
    const QStringList& log = run.second.statuses;
    const qsizetype cancelling = log.indexOf(QString::fromUtf8("0:Cancelling\u2026"));
    const qsizetype merged = log.indexOf("trace:  COMPANY.DBF, 40 records added.");
    ASSERT_GE(cancelling, 0) << log.join(" | ").toStdString();
    ASSERT_GE(merged, 0) << log.join(" | ").toStdString();
    EXPECT_LT(cancelling, merged); // shown while the merge still ran, not after it
    EXPECT_TRUE(log.contains("1:Sync cancelled"));
    EXPECT_FALSE(log.contains("1:Syncing Projects table"));
    // The table in hand was merged whole and purged; no later table was asked for.
    dataset::TableComponent& customers = run.second.store.data.CompanyTable2;
    customers.refresh();
    EXPECT_EQ(customers.recordCount(), 40);
    EXPECT_TRUE(log.contains("trace:  Complete sync: CUSTOMERS"));
    for (const auto& post : server.posts())
        EXPECT_NE(post.query("tablename"), QString("Projects"));
}

TEST(SyncWaits, ACancelOnTheLastTableIsAnsweredThatTheSyncHadCompleted)
{
    SyncServerProcess server;
    ASSERT_TRUE(server.started());
    sendFromFirstSite(
        server, [](SyncStore& s) -> T& { return s.data.EstimateTable6; },
        [](T& t, int id) {
            t.setNumber("ESTID", id);
            t.setNumber("PID", 5);
            t.setText("DESC", QStringLiteral("Line %1").arg(id));
        });

    CancelledMerge run(server.baseUrl(), "ESTIMATE.DBF");
    run.second.runner.SyncToCloudClick();
    const QStringList& log = run.second.statuses;
    EXPECT_TRUE(log.contains(QString::fromUtf8("0:Cancelling\u2026"))) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("0:The sync had completed before the cancel could act"))
        << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("1:Completed database sync: 40 records inserted, 0 updated, 0 deleted"));
    EXPECT_FALSE(log.contains("1:Sync cancelled"));
    dataset::TableComponent& items = run.second.store.data.EstimateTable6;
    items.refresh();
    EXPECT_EQ(items.recordCount(), 40);
}

// Every record of a reply, through the streaming reader.
QStringList namesIn(const SyncReply& reply, QString* error = nullptr)
{
    ReplyRecords records(reply);
    if (error)
        *error = records.error();
    QStringList names;
    while (JsonRecord record = records.next())
        names << QString::fromUtf8(json_string_value(json_object_get(record.get(), "name")));
    return names;
}

TEST(SyncReplyReading, RecordsAreReadOneByOneFromMemoryOrATemporaryFile)
{
    QByteArray large = "[";
    for (int i = 0; i < 20000; ++i)
        large += (i ? "," : "") + QByteArray("{\"idv\":") + QByteArray::number(i) + ",\"name\":\"record " +
                 QByteArray::number(i) + " " + QByteArray(80, 'x') + "\"}";
    large += "]\n";
    SyncReply streamed;
    for (qsizetype at = 0; at < large.size(); at += 16384)
        ASSERT_TRUE(streamed.append(large.constData() + at, qMin<qsizetype>(16384, large.size() - at)));
    EXPECT_EQ(streamed.size(), large.size());
    EXPECT_TRUE(streamed.startsWith('['));
    EXPECT_TRUE(streamed.endsWith('\n'));
    const QStringList names = namesIn(streamed);
    ASSERT_EQ(names.size(), 20000);
    EXPECT_TRUE(names.last().startsWith("record 19999 "));

    struct Case {
        QByteArray reply;
        QStringList names;
        QString error;
    };
    const Case cases[] = {
        {"[]", {}, {}},
        {" [ {\"name\":\"a\"} , {\"name\":\"b\"} ] ", {"a", "b"}, {}},
        // Without the bracket, as older servers send: records cut at the braces, with nothing but
        // separators between and after them.
        {"{\"name\":\"a\"}{\"name\":\"b\"}", {"a", "b"}, {}},
        {" {\"name\":\"a\"},\n{\"name\":\"b\"},\n", {"a", "b"}, {}},
        {"{\"name\":\"a\"}]", {}, "After record 1 the reply holds \"]\""},
        {"{\"name\":\"a\"}<html>error</html>", {}, "After record 1"},
        {"<html><body>Warning</body></html>", {}, "not a list of records"},
        // There a "}" inside a value cuts the record; nothing is merged and the parser says why.
        {"{\"name\":\"a}b\"}", {}, "(line 1"},
        // With the bracket: one JSON array of objects, and white space only after its "]".
        {"[{\"name\":\"a}b\"}]", {"a}b"}, {}},
        {"[{\"name\":\"a\"},7]", {}, "Record 2 of the reply is not an object"},
        {"[{\"name\":\"a\",}]", {}, "(line 1"},
        {"[{\"name\":\"a\"}{\"name\":\"b\"}]", {}, "After record 1 the reply holds"},
        {"[{\"A\":1},{\"B\":2}", {}, "without the \"]\" that closes its list"},
        {"[{\"A\":1},{\"B\":2}\n", {}, "without the \"]\""},
        {"[{\"name\":\"a\"}]\n<br />\n<b>Fatal error</b>: in sync.php",
         {},
         "goes on after the end of its list"},
        {"[{\"name\":\"a\"}]]]", {}, "goes on after the end of its list: \"]]\""},
        {"[{\"name\":\"a\"}][]", {}, "goes on after"},
        // Cut off and closed as a list: in the middle of a record, or where a record should follow.
        // Nothing of either is merged.
        {"[{\"name\":\"a\"},{\"name\":\"b]", {}, "ends inside record 2"},
        {"[{\"name\":\"a\"},{\"na]", {}, "ends inside record 2"},
        {"[{\"name\":\"a\"},{]", {}, "ends inside record 2"},
        {"[{\"name\":\"a\"}, ]\n", {}, "after record 1"},
        {"{\"name\":\"a\"}{\"name\"", {}, "ends inside record 2"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(namesIn(SyncReply(c.reply), &error), c.names) << c.reply.toStdString();
        if (c.error.isEmpty())
            EXPECT_EQ(error, QString()) << c.reply.toStdString();
        else
            EXPECT_TRUE(error.contains(c.error)) << c.reply.toStdString() << " " << error.toStdString();
    }
}

} // namespace
} // namespace costrel::sync
