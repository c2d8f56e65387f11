// The simulated company file answering requests: queries, the status codes of refused additions
// and changes, group items expanded into an added estimate.
#include "platform/qbsdk/company_simulator.h"
#include "platform/qbsdk/sample_company.h"

#include <gtest/gtest.h>

#include <functional>

using namespace costrel;
using namespace costrel::qbsdk;

namespace {

// The file is declared first, so it exists before the simulator is built over it. Requests change
// s.file itself, which the tests read directly. itemId expects a name the sample holds.
struct Simulated {
    CompanyFile file = test::SampleCompany();
    CompanySimulator simulator{file};
    Response run(const Request& request) { return simulator.execute(request); }
    QString itemId(const QString& name) { return *file.itemByFullName(name)->ListID; }
};

// A quantity or rate left out stays empty in the line, so the simulator fills it in.
EstimateLineAdd lineAdd(const QString& item, std::optional<double> quantity = {},
                        std::optional<double> rate = {}, const QString& desc = {})
{
    EstimateLineAdd line;
    line.ItemListID = item;
    line.Quantity = quantity;
    line.Rate = rate;
    line.Desc = desc;
    return line;
}

} // namespace

// With no filter, every customer comes back in file order, the inactive Old included. A job's full
// name joins its parent's name with a colon, as in "Smith:Kitchen".
TEST(Simulator, CustomerQueryFiltersByActiveStatusAndGivesFullNames)
{
    Simulated s;
    CustomerQueryRq all;
    Response r = s.run(all);
    ASSERT_EQ(r.StatusCode, StatusOk);
    EXPECT_EQ(r.RequestName, QStringLiteral("CustomerQuery"));
    QStringList names;
    for (const CustomerRet& c : r.Detail.Customers)
        names.append(c.FullName.value_or(QStringLiteral("?")));
    EXPECT_EQ(names, QStringList({"Smith", "Smith:Kitchen", "Acme", "Old"}));

    CustomerQueryRq active;
    active.activeStatus = ActiveStatus::ActiveOnly;
    // ActiveOnly drops Old: 4 - 1 = 3.
    EXPECT_EQ(s.run(active).Detail.Customers.size(), 3);
    CustomerQueryRq byId;
    byId.ListIDList = {QStringLiteral("nobody")};
    const Response none = s.run(byId);
    // A ListID filter that matches nothing gives StatusNoMatch with an empty list.
    EXPECT_EQ(none.StatusCode, StatusNoMatch);
    EXPECT_TRUE(none.Detail.Customers.isEmpty());
    // Queries leave the simulator unchanged.
    EXPECT_FALSE(s.simulator.changed());
}

TEST(Simulator, ANameInUseInAnyCaseIsRefusedWith3100)
{
    Simulated s;
    CustomerAddRq add;
    // "ACME" differs from the sample's "Acme" only in case and is still refused.
    add.Name = QStringLiteral("ACME");
    const Response refused = s.run(add);
    EXPECT_EQ(refused.StatusCode, StatusNameInUse);
    // The message names the name as it was asked for.
    EXPECT_TRUE(refused.StatusMessage.contains(QStringLiteral("ACME")));
    EXPECT_FALSE(s.simulator.changed());
    EXPECT_EQ(s.file.Customers.size(), 4);

    // The same name under another parent is another customer.
    add.ParentListID = *s.file.Customers[0].ListID;
    const Response job = s.run(add);
    ASSERT_EQ(job.StatusCode, StatusOk);
    EXPECT_EQ(job.Detail.Customers[0].FullName, QStringLiteral("Smith:ACME"));
    EXPECT_TRUE(s.simulator.changed());
    // Running it again under Smith now clashes with the job just added.
    EXPECT_EQ(s.run(add).StatusCode, StatusNameInUse);
}

TEST(Simulator, UnknownCustomersTransactionsAndItemsAreRefused)
{
    Simulated s;
    EstimateAddRq estimate;
    estimate.CustomerListID = QStringLiteral("80000999-1");
    estimate.Lines.push_back(lineAdd(s.itemId("Electrician")));
    // An unknown customer id is StatusObjectNotFound.
    EXPECT_EQ(s.run(estimate).StatusCode, StatusObjectNotFound);
    estimate.CustomerListID.clear();
    // With the id cleared, the full name of a job finds the customer.
    estimate.CustomerFullName = QStringLiteral("Smith:Kitchen");
    EXPECT_EQ(s.run(estimate).StatusCode, StatusOk);

    EstimateAddRq badItem = estimate;
    badItem.Lines = {lineAdd(QStringLiteral("no-such-item"))};
    const Response r = s.run(badItem);
    // An unknown item on a line is its own code, not the one for a missing customer.
    EXPECT_EQ(r.StatusCode, StatusInvalidItemReference);
    EXPECT_NE(r.StatusCode, StatusObjectNotFound);

    EstimateModRq mod;
    mod.TxnID = QStringLiteral("no-such-estimate");
    EXPECT_EQ(s.run(mod).StatusCode, StatusObjectNotFound);
    // Only the one estimate that succeeded was stored.
    EXPECT_EQ(s.file.Estimates.size(), 1);
}

TEST(Simulator, AGroupLineExpandsIntoItsItemsWithLineIdsOfTheirOwn)
{
    Simulated s;
    EstimateAddRq add;
    // Customers[2] is Acme.
    add.CustomerListID = *s.file.Customers[2].ListID;
    // Rough-in holds 2 Electrician and 100 Wire, and the group quantity 3 multiplies both. That
    // gives 6 × 45 = 270 for labor and 300 feet of wire.
    add.Lines.push_back(EstimateGroupLineAdd{s.itemId("Rough-in"), 3.0});
    add.Lines.push_back(lineAdd(s.itemId("Wire 12/2"), 10.0, 0.5, QStringLiteral("Extra wire")));
    const Response r = s.run(add);
    ASSERT_EQ(r.StatusCode, StatusOk);
    const EstimateRet& e = *r.Detail.Estimate;
    ASSERT_EQ(e.GroupLines.size(), 1);
    const EstimateGroupLineRet& g = e.GroupLines[0];
    ASSERT_EQ(g.Lines.size(), 2);
    EXPECT_EQ(g.Lines[0].ItemListID, s.itemId("Electrician"));
    EXPECT_DOUBLE_EQ(g.Lines[0].Quantity, 6.0);
    EXPECT_DOUBLE_EQ(g.Lines[0].Amount, 270.0);
    EXPECT_DOUBLE_EQ(g.Lines[1].Quantity, 300.0);
    ASSERT_EQ(e.Lines.size(), 1);
    // The plain line is 10 × 0.5 = 5.
    EXPECT_DOUBLE_EQ(e.Lines[0].Amount, 5.0);
    // The group line, its two lines, the plain line and the transaction all get ids, and all five
    // differ.
    QStringList ids{g.TxnLineID, g.Lines[0].TxnLineID, g.Lines[1].TxnLineID, e.Lines[0].TxnLineID, e.TxnID};
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 5);
    // The stored estimate equals the one returned.
    EXPECT_EQ(*s.file.estimateByTxnId(e.TxnID), e);
}

TEST(Simulator, AStaleEditSequenceIsRefusedAndChangesNothing)
{
    Simulated s;
    EstimateAddRq add;
    add.CustomerListID = *s.file.Customers[0].ListID;
    // No rate is given, so the Electrician price of 45 is used.
    add.Lines.push_back(lineAdd(s.itemId("Electrician"), 1.0));
    const EstimateRet added = *s.run(add).Detail.Estimate;

    EstimateModRq mod;
    mod.TxnID = added.TxnID;
    mod.EditSequence = added.EditSequence;
    EstimateLineMod change;
    change.TxnLineID = added.Lines[0].TxnLineID;
    change.Desc = QStringLiteral("Changed");
    change.Quantity = 2.0;
    mod.Lines = {change};
    const Response first = s.run(mod);
    ASSERT_EQ(first.StatusCode, StatusOk);
    // The quantity changes to 2, and 2 × 45 = 90.
    EXPECT_DOUBLE_EQ(first.Detail.Estimate->Lines[0].Amount, 90.0);
    EXPECT_NE(first.Detail.Estimate->EditSequence, added.EditSequence);

    mod.Lines[0].Desc = QStringLiteral("Again");
    // The first change gave the estimate a new EditSequence, so sending the old one again is stale
    // and leaves "Changed" in place.
    const Response stale = s.run(mod);
    EXPECT_EQ(stale.StatusCode, StatusEditSequenceStale);
    EXPECT_EQ(s.file.estimateByTxnId(added.TxnID)->Lines[0].Desc, QStringLiteral("Changed"));

    ItemGroupModRq group;
    group.ListID = s.itemId("Rough-in");
    // The sample gives items "200", so "199" is stale. A successful change moves it to "201".
    group.EditSequence = QStringLiteral("199");
    group.ItemDesc = QStringLiteral("New");
    EXPECT_EQ(s.run(group).StatusCode, StatusEditSequenceStale);
    group.EditSequence = QStringLiteral("200");
    const Response changed = s.run(group);
    ASSERT_EQ(changed.StatusCode, StatusOk);
    EXPECT_EQ(changed.Detail.Items[0].ItemDesc, QStringLiteral("New"));
    EXPECT_EQ(changed.Detail.Items[0].EditSequence, QStringLiteral("201"));
}

TEST(Simulator, ItemQueriesListEveryKindOrOnlyGroups)
{
    Simulated s;
    const Response all = s.run(ItemQueryRq{});
    ASSERT_EQ(all.StatusCode, StatusOk);
    // Four items come back in file order: Electrician, Wire 12/2, State tax and Rough-in. Index 2
    // is the tax item with rate 8.25.
    EXPECT_EQ(all.Detail.Items.size(), 4);
    EXPECT_EQ(all.Detail.Items[2].TaxRateText(), QStringLiteral("8.25"));
    const Response groups = s.run(ItemGroupQueryRq{});
    ASSERT_EQ(groups.Detail.Items.size(), 1);
    EXPECT_EQ(groups.Detail.Items[0].ortype, ItemKind::Group);
    s.file.Items.clear();
    // With no items at all, the query is StatusNoMatch.
    EXPECT_EQ(s.run(ItemQueryRq{}).StatusCode, StatusNoMatch);
}

TEST(Simulator, EstimateLinesCarryMarkupTaxCodesAndTheSalesTaxItem)
{
    Simulated s;
    EstimateAddRq add;
    add.CustomerListID = *s.file.Customers[2].ListID;
    add.ItemSalesTaxListID = s.itemId("State tax");
    EstimateLineAdd line = lineAdd(s.itemId("Wire 12/2"), 2.0, 100.0, QStringLiteral("A material"));
    // 2 × 100 = 200, and a 10% markup gives 220.
    line.MarkupRatePercent = 10.0;
    line.SalesTaxCodeFullName = QStringLiteral("Tax");
    add.Lines.push_back(line);
    const Response r = s.run(add);
    ASSERT_EQ(r.StatusCode, StatusOk);
    const EstimateRet& e = *r.Detail.Estimate;
    EXPECT_EQ(e.ItemSalesTaxListID, s.itemId("State tax"));
    ASSERT_EQ(e.Lines.size(), 1);
    EXPECT_DOUBLE_EQ(e.Lines[0].Amount, 220.0);
    EXPECT_EQ(e.Lines[0].MarkupRatePercent, 10.0);
    EXPECT_EQ(e.Lines[0].SalesTaxCodeName, QStringLiteral("Tax"));
    // Only the US code field was set, so the Canadian one stays empty.
    EXPECT_TRUE(e.Lines[0].TaxCodeName.isEmpty());
    EXPECT_EQ(e.Lines[0].ItemFullName, QStringLiteral("Wire 12/2"));
    // What the file keeps reads back the same.
    EXPECT_EQ(*ParseCompanyFile(CompanyFileJson(s.file)).file, s.file);

    // A tax code or sales tax item the file does not hold is an invalid reference, never a
    // missing customer.
    struct Case {
        const char* what;
        std::function<void(EstimateAddRq&)> spoil;
    };
    // Each case spoils a copy of the valid request, so the cases do not build on one another.
    const Case cases[] = {
        {"unknown US code",
         [](EstimateAddRq& a) { std::get<EstimateLineAdd>(a.Lines[0]).SalesTaxCodeFullName = "GST"; }},
        {"unknown Canadian code",
         [](EstimateAddRq& a) { std::get<EstimateLineAdd>(a.Lines[0]).TaxCodeFullName = "S"; }},
        {"tax item not a sales tax", [&](EstimateAddRq& a) { a.ItemSalesTaxListID = s.itemId("Wire 12/2"); }},
        {"no such tax item", [](EstimateAddRq& a) { a.ItemSalesTaxListID = "nothing"; }},
    };
    for (const Case& c : cases) {
        EstimateAddRq bad = add;
        c.spoil(bad);
        EXPECT_EQ(s.run(bad).StatusCode, StatusInvalidItemReference) << c.what;
    }
    // Only the valid estimate was stored; all four spoiled ones added nothing.
    EXPECT_EQ(s.file.Estimates.size(), 1);
}

TEST(Simulator, GroupLinesAreChangedInsideTheirGroupAndTheRestStays)
{
    Simulated s;
    EstimateAddRq add;
    add.CustomerListID = *s.file.Customers[0].ListID;
    add.Lines.push_back(EstimateGroupLineAdd{s.itemId("Rough-in"), 1.0});
    const EstimateRet added = *s.run(add).Detail.Estimate;
    const EstimateGroupLineRet& g = added.GroupLines[0];
    EXPECT_EQ(g.Lines[0].ItemFullName, QStringLiteral("Electrician"));

    EstimateModRq mod;
    mod.TxnID = added.TxnID;
    mod.EditSequence = added.EditSequence;
    EstimateLineGroupMod groupMod;
    groupMod.TxnLineID = g.TxnLineID;
    EstimateLineMod labor;
    labor.TxnLineID = g.Lines[0].TxnLineID;
    labor.ItemListID = s.itemId("Electrician");
    labor.Desc = QStringLiteral("Electrician");
    // 3 × 50 = 150, and a 20% markup gives 180.
    labor.Quantity = 3.0;
    labor.Rate = 50.0;
    labor.MarkupRatePercent = 20.0;
    labor.SalesTaxCodeFullName = QStringLiteral("Non");
    groupMod.Lines = {labor};
    mod.GroupLines = {groupMod};
    const Response r = s.run(mod);
    ASSERT_EQ(r.StatusCode, StatusOk);
    const EstimateGroupLineRet& changed = r.Detail.Estimate->GroupLines[0];
    EXPECT_DOUBLE_EQ(changed.Lines[0].Amount, 180.0);
    EXPECT_EQ(changed.Lines[0].SalesTaxCodeName, QStringLiteral("Non"));
    // The group's wire line was not named in the change and stays as it was.
    EXPECT_EQ(changed.Lines[1], g.Lines[1]);

    // A line id of another group line or none at all is not found; a bad tax code is refused.
    EstimateModRq wrong = mod;
    // The latest EditSequence is used, so the refusals below come from the line id and the tax
    // code, not from staleness.
    wrong.EditSequence = r.Detail.Estimate->EditSequence;
    wrong.GroupLines[0].TxnLineID = QStringLiteral("no-such-line");
    EXPECT_EQ(s.run(wrong).StatusCode, StatusObjectNotFound);
    wrong.GroupLines[0].TxnLineID = g.TxnLineID;
    wrong.GroupLines[0].Lines[0].SalesTaxCodeFullName = QStringLiteral("Q");
    EXPECT_EQ(s.run(wrong).StatusCode, StatusInvalidItemReference);
}

TEST(Simulator, GroupQueriesNameTheItemsOfTheirLinesAndCustomersKeepTheirCompanyName)
{
    Simulated s;
    ItemGroupQueryRq query;
    query.ListIDList = {s.itemId("Rough-in")};
    const Response r = s.run(query);
    ASSERT_EQ(r.StatusCode, StatusOk);
    ASSERT_EQ(r.Detail.Items[0].Lines.size(), 2);
    // The response names each line's item, in the order of the group's lines.
    EXPECT_EQ(r.Detail.Items[0].LineItemFullNames,
              (QList<std::optional<QString>>{QStringLiteral("Electrician"), QStringLiteral("Wire 12/2")}));
    // The file itself keeps only the references.
    EXPECT_TRUE(s.file.itemByFullName("Rough-in")->LineItemFullNames.isEmpty());

    CustomerAddRq add;
    add.Name = QStringLiteral("Brand New");
    add.CompanyName = QStringLiteral("Brand New");
    ASSERT_EQ(s.run(add).StatusCode, StatusOk);
    EXPECT_EQ(s.file.Customers.last().CompanyName, QStringLiteral("Brand New"));
    // The company name survives a write to JSON and a read back.
    EXPECT_EQ(ParseCompanyFile(CompanyFileJson(s.file)).file->Customers.last().CompanyName,
              QStringLiteral("Brand New"));
}

// An estimate takes an id for itself and one for each line: when the counter cannot give them all,
// nothing of it is added and the counter stays.
TEST(Simulator, AnEstimateNeedingMoreIdsThanAreLeftIsRefused)
{
    // Two lines plus the estimate need 3 ids. With 0, 1 or 2 left the addition is refused. With 3
    // left, the counter goes from MaxNextId - 3 to exactly MaxNextId.
    for (const qint64 left : {0, 1, 2, 3}) {
        Simulated s;
        s.file.NextId = MaxNextId - left;
        EstimateAddRq add;
        // Customers[2] is Acme.
        add.CustomerListID = *s.file.Customers[2].ListID;
        add.Lines.push_back(lineAdd(s.itemId("Wire 12/2"), 10.0));
        add.Lines.push_back(lineAdd(s.itemId("Electrician"), 2.0));
        const qsizetype estimates = s.file.Estimates.size();
        const Response r = s.run(add);
        if (left >= 3) {
            EXPECT_EQ(r.StatusCode, StatusOk) << left;
            EXPECT_EQ(s.file.NextId, MaxNextId) << left;
            continue;
        }
        EXPECT_EQ(r.StatusCode, StatusSaveFailed) << left;
        EXPECT_EQ(r.StatusSeverity, QStringLiteral("Error")) << left;
        EXPECT_EQ(r.StatusMessage,
                  QStringLiteral("Unable to add to the company file: no record ids are left"));
        EXPECT_FALSE(r.Detail.Estimate) << left;
        EXPECT_EQ(s.file.Estimates.size(), estimates) << left;
        EXPECT_EQ(s.file.NextId, MaxNextId - left) << left;
        // A refused estimate leaves the simulator unchanged as well as the counter.
        EXPECT_FALSE(s.simulator.changed()) << left;
    }
}
