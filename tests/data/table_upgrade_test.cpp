/*
 * Runs CheckAndUpgradeTable and OpenAndValidateDatabase against tables written with an earlier or
 * altered structure. Each test then reopens the files directly to see which values were kept,
 * converted or filled with starting values. The fixture supplies the store and state, the data and
 * parameters folders, the captured message boxes, status log and close requests, and helpers that
 * write a table or derive a current structure without some fields. A check returns TableMatches,
 * TableRebuilt or, on a network drive, the code of the difference it refused to fix. Further tests
 * cover a table held by another process, this program's own open of the table, and a crash
 * injected at each step of the rebuild through the maintenance step hook.
 */
#include "data/table_upgrade.h"
#include "support/test_cases.h"

#include "data/update_stamp.h"
#include "maintenance_fixture.h"
#include "platform/os/path_helpers.h"
#include "support/tables_held_elsewhere.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace costrel::data {
namespace {

using ::costrel::test::Record;
using dbf::FieldDef;
using dbf::FieldType;

// Thrown by the step hook so the crash test can catch its own interruption and nothing else.
struct SimulatedCrash {};

// An estimate.dbf of the earlier structure: no stamps, no unit or flag fields, QTY kept as text.
dbf::TableDef oldEstimateItems()
{
    // Six fields, each given as name, type, width and decimals, plus one ascending CODE tag. QTY
    // is a ten-character text field here, which the rebuild must turn into a number.
    return {{{"PID", FieldType::Numeric, 11, 0},
             {"CODE", FieldType::Character, 20, 0},
             {"QTY", FieldType::Character, 10, 0},
             {"DESC", FieldType::Character, 60, 0},
             {"TYPE", FieldType::Numeric, 4, 0},
             {"ESTID", FieldType::Numeric, 11, 0}},
            {{"CODE", "CODE", false}}};
}

std::vector<Record> oldEstimateRecords()
{
    std::vector<Record> records;
    // One record per type 0, 2, 3, 5 and 6. For type 3, the record gets CODE "C3", QTY "3.5" and
    // ESTID 103, and every record has PID 7.
    for (int type : {0, 2, 3, 5, 6})
        records.push_back({{"PID", 7},
                           {"CODE", QString("C%1").arg(type)},
                           {"QTY", QString("%1.5").arg(type)},
                           {"DESC", QString("item of type %1").arg(type)},
                           {"TYPE", type},
                           {"ESTID", 100 + type}});
    return records;
}

class TableUpgradeTest : public ::costrel::test::MaintenanceFixture {
protected:
    // Every live record of a data table, read straight from its file.
    struct Rows {
        // Stays open so the caller can read the listed records after rows() returns.
        dbf::Table file;
        // Record numbers, starting at 1, of records without the file's own deletion flag. A record
        // whose DELETEDX field is true still counts as live.
        std::vector<int> live;
    };
    std::unique_ptr<Rows> rows(const QString& table, const QString& in = {})
    {
        auto result = std::make_unique<Rows>();
        result->file.open(in.isEmpty() ? dataFolder : in, table);
        // Record numbers run from 1 to recordCount inclusive. Only the file's deletion flag
        // excludes a record here.
        for (int r = 1; r <= result->file.recordCount(); ++r) {
            result->file.read(r);
            if (!result->file.isDeleted())
                result->live.push_back(r);
        }
        return result;
    }

    // The stamp a record is expected to carry when a rebuild gives it a fresh UPDATE, computed
    // from the fixture's clock.
    UpdateStamp stampNow() const { return UpdateStampAt(clock.now(), false); }

    QByteArray fileBytes(const QString& table) const
    {
        QFile f(dbf::resolveTablePath(dataFolder, table));
        // The raw bytes let a test prove that a file was not written at all, not merely that its
        // values came out equal.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TableUpgradeTest, ATableEqualToItsReferenceIsOpenedAndNotWritten)
{
    const QByteArray before = fileBytes("parts.DBF");
    // When a table equals its reference, the check only opens it: the bytes stay the same, no box
    // is shown and nothing is logged to the status panels.
    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), TableMatches);
    EXPECT_TRUE(store.PartsTable4.isOpen());
    store.PartsTable4.close();
    EXPECT_EQ(fileBytes("parts.DBF"), before);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(statusLog.empty());
}

TEST_F(TableUpgradeTest, AnEstimateOfTheEarlierStructureIsRebuiltAndConverted)
{
    writeTable("estimate.dbf", oldEstimateItems(), oldEstimateRecords());

    EXPECT_EQ(CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder),
              TableRebuilt);
    ASSERT_TRUE(store.EstimateTable4.isOpen());
    // After a rebuild, the component is left open and positioned on the first record.
    EXPECT_EQ(store.EstimateTable4.recNo(), 1);
    EXPECT_EQ(store.EstimateTable4.recordCount(), 5);
    store.EstimateTable4.close();

    auto t = rows("estimate.dbf");
    EXPECT_EQ(t->file.fieldCount(), static_cast<int>(schemaFor(u"estimate.dbf").definition.fields.size()));
    EXPECT_EQ(t->file.tagCount(), static_cast<int>(schemaFor(u"estimate.dbf").definition.tags.size()));
    struct Expected {
        int type;
        bool s1;
        int lenType, weiType;
    };
    // The conversion derives the flags from TYPE: S1 is set only for types 5 and 6; LENTYPE is 0,
    // 2, 2, 1 and 1 for types 0, 2, 3, 5 and 6, and WEITYPE is set for types 3 and 6. For example,
    // type 3 gives S1 false, LENTYPE 2 and WEITYPE 1.
    const Expected expected[] = {
        {0, false, 0, 0}, {2, false, 2, 0}, {3, false, 2, 1}, {5, true, 1, 0}, {6, true, 1, 1}};
    ASSERT_EQ(t->live.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.type);
        t->file.read(t->live[i]);
        EXPECT_EQ(t->file.integer("ESTID"), 100 + e.type);
        EXPECT_EQ(t->file.text("DESC"), QString("item of type %1").arg(e.type));
        EXPECT_DOUBLE_EQ(t->file.number("QTY"), e.type + 0.5); // text in the old field, a number now
        EXPECT_EQ(t->file.boolean("S1"), e.s1);
        EXPECT_EQ(t->file.integer("LENTYPE"), e.lenType);
        EXPECT_EQ(t->file.integer("WEITYPE"), e.weiType);
        // The flag fields the old structure lacked all come out true, TYPESTR comes out as "cw"
        // and ASSYID as 0. Because the old table had no stamps, CREATION is 1 here and UPDATE is a
        // fresh stamp.
        EXPECT_TRUE(t->file.boolean("S3"));
        EXPECT_TRUE(t->file.boolean("S4"));
        EXPECT_TRUE(t->file.boolean("S5"));
        EXPECT_TRUE(t->file.boolean("MARKUP"));
        EXPECT_FALSE(t->file.boolean("DELETEDX"));
        EXPECT_EQ(t->file.text("TYPESTR"), "cw");
        EXPECT_EQ(t->file.integer("ASSYID"), 0);
        EXPECT_DOUBLE_EQ(t->file.number("CREATION"), 1);
        EXPECT_DOUBLE_EQ(t->file.number("UPDATE"), stampNow());
    }
    // The status panels told what was being updated and were cleared afterwards.
    ASSERT_GE(statusLog.size(), 2u);
    // Panel 0 gets the label and panel 1 the table name; the last entry, with empty text, clears a
    // panel.
    EXPECT_EQ(statusLog[0], std::make_pair(0, QString("Updating file:")));
    EXPECT_EQ(statusLog[1], std::make_pair(1, store.EstimateTable4.tableName()));
    EXPECT_EQ(statusLog.back().second, QString());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Nothing of the rebuild is left beside the tables, and the reference is still empty.
    EXPECT_TRUE(QDir(dataFolder).entryList({".rebuild-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    // The reference table lives in the parameters folder and must stay without live records after
    // it has served as the rebuild's structure.
    EXPECT_TRUE(rows("Rest.DBF", parameters)->live.empty());
    // The rebuilt table passes the next check.
    EXPECT_EQ(CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder),
              TableMatches);
}

TEST_F(TableUpgradeTest, PartsOfTheEarlierStructureGetUnitsAndInactivePartsAreSoftDeleted)
{
    // The fields removed are the stamps, DELETEDX, the unit fields and the flags. Each record sets
    // only PARTID, TYPE, ACTIVE and DESC, with ACTIVE false just for type 2.
    const dbf::TableDef old =
        currentWithout("parts.DBF", {"UPDATE", "ORGID", "CREATION", "DELETEDX", "METRIC", "TTYPE", "LENTYPE",
                                     "VOLTYPE", "WEITYPE", "MARKUP", "TYPESTR", "S3", "S4"});
    std::vector<Record> records;
    for (int type = 0; type <= 5; ++type)
        records.push_back({{"PARTID", 10 + type}, {"TYPE", type}, {"ACTIVE", type != 2}, {"DESC", "part"}});
    writeTable("parts.DBF", old, records);

    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), TableRebuilt);
    store.PartsTable4.close();

    struct Expected {
        int lenType, weiType;
        bool metric;
    };
    // The unit mapping for parts differs from the one for estimate items. Type 0 gives LENTYPE 2
    // here but 0 in an estimate, type 1 gives WEITYPE 1, types 3 and 4 are metric, and types 2 and
    // 5 get no units.
    const Expected expected[] = {{2, 0, false}, {2, 1, false}, {0, 0, false},
                                 {1, 0, true},  {1, 1, true},  {0, 0, false}};
    auto t = rows("parts.DBF");
    ASSERT_EQ(t->live.size(), 6u);
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        t->file.read(t->live[static_cast<size_t>(type)]);
        EXPECT_EQ(t->file.integer("PARTID"), 10 + type);
        // In a table from before DELETEDX, the new field is filled from ACTIVE, so only the
        // inactive type 2 record is soft-deleted.
        EXPECT_EQ(t->file.boolean("DELETEDX"), type == 2);
        EXPECT_EQ(t->file.integer("LENTYPE"), expected[type].lenType);
        EXPECT_EQ(t->file.integer("WEITYPE"), expected[type].weiType);
        EXPECT_EQ(t->file.boolean("METRIC"), expected[type].metric);
        EXPECT_EQ(t->file.text("TYPESTR"), "cw");
        EXPECT_TRUE(t->file.boolean("MARKUP"));
        // S3 starts as true and S4 as false, and CREATION is 0 for parts, where the rebuilt
        // estimate items get 1.
        EXPECT_TRUE(t->file.boolean("S3"));
        EXPECT_FALSE(t->file.boolean("S4"));
        EXPECT_DOUBLE_EQ(t->file.number("CREATION"), 0);
        EXPECT_DOUBLE_EQ(t->file.number("UPDATE"), stampNow());
    }
}

TEST_F(TableUpgradeTest, FieldNamesTableIsReducedToItsNewestRecordWithANewId)
{
    const dbf::TableDef old = currentWithout("fields.dbf", {"FLDSID", "WINDOWS", "CREATION", "DELETEDX"});
    // The stamps are 5, 9, 9 and 2. Two records share the highest stamp, so the tie rule decides
    // which one survives.
    writeTable("fields.dbf", old,
               {{{"F1NAME", "first"}, {"UPDATE", 5.0}},
                {{"F1NAME", "second"}, {"UPDATE", 9.0}},
                {{"F1NAME", "third"}, {"UPDATE", 9.0}},
                {{"F1NAME", "fourth"}, {"UPDATE", 2.0}}});

    EXPECT_EQ(CheckAndUpgradeTable(state, store.FieldsTable, store.RFieldsTable, dataFolder), TableRebuilt);
    EXPECT_EQ(store.FieldsTable.recordCount(), 1);
    store.FieldsTable.close();

    auto t = rows("fields.dbf");
    ASSERT_EQ(t->live.size(), 1u);
    EXPECT_EQ(t->file.recordCount(), 1); // the others are gone from the file, not only flagged
    t->file.read(t->live[0]);
    EXPECT_EQ(t->file.text("F1NAME"), "third"); // among equal stamps the later
    // FLDSID is not carried over: the kept record gets a new id, expected to be one above
    // TimeOfDayMs() as read after the rebuild.
    EXPECT_EQ(t->file.integer("FLDSID"), TimeOfDayMs() + 1);
    EXPECT_TRUE(t->file.boolean("WINDOWS"));
    EXPECT_DOUBLE_EQ(t->file.number("UPDATE"), 9.0); // carried over: the old table had stamps
    EXPECT_DOUBLE_EQ(t->file.number("CREATION"), 0);
    EXPECT_FALSE(t->file.boolean("DELETEDX"));
    // The user's names came across, so the default names are not to be applied.
    EXPECT_FALSE(state.FieldNamesReset);
}

TEST_F(TableUpgradeTest, AnEmptyFieldNamesTableWithoutStampsGetsOneRecordAndTheDefaultNames)
{
    // This table has no UPDATE field and no records. The rebuild still has to leave exactly one
    // record behind.
    writeTable("fields.dbf", currentWithout("fields.dbf", {"UPDATE", "WINDOWS", "CREATION", "DELETEDX"}), {});
    EXPECT_EQ(CheckAndUpgradeTable(state, store.FieldsTable, store.RFieldsTable, dataFolder), TableRebuilt);
    store.FieldsTable.close();
    auto t = rows("fields.dbf");
    ASSERT_EQ(t->live.size(), 1u);
    t->file.read(t->live[0]);
    EXPECT_NE(t->file.integer("FLDSID"), 0);
    EXPECT_DOUBLE_EQ(t->file.number("UPDATE"), stampNow());
    // With no user names to carry over, the flag is set so the default field names get applied.
    EXPECT_TRUE(state.FieldNamesReset);
}

TEST_F(TableUpgradeTest, EstimatesGetTheirDateNumberAndTextAndAnEmptyDateStaysEmpty)
{
    writeTable(
        "projects.dbf",
        currentWithout("projects.dbf", {"ADATE", "SDATE", "UPDATE", "ORGID", "CREATION", "DELETEDX"}, 1),
        {{{"PID", 1}, {"DATE", QDate(2015, 3, 8)}}, {{"PID", 2}}});
    EXPECT_EQ(CheckAndUpgradeTable(state, store.ProjectsTable3, store.RProjectTable, dataFolder),
              TableRebuilt);
    store.ProjectsTable3.close();
    auto t = rows("projects.dbf");
    ASSERT_EQ(t->live.size(), 2u);
    t->file.read(t->live[0]);
    EXPECT_EQ(t->file.date("DATE"), QDate(2015, 3, 8));
    // DATE is kept as it was, while ADATE and SDATE are both derived from it.
    EXPECT_DOUBLE_EQ(t->file.number("ADATE"), 42071);
    EXPECT_EQ(t->file.text("SDATE"), "Mar 08, 2015");
    t->file.read(t->live[1]);
    // A blank DATE gives ADATE 0 and an empty SDATE instead of values for some default day.
    EXPECT_TRUE(t->file.isBlank("DATE"));
    EXPECT_DOUBLE_EQ(t->file.number("ADATE"), 0);
    EXPECT_EQ(t->file.text("SDATE"), "");
}

// Rebuilt because a tag or a field was added later: the live stamps, soft deletes and flags stay,
// so nothing is undeleted and nothing is sent to the sync server again.
TEST_F(TableUpgradeTest, ACurrentTableThatOnlyGainedATagOrAFieldKeepsItsLiveValues)
{
    writeTable(
        "parts.DBF", currentWithout("parts.DBF", {"S4"}, 1),
        {{{"PARTID", 1},
          {"ACTIVE", true},
          {"DELETEDX", true},
          {"UPDATE", 600.75},
          {"CREATION", 600.75},
          {"ORGID", 42},
          {"TYPE", 0},
          {"LENTYPE", 1},
          {"METRIC", true},
          {"MARKUP", false},
          {"S3", false},
          {"TYPESTR", "xy"}},
         {{"PARTID", 2}, {"ACTIVE", false}, {"DELETEDX", false}, {"UPDATE", 700.5}, {"CREATION", 650.0}}});
    // Every current estimate field is present, and the values set below differ from those an
    // old-structure conversion would produce. They show that the rebuild copies them rather than
    // re-deriving them from TYPE.
    writeTable("estimate.dbf", currentWithout("estimate.dbf", {}, 1),
               {{{"ESTID", 5},
                 {"TYPE", 5},
                 {"ASSYID", 77},
                 {"MARKUP", false},
                 {"S1", false},
                 {"S4", false},
                 {"S5", false},
                 {"LENTYPE", 0},
                 {"DELETEDX", true},
                 {"UPDATE", 800.125},
                 {"CREATION", 800.125}}});

    // The parts table is checked first, then the estimate table, and both have to report a
    // rebuild.
    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), TableRebuilt);
    EXPECT_EQ(CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder),
              TableRebuilt);
    store.PartsTable4.close();
    store.EstimateTable4.close();

    auto parts = rows("parts.DBF");
    EXPECT_EQ(parts->file.tagCount(), static_cast<int>(schemaFor(u"parts.DBF").definition.tags.size()));
    ASSERT_EQ(parts->live.size(), 2u);
    parts->file.read(parts->live[0]);
    EXPECT_TRUE(parts->file.boolean("DELETEDX"));
    EXPECT_DOUBLE_EQ(parts->file.number("UPDATE"), 600.75);
    EXPECT_DOUBLE_EQ(parts->file.number("CREATION"), 600.75);
    EXPECT_EQ(parts->file.integer("ORGID"), 42);
    EXPECT_EQ(parts->file.integer("LENTYPE"), 1);
    EXPECT_TRUE(parts->file.boolean("METRIC"));
    EXPECT_FALSE(parts->file.boolean("MARKUP"));
    EXPECT_FALSE(parts->file.boolean("S3"));
    EXPECT_EQ(parts->file.text("TYPESTR"), "xy");
    EXPECT_FALSE(parts->file.boolean("S4")); // the new field has its starting value
    parts->file.read(parts->live[1]);
    EXPECT_FALSE(parts->file.boolean("DELETEDX")); // not re-derived from ACTIVE
    EXPECT_DOUBLE_EQ(parts->file.number("UPDATE"), 700.5);

    auto items = rows("estimate.dbf");
    ASSERT_EQ(items->live.size(), 1u);
    items->file.read(items->live[0]);
    EXPECT_EQ(items->file.integer("ASSYID"), 77);
    EXPECT_FALSE(items->file.boolean("MARKUP"));
    EXPECT_FALSE(items->file.boolean("S1"));
    EXPECT_FALSE(items->file.boolean("S4"));
    EXPECT_FALSE(items->file.boolean("S5"));
    EXPECT_EQ(items->file.integer("LENTYPE"), 0);
    EXPECT_TRUE(items->file.boolean("DELETEDX"));
    EXPECT_DOUBLE_EQ(items->file.number("UPDATE"), 800.125);
    EXPECT_DOUBLE_EQ(items->file.number("CREATION"), 800.125);
}

TEST_F(TableUpgradeTest, AnOptionTableWithoutStampsKeepsThePlainCopy)
{
    // This table sits in the parameters folder and lacks only OPT1. It has no stamp fields, so the
    // rebuild is a plain copy of the values.
    writeTable("qbsetup.dbf", currentWithout("qbsetup.dbf", {"OPT1"}),
               {{{"CPATH", "/books/company.qbw"}, {"MATCH", 3}, {"USCAN", 0}}}, parameters);
    store.QBSetupTable.close();
    EXPECT_EQ(CheckAndUpgradeTable(state, store.QBSetupTable, store.RQBSetupTable, parameters), TableRebuilt);
    store.QBSetupTable.close();
    auto t = rows("qbsetup.dbf", parameters);
    ASSERT_EQ(t->live.size(), 1u);
    t->file.read(t->live[0]);
    EXPECT_EQ(t->file.text("CPATH"), "/books/company.qbw");
    EXPECT_EQ(t->file.integer("MATCH"), 3);
    EXPECT_EQ(t->file.integer("USCAN"), 0);
    // The added field starts as false, and no box is shown for an option table.
    EXPECT_FALSE(t->file.boolean("OPT1"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(TableUpgradeTest, OnANetworkDriveEveryDifferingTableIsRefusedAndNothingChanges)
{
    writeTable("estimate.dbf", oldEstimateItems(), oldEstimateRecords());
    writeTable("parts.DBF", currentWithout("parts.DBF", {}, 1), {{{"PARTID", 1}}});
    const QByteArray estimateBefore = fileBytes("estimate.dbf");
    const QByteArray partsBefore = fileBytes("parts.DBF");
    // The mount table text claims the data folder's canonical path is an nfs mount. The canonical
    // form is used so the entry matches the path after symlinks are resolved.
    const QString mounted = QFileInfo(dataFolder).canonicalFilePath();
    os::MountInfoOverride mounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "40 22 0:35 / " +
                                 mounted.toUtf8() + " rw - nfs server:/costrel rw\n");

    // This opens every table in turn, so both differing tables are met during the same run.
    OpenAndValidateDatabase(state, store);

    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join("\n").toStdString();
    // The boxes come in opening order, parts.DBF before estimate.dbf, which is why the expected
    // names are listed in that order.
    const QString tables[] = {store.PartsTable4.tableName(), store.EstimateTable4.tableName()};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes.shown()[i].text, "Update server Costrel Works before running this local copy");
        EXPECT_EQ(boxes.shown()[i].caption, "Your server " + tables[i] + " requires an update");
        EXPECT_EQ(boxes.shown()[i].icon, widgets::MessageIcon::Error);
    }
    // There is one close request and one box per refused table, and the state records that damage
    // was reported. Neither file's bytes change.
    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(state.DamageReported);
    EXPECT_FALSE(store.PartsTable4.isOpen());
    store.CostrelDatabase.close();
    EXPECT_EQ(fileBytes("estimate.dbf"), estimateBefore);
    EXPECT_EQ(fileBytes("parts.DBF"), partsBefore);
}

// How a parts.DBF differs from its reference decides the code: refused on a network drive with
// that code and nothing changed, rebuilt on a local disk with every value of the other fields kept.
struct DifferenceCase {
    // Used as the test name through test::ByCaseName.
    const char* name;
    // The code CheckAndUpgradeTable is expected to return when it refuses the change on a network
    // drive.
    int code;
    // Builds the structure written to parts.DBF, which departs from the current one in a single
    // way.
    std::function<dbf::TableDef()> structure;
};

class TableDifferenceTest : public TableUpgradeTest, public ::testing::WithParamInterface<DifferenceCase> {
protected:
    void writeParts()
    {
        // Only fields present in every variant are filled, so the rebuild can be checked for
        // keeping PARTID, DESC, PRICE and UPDATE in each case.
        writeTable("parts.DBF", GetParam().structure(),
                   {{{"PARTID", 7}, {"DESC", "copper elbow"}, {"PRICE", 2.5}, {"UPDATE", 300.5}}});
    }
};

TEST_P(TableDifferenceTest, IsRefusedWithItsCodeOnANetworkDrive)
{
    writeParts();
    const QByteArray before = fileBytes("parts.DBF");
    const QString mounted = QFileInfo(dataFolder).canonicalFilePath();
    os::MountInfoOverride mounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "40 22 0:35 / " +
                                 mounted.toUtf8() + " rw - nfs server:/costrel rw\n");

    // On a network drive the check returns the difference code instead of rebuilding. It shows one
    // system-modal error box, asks once to close, and leaves the file byte for byte as it was.
    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), GetParam().code);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Update server Costrel Works before running this local copy");
    EXPECT_EQ(boxes.shown()[0].caption,
              "Your server " + store.PartsTable4.tableName() + " requires an update");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_TRUE(boxes.shown()[0].systemModal);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(state.DamageReported);
    EXPECT_FALSE(store.PartsTable4.isOpen());
    EXPECT_EQ(fileBytes("parts.DBF"), before);
}

TEST_P(TableDifferenceTest, IsRebuiltOnALocalDisk)
{
    writeParts();
    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), TableRebuilt);
    store.PartsTable4.close();

    auto t = rows("parts.DBF");
    const dbf::TableDef& wanted = schemaFor(u"parts.DBF").definition;
    EXPECT_EQ(t->file.fieldCount(), static_cast<int>(wanted.fields.size()));
    // A field missing from the reference is dropped by the rebuild, so EXTRA no longer exists.
    EXPECT_EQ(t->file.fieldIndex("EXTRA"), -1);
    EXPECT_EQ(t->file.tagCount(), static_cast<int>(wanted.tags.size()));
    ASSERT_EQ(t->live.size(), 1u);
    t->file.read(t->live[0]);
    EXPECT_EQ(t->file.integer("PARTID"), 7);
    EXPECT_EQ(t->file.text("DESC"), "copper elbow");
    EXPECT_DOUBLE_EQ(t->file.number("PRICE"), 2.5);
    EXPECT_DOUBLE_EQ(t->file.number("UPDATE"), 300.5);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The rebuilt file now equals the reference, so a second check only opens it.
    EXPECT_EQ(CheckAndUpgradeTable(state, store.PartsTable4, store.RPartsTable, dataFolder), TableMatches);
}

void PrintTo(const DifferenceCase& c, std::ostream* out)
{
    test::printCase(c, out);
}

INSTANTIATE_TEST_SUITE_P(
    Differences, TableDifferenceTest,
    ::testing::Values(DifferenceCase{"ExtraField", MissingRefField,
                                     [] {
                                         // A field the reference lacks is reported as
                                         // MissingRefField.
                                         dbf::TableDef def = schemaFor(u"parts.DBF").definition;
                                         def.fields.push_back({"EXTRA", FieldType::Character, 10, 0});
                                         return def;
                                     }},
                      DifferenceCase{"FieldOfAnotherType", MissingRefField,
                                     [] {
                                         // Changing S4 from logical to text is reported with the
                                         // same code as an extra field.
                                         dbf::TableDef def = schemaFor(u"parts.DBF").definition;
                                         for (FieldDef& f : def.fields)
                                             if (f.name == "S4")
                                                 f = {"S4", FieldType::Character, 1, 0};
                                         return def;
                                     }},
                      DifferenceCase{"MissingField", MissingTargetField,
                                     [] {
                                         // When the file lacks a field the reference has, the code
                                         // is MissingTargetField.
                                         dbf::TableDef def = schemaFor(u"parts.DBF").definition;
                                         std::erase_if(def.fields,
                                                       [](const FieldDef& f) { return f.name == "S4"; });
                                         return def;
                                     }},
                      DifferenceCase{"TagAdded", IndexesNeedUpdating,
                                     [] {
                                         dbf::TableDef def = schemaFor(u"parts.DBF").definition;
                                         // Dropping the last tag leaves the fields intact, so the
                                         // difference is reported as IndexesNeedUpdating.
                                         def.tags.pop_back();
                                         return def;
                                     }}),
    test::ByCaseName());

TEST_F(TableUpgradeTest, ATableInUseElsewhereIsNotRebuiltAndStaysAsItWas)
{
    writeTable("estimate.dbf", oldEstimateItems(), oldEstimateRecords());
    const QByteArray before = fileBytes("estimate.dbf");
    {
        // The hold lasts only for this block, so the checks after it run with the file released.
        costrel::test::TablesHeldElsewhere elsewhere(QStringLiteral(DBF_PEER_PROCESS), dataFolder,
                                                     {"estimate.dbf"});
        ASSERT_TRUE(elsewhere.holding());
        // A table that another process holds makes the check throw DbfError. The component is left
        // closed, the file's bytes are unchanged, and no rebuild entries are left behind.
        EXPECT_THROW(
            CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder),
            dbf::DbfError);
    }
    EXPECT_FALSE(store.EstimateTable4.isOpen());
    EXPECT_EQ(fileBytes("estimate.dbf"), before);
    EXPECT_TRUE(QDir(dataFolder).entryList({".rebuild-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// An open of the table this program holds itself lets go of it for the rebuild and holds the rebuilt
// file afterwards.
TEST_F(TableUpgradeTest, ThisProgramsOwnOpenOfTheTableLetsGoForTheRebuild)
{
    writeTable("estimate.dbf", oldEstimateItems(), oldEstimateRecords());
    const QByteArray before = fileBytes("estimate.dbf");
    dbf::Table own;
    own.open(dataFolder, "estimate.dbf");
    const int oldFields = own.fieldCount();
    // In contrast to a hold by another process, this program's own open does not make the check
    // throw.
    EXPECT_NO_THROW(
        CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder));
    EXPECT_NE(fileBytes("estimate.dbf"), before);
    ASSERT_TRUE(own.isOpen());
    EXPECT_EQ(own.fieldCount(), static_cast<int>(schemaFor(u"estimate.dbf").definition.fields.size()));
    EXPECT_NE(own.fieldCount(), oldFields);
}

// A crash at any step of the rebuild leaves a table that opens and holds every record, either in
// the old structure or wholly converted; the next check finishes the job.
TEST_F(TableUpgradeTest, ACrashAtAnyStepOfTheRebuildLeavesAReadableTable)
{
    int crashes = 0;
    // Each pass rewrites the old table and throws at step number crashAt, with crashAt starting at
    // 1. The first pass whose rebuild completes without reaching the throw ends the loop.
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        writeTable("estimate.dbf", oldEstimateItems(), oldEstimateRecords());
        int steps = 0;
        // Each call of the hook counts one step, and only the call numbered crashAt throws.
        dbf::setMaintenanceStepHook([&](std::string_view) {
            if (++steps == crashAt)
                throw SimulatedCrash{};
        });
        bool crashed = false;
        try {
            CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder);
        } catch (const SimulatedCrash&) {
            crashed = true;
        }
        // The hook is cleared before the file is read and checked again, so the follow-up check
        // runs uninterrupted.
        dbf::setMaintenanceStepHook(nullptr);
        store.EstimateTable4.close();
        {
            auto t = rows("estimate.dbf");
            // The old structure has six fields, so any other field count means the converted file
            // was already in place when the crash hit.
            const bool rebuilt = t->file.fieldCount() != static_cast<int>(oldEstimateItems().fields.size());
            ASSERT_EQ(t->live.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                t->file.read(t->live[i]);
                // Only the twelve-character prefix is compared, so the check holds for every
                // record whatever its type digit.
                EXPECT_EQ(t->file.text("DESC").left(12), "item of type");
                if (rebuilt) {
                    EXPECT_EQ(t->file.text("TYPESTR"), "cw");
                }
            }
            // A table still in the old structure is acceptable only after a crash; an
            // uninterrupted run must end rebuilt.
            EXPECT_TRUE(rebuilt || crashed);
        }
        const int again =
            CheckAndUpgradeTable(state, store.EstimateTable4, store.EstimateTableReference, dataFolder);
        // Depending on where the crash fell, the second check either finishes the conversion or
        // finds it already done.
        EXPECT_TRUE(again == TableMatches || again == TableRebuilt);
        store.EstimateTable4.close();
        if (!crashed)
            break;
        ++crashes;
    }
    // The rebuild must pass the hook at least three times for the test to cover distinct crash
    // points.
    EXPECT_GE(crashes, 3);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Summary tables from before their ordering tag: the component cannot open them by that tag, so the
// check compares the file itself and the rebuild brings the tag back, values and all, without a box.
TEST_F(TableUpgradeTest, ASummaryTableWithoutItsOrderingTagIsRebuiltFromTheFile)
{
    struct Case {
        const char* table;
        std::string orderTag;
        const char* sumField;
        const char* textField;
        const char* idField;
    };
    // Each case names the ordering tag to remove and the fields used to check the copied values.
    // In matssum.DBF and locssum.DBF the tag has the same name as a text field.
    const Case cases[] = {
        {"hourssum.DBF", "RATE", "HOURSSUM", "RATEDESC", "HOURSID"},
        {"matssum.DBF", "MATSDESC", "MATSSUM", "MATSDESC", "MATSID"},
        {"locssum.DBF", "MATSDESC", "MATSSUM", "MATSDESC", "MATSID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        dbf::TableDef old = schemaFor(QString::fromLatin1(c.table)).definition;
        std::erase_if(old.tags, [&](const dbf::TagDef& tag) { return tag.name == c.orderTag; });
        writeTable(c.table, old,
                   {{{c.idField, 11}, {c.sumField, 125.5}, {c.textField, "Kitchen"}, {"BIDID", 3}},
                    {{c.idField, 12}, {c.sumField, 9.25}, {c.textField, "Bath"}, {"BIDID", 3}}});
    }

    // The whole database is opened, so each summary table goes through the check the way a normal
    // start runs it.
    OpenAndValidateDatabase(state, store);

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_FALSE(state.DamageReported);
    EXPECT_TRUE(state.DatabaseOpen);
    EXPECT_TRUE(store.HourssumTable.isOpen());
    EXPECT_TRUE(store.MatssumTable.isOpen());
    EXPECT_TRUE(store.LocssumTable.isOpen());
    // The tables are closed so the test can open the rebuilt files directly below.
    CloseAllTables(state, store);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto rebuilt = rows(QString::fromLatin1(c.table));
        const auto& tags = rebuilt->file.tags();
        EXPECT_EQ(tags.size(), schemaFor(QString::fromLatin1(c.table)).definition.tags.size());
        // The rebuilt file must carry the ordering tag again, with the same tag count as the
        // schema.
        EXPECT_TRUE(std::any_of(tags.begin(), tags.end(),
                                [&](const dbf::TagDef& t) { return t.name == c.orderTag; }));
        ASSERT_EQ(rebuilt->live.size(), 2u);
        rebuilt->file.read(rebuilt->live[0]);
        EXPECT_EQ(rebuilt->file.integer(c.idField), 11);
        EXPECT_DOUBLE_EQ(rebuilt->file.number(c.sumField), 125.5);
        EXPECT_EQ(rebuilt->file.text(c.textField).trimmed(), "Kitchen");
        rebuilt->file.read(rebuilt->live[1]);
        EXPECT_DOUBLE_EQ(rebuilt->file.number(c.sumField), 9.25);
    }
}

} // namespace
} // namespace costrel::data
