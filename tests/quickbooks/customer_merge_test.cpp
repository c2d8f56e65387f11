// "Import customers": active top-level QuickBooks customers linked to unlinked customers of the
// same name or added with the field mapping; jobs, inactive and linked customers are left alone.
#include "quickbooks_fixture.h"

#include "quickbooks/customer_merge.h"

#include <map>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::QuickBooksFixture;
using widgets::MessageButton;

namespace {

// Builds CompanyTable2 records and runs the import with its confirmation box answered.
class CustomerMergeTest : public QuickBooksFixture {
protected:
    // S3 is set exactly when a ListID is given. UPDATE starts at 1.0 so a later stamp can be seen
    // to rise. ADDR1 differs by name so a kept address can be checked.
    void addCustomer(std::int64_t cid, const QString& name, const QString& listId = {}, bool deleted = false)
    {
        add(data.CompanyTable2, [&](TableComponent& t) {
            t.setInteger("CID", cid);
            t.setText("NAME", name);
            t.setText("ADDR1", QStringLiteral("Own street ") + name);
            t.setText("LISTID", listId);
            t.setBoolean("S3", !listId.isEmpty());
            t.setBoolean("DELETEDX", deleted);
            t.setNumber("UPDATE", 1.0);
        });
    }
    // Every record by CID, every field.
    std::map<std::int64_t, Row> byCid()
    {
        // A later row with the same CID would replace an earlier one in the map.
        std::map<std::int64_t, Row> out;
        for (Row& row : rows(data.CompanyTable2))
            out[row["CID"].toLongLong()] = row;
        return out;
    }
    void merge()
    {
        // Queues Ok for the confirmation box the import asks first.
        boxes.answerNext(MessageButton::Ok);
        ImportCustomersClick(link);
    }
    // Assumes the company file holds a customer of that full name.
    QString listIdOf(const QString& name) { return *company().customerByFullName(name)->ListID; }
};

TEST_F(CustomerMergeTest, LinksTheUnlinkedNameAddsTheRestAndChangesNothingTheSecondTime)
{
    addCustomer(1, QStringLiteral("Acme"));
    // A second record differing only in case: the name match is case sensitive, so this one must
    // come through unchanged.
    addCustomer(2, QStringLiteral("acme"));
    int refreshed = 0;
    // Counts main-window refreshes; one merge makes exactly one.
    link.RefreshMainWindow = [&] { ++refreshed; };
    const auto before = byCid();
    merge();
    EXPECT_EQ(boxes.texts(), QStringList{"Merge QuickBooks active customers?"});
    // The confirmation box defaults to Cancel.
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::Cancel);
    EXPECT_EQ(refreshed, 1);
    const auto after = byCid();
    // Three records remain: the two given and a newly added Smith. The job and the now-linked Acme
    // add nothing.
    ASSERT_EQ(after.size(), 3u);

    // Acme: only the link and the stamp change.
    for (const auto& [field, value] : before.at(1)) {
        // These four fields are the ones linking may change; every other field of Acme must be as
        // before.
        if (field == u"S3" || field == u"LISTID" || field == u"FULLNAME" || field == u"UPDATE")
            continue;
        EXPECT_EQ(after.at(1).at(field), value) << field.toStdString();
    }
    EXPECT_TRUE(after.at(1).at("S3").toBool());
    EXPECT_EQ(after.at(1).at("LISTID").toString(), listIdOf("Acme"));
    EXPECT_EQ(after.at(1).at("FULLNAME").toString(), QStringLiteral("Acme"));
    // The update stamp rises above the 1.0 that addCustomer set.
    EXPECT_GT(after.at(1).at("UPDATE").toDouble(), 1.0);
    EXPECT_EQ(after.at(2), before.at(2));

    // Smith: added with the mapping; the bill address's first line is not stored.
    Row smith;
    for (const auto& [cid, row] : after)
        if (cid != 1 && cid != 2)
            smith = row;
    // Values are compared as text, so a null QVariant stands for an empty or null field; ADDR4 and
    // EMAIL2 end up holding nothing.
    const std::pair<const char*, QVariant> expected[] = {
        {"NAME", "Smith"},
        {"LISTID", listIdOf("Smith")},
        {"FULLNAME", "Smith"},
        {"S3", true},
        {"S1", false},
        {"USEALT", false},
        {"DELETEDX", false},
        {"ORGID", 4242},
        {"CREATION", 0.0},
        {"CONTACT1", "Jo Smith"},
        {"PHONE1", "555-0100"},
        {"EMAIL1", "jo@smith.test"},
        {"ADDR1", "1 Main St"},
        {"ADDR2", "Suite 2"},
        {"CITY", "Springfield"},
        {"STATE", "IL"},
        {"POSTAL", "62701"},
        {"COUNTRY", "USA"},
        {"ADDR3", "9 Yard Rd"},
        {"ADDR4", QVariant()},
        {"CITY2", "Shelbyville"},
        {"STATE2", "IN"},
        {"POSTAL2", "46176"},
        {"EMAIL2", QVariant()},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(smith.at(field).toString(), value.toString()) << field;
    // The added customer receives a nonzero CID.
    EXPECT_NE(smith.at("CID").toLongLong(), 0);

    // The status bar told of the import and the address line.
    EXPECT_TRUE(statusTexts.contains(std::pair<int, QString>(0, QStringLiteral("Importing "))));
    // Status pane 1 shows "Jo Smith" during the import.
    EXPECT_TRUE(statusTexts.contains(std::pair<int, QString>(1, QStringLiteral("Jo Smith"))));

    boxes.clear();
    merge();
    // A second merge changes no field, not even UPDATE: Smith is now linked and is left alone.
    EXPECT_EQ(byCid(), after);
}

// Calls MergeCustomers directly with four customers, whose ListIDs are "ID-" plus the name.
TEST_F(CustomerMergeTest, ProgressHearsEveryCustomerAndCanStopTheMerge)
{
    addCustomer(1, QStringLiteral("Acme"));
    QList<qbsdk::CustomerRet> list;
    for (const char* name : {"Acme", "Brown", "Clark", "Dunn"}) {
        qbsdk::CustomerRet c;
        c.Name = QString::fromLatin1(name);
        c.FullName = c.Name;
        c.ListID = QStringLiteral("ID-") + *c.Name;
        list.append(c);
    }
    QList<std::pair<qint64, qint64>> heard;
    const bool completed =
        MergeCustomers(link, data.CompanyTable2, true, list, [&](qint64 done, qint64 total) {
            heard.append({done, total});
            return done < 3;
        });
    EXPECT_FALSE(completed);
    // Progress is heard once per customer. The third call, reporting 3 of 4 done, returns false
    // and ends it.
    EXPECT_EQ(heard, (QList<std::pair<qint64, qint64>>{{1, 4}, {2, 4}, {3, 4}}));
    // What was merged before the stop stays, and the table is open again.
    EXPECT_TRUE(data.CompanyTable2.isOpen());
    // Clark was merged although its callback returned false, so progress is reported after each
    // customer's merge; Dunn is never reached.
    QStringList names;
    for (const auto& [cid, row] : byCid())
        names << row.at("NAME").toString() + "=" + row.at("LISTID").toString();
    names.sort();
    // Acme was linked to the existing record rather than added again; Brown and Clark were added.
    EXPECT_EQ(names, QStringList({"Acme=ID-Acme", "Brown=ID-Brown", "Clark=ID-Clark"}));
}

TEST_F(CustomerMergeTest, ALinkedOrDeletedCustomerIsNeverLinkedAgain)
{
    // Acme is linked to another QuickBooks customer; Smith was deleted.
    addCustomer(1, QStringLiteral("Acme"), QStringLiteral("OTHER-ID"));
    // A deleted record with no ListID.
    addCustomer(2, QStringLiteral("Smith"), QString(), true);
    merge();
    const auto after = byCid();
    // A record linked to another QuickBooks customer keeps that ListID.
    EXPECT_EQ(after.at(1).at("LISTID").toString(), QStringLiteral("OTHER-ID"));
    // The deleted record stays unlinked even though its name matches.
    EXPECT_EQ(after.at(2).at("LISTID").toString(), QString());
    // Both come in as new customers.
    EXPECT_EQ(after.size(), 4u);
}

TEST_F(CustomerMergeTest, CanadianCompanyFilesGiveProvincesAndCancelChangesNothing)
{
    // Sets up a Canadian installation whose accepted versions carry the CA prefix.
    state.Country = 0;
    sdk.host.Installation.Country = QStringLiteral("CA");
    sdk.host.Installation.AcceptedVersions = {QStringLiteral("CA2.0"), QStringLiteral("CA3.0")};
    boxes.answerNext(MessageButton::Cancel);
    ImportCustomersClick(link);
    EXPECT_TRUE(byCid().empty());
    // Cancelling the confirmation adds no records and makes no SDK calls at all, so the question
    // comes before QuickBooks is contacted.
    EXPECT_TRUE(calls().isEmpty());
    merge();
    for (const auto& [cid, row] : byCid())
        if (row.at("NAME").toString() == u"Smith") {
            // Smith's STATE and STATE2 hold the Canadian company file's province codes.
            EXPECT_EQ(row.at("STATE").toString(), QStringLiteral("ON"));
            EXPECT_EQ(row.at("STATE2").toString(), QStringLiteral("QC"));
        }
}

TEST_F(CustomerMergeTest, NoCustomersAndFailuresAddNothing)
{
    qbsdk::CompanyFile empty = costrel::test::SampleCompany();
    empty.Customers.clear();
    writeCompany(empty);
    merge();
    // With no customers, the confirmation is followed by an advisory box.
    EXPECT_EQ(boxes.texts(),
              QStringList({"Merge QuickBooks active customers?", "No QuickBooks customers were found"}));
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("QuickBooks advisory"));
    boxes.clear();
    writeCompany(costrel::test::SampleCompany());
    // A fault injected on CustomerQuery makes the second box a QuickBooks error, and nothing is
    // added.
    sdk.host.Faults = {{QStringLiteral("CustomerQuery"), 3000}};
    merge();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("QuickBooks error"));
    EXPECT_TRUE(byCid().empty());
}

TEST_F(CustomerMergeTest, LongTextsAreCutToTheirFields)
{
    qbsdk::CompanyFile file = costrel::test::SampleCompany();
    file.Customers[2].Name = QString(100, QLatin1Char('N'));
    file.Customers[2].Phone = QString(30, QLatin1Char('5'));
    writeCompany(file);
    merge();
    bool found = false;
    for (const auto& [cid, row] : byCid())
        if (row.at("NAME").toString().startsWith(u'N')) {
            found = true;
            // A 100-character name is cut to 80 characters and a 30-character phone to 20.
            EXPECT_EQ(row.at("NAME").toString().size(), 80);
            EXPECT_EQ(row.at("PHONE1").toString().size(), 20);
        }
    EXPECT_TRUE(found);
}

} // namespace
