/*
 * Tests the customer rules: filter strings for a customer's bids and estimates, counting customer
 * records, finding customers by name, the check for live estimates, copying the address to the
 * alternate fields, marking every customer, and filling a new record. The fixture opens the
 * company, project and bid tables of the store, and customer() and estimate() each append one
 * record. Filters are compared as exact strings. The name-search filter is also applied to a
 * second view of the company file to show it selects the same number of records.
 */
#include "estimates/customer_rules.h"

#include "data/store_fixture.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <set>

namespace costrel::estimates {
namespace {

using dataset::TableComponent;

TEST(CustomerFilterText, FollowsTheCustomerAndTheApprovedBox)
{
    EXPECT_EQ(CustomerBidFilter(7, false), "(CID = 7) AND (NOT DELETEDX)");
    // The approved box adds the (S3) term between the customer and the deletion test.
    EXPECT_EQ(CustomerBidFilter(7, true), "(CID = 7) AND (S3) AND (NOT DELETEDX)");
    EXPECT_EQ(CustomerEstimateFilter(7), "(NOT DELETEDX) AND (CID = 7)");
    // An id beyond the 32-bit range appears in full in the filter.
    EXPECT_EQ(CustomerEstimateFilter(86399999123), "(NOT DELETEDX) AND (CID = 86399999123)");
}

class CustomerRulesTest : public data::test::StoreFixture {
protected:
    CustomerRulesTest()
    {
        data.CompanyTable2.open();
        data.ProjectsTable2.open();
        data.BidTable2.open();
    }

    void customer(RecordId cid, const QString& name, bool inactive = false, bool deleted = false)
    {
        add(data.CompanyTable2, [&](TableComponent& t) {
            t.setInteger("CID", cid);
            t.setText("NAME", name);
            t.setBoolean("S1", inactive);
            t.setBoolean("DELETEDX", deleted);
        });
    }

    void estimate(RecordId pid, RecordId cid, bool deleted)
    {
        add(data.ProjectsTable2, [&](TableComponent& t) {
            t.setInteger("PID", pid);
            t.setInteger("CID", cid);
            t.setText("DESC", "Job");
            t.setBoolean("DELETEDX", deleted);
        });
    }
};

TEST_F(CustomerRulesTest, CountsLiveAndActiveCustomers)
{
    // Ten records: one soft-deleted, three of the live ones inactive.
    for (int i = 1; i <= 10; ++i)
        customer(i, QStringLiteral("Customer %1").arg(i), /*inactive*/ i <= 3, /*deleted*/ i == 10);
    // Of ten records, number 10 is soft-deleted and 1 to 3 are inactive, leaving 9 live and 6
    // active.
    const CustomerCounts counts = CountCustomerRecords(data.CompanyTable2);
    EXPECT_EQ(counts.total, 9);
    EXPECT_EQ(counts.active, 6);
}

// While reads go aside, a large file is counted by another open of it on another thread: the same
// counts as the walk, records removed from the file, soft-deleted and inactive ones included.
TEST_F(CustomerRulesTest, ALargeFileCountedAsideCountsAsTheWalk)
{
    // Enough records for the file to pass the 64 KiB size check below.
    constexpr int customers = 400;
    for (int i = 1; i <= customers; ++i)
        customer(i, QStringLiteral("Customer %1").arg(i), /*inactive*/ i % 3 == 0, /*deleted*/ i % 7 == 0);
    TableComponent& view = data.CompanyTable2;
    // The file size is taken as record count times record length against 64 << 10 = 65536 bytes. A
    // smaller file is not counted aside, so the test stops there.
    ASSERT_GE(std::int64_t(view.engineTable().recordCount()) * view.engineTable().recordLength(), 64 << 10)
        << "too small a file to be counted aside";
    // Removed from the file: one live active, one inactive, one soft-deleted.
    view.deleteRecords({1, 3, 7});
    int total = 0, active = 0;
    // The expected counts skip records 1 and 3, now removed, and every multiple of 7,
    // soft-deleted. Active ones are those not a multiple of 3, e.g. 21 is excluded as soft-deleted
    // before its inactivity matters.
    for (int i = 1; i <= customers; ++i)
        if (i != 1 && i != 3 && i % 7 != 0) {
            ++total;
            active += i % 3 != 0;
        }
    const CustomerCounts walked = CountCustomerRecords(view);
    int calls = 0;
    CustomerCounts aside;
    {
        // Reads go aside only for this block's lifetime. Each callback call is counted, so calls >
        // 0 shows the aside path ran.
        const dataset::RowReadsAside reads([&calls] { ++calls; });
        aside = CountCustomerRecords(view);
    }
    EXPECT_GT(calls, 0) << "not counted aside";
    for (const CustomerCounts& counts : {walked, aside}) {
        EXPECT_EQ(counts.total, total);
        EXPECT_EQ(counts.active, active);
    }
}

TEST_F(CustomerRulesTest, CountsAClosedOrEmptyViewAsNothing)
{
    // An open but empty view counts nothing, and the closed view below does the same.
    EXPECT_EQ(CountCustomerRecords(data.CompanyTable2).total, 0);
    data.CompanyTable2.close();
    EXPECT_EQ(CountCustomerRecords(data.CompanyTable2).active, 0);
}

TEST_F(CustomerRulesTest, FindSkipsSoftDeletedCustomers)
{
    customer(1, "Smith Roofing");
    customer(2, "Jones Smith", false, /*deleted*/ true);
    customer(3, "Smithers");
    customer(4, "Acme");
    // The padded phrase matches "Smith Roofing" and "Smithers" regardless of case. "Jones Smith"
    // is soft-deleted and skipped. The filter names the matching CIDs rather than the phrase.
    const CustomerFind found = FindCustomersByName(data.CompanyTable2, "  smith ");
    EXPECT_EQ(found.count, 2);
    EXPECT_EQ(found.filter, "(NOT DELETEDX) AND ((CID = 1) OR (CID = 3))");

    TableComponent& view = data.CompanyTable;
    view.open();
    view.setFilter(found.filter);
    view.setFiltered(true);
    EXPECT_EQ(view.recordCount(), found.count);
}

TEST_F(CustomerRulesTest, FindWithoutAMatchOrWithAOneLetterPhraseGivesNoFilter)
{
    customer(1, "Smith Roofing");
    // A phrase matching nothing, a one-letter phrase (padded or not) and an empty phrase all give
    // count 0 and an empty filter.
    for (const char* phrase : {"zebra", "s", " s ", ""}) {
        const CustomerFind found = FindCustomersByName(data.CompanyTable2, phrase);
        EXPECT_EQ(found.count, 0) << phrase;
        EXPECT_TRUE(found.filter.isEmpty()) << phrase;
    }
}

TEST_F(CustomerRulesTest, AFindPhraseIsNeverPartOfTheFilter)
{
    // The name carries filter syntax. Because the filter is built from CIDs only, the count of 1
    // shows customer 2 was not drawn in.
    customer(1, "O'Brien) OR (CID = 2");
    customer(2, "Other");
    const CustomerFind found = FindCustomersByName(data.CompanyTable2, "O'Brien) OR (CID = 2");
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.filter, "(NOT DELETEDX) AND ((CID = 1))");
}

TEST_F(CustomerRulesTest, ALiveEstimateRefusesTheDeleteAndABidDoesNot)
{
    customer(5, "Refused");
    customer(6, "Only old estimates and bids");
    estimate(100, 5, false);
    estimate(101, 6, true);
    add(data.BidTable2, [](TableComponent& t) {
        t.setInteger("BIDID", 1);
        t.setInteger("CID", 6);
        t.setBoolean("DELETEDX", false);
    });
    // Customer 5 has a live estimate. Customer 6 has only a soft-deleted estimate and a bid, and
    // customer 7 has no records at all.
    EXPECT_TRUE(HasLiveEstimates(data.ProjectsTable2, 5));
    EXPECT_FALSE(HasLiveEstimates(data.ProjectsTable2, 6));
    EXPECT_FALSE(HasLiveEstimates(data.ProjectsTable2, 7));
}

TEST_F(CustomerRulesTest, CopyToAlternateCopiesTheNinePairsTrimmed)
{
    add(data.CompanyTable2, [](TableComponent& t) {
        t.setInteger("CID", 1);
        t.setText("NAME", "Acme");
        t.setText("CONTACT1", "Ann");
        t.setText("CONTACT2", "Bob");
        t.setBoolean("USEALT", false);
        int i = 0;
        for (const FieldPair& pair : AlternateAddressPairs)
            t.setText(pair.from, QStringLiteral("  v%1 ").arg(++i));
    });
    TableComponent& view = data.CompanyTable2;
    // The copy works on the current record, so the view is positioned first.
    view.first();
    CopyAddressToAlternate(view, 1234.5);
    view.refresh();
    int i = 0;
    for (const FieldPair& pair : AlternateAddressPairs)
        EXPECT_EQ(view.text(pair.to), QStringLiteral("v%1").arg(++i)) << pair.to;
    // Fields outside the pairs, CONTACT2 and USEALT, are left as they were, while UPDATE takes the
    // given stamp.
    EXPECT_EQ(view.text("CONTACT2"), "Bob");
    EXPECT_FALSE(view.boolean("USEALT"));
    EXPECT_DOUBLE_EQ(view.number("UPDATE"), 1234.5);
}

TEST_F(CustomerRulesTest, MarkAllInactiveWritesEveryRecordWithItsOwnStamp)
{
    customer(1, "A");
    customer(2, "B", false, /*deleted*/ true);
    double next = 100;
    // The soft-deleted customer is marked too, giving 2, and the stamp callback runs once per
    // record, yielding 101 and 102.
    EXPECT_EQ(MarkAllCustomers(data.CompanyTable2, true, [&] { return next += 1; }), 2);
    data.CompanyTable2.refresh();
    data.CompanyTable2.first();
    std::set<double> stamps;
    while (!data.CompanyTable2.eof()) {
        EXPECT_TRUE(data.CompanyTable2.boolean("S1"));
        stamps.insert(data.CompanyTable2.number("UPDATE"));
        data.CompanyTable2.next();
    }
    EXPECT_EQ(stamps, (std::set<double>{101, 102}));
}

TEST_F(CustomerRulesTest, ANewCustomerGetsItsDefaults)
{
    TableComponent& view = data.CompanyTable2;
    view.append();
    // Fills an appended, unposted record; post() commits it before it is read back.
    FillNewCustomer(view, 42, 99.25, 7);
    view.post();
    view.refresh();
    ASSERT_TRUE(view.locate("CID", RecordId{42}));
    EXPECT_EQ(view.text("NAME"), "New customer");
    for (const char* flag : {"S1", "S3", "USEALT", "DELETEDX"})
        EXPECT_FALSE(view.boolean(flag)) << flag;
    EXPECT_DOUBLE_EQ(view.number("UPDATE"), 99.25);
    EXPECT_EQ(view.number("CREATION"), 0);
    EXPECT_EQ(view.integer("ORGID"), 7);
}

} // namespace
} // namespace costrel::estimates
