/*
 * Tests how records travel between local tables and the sync server's JSON. It covers encoding a
 * local record into a compact object, storing a received object into a record, refusing unusable
 * received records, mapping field names and inverted booleans, and a round trip of bid numbers
 * into a second store. Each coding test finds the table's step in SyncTablePlan by server name,
 * lets it fill the field lists, and reads the current record into the engine table that the
 * encoder or decoder works on.
 */
#include "platform/dbf/table.h"
#include "sync/received_record_check.h"
#include "sync/sync_engine.h"
#include "sync/sync_field_lists.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_store_fixture.h"
#include "sync/sync_table_plan.h"

#include <gtest/gtest.h>

#include <jansson.h>

namespace costrel::sync {
namespace {

// Finds the plan step by its server table name; a name that is not in the plan throws, so a
// mistyped name fails the test.
const SyncTableStep& stepOf(const QString& server)
{
    for (const SyncTableStep& step : SyncTablePlan())
        if (step.serverName == server)
            return step;
    throw std::runtime_error("no step");
}

class RecordCoding : public ::testing::Test {
protected:
    QByteArray encodeCurrent(dataset::TableComponent& table, const QString& server)
    {
        stepOf(server).fillLists(lists);
        dbf::Table& file = table.engineTable();
        // The encoder reads values from the engine table, so the record just added is read into it
        // first.
        file.read(table.physicalRecord());
        SyncRecordEncoder encoder(file, lists);
        QByteArray out;
        QString error;
        EXPECT_TRUE(encoder.encode(file, out, error)) << error.toStdString();
        return out;
    }

    test::SyncStore store;
    SyncFieldLists lists;
};

TEST_F(RecordCoding, CustomerRecordIsTheExactCompactObject)
{
    auto& customers = store.data.CompanyTable2;
    test::SyncStore::add(customers, [](dataset::TableComponent& t) {
        t.setText("NAME", "Smith & Sons {West}");
        t.setNumber("CID", 1234567);
        t.setBoolean("S1", true);
        t.setText("CITY", QString::fromLatin1("Montr\xE9"
                                              "al"));
        t.setText("LISTID", "80000001-1234");
        t.setBoolean("USEALT", true);
        t.setNumber("UPDATE", 789012345.125);
        t.setNumber("ORGID", 77);
    });
    // The expected object fixes field order and formats. Number fields go out as reals (1234567.0,
    // 77.0) and booleans as 0 or 1. CID is renamed idv, S1 goes out negated as actinact 0, and &
    // becomes AmPrSnd. Braces and é are wrapped as SpcChr1, the character number and SpcChr2, such
    // as 123 for { and 233 for é (0xE9).
    EXPECT_EQ(encodeCurrent(customers, "Customers"),
              QByteArray(
                  "{\"name\":\"Smith AmPrSnd Sons SpcChr1123SpcChr2WestSpcChr1125SpcChr2\",\"contact1\":\"\","
                  "\"phone1\":\"\",\"phone2\":\"\",\"fax\":\"\",\"addr1\":\"\",\"addr2\":\"\","
                  "\"city\":\"MontrSpcChr1233SpcChr2al\",\"state\":\"\",\"idv\":1234567.0,\"contact2\":\"\","
                  "\"email1\":\"\",\"email2\":\"\",\"actinact\":0,\"postal\":\"\",\"country\":\"\","
                  "\"city2\":\"\",\"state2\":\"\",\"postal2\":\"\",\"country2\":\"\",\"addr3\":\"\","
                  "\"addr4\":\"\",\"fax2\":\"\",\"usealt\":1,\"update\":789012345.125,\"orgid\":77.0,"
                  "\"creation\":0.0,\"deletedx\":0}"));
}

TEST_F(RecordCoding, PartTravelsWithItsCostKindAsTypeAndNoSlot)
{
    auto& parts = store.data.PartsTable4;
    test::SyncStore::add(parts, [](dataset::TableComponent& t) {
        t.setNumber("PARTID", 5);
        t.setInteger("TYPE", 4);
        t.setInteger("TTYPE", 3);
        t.setBoolean("S3", true);
    });
    const QByteArray text = encodeCurrent(parts, "Parts");
    // TTYPE goes out under the name "type" and TYPE is not sent, so "type" appears once and holds
    // 3.
    EXPECT_TRUE(text.contains("\"type\":3,"));
    EXPECT_EQ(text.count("\"type\""), 1);
    // S3 travels as taxable, and no active key is sent for parts.
    EXPECT_TRUE(text.contains("\"taxable\":1"));
    EXPECT_FALSE(text.contains("\"active\""));
    EXPECT_TRUE(text.startsWith("{\"desc\":\"\",\"code\":\"\",\"price\":0.0,"));
}

struct Received {
    const char* json;  // one received object
    const char* field; // local field to look at
    QVariant expected; // its value afterwards
};

// Runs the RecordCoding fixture once for each Received case.
class ReceivedValues : public RecordCoding, public ::testing::WithParamInterface<Received> {};

TEST_P(ReceivedValues, AreStoredByTheFieldsKind)
{
    const Received& r = GetParam();
    auto& customers = store.data.CompanyTable2;
    test::SyncStore::add(customers, [](dataset::TableComponent& t) { t.setNumber("CID", 1); });
    stepOf("Customers").fillLists(lists);
    dbf::Table& file = customers.engineTable();
    file.read(customers.physicalRecord());
    json_error_t error;
    json_t* object = json_loads(r.json, 0, &error);
    ASSERT_TRUE(object) << error.text;
    SyncRecordDecoder(file, lists).store(object, file);
    json_decref(object);
    // Writing the record and reading it back checks the value as stored in the table, not only as
    // set by the decoder.
    file.write();
    file.read(file.recno());
    EXPECT_EQ(file.value(r.field), r.expected) << r.json;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReceivedValues,
    ::testing::Values(Received{R"({"name":"Tom's best BkSlash pipe AmPrSnd fittings"})", "NAME",
                               QString("Tom's best \\ pipe & fittings")},
                      Received{R"({"name":"Size SpcChr1123SpcChr21/2SpcChr1125SpcChr2 inch]"})", "NAME",
                               QString("Size {1/2} inch]")},
                      Received{R"({"name":"Tab"})", "NAME", QString("Tab")},
                      Received{R"({"name":42})", "NAME", QString("42")},
                      Received{R"({"IDV":"1234"})", "CID", QVariant(1234.0)},
                      Received{R"({"idv":1234})", "CID", QVariant(1234.0)},
                      Received{R"({"orgid":"42"})", "ORGID", QVariant(42.0)},
                      Received{R"({"update":"12.5"})", "UPDATE", QVariant(12.5)},
                      Received{R"({"update":12.5})", "UPDATE", QVariant(12.5)},
                      // Any JSON number stands for a number field.
                      Received{R"({"update":12})", "UPDATE", QVariant(12.0)},
                      // Inactive travels negated as "actinact".
                      Received{R"({"actinact":0})", "S1", QVariant(true)},
                      Received{R"({"actinact":"1"})", "S1", QVariant(false)},
                      Received{R"({"usealt":true})", "USEALT", QVariant(true)},
                      Received{R"({"usealt":"x"})", "USEALT", QVariant(false)}));

TEST_F(RecordCoding, KeysNotReceivedAreSkippedAndAnUnknownKeyStoresNothing)
{
    auto& parts = store.data.PartsTable4;
    test::SyncStore::add(parts, [](dataset::TableComponent& t) {
        t.setNumber("PARTID", 9);
        t.setText("DESC", "kept");
    });
    stepOf("Parts").fillLists(lists);
    // Listing DESC as not received makes the decoder skip the desc key.
    lists.NoReceiveFields << "DESC";
    dbf::Table& file = parts.engineTable();
    file.read(parts.physicalRecord());
    const SyncRecordDecoder decoder(file, lists);
    json_t* object = json_loads(R"({"desc":"lost","costid":"3","type":"3"})", 0, nullptr);
    decoder.store(object, file);
    json_decref(object);
    EXPECT_EQ(file.text("DESC"), QString("kept"));
    // The received "type" lands in TTYPE, the reverse of the renaming used when sending.
    EXPECT_EQ(file.integer("TTYPE"), 3);

    object = json_loads(R"({"type":"4","nosuchfield":1})", 0, nullptr);
    // An unknown key throws UnmatchedReceivedField. TTYPE keeping 3 shows that the object's "type"
    // was not stored either, so keys are checked before anything is written.
    try {
        decoder.store(object, file);
        ADD_FAILURE() << "an unknown key was stored";
    } catch (const UnmatchedReceivedField& e) {
        EXPECT_EQ(e.key, "nosuchfield");
    }
    json_decref(object);
    EXPECT_EQ(file.integer("TTYPE"), 3) << "nothing of the object is stored";
}

// Which records of a reply a table can place: the ids and stamps the server writes as strings or
// numbers pass; no id, no stamp, or a value of another kind refuses the record.
TEST(ReceivedRecords, OnlyUsableIdsStampsAndSingleValuesPass)
{
    struct Case {
        const char* record;
        bool usable;
    };
    // Ids must be positive whole numbers, sent as text or as a JSON number, and surrounding spaces
    // are allowed. Stamps must be numeric. Other values must be single: null is allowed, but
    // objects and arrays are refused. A whole-number id above 2^53, such as 2^54 =
    // 18014398509481984, is refused even though a double holds it exactly.
    const Case cases[] = {
        {R"({"idv":"12","update":"5000.25","desc":"a"})", true},
        {R"({"idv":"12.0","update":"5000","deletedx":"1"})", true}, // ids sent as reals come back so
        {R"({"idv":" 7 ","update":5000.5})", true},
        {R"({"IDV":9999999999,"UPDATE":5000,"desc":null})", true},
        {R"({"idv":"0","update":"1"})", false},
        {R"({"idv":-3,"update":"1"})", false},
        {R"({"idv":2.5,"update":"1"})", false},
        {R"({"idv":"12abc","update":"1"})", false},
        {R"({"idv":"1e400","update":"1"})", false},
        {R"({"idv":"9007199254740993","update":"1"})", false}, // two such ids would read as one
        // The same as JSON numbers: a whole number one past 2^53 rounds to 2^53 as a double.
        {R"({"idv":9007199254740992,"update":"1"})", true},
        {R"({"idv":9007199254740993,"update":"1"})", false},
        {R"({"idv":18014398509481984,"update":"1"})", false},
        {R"({"idv":9007199254740994.0,"update":"1"})", false},
        {R"({"idv":true,"update":"1"})", false},
        {R"({"idv":null,"update":"1"})", false},
        {R"({"update":"1"})", false},
        {R"({"idv":"1"})", false},
        {R"({"idv":"1","update":true})", false},
        {R"({"idv":"1","update":"soon"})", false},
        {R"({"idv":"1","update":null})", false},
        {R"({"idv":"1","update":"1","desc":{"x":1}})", false},
        {R"({"idv":"1","update":"1","desc":[]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        json_error_t error;
        json_t* record = json_loads(c.record, 0, &error);
        ASSERT_NE(record, nullptr) << error.text;
        const QString fault = ReceivedRecordFault(record);
        json_decref(record);
        // An empty fault text means the record is usable.
        EXPECT_EQ(fault.isEmpty(), c.usable) << fault.toStdString();
    }
}

TEST(SyncFieldLists, NamesMapWithoutRegardToCase)
{
    SyncFieldLists lists;
    lists.addRename("CID", "IDV");
    lists.addRename("S1", "ACTINACT");
    lists.InvertedBooleans << "S1";
    // Mapped names come back lower-case whatever case was given, in both directions.
    EXPECT_EQ(lists.MapSyncFieldName("cid", SyncDirection::ToServer), QString("idv"));
    EXPECT_EQ(lists.MapSyncFieldName("IDV", SyncDirection::FromServer), QString("cid"));
    EXPECT_EQ(lists.MapSyncFieldName("idv", SyncDirection::FromServer), QString("cid"));
    EXPECT_EQ(lists.MapSyncFieldName("NAME", SyncDirection::ToServer), QString("name"));
    // Only listed fields are flipped, matched in any case; USEALT passes through unchanged.
    EXPECT_FALSE(lists.MapInvertedBoolean(true, "s1"));
    EXPECT_TRUE(lists.MapInvertedBoolean(true, "USEALT"));
}

// Bid numbers are doubles: a fraction survives the trip both ways, and a whole number goes out as
// it always has. The server answers with texts, so a received text keeps its fraction as well.
TEST_F(RecordCoding, BidNumbersTravelAsTheNumbersTheyAre)
{
    struct Case {
        double number;
        const char* sent;
    };
    const Case cases[] = {{42.5, "\"bidno\":42.5,\"bidcn\":42.5,"},
                          {75239231, "\"bidno\":75239231.0,\"bidcn\":75239231.0,"}};
    auto& bids = store.data.BidTable3;
    // The reply is a JSON array holding the two encoded records, ids 1 and 2, then records 3 and 4
    // written the way the server writes them.
    QByteArray reply = "[";
    int id = 0;
    for (const Case& c : cases) {
        test::SyncStore::add(bids, [&](dataset::TableComponent& t) {
            t.setNumber("BIDID", ++id);
            t.setNumber("BIDNO", c.number);
            t.setNumber("BIDCN", c.number);
            t.setNumber("UPDATE", 1000);
        });
        const QByteArray text = encodeCurrent(bids, "Bid");
        EXPECT_TRUE(text.contains(c.sent)) << text.constData();
        reply += text + ",";
    }
    reply += R"({"idv":"3","bidno":"42.5","bidcn":"75239231","update":"1000"},)"
             R"({"idv":"4","bidno":75239231,"bidcn":"0.25","update":"1000"}])";

    // Another installation receives them.
    test::SyncStore other;
    // A bare engine with the Bid step's lists decodes the reply into the second store, keyed by
    // BIDID.
    SyncEngine engine;
    stepOf("Bid").fillLists(engine.Lists);
    auto& received = other.data.BidTable3;
    ASSERT_TRUE(engine.DecodeReceivedRecords(received, reply, "BIDID").ok);
    // Each tuple is the id, the expected BIDNO and the expected BIDCN. Record 3 shows text numbers
    // keeping their fraction, and record 4 shows a JSON whole number and the text "0.25".
    const std::tuple<int, double, double> expected[] = {
        {1, 42.5, 42.5}, {2, 75239231, 75239231}, {3, 42.5, 75239231}, {4, 75239231, 0.25}};
    for (const auto& [bid, number, caption] : expected) {
        ASSERT_TRUE(received.locate("BIDID", std::int64_t(bid))) << bid;
        EXPECT_EQ(received.number("BIDNO"), number) << bid;
        EXPECT_EQ(received.number("BIDCN"), caption) << bid;
    }
}

} // namespace
} // namespace costrel::sync
