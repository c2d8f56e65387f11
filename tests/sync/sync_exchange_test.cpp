/*
 * Tests how the sync engine exchanges one table with the test server: how changed records are
 * batched, which received records win a merge, how failed requests are retried, and which replies
 * are refused whole. TableExchange fills the Estnames lists and sends received replies through
 * SyncConversions into the fixture's store. Each test seeds records, sets a failure count or fault
 * with server.control, runs SyncOneTable, and then checks the server's post log, the engine's Memo
 * trace, the recorded statuses, waits and message boxes, and the store's unsent stamps.
 * ReplyToAnotherSite adds a second store and engine on the same server, so that replies carry
 * records to merge. Tests that count posts across several runs call clearLog between the runs.
 */
#include "platform/dbf/table.h"
#include "sync/sync_engine_fixture.h"
#include "sync/sync_table_plan.h"

#include <QMap>
#include <QRegularExpression>

namespace costrel::sync {
namespace {

using test::SyncStore;

// Fixture for Estnames exchanges on top of SyncFixture's engine, store and recorders.
class TableExchange : public test::SyncFixture {
protected:
    void SetUp() override
    {
        // ASSERT_TRUE in SetUp ends the test before any request is made if the server did not
        // start.
        ASSERT_TRUE(server.started());
        // Only the Estnames step of the plan fills engine.Lists here, so a test of another table
        // fills that table's lists itself, as the Parts test does.
        for (const SyncTableStep& step : SyncTablePlan())
            if (step.serverName == "Estnames")
                step.fillLists(engine.Lists);
        // Replies are merged into this fixture's store.data through conversions; the lambda
        // captures this, so it is valid only while the fixture lives.
        engine.ApplyReceivedTable = [this](const SyncReply& reply, const QString& name) {
            return conversions.ApplyReceivedTable(reply, name);
        };
    }
    // Sends the estimator table's changes and merges the reply; false means the table's exchange
    // failed.
    bool syncEstimators() { return engine.SyncOneTable("Estnames", store.data.EstimatorTable2); }
    // Counts the records in a request body by the "idv" key, which each record carries once; a
    // batch of 50 estimators gives 50, and the empty list "json=[]" gives 0.
    int recordsIn(const QByteArray& body)
    {
        if (body == "json=[]")
            return 0;
        return static_cast<int>(body.count("\"idv\""));
    }
};

// With 150 changes, the first request carries 100 with allowoutput=no and the second carries the
// remaining 50 with allowoutput=yes, so only the last request asks for the server's records; the
// Memo Total adds up to 100, then 150.
TEST_F(TableExchange, ChangedRecordsGoInBatchesOfAHundred)
{
    addEstimators(150);
    ASSERT_TRUE(syncEstimators());
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].path(), QString("/sync/SyncTable.php"));
    EXPECT_EQ(posts[0].query("id"), QString("77"));
    EXPECT_EQ(posts[0].query("tablename"), QString("Estnames"));
    EXPECT_EQ(posts[0].query("allowoutput"), QString("no"));
    EXPECT_EQ(recordsIn(posts[0].body), 100);
    EXPECT_EQ(posts[1].query("allowoutput"), QString("yes"));
    EXPECT_EQ(recordsIn(posts[1].body), 50);
    // PID 1 goes out as the key idv with the JSON number 1.0, and NAME goes out as name.
    EXPECT_TRUE(posts[0].body.startsWith("json=[{\"idv\":1.0,\"name\":\"Estimator 1\","));
    EXPECT_EQ(posts[0].headers.value("Content-Type").toString(),
              QString("application/x-www-form-urlencoded"));
    EXPECT_EQ(posts[0].headers.value("User-Agent").toString(), QString("Costrel%20Works"));
    EXPECT_EQ(posts[0].headers.value("Accept").toString(), QString("text/html, */*"));
    EXPECT_TRUE(engine.Memo.contains("Start sync: ESTNAMES, records out=100, allow return=no Total=100"));
    EXPECT_TRUE(engine.Memo.contains("Start sync: ESTNAMES, records out=50, allow return=yes Total=150"));
    EXPECT_TRUE(engine.Memo.contains("  Complete sync: ESTNAMES"));
    // After a run that succeeds, no record has CREATION below UPDATE, which is the fixture's test
    // for a record not yet sent.
    EXPECT_EQ(unsentCount(store.data.EstimatorTable2), 0);
    // The server's records came back with the stamps just sent: nothing to merge.
    EXPECT_EQ(engine.InsertedCount + engine.UpdatedCount, 0);
    EXPECT_TRUE(statuses.contains("1:Synced: Estnames table"));
}

// The second run has no changes to send, yet it still makes one request so that the server's
// records can come back.
TEST_F(TableExchange, NothingChangedSendsOneEmptyRequestThatAsksForRecords)
{
    addEstimators(3);
    ASSERT_TRUE(syncEstimators());
    // Clears the log so that only the second run's posts are counted.
    server.clearLog();
    ASSERT_TRUE(syncEstimators());
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].body, QByteArray("json=[]"));
    EXPECT_EQ(posts[0].query("allowoutput"), QString("yes"));
    EXPECT_TRUE(engine.Memo.contains("Start sync: ESTNAMES, records out=0, allow return=yes Total=0"));
}

// 100 changes fill one batch exactly, so they go with allowoutput=no, and a separate empty request
// with allowoutput=yes follows.
TEST_F(TableExchange, AFullLastBatchIsFollowedByAnEmptyRequestForTheServersRecords)
{
    addEstimators(100);
    ASSERT_TRUE(syncEstimators());
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(recordsIn(posts[0].body), 100);
    EXPECT_EQ(posts[0].query("allowoutput"), QString("no"));
    EXPECT_EQ(posts[1].body, QByteArray("json=[]"));
    EXPECT_EQ(posts[1].query("allowoutput"), QString("yes"));
}

// Traces the merge rule: record 1 is newer by 0.002 and replaces the local copy, while 2 (equal)
// and 3 (older) keep their local values; 4 is deleted and newer, so it is kept with DELETEDX set;
// 6 is added; 7 is deleted and unknown here, so it is not added.
TEST_F(TableExchange, NewerRecordsWinByMoreThanAThousandth)
{
    addEstimators(5, 1, 1000.0);
    // Local: 1..5 at 1000. Received: 1 newer by 0.002, 2 equal, 3 older, 4 deleted and newer,
    // 6 new, 7 deleted and absent.
    const QByteArray reply = R"([{"idv":"1","name":"One","update":"1000.002","deletedx":"0"},)"
                             R"({"idv":"2","name":"Two","update":"1000","deletedx":"0"},)"
                             R"({"idv":"3","name":"Three","update":"999","deletedx":"0"},)"
                             R"({"idv":"4","name":"Four","update":"1001","deletedx":"1"},)"
                             R"({"idv":"6","name":"Six","update":"1001","deletedx":"0","orgid":"77"},)"
                             R"({"idv":"7","name":"Seven","update":"1001","deletedx":"1"}])";
    // The reply is decoded directly, with no request and no "json=" prefix.
    const MergeResult merged = engine.DecodeReceivedRecords(store.data.EstimatorTable2, reply, "PID");
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.added, 1);
    EXPECT_EQ(merged.updated, 1);
    EXPECT_EQ(engine.InsertedCount, 1);
    EXPECT_EQ(engine.UpdatedCount, 1);
    auto& t = store.data.EstimatorTable2;
    struct Expect {
        int id;
        const char* name;
        bool deleted;
        double update;
    };
    // Record 3 keeps its own stamp of 1000 because the received 999 is older.
    for (const Expect& e : {Expect{1, "One", false, 1000.002}, Expect{2, "Estimator 2", false, 1000},
                            Expect{3, "Estimator 3", false, 1000}, Expect{4, "Four", true, 1001},
                            Expect{5, "Estimator 5", false, 1000}, Expect{6, "Six", false, 1001}}) {
        ASSERT_TRUE(t.locate("PID", std::int64_t(e.id))) << e.id;
        EXPECT_EQ(t.text("NAME"), QString(e.name));
        EXPECT_EQ(t.boolean("DELETEDX"), e.deleted);
        EXPECT_DOUBLE_EQ(t.number("UPDATE"), e.update);
    }
    EXPECT_FALSE(t.locate("PID", std::int64_t(7)));
    // Received records are marked as exchanged.
    ASSERT_TRUE(t.locate("PID", std::int64_t(6)));
    // With CREATION equal to UPDATE, unsentCount does not count record 6, so it is not sent back
    // as a local change.
    EXPECT_EQ(t.number("CREATION"), t.number("UPDATE"));
    EXPECT_TRUE(engine.Memo.contains("  ESTNAMES.DBF, received 6 records"));
    EXPECT_TRUE(engine.Memo.contains("  ESTNAMES.DBF, 1 records added."));
    // Record 4 is the only record with DELETEDX set, so the purge removes just that one.
    EXPECT_EQ(engine.PurgeDeletedRecords(t), 1);
    EXPECT_FALSE(t.locate("PID", std::int64_t(4)));
}

// fail=1 makes the server fail the first request with HTTP status 500; the engine notes one wait
// of 1000 ms and the second attempt goes through.
TEST_F(TableExchange, AFailedRequestIsTriedAgain)
{
    addEstimators(2);
    server.control("fail=1");
    ASSERT_TRUE(syncEstimators());
    EXPECT_TRUE(engine.Memo.contains(" Retry=1"));
    EXPECT_EQ(retryWaits, QList<int>{1000}); // a server that restarts gets a moment
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(unsentCount(store.data.EstimatorTable2), 0);
    // The reason stood while the request was tried again; the attempt that went through clears it.
    const QStringList panel0 = statuses.filter(QRegularExpression("^0:"));
    EXPECT_TRUE(panel0.contains("0:HTTP status 500")) << statuses.join(" | ").toStdString();
    EXPECT_EQ(panel0.last(), "0:") << statuses.join(" | ").toStdString();
}

// fail=3 uses up all three attempts on the first batch; the waits are noted between attempts only,
// and the stamps stay unchanged, so all 150 records count as unsent.
TEST_F(TableExchange, ThreeFailuresStopTheTableAndTheRecordsGoWithTheNextRun)
{
    addEstimators(150);
    server.control("fail=3");
    EXPECT_FALSE(syncEstimators());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QString("Database sync failed on request, retry=3"));
    EXPECT_EQ(boxes.shown()[0].caption, QString("Advisory"));
    EXPECT_TRUE(statuses.contains("0:Failed on DoSync"));
    EXPECT_TRUE(statuses.contains("1:ESTNAMES sync failure"));
    EXPECT_TRUE(engine.Memo.contains(" Retry=3"));
    EXPECT_EQ(retryWaits, (QList<int>{1000, 4000})); // none after the last attempt
    EXPECT_EQ(unsentCount(store.data.EstimatorTable2), 150);

    // The next run sends the same 150 records again, as 100 and 50.
    server.clearLog();
    ASSERT_TRUE(syncEstimators());
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(recordsIn(posts[0].body) + recordsIn(posts[1].body), 150);
    EXPECT_EQ(unsentCount(store.data.EstimatorTable2), 0);
}

// With one record, the only request is the last one, so the failure status names the table; in the
// 150-record test the first batch fails and panel 0 reads "Failed on DoSync".
TEST_F(TableExchange, TheLastRequestFailingNamesTheTable)
{
    addEstimators(1);
    server.control("fail=3");
    EXPECT_FALSE(syncEstimators());
    EXPECT_TRUE(statuses.contains("0:Failed on Sync Estnames table"));
    EXPECT_EQ(unsentCount(store.data.EstimatorTable2), 1);
}

// An HTML reply fails with the PHP failure status, and the received text is written to Memo after
// "return data=".
TEST_F(TableExchange, RepliesThatAreNotRecordArraysFailTheTable)
{
    addEstimators(1);
    server.control("fault=html");
    EXPECT_FALSE(syncEstimators());
    EXPECT_TRUE(statuses.contains("0:PHP failure on syncing: Estnames table"));
    EXPECT_TRUE(engine.Memo.contains(
        "Sync error: ESTNAMES, return data= <html><body>Warning: mysql error</body></html>"));

    server.control("fault=noclose");
    // Notes the Memo size so that only the lines written by the second run are searched.
    const int traced = static_cast<int>(engine.Memo.size());
    // The noclose reply fails with the same status, but no "return data=" line is written for it.
    EXPECT_FALSE(syncEstimators());
    EXPECT_EQ(statuses.count("0:PHP failure on syncing: Estnames table"), 2);
    EXPECT_FALSE(engine.Memo.mid(traced).join("\n").contains("return data="));
}

// The brace fault makes the server return the name x}y, which the merge must read as text and not
// as the end of a record.
TEST_F(TableExchange, ValuesWithBracesAndIntegerStampsAreMerged)
{
    addEstimators(2);
    ASSERT_TRUE(syncEstimators());
    // Another installation's newer edit, which the server holds.
    SyncStore other;
    SyncEngine otherEngine;
    // configure points the other engine's hooks at this fixture's own statuses, progress and
    // retryWaits lists, and the copied Lists give it the Estnames setup.
    configure(otherEngine, other);
    otherEngine.Lists = engine.Lists;
    // Replies to the other engine are merged into the other store, not into this fixture's store.
    SyncConversions otherConversions(otherEngine, other.state, other.data);
    otherEngine.ApplyReceivedTable = [&](const SyncReply& reply, const QString& name) {
        return otherConversions.ApplyReceivedTable(reply, name);
    };
    SyncStore::add(other.data.EstimatorTable2, [](dataset::TableComponent& t) {
        t.setNumber("PID", 1);
        t.setText("NAME", "Renamed");
        t.setNumber("UPDATE", 5000.5);
    });
    // The other site's newer edit of PID 1, stamped 5000.5, now sits on the server.
    ASSERT_TRUE(otherEngine.SyncOneTable("Estnames", other.data.EstimatorTable2));

    server.control("fault=brace");
    ASSERT_TRUE(syncEstimators());
    auto& t = store.data.EstimatorTable2;
    ASSERT_TRUE(t.locate("PID", std::int64_t(1)));
    EXPECT_EQ(t.text("NAME"), QString("x}y"));

    // A stamp sent as a JSON integer is read as the number it is.
    SyncStore::add(other.data.EstimatorTable2, [](dataset::TableComponent& t) {
        t.setNumber("PID", 9);
        t.setText("NAME", "Nine");
        t.setNumber("UPDATE", 7000);
    });
    ASSERT_TRUE(otherEngine.SyncOneTable("Estnames", other.data.EstimatorTable2));
    // intupdate sends PID 9's stamp as the JSON integer 7000, and it must be merged as 7000.0.
    server.control("fault=intupdate");
    ASSERT_TRUE(syncEstimators());
    ASSERT_TRUE(t.locate("PID", std::int64_t(9)));
    EXPECT_EQ(t.number("UPDATE"), 7000.0);
}

TEST_F(TableExchange, AReplyThatCannotBeReadIsADecodeFailure)
{
    // The brace inside "a}b" is string content, and the list is closed with "]}", which does not
    // match its braces, so decoding must fail.
    const QByteArray reply = R"([{"idv":"1","name":"a}b","update":"5"}, {"idv":"2"]})";
    const MergeResult merged = engine.DecodeReceivedRecords(store.data.EstimatorTable2, reply, "PID");
    EXPECT_FALSE(merged.ok);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QString("JSON decode error"));
}

// A field name unknown to this table stops the merge at record 4: record 3 before it is kept, and
// records 4 and 5 are not merged.
TEST_F(TableExchange, AReceivedKeyThatNamesNoFieldEndsTheExchangeAtThatRecord)
{
    addEstimators(2);
    ASSERT_TRUE(syncEstimators());
    // Records of an installation whose estimator table has a field this one lacks reach the server.
    const QString url = server.baseUrl() + "SyncTable.php?id=" + QString::number(store.state.OrganizationId) +
                        "&tablename=Estnames&allowoutput=no";
    const QByteArray body = R"(json=[{"idv":"3","name":"Three","update":"6000","deletedx":"0","orgid":"77"},)"
                            R"({"idv":"4","name":"Four","update":"6000","deletedx":"0","colour":"5"},)"
                            R"({"idv":"5","name":"Five","update":"6000","deletedx":"0","orgid":"77"}])";
    // Transport posts the raw body with allowoutput=no, so these records reach the server as if
    // another installation had sent them.
    ASSERT_TRUE(engine.Transport(url, &body).ok);
    // Clears the boxes and statuses so that only those of the following run are checked.
    boxes.clear();
    statuses.clear();

    EXPECT_FALSE(syncEstimators());
    auto& t = store.data.EstimatorTable2;
    t.refresh();
    EXPECT_TRUE(t.locate("PID", std::int64_t(3))) << "the records before it stay";
    EXPECT_FALSE(t.locate("PID", std::int64_t(4)));
    EXPECT_FALSE(t.locate("PID", std::int64_t(5)));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QString("Programming error, non-matching received field"));
    EXPECT_EQ(boxes.shown()[0].caption, QString("Decode error"));
    // The unknown key is traced exactly once, which shows the merge stopped at that record.
    EXPECT_TRUE(engine.Memo.filter("ESTNAMES.DBF, received key colour names no field").size() == 1)
        << engine.Memo.join('\n').toStdString();
    EXPECT_TRUE(statuses.contains("0:Decode Failure on syncing: Estnames table"))
        << statuses.join('|').toStdString();
}

// Records the server holds with values of the wrong kind, or too wide for their field. The reply is
// refused whole, the record and the field named: not even the well-formed record before the bad one
// is merged, the table's files stay as they were, and the part changed here goes out again with the
// next run, whose well-formed reply merges.
TEST_F(TableExchange, AReplyWithARecordOfTheWrongKindMergesNothingAndTheBatchGoesAgain)
{
    // SetUp filled only the Estnames lists, so the Parts lists are added here.
    for (const SyncTableStep& step : SyncTablePlan())
        if (step.serverName == "Parts")
            step.fillLists(engine.Lists);
    auto& parts = store.data.PartsTable4;
    // Another installation's part reaches the server first, so it is the reply's first record.
    const QString url = server.baseUrl() + "SyncTable.php?id=" + QString::number(store.state.OrganizationId) +
                        "&tablename=Parts&allowoutput=no";
    const QByteArray body = R"(json=[{"idv":"500","desc":"Five hundred","code":"P-500","update":"6000",)"
                            R"("deletedx":"0","orgid":"77"}])";
    ASSERT_TRUE(engine.Transport(url, &body).ok);
    SyncStore::add(parts, [](dataset::TableComponent& t) {
        t.setNumber("PARTID", 1);
        t.setText("CODE", "P-1");
        t.setNumber("UPDATE", 5000.5);
        t.setNumber("ORGID", 77);
    });
    server.clearLog();
    // A byte-for-byte snapshot of the store folder; each refused reply must leave the folder equal
    // to it.
    const QMap<QString, QByteArray> before = costrel::test::FilesIn(store.folder.path());
    // True when the last request carried the local part 1 (idv 1.0) and asked for records, which
    // shows the own change was sent again on this run.
    auto sentOwnPart = [&] {
        const auto posts = server.posts();
        return !posts.isEmpty() && posts.last().body.contains(R"("idv":1.0)") &&
               posts.last().query("allowoutput") == "yes";
    };

    struct Case {
        const char* fault;
        const char* reason;
    };
    // Each fault spoils a value in the reply's second record, the one after part 500, and the box
    // must name that record and give this reason.
    const Case cases[] = {
        {"objectid", R"(the value of "idv" is an object ({"x":1}))"},
        {"listupdate", R"(the value of "update" is a list ([1,2]))"},
        {"hugeid", R"(its id ("idv") "1e400" is not a whole number above 0)"},
        {"nulls", R"(its update stamp ("update") null is not a number)"},
        {"wideorgid", "ORGID: 123456789012345678 does not fit N(11,0)"},
    };
    // Each case resets the recorders and the log, so that one failed run is checked on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        boxes.clear();
        statuses.clear();
        server.clearLog();
        server.control(QString("fault=") + c.fault);
        EXPECT_FALSE(engine.SyncOneTable("Parts", parts));
        EXPECT_TRUE(sentOwnPart());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, QString("Decode error"));
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(
            "Record 2 the server sent for parts.DBF cannot be merged: " + QString(c.reason)))
            << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(statuses.contains("0:Decode Failure on syncing: Parts table"))
            << statuses.join('|').toStdString();
        EXPECT_TRUE(statuses.contains("1:PARTS sync failure"));
        EXPECT_EQ(engine.InsertedCount + engine.UpdatedCount, 0);
        // Equal files show that part 500, the well-formed record before the bad one, was not
        // merged either.
        EXPECT_TRUE(costrel::test::FilesIn(store.folder.path()) == before) << "the table's files changed";
    }

    // A null in a record leaves its field blank; the rest of the reply merges as it always did.
    boxes.clear();
    server.clearLog();
    // nullfield sends a null value that must become a blank field, while the rest of part 500
    // merges.
    server.control("fault=nullfield");
    ASSERT_TRUE(engine.SyncOneTable("Parts", parts)) << statuses.join('|').toStdString();
    EXPECT_TRUE(sentOwnPart());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(engine.InsertedCount, 1);
    EXPECT_EQ(unsentCount(parts), 0);
    // Reads parts.DBF straight from the folder, so the check is on what was written to disk;
    // record numbers run from 1 to recordCount inclusive.
    dbf::Table file;
    file.open(store.folder.path(), "parts.DBF");
    int found = 0;
    for (int r = 1; r <= file.recordCount(); ++r) {
        file.read(r);
        if (file.integer(file.field("PARTID")) != 500)
            continue;
        ++found;
        EXPECT_TRUE(file.isBlank(file.field("DESC")));
        EXPECT_EQ(file.text(file.field("CODE")), QString("P-500"));
        EXPECT_EQ(file.number(file.field("UPDATE")), 6000.0);
    }
    // Part 500 must be on disk exactly once.
    EXPECT_EQ(found, 1);
}

// A second installation of the same organisation, for replies with records to merge.
struct OtherSite {
    SyncStore store;
    SyncEngine engine;
    // conversions is declared after engine and store, and members are initialised in declaration
    // order, so both exist when it binds to them.
    SyncConversions conversions{engine, store.state, store.data};
    bool syncEstimators() { return engine.SyncOneTable("Estnames", store.data.EstimatorTable2); }
    int estimators()
    {
        // Refreshes the table before counting, so that records the engine merged are seen.
        store.data.EstimatorTable2.refresh();
        return store.data.EstimatorTable2.recordCount();
    }
};

// Fixture in which this site first sends estimators and OtherSite then receives them as a reply.
class ReplyToAnotherSite : public TableExchange {
protected:
    // This site sends `count` estimators; the other site then receives them, its requests giving up
    // after `stallSeconds` without a byte (the program waits 30 s; tests scale that down).
    void sendEstimators(int count, long stallSeconds = 30)
    {
        addEstimators(count);
        ASSERT_TRUE(syncEstimators());
        // The other engine gets the same server address and organisation, and its status and retry
        // hooks feed this fixture's lists.
        configure(other.engine, other.store);
        http::HttpOptions options;
        options.limits.stallSeconds = stallSeconds;
        // Replaces the other engine's HTTP client with one that gives up after stallSeconds
        // without data.
        other.engine.Http = http::HttpClient(options);
        other.engine.Lists = engine.Lists;
        other.engine.ApplyReceivedTable = [this](const SyncReply& reply, const QString& name) {
            return other.conversions.ApplyReceivedTable(reply, name);
        };
        // Clears the statuses so that only the other site's run is checked.
        statuses.clear();
    }
    OtherSite other;
};

TEST_F(ReplyToAnotherSite, AReplyCutOffAndClosedAsAListMergesNothing)
{
    // The truncate fault sends about half of the 1,000 records, cuts the last one short and adds
    // "]", so the reply looks like a complete list; none of it may be merged.
    sendEstimators(1000);
    // Half of the 1,000 records, the last one cut in its middle, and a "]" after it.
    server.control("fault=truncate");
    EXPECT_FALSE(other.syncEstimators());
    EXPECT_EQ(other.estimators(), 0);
    EXPECT_EQ(other.engine.InsertedCount, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QString("JSON decode error"));
    EXPECT_TRUE(boxes.shown()[0].text.contains("cut off")) << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(statuses.contains("0:Decode Failure on syncing: Estnames table"))
        << statuses.join('|').toStdString();
    EXPECT_TRUE(statuses.contains("1:ESTNAMES sync failure"));
    EXPECT_FALSE(statuses.contains("1:Synced: Estnames table"));

    // The whole reply next time: every record arrives.
    ASSERT_TRUE(other.syncEstimators());
    // The next run, without a fault, merges all 1,000 records.
    EXPECT_EQ(other.estimators(), 1000);
}

TEST_F(ReplyToAnotherSite, RepliesCutOffOrFollowedByJunkMergeNothingAndLeaveTheFolderAsItWas)
{
    sendEstimators(3);
    // A change of the other site's own, which its last request carries.
    SyncStore::add(other.store.data.EstimatorTable2, [](dataset::TableComponent& t) {
        t.setNumber("PID", 50);
        t.setText("NAME", "Fifty");
        t.setNumber("UPDATE", 4000.5);
    });
    // Snapshot of the other site's folder, which still holds the unsent PID 50.
    const QMap<QString, QByteArray> before = costrel::test::FilesIn(other.store.folder.path());

    struct Case {
        const char* fault;
        QString status; // panel 0 of the failure
        QString box;    // in the "JSON decode error" box; empty: no box
    };
    // A missing closing bracket or HTML after the list fails as a PHP failure with no box; an
    // extra "]]" fails decoding and shows the box.
    const Case cases[] = {
        // The list's closing "]" lost: the reply stops after a whole record.
        {"noclose", "0:PHP failure on syncing: Estnames table", {}},
        {"htmlafter", "0:PHP failure on syncing: Estnames table", {}},
        {"closers", "0:Decode Failure on syncing: Estnames table",
         "goes on after the end of its list: \"]]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        statuses.clear();
        boxes.clear();
        server.control(QString("fault=") + c.fault);
        EXPECT_FALSE(other.syncEstimators());
        EXPECT_TRUE(statuses.contains(c.status)) << statuses.join('|').toStdString();
        EXPECT_TRUE(statuses.contains("1:ESTNAMES sync failure"));
        EXPECT_EQ(other.engine.InsertedCount + other.engine.UpdatedCount, 0);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].caption, QString("JSON decode error"));
            EXPECT_TRUE(boxes.shown()[0].text.contains(c.box)) << boxes.shown()[0].text.toStdString();
        }
        // Not a record merged, and the own change still waits to be sent.
        EXPECT_TRUE(costrel::test::FilesIn(other.store.folder.path()) == before);
    }

    // The whole reply next time: every record arrives and the own change counts as sent.
    ASSERT_TRUE(other.syncEstimators());
    // The 3 estimators received, plus the other site's own PID 50.
    EXPECT_EQ(other.estimators(), 4);
    EXPECT_EQ(unsentCount(other.store.data.EstimatorTable2), 0);
}

TEST_F(ReplyToAnotherSite, AStalledReplyIsGivenUpAfterTheStallTimeAndTriedAgain)
{
    // With a stall time of 1 s, stall=3 makes each of the three attempts get half a reply and then
    // silence.
    sendEstimators(20, 1);
    // Half of a reply, then silence on every attempt: the table fails, nothing of it merged.
    server.control("stall=3");
    EXPECT_FALSE(other.syncEstimators());
    EXPECT_EQ(other.estimators(), 0);
    EXPECT_EQ(retryWaits, (QList<int>{1000, 4000}));
    EXPECT_TRUE(other.engine.Memo.contains(" Retry=3"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QString("Database sync failed on request, retry=3"));
    // Either wording of the timeout reason is accepted on panel 0.
    const bool reasonShown = std::any_of(statuses.cbegin(), statuses.cend(), [](const QString& s) {
        return s.startsWith("0:") && (s.contains("too slow") || s.contains("timed out"));
    });
    EXPECT_TRUE(reasonShown) << statuses.join('|').toStdString();
    EXPECT_TRUE(statuses.contains("0:Failed on Sync Estnames table"));

    // A server that stalls once (a restart) costs one wait, and the table goes through.
    retryWaits.clear();
    boxes.clear();
    // stall=1 stalls only the first attempt, so one wait of 1000 ms is noted and the second
    // attempt merges all 20 records.
    server.control("stall=1");
    ASSERT_TRUE(other.syncEstimators());
    EXPECT_EQ(retryWaits, QList<int>{1000});
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(other.estimators(), 20);
}

TEST_F(ReplyToAnotherSite, AReplyThatKeepsArrivingIsTakenWholeHoweverLongItTakes)
{
    // trickle=3 sends a piece every 0.3 s for 3 s in all, so data keeps arriving within each 1 s
    // stall time; the test expects one attempt and no waits.
    sendEstimators(50, 1);
    // Three times the stall time in all, a piece every 0.3 s: slow, never stalled.
    server.control("trickle=3");
    ASSERT_TRUE(other.syncEstimators()) << statuses.join('|').toStdString();
    // In one attempt: the slow reply was not cut off and asked for again.
    EXPECT_FALSE(other.engine.Memo.contains(" Retry=1")) << other.engine.Memo.join('\n').toStdString();
    EXPECT_TRUE(retryWaits.isEmpty());
    EXPECT_EQ(other.estimators(), 50);
}

// Three of the ten records are soft-deleted, and the purge removes exactly those.
TEST_F(TableExchange, PurgeRemovesSoftDeletedRecords)
{
    addEstimators(10);
    auto& t = store.data.EstimatorTable2;
    for (int id : {2, 5, 9}) {
        ASSERT_TRUE(t.locate("PID", std::int64_t(id)));
        t.edit();
        t.setBoolean("DELETEDX", true);
        t.post();
    }
    // DeletedCount starts at 4 and must grow by the 3 purged records, to 7.
    engine.DeletedCount = 4;
    EXPECT_EQ(engine.PurgeDeletedRecords(t), 3);
    EXPECT_EQ(t.recordCount(), 7);
    EXPECT_EQ(engine.DeletedCount, 7);
    EXPECT_TRUE(engine.Memo.contains("  ESTNAMES.DBF, 3 records deleted."));
}

TEST_F(TableExchange, ARefusedConnectionFailsAfterThreeAttempts)
{
    addEstimators(1);
    // Port 1 on the loopback address refuses connections, so every attempt fails and the table
    // fails after three attempts with one box.
    engine.ServerAddress = "http://127.0.0.1:1/sync/";
    EXPECT_FALSE(syncEstimators());
    EXPECT_TRUE(engine.Memo.contains(" Retry=3"));
    EXPECT_EQ(boxes.shown().size(), 1);
}

} // namespace
} // namespace costrel::sync
