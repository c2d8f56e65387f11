/*
 * Syncs whole databases through a local server process and compares the installations that took
 * part. Each Installation holds a store and a runner whose hooks record status texts, progress
 * positions and clipboard text. fillDatabase puts records in many tables through add(), which
 * gives each a later UPDATE and ORGID 77. travelling() turns a table into the field values that
 * travel, so two installations can be compared table by table. The tests check the post order and
 * progress against SyncTablePlan, edits and deletions in both directions, a new installation
 * joining, forced syncs that re-stamp, and a run that stops at a failing table.
 */
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dbf/table.h"
#include "support/test_clock.h"
#include "sync/sync_engine_fixture.h"
#include "sync/sync_runner.h"
#include "sync/sync_table_plan.h"

#include <QMap>

namespace costrel::sync {
namespace {

using test::SyncServerProcess;
using test::SyncStore;
using T = dataset::TableComponent;

// One installation: its database, its runner and what it showed.
struct Installation {
    // ServerSettings captures the server by reference, so the server must outlive the
    // installation; the fixture's server does.
    explicit Installation(const SyncServerProcess& server)
    {
        store.state.Today = QDate(2026, 3, 5);
        store.state.SyncTrace = true;
        // Each status is kept as panel:text, the form every check matches, such as 1:PARTS sync
        // failure.
        store.state.ShowStatusText = [this](int panel, const QString& text) {
            statuses.append(QString::number(panel) + ":" + text);
        };
        // Each run asks this for the server's address, with the second setting left empty.
        runner.ServerSettings = [&server] { return SyncServerSettings{server.baseUrl(), {}}; };
        // Every position the engine reports is appended; the first test checks them from the
        // second one on.
        runner.Engine.Hooks.Progress = [this](int position) { progress.append(position); };
        runner.Hooks.CopyToClipboard = [this](const QString& text) { clipboard = text; };
        StoreLogin(store.data.ParamsTable, {"user1", "secret1"});
    }
    SyncStore store;
    SyncRunner runner{store.state, store.data};
    QStringList statuses;
    QList<int> progress;
    QString clipboard;
};

// One counter serves the whole program and is never reset. Every record add() writes, and every
// edit that bumps it, is stamped later than every earlier one.
double stamp = 1000;

// The fill runs first, so the UPDATE and ORGID set after it win over any the fill wrote.
void add(T& table, const std::function<void(T&)>& fill)
{
    SyncStore::add(table, [&](T& t) {
        fill(t);
        t.setNumber("UPDATE", stamp += 1);
        t.setNumber("ORGID", 77);
    });
}

// The texts hold braces, quotes, an ampersand, a percent sign, a tab, CR LF line breaks and a
// non-ASCII letter, so the comparison after the trip covers all of them.
void fillDatabase(data::TEstimateData& d)
{
    add(d.BidFormatTable3, [](T& t) {
        t.setNumber("BIDFID2", 1);
        t.setText("DESC", "Template");
        t.setText("TERMS", "Net 30\r\nThank you");
        t.setInteger("F1SIZE", 10);
    });
    add(d.CompanyTable2, [](T& t) {
        t.setNumber("CID", 10);
        t.setText("NAME", "Smith & Sons {West}");
        t.setText("LISTID", "QB-1");
    });
    add(d.CompanyTable2, [](T& t) {
        t.setNumber("CID", 11);
        t.setText("NAME", QString::fromLatin1("Caf\xE9 50% + tax"));
        t.setBoolean("S1", true);
    });
    add(d.ProjectsTable4, [](T& t) {
        t.setNumber("PID", 20);
        t.setNumber("CID", 10);
        t.setText("DESC", "Roof \"A\"");
        t.setDate("DATE", QDate(2026, 2, 1));
    });
    add(d.OtherTable4, [](T& t) {
        t.setNumber("OTHERID", 30);
        t.setInteger("TYPE", 2);
        t.setText("DESC", "State tax");
        t.setNumber("PRICE", 0.075);
        t.setBoolean("EPIGGY", true);
        t.setInteger("ETAXI", 2);
    });
    add(d.OtherTable4, [](T& t) {
        t.setNumber("OTHERID", 31);
        t.setInteger("TYPE", 3);
        t.setText("DESC", "Overhead");
        t.setNumber("PRICE", 0.1);
        t.setInteger("OTAXI", 1);
    });
    add(d.OtherTable4, [](T& t) {
        t.setNumber("OTHERID", 32);
        t.setInteger("TYPE", 1);
        t.setText("DESC", "Permit");
        t.setNumber("PRICE", 250);
    });
    add(d.IOtherTable2, [](T& t) {
        t.setNumber("IOTHERID", 40);
        t.setNumber("BIDID", 60);
        t.setNumber("OTHERID", 32);
    });
    // Three parts with TYPE 0, 3 and 7; part 51's TYPE 3 is checked on the second installation.
    add(d.PartsTable4, [](T& t) {
        t.setNumber("PARTID", 50);
        t.setInteger("TYPE", 0);
        t.setText("DESC", "Pipe\tcopper");
    });
    add(d.PartsTable4, [](T& t) {
        t.setNumber("PARTID", 51);
        t.setInteger("TYPE", 3);
        t.setText("DESC", "Cable");
    });
    add(d.PartsTable4, [](T& t) {
        t.setNumber("PARTID", 52);
        t.setInteger("TYPE", 7);
        t.setText("DESC", "EndLine literal");
    });
    add(d.RatesTable2, [](T& t) {
        t.setNumber("RATEID", 56);
        t.setNumber("RATE", 45.5);
        t.setText("DESC", "Journeyman");
    });
    add(d.LaborTable4, [](T& t) {
        t.setNumber("LABORID", 55);
        t.setNumber("RATEID", 56);
        t.setText("SUBC", "Subs Inc");
    });
    add(d.AssyTable2, [](T& t) { t.setNumber("ASSYID", 58); });
    add(d.IPartsTable2, [](T& t) {
        t.setNumber("IPARTID", 57);
        t.setNumber("ASSYID", 58);
        t.setNumber("PARTID", 50);
        t.setNumber("FEET", 12);
        t.setNumber("INCHES", 6);
    });
    add(d.IPartsTable2, [](T& t) {
        t.setNumber("IPARTID", 157);
        t.setNumber("ASSYID", 58);
        t.setNumber("PARTID", 51);
        t.setNumber("METERS", 2.25);
    });
    add(d.ILaborTable2, [](T& t) {
        t.setNumber("ILABORID", 59);
        t.setNumber("ASSYID", 58);
        t.setNumber("LABORID", 55);
        t.setNumber("HOURS", 2);
    });
    add(d.EstimatorTable2, [](T& t) {
        t.setNumber("PID", 61);
        t.setText("NAME", "Pat");
    });
    add(d.IProjectTable2, [](T& t) {
        t.setNumber("IPID", 62);
        t.setNumber("BIDID", 60);
        t.setNumber("PID", 20);
    });
    add(d.BidTable3, [](T& t) {
        t.setNumber("BIDID", 60);
        t.setNumber("CID", 10);
        t.setDate("DATE", QDate(2026, 3, 1));
        t.setText("PDESC", "Line one\r\nLine two");
    });
    add(d.FieldsTable, [](T& t) {
        t.setNumber("FLDSID", 63);
        t.setText("F1NAME", "Section");
    });
    add(d.CostFieldsTable2, [](T& t) {
        t.setNumber("COSTID", 64);
        t.setText("COSTBASIS1", "Per yard");
    });
    add(d.WorkOrder1aTable, [](T& t) {
        t.setNumber("WID", 65);
        t.setNumber("PID", 20);
        t.setText("NOTES", "Bring the ladder");
    });
    add(d.WorkOrder2aTable, [](T& t) {
        t.setNumber("WID", 66);
        t.setNumber("PID", 20);
    });
    add(d.MyCompanyTable2, [](T& t) {
        t.setNumber("CID", 67);
        t.setText("MYCOMPY", "Acme Roofing Co");
    });
    // Three estimate lines for project 20: a part measured in 12 ft 6 in, a labor line, and a
    // metric part of type 5 with S1 set and 3.5 metres.
    add(d.EstimateTable6, [](T& t) {
        t.setNumber("ESTID", 70);
        t.setNumber("PID", 20);
        t.setBoolean("ISPART", true);
        t.setNumber("PARTID", 50);
        t.setInteger("TYPE", 2);
        t.setNumber("FEET", 12);
        t.setNumber("INCHES", 6);
        t.setBoolean("S4", true);
    });
    add(d.EstimateTable6, [](T& t) {
        t.setNumber("ESTID", 71);
        t.setNumber("PID", 20);
        t.setInteger("TYPE", 1);
        t.setNumber("HOURS", 3);
        t.setBoolean("S4", true);
    });
    add(d.EstimateTable6, [](T& t) {
        t.setNumber("ESTID", 72);
        t.setNumber("PID", 20);
        t.setBoolean("ISPART", true);
        t.setNumber("PARTID", 51);
        t.setInteger("TYPE", 5);
        t.setBoolean("S1", true);
        t.setNumber("METERS", 3.5);
        t.setBoolean("S4", true);
    });
}

// The live records of a table by id, each as the values of the fields that travel.
QMap<qint64, QStringList> travelling(data::TEstimateData& d, const SyncTableStep& step)
{
    // Reads each record straight from the table's file, so what is compared is what is stored.
    // Deleted records, binary fields and the step's noSend fields are left out.
    T& table = *d.table(step.component);
    table.refresh();
    dbf::Table& file = table.engineTable();
    QMap<qint64, QStringList> out;
    for (int recno : RecordsOf(table)) {
        file.read(recno);
        if (file.boolean("DELETEDX"))
            continue;
        QStringList values;
        for (int i = 0; i < file.fieldCount(); ++i) {
            const QString name = QString::fromStdString(file.fields()[i].name);
            if (step.noSend.contains(name) || file.fields()[i].type == dbf::FieldType::Binary)
                continue;
            // The marker of a line whose name comes from the cost basis list is set on receipt.
            if (step.serverName == "Estimates" && name == "TYPESTR")
                continue;
            // A blank number or flag is 0 or false: the sync writes what it means.
            switch (file.fields()[i].type) {
            case dbf::FieldType::Numeric:
                // 17 significant digits give a double back exactly, so values that differ only in
                // their last bits still compare unequal.
                values.append(name + "=" + QString::number(file.number(i), 'g', 17));
                break;
            case dbf::FieldType::Logical:
                values.append(name + "=" + QString::number(file.boolean(i)));
                break;
            default:
                values.append(name + "=" + file.text(i));
            }
        }
        // QMap::insert replaces, so a second live record with the same key hides the first.
        out.insert(file.integer(step.keyField.toStdString()), values);
    }
    return out;
}

class WholeDatabaseSync : public ::testing::Test {
protected:
    // Every test stops at once if the server process did not start.
    void SetUp() override { ASSERT_TRUE(server.started()); }
    costrel::test::ScopedHome home;
    SyncServerProcess server;
    costrel::test::MessageRecorder boxes;
};

TEST_F(WholeDatabaseSync, TwoInstallationsEndWithTheSameRecords)
{
    Installation a(server);
    fillDatabase(a.store.data);
    a.runner.SyncToCloudClick();
    ASSERT_TRUE(a.statuses.contains("1:Completed database sync: 0 records inserted, 0 updated, 0 deleted"))
        << a.statuses.join("\n").toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());

    // 22 series of posts, in the plan's order.
    QStringList series;
    // Consecutive posts to one table collapse into one entry. So series holds each table once per
    // stretch of posts, and it must equal the plan's order.
    for (const auto& post : server.posts())
        if (series.isEmpty() || series.last() != post.query("tablename"))
            series.append(post.query("tablename"));
    QStringList plan;
    // Expected progress is 0, then each step's progress in plan order, then 95 and 100. The run's
    // first recorded position is left out of the comparison by mid(1).
    QList<int> positions{0};
    for (const SyncTableStep& step : SyncTablePlan()) {
        plan.append(step.serverName);
        positions.append(step.progress);
        EXPECT_TRUE(a.statuses.contains("1:" + step.statusText));
    }
    positions << 95 << 100;
    EXPECT_EQ(series, plan);
    EXPECT_EQ(a.progress.mid(1), positions);
    EXPECT_TRUE(a.clipboard.endsWith("Complete database sync: 0 records inserted, 0 updated, 0 deleted"));

    // A deletion after the first run travels too.
    T& customers = a.store.data.CompanyTable2;
    ASSERT_TRUE(customers.locate("CID", std::int64_t(11)));
    customers.edit();
    customers.setBoolean("DELETEDX", true);
    customers.setNumber("UPDATE", stamp += 1);
    customers.post();
    a.runner.SyncToCloudClick();
    EXPECT_FALSE(a.store.data.CompanyTable2.locate("CID", std::int64_t(11)));

    // b starts empty and takes everything from the server. Each plan table's travelling values
    // must then match a's, record for record.
    Installation b(server);
    b.runner.SyncToCloudClick();
    EXPECT_TRUE(b.statuses.last().startsWith("1:Completed database sync: "));
    for (const SyncTableStep& step : SyncTablePlan()) {
        const auto inA = travelling(a.store.data, step);
        const auto inB = travelling(b.store.data, step);
        EXPECT_EQ(inA.keys(), inB.keys()) << step.serverName.toStdString();
        // Values are joined with | so a mismatch shows the whole record. A key missing from b
        // compares against an empty list.
        for (auto it = inA.cbegin(); it != inA.cend(); ++it)
            EXPECT_EQ(it.value().join("|").toStdString(), inB.value(it.key()).join("|").toStdString())
                << step.serverName.toStdString();
    }
    ASSERT_TRUE(b.store.data.CompanyTable2.locate("CID", std::int64_t(10)));
    EXPECT_EQ(b.store.data.CompanyTable2.text("NAME"), QString("Smith & Sons {West}"));
    // What does not travel stays behind.
    EXPECT_EQ(b.store.data.CompanyTable2.text("LISTID"), QString());
    // Lengths come back in their unit.
    ASSERT_TRUE(b.store.data.EstimateTable6.locate("ESTID", std::int64_t(70)));
    EXPECT_EQ(b.store.data.EstimateTable6.number("FEET"), 12.0);
    EXPECT_EQ(b.store.data.EstimateTable6.number("INCHES"), 6.0);
    EXPECT_EQ(b.store.data.EstimateTable6.integer("TYPE"), 2);
    ASSERT_TRUE(b.store.data.EstimateTable6.locate("ESTID", std::int64_t(72)));
    EXPECT_EQ(b.store.data.EstimateTable6.number("METERS"), 3.5);
    EXPECT_EQ(b.store.data.EstimateTable6.integer("TYPE"), 5);
    // Item part 157 was stored in metres and comes back as 2.25 metres.
    ASSERT_TRUE(b.store.data.IPartsTable2.locate("IPARTID", std::int64_t(157)));
    EXPECT_EQ(b.store.data.IPartsTable2.number("METERS"), 2.25);
    ASSERT_TRUE(b.store.data.BidTable3.locate("BIDID", std::int64_t(60)));
    EXPECT_EQ(b.store.data.BidTable3.date("DATE"), QDate(2026, 3, 1));
    ASSERT_TRUE(b.store.data.MyCompanyTable2.locate("CID", std::int64_t(67)));
    EXPECT_EQ(b.store.data.MyCompanyTable2.text("TERMS"), QString("Net 30xnwlnexThank you"));
    ASSERT_TRUE(b.store.data.PartsTable4.locate("PARTID", std::int64_t(51)));
    EXPECT_EQ(b.store.data.PartsTable4.integer("TYPE"), 3);

    // And back: an edit made on the second installation reaches the first.
    T& bCustomers = b.store.data.CompanyTable2;
    ASSERT_TRUE(bCustomers.locate("CID", std::int64_t(10)));
    bCustomers.edit();
    bCustomers.setText("NAME", "Smith & Daughters");
    bCustomers.setNumber("UPDATE", stamp += 1);
    bCustomers.post();
    b.runner.SyncToCloudClick();
    a.runner.SyncToCloudClick();
    ASSERT_TRUE(a.store.data.CompanyTable2.locate("CID", std::int64_t(10)));
    EXPECT_EQ(a.store.data.CompanyTable2.text("NAME"), QString("Smith & Daughters"));
    // a received the one renamed customer as an update, with nothing inserted.
    EXPECT_TRUE(a.statuses.last().startsWith("1:Completed database sync: 0 records inserted, 1 updated"));
}

TEST_F(WholeDatabaseSync, ANewInstallationJoiningAnOrganisationTakesItsSettings)
{
    // a holds the organisation's settings: one fields record and cost basis record 64.
    Installation a(server);
    add(a.store.data.FieldsTable, [](T& t) {
        t.setNumber("FLDSID", 63);
        t.setText("F1NAME", "Field one");
    });
    add(a.store.data.CostFieldsTable2, [](T& t) {
        t.setNumber("COSTID", 64);
        t.setText("COSTBASIS1", "Per foot");
    });
    a.runner.SyncToCloudClick();

    // A first run writes its defaults with the time of day, noting them as its own, then marks
    // them as defaults; joining the organisation re-stamps the database.
    Installation b(server);
    b.store.state.FirstRunMade.noteWritten("fields.dbf", 163);
    b.store.state.FirstRunMade.noteWritten("cfields.DBF", 164);
    const double now = data::CurrentUpdateStamp(false);
    SyncStore::add(b.store.data.FieldsTable, [&](T& t) {
        t.setNumber("FLDSID", 163);
        t.setText("F1NAME", "Code");
        t.setNumber("UPDATE", now);
    });
    SyncStore::add(b.store.data.CostFieldsTable2, [&](T& t) {
        t.setNumber("COSTID", 164);
        t.setText("COSTBASIS1", "Per sq yard");
        t.setNumber("UPDATE", now);
    });
    data::StampAllTables(b.store.state, b.store.data, {}, data::StampKind::Defaults);
    data::StampAllTables(b.store.state, b.store.data);

    // b sends first, then a runs; after both runs, each side holds a's settings.
    b.runner.SyncToCloudClick();
    a.runner.SyncToCloudClick();
    ASSERT_TRUE(a.statuses.last().startsWith("1:Completed database sync: "));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // On both sides the fields table ends with a's single record, and cost basis 64 reads Per
    // foot, so a's settings won over b's defaults.
    for (Installation* one : {&a, &b}) {
        T& fields = one->store.data.FieldsTable;
        fields.refresh();
        fields.first();
        EXPECT_EQ(fields.text("F1NAME"), QString("Field one"));
        EXPECT_EQ(fields.recordCount(), 1);
        T& costs = one->store.data.CostFieldsTable2;
        costs.refresh();
        ASSERT_TRUE(costs.locate("COSTID", std::int64_t(64)));
        EXPECT_EQ(costs.text("COSTBASIS1"), QString("Per foot"));
    }
    // The defaults never left the new installation.
    T& aCosts = a.store.data.CostFieldsTable2;
    EXPECT_FALSE(aCosts.locate("COSTID", std::int64_t(164)));
    EXPECT_EQ(aCosts.recordCount(), 1);
}

TEST_F(WholeDatabaseSync, AfterAForcedSyncTheTaxAndMarkupItemsAreNotPending)
{
    // The clock stands still at its start, so stamps move only when the hook advances it.
    costrel::test::TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC));
    Installation a(server);
    fillDatabase(a.store.data);
    a.runner.SyncToCloudClick();

    // On a large database the re-stamp takes minutes: the tax and markup mirrors, stamped last, are
    // later than their items.
    a.runner.Hooks.ConfirmForcedSync = [] { return true; };
    // All tables are stamped, then ten minutes pass, then the two mirrors are stamped again, later
    // than the items they were filled from.
    a.runner.Hooks.StampAllTables = [&] {
        data::StampAllTables(a.store.state, a.store.data);
        clock.advanceMs(10 * 60 * 1000);
        for (T* mirrors : {&a.store.data.TaxesTable, &a.store.data.MarkupsTable})
            data::StampTable(a.store.state, *mirrors, *mirrors);
    };
    a.runner.ForceSyncClick();
    ASSERT_TRUE(a.statuses.last().startsWith("1:Completed database sync: "))
        << a.statuses.join("\n").toStdString();

    T& other = a.store.data.OtherTable4;
    other.refresh();
    // After the forced sync, no other-item may have an UPDATE later than its CREATION.
    for (other.first(); !other.eof(); other.next())
        EXPECT_GE(other.number("CREATION"), other.number("UPDATE")) << other.integer("OTHERID");
    // The log is cleared so only the next run's posts are checked. Each must carry the empty list
    // json=[], meaning nothing is pending.
    server.clearLog();
    a.runner.SyncToCloudClick();
    for (const auto& post : server.posts())
        EXPECT_EQ(post.body, QByteArray("json=[]")) << post.query("tablename").toStdString();
}

// Records the run made through components other than those the sync walks (a cloned estimate and
// its row, a new bid, a new other item), after the walked ones had read their files: a forced sync
// under a new organisation id re-stamps them and sends them with the new id.
TEST_F(WholeDatabaseSync, AForcedSyncUnderANewIdSendsWhatOtherComponentsAppended)
{
    costrel::test::TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC));
    Installation a(server);
    fillDatabase(a.store.data);
    a.runner.SyncToCloudClick();
    ASSERT_TRUE(a.statuses.last().startsWith("1:Completed database sync: "));

    data::TEstimateData& d = a.store.data;
    struct Appended {
        T* through;
        const char* server;
        const char* key;
        qint64 id;
    };
    // Each row names the component to add through, the server table it must reach, its key field
    // and its id.
    const Appended appended[] = {
        {&d.ProjectsTable2, "Projects", "PID", 120},
        {&d.EstimateTable, "Estimates", "ESTID", 170},
        {&d.BidTable, "Bid", "BIDID", 160},
        {&d.OtherTable, "Other", "OTHERID", 130},
    };
    for (const Appended& row : appended) {
        if (!row.through->isOpen())
            row.through->open();
        add(*row.through, [&](T& t) {
            t.setNumber(row.key, static_cast<double>(row.id));
            // The estimate row belongs to project 120, the one appended through ProjectsTable2.
            if (row.key == std::string("ESTID"))
                t.setNumber("PID", 120);
        });
    }

    a.runner.Hooks.ConfirmForcedSync = [] { return true; };
    a.runner.Hooks.StampAllTables = [&] {
        // The new organisation id is set before the re-stamp; the checks below expect 88 where the
        // records had 77.
        a.store.state.OrganizationId = 88;
        data::StampAllTables(a.store.state, a.store.data);
    };
    server.clearLog();
    a.runner.ForceSyncClick();
    ASSERT_TRUE(a.statuses.last().startsWith("1:Completed database sync: "))
        << a.statuses.join("\n").toStdString();

    for (const Appended& row : appended) {
        SCOPED_TRACE(row.server);
        QByteArray sent;
        for (const auto& post : server.posts())
            if (post.query("tablename") == row.server)
                sent += post.body;
        // Ids go out as doubles, so id 120 is looked for as "idv":120.0, and the record runs from
        // there to the next closing brace.
        const QByteArray idv = "\"idv\":" + QByteArray::number(row.id) + ".0,";
        const qsizetype at = sent.indexOf(idv);
        ASSERT_GE(at, 0) << sent.toStdString();
        const QByteArray record = sent.mid(at, sent.indexOf('}', at) - at);
        EXPECT_TRUE(record.contains("\"orgid\":88")) << record.toStdString();
        // No record posted to this table may still carry the old 77.
        EXPECT_FALSE(sent.contains("\"orgid\":77")) << sent.toStdString();

        // The file is read straight from the store's folder. Every record in it, not only the
        // appended one, must hold ORGID 88.
        dbf::Table file;
        file.open(a.store.folder.path(), row.through->tableName());
        bool found = false;
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            EXPECT_EQ(file.integer("ORGID"), 88);
            found = found || file.integer(row.key) == row.id;
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(WholeDatabaseSync, AFailedTableStopsTheRun)
{
    Installation a(server);
    fillDatabase(a.store.data);
    // Bidformat, Customers, Projects, Taxes, Markups, Other and Iother pass, then every Parts
    // attempt fails.
    a.runner.Engine.Transport = [&, real = a.runner.Engine.Transport](const QString& url,
                                                                      const QByteArray* body) {
        if (url.contains("tablename=Parts"))
            return http::HttpResult{};
        return real(url, body);
    };
    a.runner.SyncToCloudClick();
    // The failing table is reported by its upper-cased name, and no completion status follows.
    EXPECT_TRUE(a.statuses.contains("1:PARTS sync failure"));
    for (const QString& status : a.statuses)
        EXPECT_FALSE(status.startsWith("1:Completed database sync"));
    // Tables are listed in the order of their first post. Parts is not among them because its
    // requests never reach the server, and no table after it is posted.
    QStringList tables;
    for (const auto& post : server.posts())
        if (!tables.contains(post.query("tablename")))
            tables.append(post.query("tablename"));
    EXPECT_EQ(tables,
              QStringList({"Bidformat", "Customers", "Projects", "Taxes", "Markups", "Other", "Iother"}));
}

} // namespace
} // namespace costrel::sync
