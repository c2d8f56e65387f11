/*
 * Checks the conversions SyncConversions makes between the local tables and the form records
 * travel in. It covers the tax and markup mirrors, which are filled from the other-items table and
 * read back into it, and the pre-sync passes that set derived fields on parts, labor, estimate
 * lines and bids. It also covers lengths in feet or metres and how received replies are written.
 * The fixture holds a store, an engine and the conversions over both, with setup callbacks that
 * only count their calls. Each received reply goes through apply(), which first lets the matching
 * plan step fill the engine's lists.
 */
#include "sync/sync_conversions.h"
#include "sync/sync_engine.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_store_fixture.h"
#include "sync/sync_table_plan.h"

#include <gtest/gtest.h>

namespace costrel::sync {
namespace {

using test::SyncStore;
using T = dataset::TableComponent;

class Conversions : public ::testing::Test {
protected:
    // Only a step whose serverName matches fills the engine's lists. With none, the reply is
    // applied to whatever lists the engine already holds. The tests assert that ApplyReceivedTable
    // reports true.
    bool apply(const QString& server, const QByteArray& reply)
    {
        for (const SyncTableStep& step : SyncTablePlan())
            if (step.serverName == server)
                step.fillLists(engine.Lists);
        return conversions.ApplyReceivedTable(reply, server);
    }
    T& d(T& table) { return table; }

    // Counts calls of the first setup callback; one received Fields reply is expected to raise it
    // to 1.
    int estimateFieldsApplied = 0;
    int costBasisNamesLoaded = 0;
    SyncStore store;
    SyncEngine engine;
    // Declared after the counters and before conversions, so both exist when the lambdas and
    // SyncConversions are built.
    SetupCalls setup{[this] { ++estimateFieldsApplied; }, [this] { ++costBasisNamesLoaded; }};
    SyncConversions conversions{engine, store.state, store.data, setup};
    costrel::test::MessageRecorder boxes;
};

TEST_F(Conversions, TaxAndMarkupItemsTravelThroughTheirMirrors)
{
    // Item 30 is type 2 and lands in the taxes mirror; item 31 is type 3 and lands in markups, as
    // the checks below find them.
    T& other = store.data.OtherTable4;
    SyncStore::add(other, [](T& t) {
        t.setNumber("OTHERID", 30);
        t.setInteger("TYPE", 2);
        t.setText("DESC", "State tax");
        t.setNumber("PRICE", 0.123457);
        t.setBoolean("EPIGGY", true);
        t.setInteger("ETAXI", 2);
        t.setNumber("UPDATE", 100);
    });
    SyncStore::add(other, [](T& t) {
        t.setNumber("OTHERID", 31);
        t.setInteger("TYPE", 3);
        t.setNumber("PRICE", 0.1);
        t.setInteger("OTAXI", 2);
        t.setBoolean("DELETEDX", true);
        t.setNumber("UPDATE", 100);
    });
    conversions.FillMirrors();
    T& taxes = store.data.TaxesTable;
    ASSERT_TRUE(taxes.locate("IDV", std::int64_t(30)));
    EXPECT_EQ(taxes.number("PRICE"), 12.3457); // the rate as a percentage, every decimal kept
    // The item's ETAXI of 2 shows as 1 in the mirror, and its EPIGGY shows as INCMARKUP. ORGID 77
    // is not set on the item in this test.
    EXPECT_EQ(taxes.integer("ETAXI"), 1);
    EXPECT_TRUE(taxes.boolean("INCMARKUP"));
    EXPECT_EQ(taxes.number("CREATION"), 0.0);
    EXPECT_EQ(taxes.integer("ORGID"), 77);
    T& markups = store.data.MarkupsTable;
    ASSERT_TRUE(markups.locate("IDV", std::int64_t(31)));
    EXPECT_TRUE(markups.boolean("DELETEDX"));
    EXPECT_EQ(markups.integer("OTAXI"), 2);

    // A mirror newer by more than 0.001 comes back; a mirror for an unknown item makes one.
    taxes.edit();
    taxes.setNumber("PRICE", 8.25);
    // The stamp 100.002 is more than 0.001 later than the item's 100, so the price goes back
    // divided by 100: 8.25 becomes 0.0825.
    taxes.setNumber("UPDATE", 100.002);
    taxes.post();
    // Item 33 does not exist yet. Read back, it becomes a type 2 item with ETAXI 1, CREATION 0 and
    // price 1.5 / 100 = 0.015.
    SyncStore::add(taxes, [](T& t) {
        t.setNumber("IDV", 33);
        t.setText("DESC", "County");
        t.setNumber("PRICE", 1.5);
        t.setNumber("UPDATE", 200);
    });
    // With a price of 0, the new item 34 gets ETAXI 0 instead of 1.
    SyncStore::add(taxes, [](T& t) {
        t.setNumber("IDV", 34);
        t.setNumber("PRICE", 0);
        t.setNumber("UPDATE", 200);
    });
    conversions.ReadBackMirrors();
    ASSERT_TRUE(other.locate("OTHERID", std::int64_t(30)));
    EXPECT_EQ(other.number("PRICE"), 0.0825);
    EXPECT_EQ(other.integer("ETAXI"), 2); // an existing item keeps its tax code
    ASSERT_TRUE(other.locate("OTHERID", std::int64_t(33)));
    EXPECT_EQ(other.integer("TYPE"), 2);
    EXPECT_EQ(other.integer("ETAXI"), 1);
    EXPECT_EQ(other.number("CREATION"), 0.0);
    EXPECT_EQ(other.number("PRICE"), 0.015);
    ASSERT_TRUE(other.locate("OTHERID", std::int64_t(34)));
    EXPECT_EQ(other.integer("ETAXI"), 0);
    // The deleted markup's mirror does not bring it back to life.
    ASSERT_TRUE(other.locate("OTHERID", std::int64_t(31)));
    EXPECT_TRUE(other.boolean("DELETEDX"));
}

// The two stamps, 100.001 on the item and 100 on the mirror, differ by exactly 0.001. The checks
// show each side keeping its own price: 9 in the mirror and 0.05 in the item.
TEST_F(Conversions, StampsWithinAThousandthAreNotCopied)
{
    SyncStore::add(store.data.OtherTable4, [](T& t) {
        t.setNumber("OTHERID", 30);
        t.setInteger("TYPE", 2);
        t.setNumber("PRICE", 0.05);
        t.setNumber("UPDATE", 100.001);
    });
    SyncStore::add(store.data.TaxesTable, [](T& t) {
        t.setNumber("IDV", 30);
        t.setNumber("PRICE", 9);
        t.setNumber("UPDATE", 100);
    });
    // A millisecond apart: not newer in either direction.
    conversions.FillMirrors();
    conversions.ReadBackMirrors();
    ASSERT_TRUE(store.data.TaxesTable.locate("IDV", std::int64_t(30)));
    EXPECT_EQ(store.data.TaxesTable.number("PRICE"), 9.0);
    ASSERT_TRUE(store.data.OtherTable4.locate("OTHERID", std::int64_t(30)));
    EXPECT_EQ(store.data.OtherTable4.number("PRICE"), 0.05);
}

TEST_F(Conversions, PreSyncPassesTouchOnlyChangedRecords)
{
    T& parts = store.data.PartsTable4;
    struct Slot {
        int type, ttype, lentype, weitype;
        bool metric;
    };
    // Each row gives a part TYPE, then the TTYPE, LENTYPE, WEITYPE and METRIC the pass must set
    // for it. TYPE 9 gets zeros and no metric flag.
    const Slot kinds[] = {{0, 1, 2, 0, false}, {1, 3, 2, 1, false}, {2, 0, 0, 0, false},
                          {3, 1, 1, 0, true},  {4, 3, 1, 1, true},  {9, 0, 0, 0, false}};
    for (const Slot& s : kinds)
        SyncStore::add(parts, [&](T& t) {
            t.setNumber("PARTID", 100 + s.type);
            t.setInteger("TYPE", s.type);
            t.setInteger("VOLTYPE", 5);
            t.setNumber("UPDATE", 10);
        });
    // Part 200's CREATION equals its UPDATE, unlike the six parts above, which have no CREATION
    // set. The pass leaves its TYPESTR empty.
    SyncStore::add(parts, [](T& t) {
        t.setNumber("PARTID", 200);
        t.setInteger("TYPE", 0);
        t.setNumber("UPDATE", 10);
        t.setNumber("CREATION", 10);
    });
    conversions.RunPreSyncPass(PreSyncPass::PartCostKinds);
    for (const Slot& s : kinds) {
        ASSERT_TRUE(parts.locate("PARTID", std::int64_t(100 + s.type)));
        EXPECT_EQ(parts.integer("TTYPE"), s.ttype) << s.type;
        EXPECT_EQ(parts.integer("LENTYPE"), s.lentype) << s.type;
        EXPECT_EQ(parts.integer("WEITYPE"), s.weitype) << s.type;
        EXPECT_EQ(parts.boolean("METRIC"), s.metric) << s.type;
        // VOLTYPE 5 is cleared to 0 on every changed part, and TYPESTR takes the cost basis name
        // at the part's TYPE.
        EXPECT_EQ(parts.integer("VOLTYPE"), 0);
        EXPECT_EQ(parts.text("TYPESTR"), store.state.CostBasisNames[s.type]);
        // The pass rewrites fields without moving the record's stamp, which stays at 10.
        EXPECT_EQ(parts.number("UPDATE"), 10.0);
    }
    ASSERT_TRUE(parts.locate("PARTID", std::int64_t(200)));
    EXPECT_EQ(parts.text("TYPESTR"), QString());

    SyncStore::add(store.data.RatesTable2, [](T& t) {
        t.setNumber("RATEID", 5);
        t.setNumber("RATE", 61.25);
    });
    // Labor 5 finds rate 5 and copies 61.25. Labor 6 names rate 6, which has no record, so its
    // RATE becomes 0 rather than keeping 1.
    for (int rate : {5, 6})
        SyncStore::add(store.data.LaborTable4, [&](T& t) {
            t.setNumber("LABORID", rate);
            t.setNumber("RATEID", rate);
            t.setNumber("RATE", 1);
            t.setNumber("UPDATE", 10);
        });
    conversions.RunPreSyncPass(PreSyncPass::LaborRateCopy);
    ASSERT_TRUE(store.data.LaborTable4.locate("LABORID", std::int64_t(5)));
    EXPECT_EQ(store.data.LaborTable4.number("RATE"), 61.25);
    ASSERT_TRUE(store.data.LaborTable4.locate("LABORID", std::int64_t(6)));
    EXPECT_EQ(store.data.LaborTable4.number("RATE"), 0.0);

    // Each line gives the estimate TYPE, ISPART, and the TTYPE and TYPESTR the pass must set.
    // Types 2 and 5 get TTYPE 1, types 3 and 6 get TTYPE 3, and the labor line gets TTYPE 7.
    struct Line {
        int type;
        bool part;
        int ttype;
        const char* typestr;
    };
    int id = 0;
    for (const Line& l :
         {Line{1, false, 7, "Labor"}, Line{2, true, 1, "Per foot"}, Line{5, true, 1, "Per meter"},
          Line{3, true, 3, "Per foot-lb"}, Line{6, true, 3, "Per M.-kilo"}, Line{4, true, 0, "Per item"},
          Line{9, true, 0, "Basis 7"}, Line{0, true, 0, "Per item"}})
        SyncStore::add(store.data.EstimateTable6, [&](T& t) {
            t.setNumber("ESTID", ++id);
            t.setInteger("TYPE", l.type);
            t.setBoolean("ISPART", l.part);
            // S1 is set only on the type 5 line, which is the one whose LENGTH is taken from
            // METERS.
            t.setBoolean("S1", l.type == 5);
            t.setNumber("FEET", 12);
            t.setNumber("INCHES", 6);
            t.setNumber("METERS", 3.5);
            t.setNumber("UPDATE", 10);
        });
    conversions.RunPreSyncPass(PreSyncPass::EstimateItemKinds);
    id = 0;
    for (const Line& l :
         {Line{1, false, 7, "Labor"}, Line{2, true, 1, "Per foot"}, Line{5, true, 1, "Per meter"},
          Line{3, true, 3, "Per foot-lb"}, Line{6, true, 3, "Per M.-kilo"}, Line{4, true, 0, "Per item"},
          Line{9, true, 0, "Basis 7"}, Line{0, true, 0, "Per item"}}) {
        ASSERT_TRUE(store.data.EstimateTable6.locate("ESTID", std::int64_t(++id)));
        EXPECT_EQ(store.data.EstimateTable6.integer("TTYPE"), l.ttype) << l.type;
        EXPECT_EQ(store.data.EstimateTable6.text("TYPESTR"), QString(l.typestr)) << l.type;
        // Other lines travel 12 feet 6 inches as 12 + 6 / 12 = 12.5 feet; the type 5 line travels
        // its 3.5 metres.
        EXPECT_EQ(store.data.EstimateTable6.number("LENGTH"), l.type == 5 ? 3.5 : 12.5) << l.type;
    }
}

TEST(TravellingLength, IsFeetAndInchesExactlyToSixDecimals)
{
    struct Case {
        bool metric;
        double feet, inches, meters, length;
    };
    // Half a millionth of a foot rounds away from zero; a metric length travels as stored.
    const Case cases[] = {{false, 8, 4, 0, 8.333333},
                          {false, 123456, 7, 0, 123456.583333},
                          {false, 0, 0.000006, 0, 0.000001},
                          {false, -2, -6, 0, -2.5},
                          {true, 9, 9, 1234567.891, 1234567.891}};
    // Three worked cases: 8 ft 4 in is 8.3333 and on, kept to 8.333333. 0.000006 in is 0.0000005
    // ft, exactly half a millionth, and rounds up to 0.000001. -2 ft -6 in gives -2.5, with the
    // sign carried by both parts.
    for (const Case& c : cases)
        EXPECT_EQ(SyncConversions::TravellingLength(c.metric, c.feet, c.inches, c.meters), c.length)
            << c.feet;
}

TEST_F(Conversions, ReceivedLengthsAreFeetOrMetresAndSplitTowardZero)
{
    SyncStore::add(store.data.PartsTable4, [](T& t) {
        t.setNumber("PARTID", 50);
        t.setInteger("LENTYPE", 2);
    });
    // Records 1 and 2 are non-metric. 12.5 feet is stored as 12 ft 6 in, and -2.5 splits toward
    // zero into -2 ft and -6 in rather than -3 ft and 6 in. Record 3 is metric and keeps its 4.25
    // in METERS.
    const QByteArray reply =
        R"([{"idv":1,"partid":50,"ispart":1,"type":1,"metric":0,"length":12.5,"update":5,"deletedx":0},)"
        R"({"idv":2,"partid":50,"ispart":1,"type":1,"metric":0,"length":-2.5,"update":5,"deletedx":0},)"
        R"({"idv":3,"partid":50,"ispart":1,"type":3,"metric":1,"length":4.25,"update":5,"deletedx":0},)"
        R"({"idv":4,"partid":99,"ispart":1,"type":1,"metric":0,"length":3,"update":5,"deletedx":0},)"
        R"({"idv":5,"ispart":0,"type":7,"update":5,"deletedx":0}])";
    ASSERT_TRUE(apply("Estimates", reply));
    T& items = store.data.EstimateTable6;
    struct Expect {
        int id, type;
        double feet, inches, meters;
        const char* typestr;
    };
    // A received TYPE 1 on a non-metric part becomes 2, and TYPE 3 on a metric one becomes 6.
    // Record 4, whose part 99 has no record, becomes 4, and the non-part TYPE 7 becomes 1. These
    // last two also get the same TYPESTR marker.
    for (const Expect& e :
         {Expect{1, 2, 12, 6, 0, ""}, Expect{2, 2, -2, -6, 0, ""}, Expect{3, 6, 0, 0, 4.25, ""},
          Expect{4, 4, 0, 0, 0, "cw"}, Expect{5, 1, 0, 0, 0, "cw"}}) {
        ASSERT_TRUE(items.locate("ESTID", std::int64_t(e.id)));
        EXPECT_EQ(items.integer("TYPE"), e.type) << e.id;
        EXPECT_EQ(items.number("FEET"), e.feet) << e.id;
        EXPECT_EQ(items.number("INCHES"), e.inches) << e.id;
        EXPECT_EQ(items.number("METERS"), e.meters) << e.id;
        EXPECT_EQ(items.text("TYPESTR"), QString(e.typestr)) << e.id;
        // Every line written from this reply has both S4 and S5 set.
        EXPECT_TRUE(items.boolean("S4") && items.boolean("S5"));
    }
}

TEST_F(Conversions, APartsReplyConvertsOnlyThePartsItBrought)
{
    for (int slot : {7, 9})
        SyncStore::add(store.data.PartsTable4, [&](T& t) {
            t.setNumber("PARTID", slot);
            t.setInteger("TYPE", slot);
            t.setNumber("UPDATE", 1);
        });
    // Parts 9, 10 and 11 come in the reply. Part 7 does not, so it keeps its TYPE 7, while the
    // three received parts end with TYPE 9, 4 and 0.
    const QByteArray reply = R"([{"idv":9,"type":0,"metric":0,"update":5,"deletedx":0},)"
                             R"({"idv":10,"type":3,"metric":1,"update":5,"deletedx":0},)"
                             R"({"idv":11,"type":1,"metric":0,"update":5,"deletedx":0}])";
    ASSERT_TRUE(apply("Parts", reply));
    T& parts = store.data.PartsTable4;
    for (auto [id, slot] : {std::pair{7, 7}, std::pair{9, 9}, std::pair{10, 4}, std::pair{11, 0}}) {
        ASSERT_TRUE(parts.locate("PARTID", std::int64_t(id)));
        EXPECT_EQ(parts.integer("TYPE"), slot) << id;
    }
}

TEST_F(Conversions, SingleRecordTablesKeepTheNewestRecord)
{
    SyncStore::add(store.data.FieldsTable, [](T& t) {
        t.setNumber("FLDSID", 1);
        t.setText("F1NAME", "Old");
        t.setNumber("UPDATE", 10);
    });
    // Cleared so the check below counts only what this reply inserts. The newer record replaces
    // the old one instead of being added.
    engine.InsertedCount = 0;
    ASSERT_TRUE(apply("Fields", R"([{"idv":2,"f1name":"New","f1width":"40","update":20,"deletedx":0}])"));
    T& fields = store.data.FieldsTable;
    fields.refresh();
    ASSERT_EQ(fields.recordCount(), 1);
    EXPECT_EQ(fields.text("F1NAME"), QString("New"));
    EXPECT_EQ(engine.InsertedCount, 0);
    EXPECT_EQ(estimateFieldsApplied, 1);

    // Duplicate keys cannot keep the pass from ending.
    for (double update : {30.0, 40.0, 35.0})
        SyncStore::add(store.data.MyCompanyTable2, [&](T& t) {
            t.setNumber("CID", 5);
            t.setNumber("UPDATE", update);
        });
    // Three local records share CID 5, with stamps 30, 40 and 35. The reply's 36 is older than the
    // newest, so one record remains: the one stamped 40.
    ASSERT_TRUE(apply("Mycomp", R"([{"idv":6,"update":36,"deletedx":0}])"));
    T& company = store.data.MyCompanyTable2;
    company.refresh();
    ASSERT_EQ(company.recordCount(), 1);
    EXPECT_EQ(company.number("UPDATE"), 40.0);
}

TEST_F(Conversions, AReplyThatChangesNothingLeavesTheRecordsAlone)
{
    SyncStore::add(store.data.EstimateTable6, [](T& t) {
        t.setNumber("ESTID", 1);
        t.setInteger("TYPE", 2);
        t.setNumber("FEET", 3);
        t.setNumber("UPDATE", 50);
    });
    // The reply's stamp of 50 equals the record's, so neither the received length nor the S4 flag
    // that received lines get is written.
    ASSERT_TRUE(apply("Estimates", R"([{"idv":1,"length":9,"update":50,"deletedx":0}])"));
    ASSERT_TRUE(store.data.EstimateTable6.locate("ESTID", std::int64_t(1)));
    EXPECT_EQ(store.data.EstimateTable6.number("FEET"), 3.0);
    EXPECT_FALSE(store.data.EstimateTable6.boolean("S4"));
}

TEST_F(Conversions, BidDatesTravelAsDayNumbers)
{
    SyncStore::add(store.data.BidTable3, [](T& t) {
        t.setNumber("BIDID", 1);
        t.setDate("DATE", QDate(2026, 3, 5));
        t.setNumber("UPDATE", 5);
    });
    conversions.RunPreSyncPass(PreSyncPass::BidDateNumber);
    ASSERT_TRUE(store.data.BidTable3.locate("BIDID", std::int64_t(1)));
    // ADATE carries DATE as the number DayNumberOf gives; the next check pins that scale with a
    // fixed day numbered 1.
    EXPECT_EQ(store.data.BidTable3.number("ADATE"), DayNumberOf(QDate(2026, 3, 5)));
    EXPECT_EQ(DayNumberOf(QDate(1899, 12, 31)), 1.0);
    // Going the other way, an adate of 46000 is stored in DATE as DateOfDayNumber(46000), in a new
    // bid record 2.
    ASSERT_TRUE(apply("Bid", R"([{"idv":2,"adate":46000,"update":5,"deletedx":0}])"));
    ASSERT_TRUE(store.data.BidTable3.locate("BIDID", std::int64_t(2)));
    EXPECT_EQ(store.data.BidTable3.date("DATE"), DateOfDayNumber(46000));
}

} // namespace
} // namespace costrel::sync
