/*
 * Tests what the database-emptying feature erases. First come the pure helpers: the confirmation
 * text built from an EmptyChoices, and ApplyChoiceRule, which clears the choices that conflict
 * with one just ticked. Then DatabaseEmptier::Run is tested on tables written into the fixture's
 * data folder and read back. Unless PropagateDelete is set, records are removed from the files;
 * with it, they are kept, marked DELETEDX and stamped in UPDATE with the fixture's now(). The
 * helpers in EmptierTest check that no remaining line points at a record that has gone. Other
 * tests cover a table another process holds open, a failure part way through a run, and the vendor
 * list offered for the selective choices.
 */
#include "exchange/database_emptier.h"

#include "exchange/empty_choices.h"
#include "platform/dbf/file_handle.h"
#include "restore_fixture.h"
#include "support/tables_held_elsewhere.h"

#include <QFile>

#include <map>

namespace costrel::exchange {
namespace {

using test::Record;

// The confirmation for the choices as a table of cases.
TEST(EmptyChoicesText, ConfirmationTexts)
{
    // A default EmptyChoices ticks all six "all" items, as the first case's text shows. This copy
    // clears them so each case ticks only what it names.
    EmptyChoices none;
    none.AllCustomers = none.AllEstimates = none.AllParts = none.AllLabor = none.OtherItems = none.AllBids =
        false;
    EmptyChoices inactive = none;
    inactive.InactiveCustomers = inactive.AllBids = inactive.EarlyEstimates = true;
    inactive.SelectedParts = inactive.MyCompany = true;
    EmptyChoices early = none;
    early.EarlyEstimates = early.EarlyBids = early.BidTemplates = early.EstimateFields = early.CostFields =
        true;
    early.SelectedLabor = true;
    // The texts are matched exactly, including the double space after "erase" and the dash before
    // the question.
    const std::pair<EmptyChoices, QString> cases[] = {
        {EmptyChoices{}, "This will erase  all customers, all estimates, all parts, material and assy items, "
                         "all labor and assy "
                         "items, all other items, all bids- do you want to continue?"},
        {none, "This will erase- do you want to continue?"},
        // The customers item stands for estimates and bids too.
        {inactive,
         "This will erase  inactive customers, estimates, and bids, selected parts, material and assy "
         "items, my company info- do you want to continue?"},
        {early, "This will erase  early estimates, selected labor and assy items, early bids, all bid "
                "templates, all "
                "estimate field definitions, all part field definitions- do you want to continue?"},
    };
    for (const auto& [choices, text] : cases)
        EXPECT_EQ(ConfirmationText(choices), text);
    // An empty item leaves the list as it was, without an added separator.
    EXPECT_EQ(AppendListItem("a, ", "", true), "a, ");
}

TEST(EmptyChoicesRules, TickingKeepsTheChoicesConsistent)
{
    EmptyChoices c;
    c.InactiveCustomers = true;
    // Ticking inactive customers clears every customer, estimate and bid choice that would overlap
    // it.
    ApplyChoiceRule(c, EmptyChoice::InactiveCustomers);
    EXPECT_FALSE(c.AllCustomers || c.AllEstimates || c.EarlyEstimates || c.AllBids || c.EarlyBids);

    c.EarlyEstimates = true;
    // Early estimates and inactive customers exclude each other, and early estimates also clears
    // all estimates.
    ApplyChoiceRule(c, EmptyChoice::EarlyEstimates);
    EXPECT_FALSE(c.InactiveCustomers);
    EXPECT_FALSE(c.AllEstimates);

    c.AllCustomers = true;
    ApplyChoiceRule(c, EmptyChoice::AllCustomers);
    EXPECT_TRUE(c.EarlyEstimates) << "all customers stays with the estimate choices";

    c.AllBids = true;
    c.EarlyBids = true;
    // All bids and early bids exclude each other in the same way. So do selected and all parts,
    // and selected and all labor, below.
    ApplyChoiceRule(c, EmptyChoice::AllBids);
    EXPECT_FALSE(c.EarlyBids);

    c.SelectedParts = true;
    ApplyChoiceRule(c, EmptyChoice::SelectedParts);
    EXPECT_FALSE(c.AllParts);
    c.AllLabor = true;
    c.SelectedLabor = true;
    ApplyChoiceRule(c, EmptyChoice::SelectedLabor);
    EXPECT_FALSE(c.AllLabor);

    // Unticking changes nothing else.
    EmptyChoices before = c;
    c.SelectedLabor = false;
    ApplyChoiceRule(c, EmptyChoice::SelectedLabor);
    EXPECT_EQ(c.AllLabor, before.AllLabor);
}

class EmptierTest : public test::RestoreFixture {
protected:
    EmptierTest() = default;

    // Live records: not deleted in the file and not soft-deleted.
    std::vector<QVariantMap> live(const QString& table) const
    {
        // readTable returns the records still in the file, including soft-deleted ones. Only the
        // DELETEDX flag is filtered here.
        auto rows = readTable(table);
        std::erase_if(rows, [](const QVariantMap& r) { return r.value("DELETEDX").toBool(); });
        return rows;
    }
    std::set<qint64> liveIds(const QString& table, const QString& key) const
    {
        // Duplicate ids collapse, so the set compares only which ids are live, not how many
        // records carry them.
        std::set<qint64> ids;
        for (const QVariantMap& r : live(table))
            ids.insert(r.value(key).toLongLong());
        return ids;
    }
    // Every soft-deleted record of the table carries the stamp of the run.
    void expectStampedWhereDeleted(const QString& table) const
    {
        for (const QVariantMap& r : readTable(table))
            if (r.value("DELETEDX").toBool()) {
                // Records removed from the file are not seen here, so a table emptied physically
                // passes trivially.
                EXPECT_DOUBLE_EQ(r.value("UPDATE").toDouble(), now()) << table.toStdString();
            }
    }
    // No live line points at a record that is not live.
    void expectNoDanglingLines() const
    {
        const auto parts = liveIds("parts.DBF", "PARTID"), labor = liveIds("labor.dbf", "LABORID"),
                   assemblies = liveIds("assy.DBF", "ASSYID"), estimates = liveIds("projects.dbf", "PID"),
                   bids = liveIds("bid.dbf", "BIDID");
        // Each live line's id must be among the live ids of the table it refers to. A line left
        // behind by a removed parent fails with its table, field and id.
        auto within = [&](const char* table, const char* field, const std::set<qint64>& ids) {
            for (const QVariantMap& r : live(table))
                EXPECT_TRUE(ids.count(r.value(field).toLongLong()))
                    << table << " " << field << " " << r.value(field).toLongLong();
        };
        within("iparts.dbf", "ASSYID", assemblies);
        within("iparts.dbf", "PARTID", parts);
        within("ilabor.dbf", "ASSYID", assemblies);
        within("ilabor.dbf", "LABORID", labor);
        // The two work-order tables have no extension in their names and hang off estimates by
        // PID.
        for (const char* t : {"estimate.dbf", "wo1", "wo2"})
            within(t, "PID", estimates);
        // The sum, other-item and project-link tables hang off bids by BIDID.
        for (const char* t : {"hourssum.DBF", "matssum.DBF", "locssum.DBF", "iother.DBF", "iproj.dbf"})
            within(t, "BIDID", bids);
    }

    // One record in every data table, tied together: customer 1 with estimate 10 and bid 20, part 30
    // and labor item 40 (rate 50) in assembly 60.
    void fillEveryTable()
    {
        writeTable("company.dbf", {{{"CID", 1}, {"NAME", "Acme"}}});
        writeTable("projects.dbf", {{{"PID", 10}, {"CID", 1}, {"DATE", QDate(2026, 1, 5)}}});
        writeTable("estimate.dbf", {{{"ESTID", 11}, {"PID", 10}}});
        writeTable("wo1", {{{"WID", 12}, {"PID", 10}}});
        writeTable("wo2", {{{"WID", 13}, {"PID", 10}}});
        writeTable("bid.dbf", {{{"BIDID", 20}, {"CID", 1}, {"DATE", QDate(2026, 1, 5)}}});
        writeTable("iproj.dbf", {{{"IPID", 21}, {"BIDID", 20}, {"PID", 10}}});
        writeTable("hourssum.DBF", {{{"HOURSID", 22}, {"BIDID", 20}}});
        writeTable("matssum.DBF", {{{"MATSID", 23}, {"BIDID", 20}}});
        writeTable("locssum.DBF", {{{"MATSID", 24}, {"BIDID", 20}}});
        writeTable("parts.DBF", {{{"PARTID", 30}, {"VENDOR", "Bolt Co"}}});
        writeTable("labor.dbf", {{{"LABORID", 40}, {"RATEID", 50}, {"SUBC", "Sparks"}}});
        writeTable("rates.DBF", {{{"RATEID", 50}}});
        writeTable("assy.DBF", {{{"ASSYID", 60}}});
        writeTable("iparts.dbf", {{{"IPARTID", 61}, {"ASSYID", 60}, {"PARTID", 30}}});
        writeTable("ilabor.dbf", {{{"ILABORID", 62}, {"ASSYID", 60}, {"LABORID", 40}}});
        writeTable("other.DBF", {{{"OTHERID", 70}}});
        writeTable("iother.DBF", {{{"IOTHERID", 71}, {"BIDID", 20}, {"OTHERID", 70}}});
        writeTable("taxes.DBF", {{{"IDV", 72}}});
        writeTable("markups.DBF", {{{"IDV", 73}}});
        writeTable("bidfrmt.dbf", {{{"BIDFID2", 80}}});
        writeTable("fields.dbf", {{{"FLDSID", 81}}});
        writeTable("cfields.DBF", {{{"COSTID", 82}}});
        writeTable("mycomp.dbf", {{{"CID", 83}}});
        writeTable("estnames.dbf", {{{"PID", 84}, {"NAME", "Ann"}}});
    }

    // A new DatabaseEmptier is built for every run over the fixture's state and store.
    EmptyResult run(const EmptyChoices& choices) { return DatabaseEmptier(state, store).Run(choices); }
};

// The tables that the default choices erase. InitiallyKept lists the ones those choices leave
// alone: bid templates, field definitions, my-company info and estnames.
const QStringList InitiallyEmptied{
    "company.dbf",  "projects.dbf", "estimate.dbf", "wo1",        "wo2",       "bid.dbf",    "iproj.dbf",
    "hourssum.DBF", "matssum.DBF",  "locssum.DBF",  "parts.DBF",  "labor.dbf", "rates.DBF",  "assy.DBF",
    "iparts.dbf",   "ilabor.dbf",   "other.DBF",    "iother.DBF", "taxes.DBF", "markups.DBF"};
const QStringList InitiallyKept{"bidfrmt.dbf", "fields.dbf", "cfields.DBF", "mycomp.dbf", "estnames.dbf"};

TEST_F(EmptierTest, InitialChoicesEmptyThoseTablesAndKeepTheRest)
{
    fillEveryTable();
    // Without PropagateDelete the records are removed from the files, so readTable returns
    // nothing, not just no live records.
    const EmptyResult result = run(EmptyChoices{});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    for (const QString& table : InitiallyEmptied)
        EXPECT_TRUE(readTable(table).empty()) << table.toStdString();
    for (const QString& table : InitiallyKept)
        EXPECT_EQ(live(table).size(), 1u) << table.toStdString();
}

TEST_F(EmptierTest, ATableHeldElsewhereIsEmptiedRecordByRecord)
{
    // The same steps run twice, first removing records and then soft-deleting them. Each pass
    // rewrites the table and closes every table at its end, so the next pass starts afresh.
    for (const bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "soft" : "physical");
        writeTable("company.dbf", {{{"CID", 1}}, {{"CID", 2}}});
        data::OpenAndValidateDatabase(state, store);
        ASSERT_TRUE(store.CompanyTable.isOpen());
        const dbf::FileStamp before = dbf::fileStamp(dataFolder + "/company.dbf");
        // Another process keeps company.dbf open. The emptier must then change the file where it
        // is, and the device and inode check below shows the file was not replaced.
        costrel::test::TablesHeldElsewhere held(QStringLiteral(DBF_PEER_PROCESS), dataFolder,
                                                {"company.dbf"});
        ASSERT_TRUE(held.holding());
        EmptyChoices c;
        // Of the default choices only AllCustomers stays ticked.
        c.AllEstimates = c.AllParts = c.AllLabor = c.OtherItems = c.AllBids = false;
        c.PropagateDelete = soft;
        EXPECT_TRUE(run(c).error.isEmpty());
        EXPECT_TRUE(live("company.dbf").empty());
        // Soft deletion keeps both records, and physical removal keeps none.
        EXPECT_EQ(readTable("company.dbf").size(), soft ? 2u : 0u);
        if (soft)
            expectStampedWhereDeleted("company.dbf");
        const dbf::FileStamp after = dbf::fileStamp(dataFolder + "/company.dbf");
        EXPECT_EQ(std::pair(after.device, after.inode), std::pair(before.device, before.inode))
            << "changed in place, not replaced";
        held.release();
        // The store's own handle on the table stays open after the run.
        EXPECT_TRUE(store.CompanyTable.isOpen());
        data::CloseAllTables(state, store);
    }
}

TEST_F(EmptierTest, PropagationLeavesSoftDeletedStampedRecords)
{
    fillEveryTable();
    EmptyChoices c;
    c.PropagateDelete = true;
    run(c);
    for (const QString& table : InitiallyEmptied) {
        SCOPED_TRACE(table.toStdString());
        // With PropagateDelete each table keeps its single record, now marked deleted and stamped.
        EXPECT_EQ(readTable(table).size(), 1u);
        EXPECT_TRUE(live(table).empty());
        expectStampedWhereDeleted(table);
    }
}

TEST_F(EmptierTest, RemovingAllPartsTakesTheAssembliesLaborLinesToo)
{
    fillEveryTable();
    EmptyChoices c;
    // Only AllParts stays ticked. Assembly 60 holds part 30, so its labor line is removed from
    // ilabor.dbf as well, while labor item 40 itself stays.
    c.AllCustomers = c.AllEstimates = c.AllLabor = c.OtherItems = c.AllBids = false;
    run(c);
    EXPECT_TRUE(readTable("ilabor.dbf").empty());
    EXPECT_EQ(live("labor.dbf").size(), 1u);
    expectNoDanglingLines();
}

TEST_F(EmptierTest, EarlyEstimatesKeepTheLimitDayAndGoWithTheirLines)
{
    writeTable("projects.dbf", {{{"PID", 1}, {"DATE", QDate(2026, 3, 1)}},
                                {{"PID", 2}, {"DATE", QDate(2026, 3, 2)}},
                                {{"PID", 3}},
                                {{"PID", 4}, {"DATE", QDate(2025, 12, 31)}}});
    writeTable("estimate.dbf",
               {{{"ESTID", 11}, {"PID", 1}}, {{"ESTID", 12}, {"PID", 2}}, {{"ESTID", 14}, {"PID", 4}}});
    writeTable("wo1", {{{"WID", 21}, {"PID", 1}}});
    writeTable("wo2", {{{"WID", 22}, {"PID", 4}}});
    writeTable("iproj.dbf",
               {{{"IPID", 31}, {"PID", 1}, {"BIDID", 9}}, {{"IPID", 32}, {"PID", 2}, {"BIDID", 9}}});
    EmptyChoices c;
    c.AllCustomers = c.AllEstimates = c.AllParts = c.AllLabor = c.OtherItems = c.AllBids = false;
    c.EarlyEstimates = true;
    // The limit day itself is kept. Project 1 (1 March) and project 4 (the year before) are
    // earlier and go, project 2 on 2 March stays, and project 3 with no date stays. Their
    // estimates, work orders and project links follow by PID.
    c.Before = QDate(2026, 3, 2);
    run(c);
    EXPECT_EQ(liveIds("projects.dbf", "PID"), (std::set<qint64>{2, 3}));
    EXPECT_EQ(liveIds("estimate.dbf", "ESTID"), (std::set<qint64>{12}));
    EXPECT_TRUE(live("wo1").empty());
    EXPECT_TRUE(live("wo2").empty());
    EXPECT_EQ(liveIds("iproj.dbf", "IPID"), (std::set<qint64>{32}));
    for (const char* t : {"projects.dbf", "estimate.dbf", "wo1", "wo2", "iproj.dbf"})
        expectStampedWhereDeleted(t);
}

TEST_F(EmptierTest, EarlyBidsGoWithTheirSumsAndLinks)
{
    writeTable("bid.dbf", {{{"BIDID", 1}, {"DATE", QDate(2026, 1, 1)}},
                           {{"BIDID", 2}, {"DATE", QDate(2026, 1, 2)}},
                           {{"BIDID", 3}, {"DATE", QDate(2026, 1, 3)}},
                           {{"BIDID", 4}, {"DATE", QDate(2026, 2, 1)}}});
    for (const char* t : {"hourssum.DBF", "matssum.DBF", "locssum.DBF", "iother.DBF", "iproj.dbf"}) {
        // Each line table has a key of its own. It is picked by the table name's prefix: the three
        // sums, the other items and the project links.
        const char* key = QString(t).startsWith("h")    ? "HOURSID"
                          : QString(t).startsWith("io") ? "IOTHERID"
                          : QString(t).startsWith("ip") ? "IPID"
                                                        : "MATSID";
        writeTable(t, {{{key, 100}, {"BIDID", 1}}, {{key, 300}, {"BIDID", 3}}, {{key, 400}, {"BIDID", 4}}});
    }
    EmptyChoices c;
    c.AllCustomers = c.AllEstimates = c.AllParts = c.AllLabor = c.OtherItems = c.AllBids = false;
    c.EarlyBids = true;
    // Bids 1 to 3 fall before 1 February and go. Bid 4, on the limit day, stays.
    c.Before = QDate(2026, 2, 1);
    run(c);
    EXPECT_EQ(liveIds("bid.dbf", "BIDID"), (std::set<qint64>{4}));
    expectNoDanglingLines();
    EXPECT_EQ(live("matssum.DBF").size(), 1u);
    // Matssum still holds all three records, two of them soft-deleted: early bids take their lines
    // by marking, not by removal.
    EXPECT_EQ(readTable("matssum.DBF").size(), 3u);
}

TEST_F(EmptierTest, InactiveCustomersGoWithTheirEstimatesAndBids)
{
    fillEveryTable();
    // Customer 1 has S1 set and is the one that goes. Everything in fillEveryTable is tied to
    // customer 1.
    writeTable("company.dbf", {{{"CID", 1}, {"S1", true}}, {{"CID", 2}, {"S1", false}}});
    EmptyChoices c;
    c.AllParts = c.AllLabor = c.OtherItems = false;
    // The choices are set directly, without ApplyChoiceRule, so the all-customers, all-estimates
    // and all-bids defaults stay ticked. Even so, customer 2 stays.
    c.InactiveCustomers = true;
    run(c);
    EXPECT_EQ(liveIds("company.dbf", "CID"), (std::set<qint64>{2}));
    for (const char* t : {"projects.dbf", "estimate.dbf", "wo1", "wo2", "bid.dbf", "iproj.dbf",
                          "hourssum.DBF", "matssum.DBF", "locssum.DBF", "iother.DBF"}) {
        EXPECT_TRUE(live(t).empty()) << t;
        EXPECT_EQ(readTable(t).size(), 1u) << t << ": soft-deleted, not removed";
        expectStampedWhereDeleted(t);
    }
    expectNoDanglingLines();
}

TEST_F(EmptierTest, PartsOfOneVendorGoFromEveryAssembly)
{
    writeTable("parts.DBF", {{{"PARTID", 1}, {"VENDOR", "Bolt Co"}, {"ITEMLID", "QB-1"}},
                             {{"PARTID", 2}, {"VENDOR", "bolt co"}},
                             {{"PARTID", 3}, {"VENDOR", "Other"}}});
    writeTable("assy.DBF", {{{"ASSYID", 10}}, {{"ASSYID", 20}}});
    // Part 1 in both assemblies; assembly 20 also holds part 3.
    writeTable("iparts.dbf", {{{"IPARTID", 1}, {"ASSYID", 10}, {"PARTID", 1}},
                              {{"IPARTID", 2}, {"ASSYID", 20}, {"PARTID", 1}},
                              {{"IPARTID", 3}, {"ASSYID", 20}, {"PARTID", 3}}});
    EmptyChoices c;
    c.AllCustomers = c.AllEstimates = c.AllParts = c.AllLabor = c.OtherItems = c.AllBids = false;
    c.SelectedParts = true;
    // The vendor is matched with its case, so part 2's "bolt co" stays.
    c.PartsVendor = "Bolt Co";
    run(c);
    EXPECT_EQ(liveIds("parts.DBF", "PARTID"), (std::set<qint64>{2, 3})) << "another case removes nothing";
    // Part 1 sat in both assemblies. Assembly 10 held nothing else and goes with it, while
    // assembly 20 keeps its line for part 3.
    EXPECT_EQ(liveIds("assy.DBF", "ASSYID"), (std::set<qint64>{20}));
    EXPECT_EQ(liveIds("iparts.dbf", "IPARTID"), (std::set<qint64>{3}));
    const auto all = readTable("parts.DBF");
    // withKey searches all records including soft-deleted ones. Part 1's ITEMLID is cleared as it
    // is soft-deleted.
    EXPECT_EQ(withKey(all, "PARTID", 1)->value("ITEMLID").toString(), "");
    for (const char* t : {"parts.DBF", "assy.DBF", "iparts.dbf"})
        expectStampedWhereDeleted(t);
    expectNoDanglingLines();
}

TEST_F(EmptierTest, LaborOfOneSubcontractorTakesItsRateWithTheLast)
{
    writeTable("labor.dbf", {{{"LABORID", 1}, {"SUBC", "Sparks"}, {"RATEID", 7}},
                             {{"LABORID", 2}, {"SUBC", "Sparks"}, {"RATEID", 7}},
                             {{"LABORID", 3}, {"SUBC", "Sparks"}, {"RATEID", 7}},
                             {{"LABORID", 4}, {"SUBC", "Sparks"}, {"RATEID", 8}},
                             {{"LABORID", 5}, {"SUBC", "Other"}, {"RATEID", 8}}});
    writeTable("rates.DBF", {{{"RATEID", 7}}, {{"RATEID", 8}}});
    writeTable("assy.DBF", {{{"ASSYID", 10}}});
    writeTable("ilabor.dbf", {{{"ILABORID", 1}, {"ASSYID", 10}, {"LABORID", 2}}});
    EmptyChoices c;
    c.AllCustomers = c.AllEstimates = c.AllParts = c.AllLabor = c.OtherItems = c.AllBids = false;
    c.SelectedLabor = true;
    c.LaborVendor = "Sparks";
    run(c);
    // Parts 1 to 4 of "Sparks" go. Rate 7 was used only by them and goes too. Rate 8 stays because
    // labor 5 of another subcontractor still uses it. Assembly 10 held only labor 2, so it goes
    // with it.
    EXPECT_EQ(liveIds("labor.dbf", "LABORID"), (std::set<qint64>{5}));
    EXPECT_EQ(liveIds("rates.DBF", "RATEID"), (std::set<qint64>{8}));
    EXPECT_TRUE(live("assy.DBF").empty());
    expectNoDanglingLines();
}

TEST_F(EmptierTest, AFailurePartWayIsReportedWithWhatWasDone)
{
    fillEveryTable();
    // Tables are closed so that the run opens parts.DBF afresh and finds the garbage written
    // below.
    data::CloseAllTables(state, store);
    // A parts table that cannot be read stops the run after the customers, estimates and bids.
    QFile broken(dbf::resolveTablePath(dataFolder, "parts.DBF"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("garbage");
    broken.close();
    const EmptyResult result = run(EmptyChoices{});
    // The steps finish in this order, and the run stops at parts. Its error starts with that
    // step's own text.
    EXPECT_EQ(result.done, (QStringList{"all estimates", "all bids", "all customers"}));
    EXPECT_TRUE(result.error.startsWith("all parts, material and assy items: "))
        << result.error.toStdString();
    EXPECT_TRUE(readTable("company.dbf").empty());
    // Other items come after parts and are never reached, so their record stays live.
    EXPECT_EQ(live("other.DBF").size(), 1u);
}

TEST_F(EmptierTest, VendorNamesComeFromPartsLaborAndEstimateItems)
{
    writeTable("parts.DBF", {{{"PARTID", 1}, {"VENDOR", "Bolt Co"}}, {{"PARTID", 2}, {"VENDOR", "Bolt Co"}}});
    writeTable("labor.dbf", {{{"LABORID", 1}, {"SUBC", "Sparks"}},
                             {{"LABORID", 2}, {"SUBC", "Gone"}, {"DELETEDX", true}}});
    writeTable("estimate.dbf", {{{"ESTID", 1}, {"VENDOR", "Nails Inc"}}});
    // Each name appears once, in the order parts, labor, then estimate items. "Gone" is skipped
    // because its labor record is soft-deleted.
    EXPECT_EQ(DatabaseEmptier::VendorNames(store), (QStringList{"Bolt Co", "Sparks", "Nails Inc"}));
}

} // namespace
} // namespace costrel::exchange
