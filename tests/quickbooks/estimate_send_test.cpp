// The bid as an estimate in line mode: memo, date, sales tax item, lines with their markups and
// tax codes by country, the tax allowance and commissions, missing items, and the customer found,
// added or marked unknown.
#include "estimate_send_fixture.h"

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::EstimateSendFixture;
using qbsdk::ItemKind;

namespace {

// Each test starts with the bid's customer linked to the first customer of the company file, so
// the send finds it by ListID instead of adding it.
class EstimateSendTest : public EstimateSendFixture {
protected:
    EstimateSendTest()
    {
        smith = company().Customers[0].ListID.value();
        customer(QStringLiteral("Smith"), smith, QStringLiteral("Smith"));
    }
    QString smith;
};

TEST_F(EstimateSendTest, AUsBidBecomesMemoSalesTaxItemAndSectionLines)
{
    const QString material = item(ItemKind::NonInventory, "A material");
    const QString labor = item(ItemKind::Service, "A labor");
    // The 5 % item matches the 0.05 tax on all (ETAXI 1) and is the one named; the 7 % item is
    // present but not chosen.
    const QString tax = item(ItemKind::SalesTax, "Sales tax 5", 5.0);
    item(ItemKind::SalesTax, "Sales tax 7", 7.0);
    section("A", 100, 50, 100, 50);
    // A 10 % markup with OTAXI 0 reaches both lines as a MarkupRatePercent of 10, while each Rate
    // stays at the section's cost.
    other({.type = 3, .desc = "Markup", .price = 0.1, .otaxi = 0});
    other({.type = 2, .desc = "Sales tax", .price = 0.05, .etaxi = 1});
    EstimateSendInput in = input();
    in.BidDescription = QStringLiteral("Kitchen remodel");
    // When the send fails, the assertion prints the box texts joined by |.
    ASSERT_TRUE(send(in)) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    // The memo is a fixed prefix, then the number caption and text, then the bid description.
    EXPECT_EQ(e->Memo, QStringLiteral("CW Bid No. 1042 Kitchen remodel"));
    EXPECT_EQ(e->TxnDate, QStringLiteral("2026-03-09"));
    EXPECT_EQ(e->CustomerListID, smith);
    EXPECT_EQ(e->ItemSalesTaxListID, tax);
    ASSERT_EQ(e->Lines.size(), 2);
    // Section A becomes a material line and a labor line, matched to the items named A material
    // and A labor.
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "A labor"}));
    EXPECT_EQ(e->Lines[0].ItemListID, material);
    EXPECT_EQ(e->Lines[0].Rate, 100.0);
    EXPECT_EQ(e->Lines[0].MarkupRatePercent, 10.0);
    EXPECT_EQ(e->Lines[0].SalesTaxCodeName, QStringLiteral("Tax"));
    EXPECT_EQ(e->Lines[1].ItemListID, labor);
    EXPECT_EQ(e->Lines[1].Rate, 50.0);
    EXPECT_EQ(e->Lines[1].MarkupRatePercent, 10.0);
    EXPECT_EQ(e->Lines[1].SalesTaxCodeName, QStringLiteral("Tax"));
    EXPECT_EQ(sender->EstimateTxnId, e->TxnID);
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Found existing customer")));
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Processing request for Smith")));
}

// The whole tax is in the allowance line, so no sales tax item is named to charge it again.
TEST_F(EstimateSendTest, AMaterialsOnlyTaxBecomesANotTaxableAllowanceLine)
{
    item(ItemKind::NonInventory, "A material");
    item(ItemKind::NonInventory, "taxallowance");
    item(ItemKind::SalesTax, "Sales tax 7", 7.0);
    // 1,000 of taxable material under a 7 % tax on materials alone (ETAXI 3) gives an allowance
    // line of 70.00 at quantity 1.
    section("A", 1000, 0, 1000, 0);
    other({.type = 2, .desc = "Materials tax", .price = 0.07, .etaxi = 3});
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->ItemSalesTaxListID.isEmpty());
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "Tax allowance"}));
    EXPECT_EQ(e->Lines[1].Rate, 70.0);
    EXPECT_EQ(e->Lines[1].Quantity, 1.0);
    for (const qbsdk::EstimateLineRet& line : e->Lines)
        EXPECT_EQ(line.SalesTaxCodeName, QStringLiteral("Non")) << line.Desc.toStdString();
}

// The sales tax item is the one of the tax on all; the tax on materials alone is the allowance.
TEST_F(EstimateSendTest, ATaxOnAllNamesTheTaxItemBesideTheAllowanceAndAnEmptySectionGivesNoLine)
{
    item(ItemKind::NonInventory, "A material");
    item(ItemKind::Service, "A labor");
    item(ItemKind::NonInventory, "taxallowance");
    item(ItemKind::SalesTax, "Sales tax 7", 7.0);
    const QString tax = item(ItemKind::SalesTax, "Sales tax 5", 5.0);
    // Of 500 material and 200 labor only the 500 of material is taxable; the empty section gives
    // no line at all.
    section("A", 500, 200, 500, 0);
    section("Empty", 0, 0, 0, 0);
    other({.type = 2, .desc = "State", .price = 0.05, .etaxi = 1});
    // The 2 % on the 500 of taxable material is the 10.00 allowance; the 5 % on all picks the 5 %
    // item even though the 7 % one was made first.
    other({.type = 2, .desc = "Materials only", .price = 0.02, .etaxi = 3});
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ItemSalesTaxListID, tax);
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "A labor", "Tax allowance"}));
    // Labor without a taxable amount is not taxable, whatever the bid's taxes.
    const QStringList codes{e->Lines[0].SalesTaxCodeName, e->Lines[1].SalesTaxCodeName,
                            e->Lines[2].SalesTaxCodeName};
    EXPECT_EQ(codes, QStringList({"Tax", "Non", "Non"}));
    EXPECT_EQ(e->Lines[2].Rate, 10.0);
}

TEST_F(EstimateSendTest, ACanadianBidGoesByLineTaxCodesWithoutASalesTaxItem)
{
    // Country 0 makes the host a Canadian installation and makes input() send the code CA.
    state.Country = 0;
    item(ItemKind::NonInventory, "A material");
    item(ItemKind::Service, "A labor");
    item(ItemKind::NonInventory, "Freight");
    section("A", 100, 50, 100, 50);
    // Freight is type 1 and goes at its price for the bid's quantity, 20 × 2, named with " as
    // materials".
    other({.type = 1, .desc = "Freight", .price = 20, .qty = 2});
    other({.type = 2, .desc = "GST", .price = 0.05, .etaxi = 1});
    // GST on all with a PST of ETAXI 4 codes the material and freight lines S and the labor line
    // G, in TaxCodeName rather than SalesTaxCodeName.
    other({.type = 2, .desc = "PST", .price = 0.08, .etaxi = 4});
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->ItemSalesTaxListID.isEmpty());
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "A labor", "Freight as materials"}));
    const QStringList codes{e->Lines[0].TaxCodeName, e->Lines[1].TaxCodeName, e->Lines[2].TaxCodeName};
    EXPECT_EQ(codes, QStringList({"S", "G", "S"}));
    for (const qbsdk::EstimateLineRet& line : e->Lines)
        EXPECT_TRUE(line.SalesTaxCodeName.isEmpty());
    EXPECT_EQ(e->Lines[2].Quantity, 2.0);
    EXPECT_EQ(e->Lines[2].Rate, 20.0);
}

TEST_F(EstimateSendTest, MissingItemsAreAllNamedAndNothingIsSent)
{
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 0, 0);
    // Type 0 items with no matching item: each is named in its own box before the summary box, and
    // no estimate is added.
    other({.type = 0, .desc = "Permit"});
    other({.type = 0, .desc = "Dumpster", .price = 300});
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(),
              QStringList({"No QB non-service item match for Permit",
                           "No QB non-service item match for Dumpster", "Not all QB items were found"}));
    EXPECT_FALSE(estimate());
    EXPECT_EQ(calls().count(QStringLiteral("DoRequests")), 2); // the customer look-up and the items
}

TEST_F(EstimateSendTest, SecondMissingSectionIsNotReportedAndAMissingTaxItemStopsFirst)
{
    item(ItemKind::NonInventory, "Unrelated");
    // Neither section has an item of its name, yet only A is named and B is not reported.
    section("A", 100, 0, 0, 0);
    section("B", 100, 0, 0, 0);
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(),
              QStringList({"No QB non-service item match for A", "Not all QB items were found"}));

    boxes.clear();
    // With a 6.25 % tax and no sales tax item of that rate, only the tax box appears, and the
    // missing section is not reported.
    other({.type = 2, .desc = "Tax", .price = 0.0625, .etaxi = 1});
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(), QStringList({"No QB sales tax item match for tax rate of 0.0625"}));
}

TEST_F(EstimateSendTest, MarkupsCommissionsAndTheExemptionOfGeneralItems)
{
    item(ItemKind::NonInventory, "A material");
    item(ItemKind::Service, "A labor");
    item(ItemKind::Service, "Sales commission");
    item(ItemKind::Service, "Finder");
    item(ItemKind::NonInventory, "Permit");
    // Neither amount is taxable; the 100 of material and the 200 of labor carry the markups.
    section("A", 100, 200, 0, 0);
    other({.type = 4, .desc = "Sales commission", .price = 0.025, .otaxi = 1});
    other({.type = 0, .desc = "Permit", .price = 50});
    // Overhead, 10 % with OPIGGY set, and Labor extra, 5 % with OTAXI 1, give 10 % on the material
    // line and 15 % on the labor line.
    other({.type = 3, .desc = "Overhead", .price = 0.1, .otaxi = 0, .opiggy = true});
    other({.type = 3, .desc = "Labor extra", .price = 0.05, .otaxi = 1});
    // Finder is a fixed commission of 75 with OTAXI 0, sent as a labor line at that rate.
    other({.type = 4, .desc = "Finder", .price = 75, .otaxi = 0});
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_EQ(lineDescs(e->Lines), QStringList({"A material", "A labor", "Permit as materials",
                                                "2.5% Sales commission as labor", "Finder as labor"}));
    EXPECT_EQ(e->Lines[0].MarkupRatePercent, 10.0);
    EXPECT_DOUBLE_EQ(*e->Lines[1].MarkupRatePercent, 15.0);
    EXPECT_EQ(e->Lines[2].MarkupRatePercent, 0.0); // exempt, though the markup came after it
    // 2.5 % of the cost lines with their markups: 110 + 230 + 50.
    EXPECT_DOUBLE_EQ(e->Lines[3].Rate, 9.75);
    EXPECT_EQ(e->Lines[4].Rate, 75.0);
    // Both commission lines are coded Non.
    for (int i : {3, 4})
        EXPECT_EQ(e->Lines[i].SalesTaxCodeName, QStringLiteral("Non"));
}

TEST_F(EstimateSendTest, TheOtherItemsSortChoiceOrdersTheirLines)
{
    item(ItemKind::NonInventory, "Permit");
    item(ItemKind::NonInventory, "Dumpster");
    item(ItemKind::Service, "Cleanup");
    other({.type = 0, .desc = "Permit", .price = 1});
    other({.type = 1, .desc = "Dumpster", .price = 2});
    other({.type = 0, .desc = "Cleanup", .price = 3, .labor = true});
    // Sort 0 keeps the order of entry, 1 puts the type-0 items before the type-1 one, and 2 orders
    // by description; Cleanup has LABOR set and so goes as labor.
    const std::pair<int, QStringList> cases[] = {
        {0, {"Permit as materials", "Dumpster as materials", "Cleanup as labor"}},
        {1, {"Permit as materials", "Cleanup as labor", "Dumpster as materials"}},
        {2, {"Cleanup as labor", "Dumpster as materials", "Permit as materials"}},
    };
    for (const auto& [sortBy, descs] : cases) {
        EstimateSendInput in = input();
        in.otherSortBy = sortBy;
        // Each pass adds a new estimate, and estimate() reads the newest.
        ASSERT_TRUE(send(in));
        EXPECT_EQ(lineDescs(estimate()->Lines), descs) << sortBy;
    }
}

TEST_F(EstimateSendTest, AnUnknownCustomerIsAddedWithItsFieldsAndFoundByListIdNextTime)
{
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 100, 0);
    // Added after the fixture's customer, this record without a LISTID is the current one, so it
    // is the bid's customer and has to be added to the company file.
    add(data.CompanyTable, [](TableComponent& t) {
        t.setInteger("CID", 77);
        t.setText("NAME", "Brown & Sons");
        t.setText("ADDR1", "12 Elm St");
        t.setText("ADDR2", "Unit 4");
        t.setText("CITY", "Dayton");
        t.setText("STATE", "OH");
        t.setText("POSTAL", "45402");
        t.setText("COUNTRY", "USA");
        t.setText("ADDR3", "Yard 2");
        t.setText("CITY2", "Xenia");
        t.setText("STATE2", "OH");
        t.setText("POSTAL2", "45385");
        t.setText("PHONE1", "555-0101");
        t.setText("PHONE2", "555-0102");
        t.setText("FAX", "555-0103");
        t.setText("EMAIL1", "office@brown.test");
        t.setText("CONTACT1", "Ann Brown");
        t.setText("CONTACT2", "Bob Brown");
        t.setNumber("UPDATE", 1);
    });
    ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
    const qbsdk::CustomerRet added = company().Customers.last();
    EXPECT_EQ(added.Name, QStringLiteral("Brown & Sons"));
    EXPECT_EQ(added.CompanyName, QStringLiteral("Brown & Sons"));
    // The bill address takes ADDR1, ADDR2, CITY, STATE, POSTAL and COUNTRY under the customer's
    // name; the ship address takes ADDR3, CITY2, STATE2 and POSTAL2, with no second line and no
    // country.
    EXPECT_EQ(*added.BillAddress,
              (qbsdk::Address{"Brown & Sons", "12 Elm St", "Unit 4", "Dayton", "OH", "", "45402", "USA"}));
    EXPECT_EQ(*added.ShipAddress,
              (qbsdk::Address{"Brown & Sons", "Yard 2", "", "Xenia", "OH", "", "45385", ""}));
    EXPECT_EQ(added.Phone, QStringLiteral("555-0101"));
    EXPECT_EQ(added.AltPhone, QStringLiteral("555-0102"));
    EXPECT_EQ(added.Fax, QStringLiteral("555-0103"));
    EXPECT_EQ(added.Email, QStringLiteral("office@brown.test"));
    EXPECT_EQ(added.Contact, QStringLiteral("Ann Brown"));
    EXPECT_EQ(added.AltContact, QStringLiteral("Bob Brown"));
    // After the add the record is linked: LISTID, FULLNAME and S3 name the new customer, and
    // UPDATE has been raised.
    TableComponent& c = data.CompanyTable;
    EXPECT_EQ(c.integer("CID"), 77);
    EXPECT_EQ(c.text("LISTID"), *added.ListID);
    EXPECT_EQ(c.text("FULLNAME"), QStringLiteral("Brown & Sons"));
    EXPECT_TRUE(c.boolean("S3"));
    EXPECT_GT(c.number("UPDATE"), 1);
    EXPECT_EQ(estimate()->CustomerListID, *added.ListID);
    EXPECT_TRUE(statusTexts.contains({1, QStringLiteral("Brown & Sons customer added to QB")}));
    // The dialog gives the customer's name in upper case.
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Adding customer BROWN & SONS to QuickBooks")));

    // A second send finds the now linked customer by its ListID: no customer is added, and one
    // more estimate is.
    const qsizetype customers = company().Customers.size();
    dialogTexts.clear();
    ASSERT_TRUE(send(input()));
    EXPECT_EQ(company().Customers.size(), customers);
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Found existing customer")));
    EXPECT_EQ(company().Estimates.size(), 2);
}

TEST_F(EstimateSendTest, ACanadianCustomerGetsProvincesAndATakenNameKeepsAMergedIdentity)
{
    state.Country = 0;
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 100, 0);
    // Only a name and two state fields; in Canada STATE and STATE2 go to the addresses' Province,
    // and State stays empty.
    add(data.CompanyTable, [](TableComponent& t) {
        t.setText("NAME", "Tremblay");
        t.setText("STATE", "QC");
        t.setText("STATE2", "ON");
    });
    ASSERT_TRUE(send(input()));
    const qbsdk::CustomerRet added = company().Customers.last();
    EXPECT_EQ(added.BillAddress->Province, QStringLiteral("QC"));
    EXPECT_TRUE(added.BillAddress->State.isEmpty());
    EXPECT_EQ(added.ShipAddress->Province, QStringLiteral("ON"));

    // The same name again, with a stale link: QuickBooks refuses the name, and the box says why.
    data.CompanyTable.edit();
    data.CompanyTable.setText("LISTID", "");
    data.CompanyTable.post();
    boxes.clear();
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(), QStringList({"Try import / merging Quickbook customers to Costrel Works"}));
    EXPECT_TRUE(dialogTexts.contains(QStringLiteral("Failed to add customer")));
}

TEST_F(EstimateSendTest, A3120OnTheAddUnlinksOnlyTheCustomerItWasSentFor)
{
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 100, 0);
    // The estimate add answers with the not-found status, and the bid's record is then unlinked:
    // S3, LISTID and FULLNAME are cleared and UPDATE is raised.
    sdk.host.Faults[QStringLiteral("EstimateAdd")] = qbsdk::StatusObjectNotFound;
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(),
              QStringList({"Try again, Quickbooks customer has been marked as unknown to Costrel Works"}));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Quickbooks customer not found"));
    EXPECT_EQ(dialogTexts.last(), QStringLiteral("Customer not found"));
    TableComponent& c = data.CompanyTable;
    EXPECT_FALSE(c.boolean("S3"));
    EXPECT_TRUE(c.text("LISTID").isEmpty());
    EXPECT_TRUE(c.text("FULLNAME").isEmpty());
    EXPECT_GT(c.number("UPDATE"), 1);

    // A customer picked from the list that the record does not name leaves the record alone.
    c.edit();
    c.setText("LISTID", smith);
    c.setText("FULLNAME", "Smith");
    c.setBoolean("S3", true);
    c.setNumber("UPDATE", 1);
    c.post();
    boxes.clear();
    EstimateSendInput in = input();
    // A manually chosen customer, the third of the company file, differs from the record's ListID;
    // the fault is still set, so the add fails again but leaves the record's link and UPDATE as
    // they were.
    in.manualCustomer = true;
    in.selected = 2;
    in.selectedFullName = QStringLiteral("Acme");
    in.selectedListId = *company().Customers[2].ListID;
    EXPECT_FALSE(send(in));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Quickbooks customer not found"));
    EXPECT_EQ(c.text("LISTID"), smith);
    EXPECT_TRUE(c.boolean("S3"));
    EXPECT_EQ(c.number("UPDATE"), 1);
}

TEST_F(EstimateSendTest, ACustomerTheCompanyFileCouldNotSaveIsNotLinked)
{
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 100, 0);
    add(data.CompanyTable, [](TableComponent& t) {
        t.setInteger("CID", 77);
        t.setText("NAME", "Brown & Sons");
        t.setNumber("UPDATE", 1);
    });
    const qbsdk::CompanyFile before = company();
    // A failed save of the company file after the customer add gives an error box with the file
    // path, writes no link to the record, adds no status line and leaves the file as before.
    sdk.host.Faults[QStringLiteral("SaveCompanyFile")] = 1;
    EXPECT_FALSE(send(input()));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("QuickBooks error"));
    EXPECT_EQ(boxes.shown()[0].text,
              "Unable to save the company file: " + companyPath + ": the disk refused the write (simulated)");
    TableComponent& c = data.CompanyTable;
    // The record is reread from the table before its fields are checked.
    c.refresh();
    ASSERT_TRUE(c.locate("CID", std::int64_t(77)));
    EXPECT_EQ(c.text("LISTID"), QString());
    EXPECT_EQ(c.text("FULLNAME"), QString());
    EXPECT_EQ(c.number("UPDATE"), 1);
    EXPECT_FALSE(statusTexts.contains({1, QStringLiteral("Brown & Sons customer added to QB")}));
    EXPECT_EQ(company(), before);
}

TEST_F(EstimateSendTest, OtherAnswersOfTheAddAreReported)
{
    item(ItemKind::NonInventory, "A material");
    section("A", 100, 0, 100, 0);
    // Any other add status gives a general QuickBooks error box and leaves the record linked, with
    // S3 still set.
    sdk.host.Faults[QStringLiteral("EstimateAdd")] = 3175;
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("QuickBooks error"));
    EXPECT_EQ(dialogTexts.last(), QStringLiteral("Rsp error 3"));
    EXPECT_TRUE(data.CompanyTable.boolean("S3"));

    boxes.clear();
    // Assigning the whole map drops the earlier fault, so only StatusNoMatch comes back, with its
    // own box text.
    sdk.host.Faults = {{QStringLiteral("EstimateAdd"), qbsdk::StatusNoMatch}};
    EXPECT_FALSE(send(input()));
    EXPECT_EQ(boxes.texts(), QStringList({"No QuickBooks items were found"}));

    // A send that fails without a word still says why.
    boxes.clear();
    // A failing DoRequests shows no box, yet the sender keeps a failure text and reports that no
    // box was shown.
    sdk.host.Faults = {{QStringLiteral("DoRequests"), 1}};
    EXPECT_FALSE(send(input()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(sender->failure().isEmpty());
    EXPECT_FALSE(sender->boxShown());
}

} // namespace
