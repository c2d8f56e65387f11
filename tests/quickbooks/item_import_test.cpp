// "Import QuickBooks items": catalog rows made from the items of the chosen kind, updated in place
// on a second import, with the counts that the dialog shows.
#include "quickbooks_fixture.h"

#include "catalog/cost_basis.h"
#include "quickbooks/field_text.h"
#include "quickbooks/item_import.h"

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::QuickBooksFixture;
using qbsdk::ItemKind;
using qbsdk::ItemRet;

namespace {

// Runs the QuickBooks item import for one item kind at a time against a company file the tests
// rewrite between runs. Each run writes catalog rows (rates and labor, parts, other items,
// assemblies and their part lines) and leaves the new and duplicate counts on the importer. A
// second import of the same item updates its rows in place instead of adding rows. Values too
// large for a catalog field refuse that one item. Connection faults, an empty company file and a
// failed version check each end the run in their own way.
class ItemImportTest : public QuickBooksFixture {
protected:
    // The import writes into these tables, so they must be open before any run.
    ItemImportTest()
    {
        for (TableComponent* t :
             {&data.PartsTable, &data.LaborTable, &data.RatesTable, &data.OtherTable, &data.IPartsTable})
            t->open();
    }
    // Sets the item kind and whether the sales side is priced, then runs the import and returns
    // its result.
    bool run(int choice, bool useSales = false)
    {
        importer.ItemType = choice;
        importer.UseSales = useSales;
        return importer.ImportQBItemsClick();
    }
    // The named item must be present in f.
    ItemRet& item(qbsdk::CompanyFile& f, const QString& name) { return *f.itemByFullName(name); }
    // Gives only a kind, a new ListID from f and a name; the caller fills in prices and appends
    // it.
    ItemRet newItem(qbsdk::CompanyFile& f, ItemKind kind, const QString& name)
    {
        ItemRet i;
        i.ortype = kind;
        i.ListID = f.NewListId();
        i.Name = name;
        return i;
    }
    QuickBooksItemImport importer{link};
};

TEST_F(ItemImportTest, AServiceItemGivesARateAndALaborItemAndARepeatUpdatesTheRateOnly)
{
    ASSERT_TRUE(run(ServiceToLabor));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("1 New service items imported"));
    EXPECT_EQ(importer.DuplicateItemsText(), QString());
    auto rates = rows(data.RatesTable2);
    auto labor = rows(data.LaborTable3);
    ASSERT_EQ(rates.size(), 1u);
    ASSERT_EQ(labor.size(), 1u);
    // The labor row is tied to the QuickBooks item by this ListID.
    const QString listId = *company().itemByFullName("Electrician")->ListID;
    EXPECT_EQ(rates[0]["DESC"].toString(), QStringLiteral("Electrician"));
    EXPECT_DOUBLE_EQ(rates[0]["RATE"].toDouble(), 45.0);
    // The labor item reaches its rate through RATEID, not by a copy of the rate.
    EXPECT_EQ(labor[0]["RATEID"], rates[0]["RATEID"]);
    EXPECT_EQ(labor[0]["ITEMLID"].toString(), listId);
    EXPECT_DOUBLE_EQ(labor[0]["HOURS"].toDouble(), 1.0);
    EXPECT_FALSE(labor[0]["S3"].toBool());
    // The code is the item name upper-cased.
    EXPECT_EQ(labor[0]["CODE"].toString(), QStringLiteral("ELECTRICIAN"));
    EXPECT_EQ(labor[0]["DESC"].toString(), QStringLiteral("Electrical work"));
    EXPECT_EQ(labor[0]["ORGID"].toLongLong(), 4242);

    qbsdk::CompanyFile f = company();
    // Changing only the price in QuickBooks lets the second import show what an update touches.
    item(f, "Electrician").ORSalesPurchase.SalesOrPurchase->Price = 50.0;
    writeCompany(f);
    ASSERT_TRUE(run(ServiceToLabor));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("0 New service items imported"));
    EXPECT_EQ(importer.DuplicateItemsText(), QStringLiteral("1 duplicate service items found and updated"));
    auto ratesAfter = rows(data.RatesTable2);
    ASSERT_EQ(ratesAfter.size(), 1u);
    EXPECT_DOUBLE_EQ(ratesAfter[0]["RATE"].toDouble(), 50.0);
    // Apart from RATE and UPDATE, the second import leaves the rate row and the labor row as they
    // were.
    ratesAfter[0]["RATE"] = rates[0]["RATE"];
    ratesAfter[0]["UPDATE"] = rates[0]["UPDATE"];
    EXPECT_EQ(ratesAfter, rates);
    EXPECT_EQ(rows(data.LaborTable3), labor);
}

TEST_F(ItemImportTest, TwoServiceItemsAtOnePriceGetARateEach)
{
    qbsdk::CompanyFile f = company();
    ItemRet second = item(f, "Electrician");
    second.ListID = f.NewListId();
    second.Name = QStringLiteral("Helper");
    // A second service item at the same price as Electrician.
    f.Items.append(second);
    writeCompany(f);
    ASSERT_TRUE(run(ServiceToLabor));
    // Rates are not shared by price: each service item gets its own rate row and labor row.
    EXPECT_EQ(rows(data.RatesTable2).size(), 2u);
    EXPECT_EQ(rows(data.LaborTable3).size(), 2u);
}

TEST_F(ItemImportTest, ASalesTaxItemBecomesATaxOtherItem)
{
    // The version check reads this open state and item type.
    link.ImportDialog = {true, SalesTaxToOther};
    ASSERT_TRUE(run(SalesTaxToOther));
    auto other = rows(data.OtherTable2);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0]["PRICE"].toDouble(), 0.0825);
    EXPECT_EQ(other[0]["ETAXI"].toInt(), 1);
    EXPECT_EQ(other[0]["OTAXI"].toInt(), 0);
    EXPECT_DOUBLE_EQ(other[0]["QTY"].toDouble(), 1.0);
    // A type 2 other item with ETAXI 1 is the form the estimate side reads as sales tax.
    EXPECT_EQ(other[0]["TYPE"].toInt(), 2);
    EXPECT_EQ(other[0]["DESC"].toString(), QStringLiteral("State tax"));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("1 New sales tax items imported"));
    // The request went out for version 2.0 while the dialog is open on sales tax items.
    sdk.host.Installation.AcceptedVersions = {QStringLiteral("1.0")};
    state.QuickBooksSettings.Verified = false;
    boxes.clear();
    EXPECT_FALSE(run(SalesTaxToOther));
    // The 2.0 request is refused, so the import stops with this message and returns false.
    EXPECT_EQ(boxes.texts(), QStringList{"US QuickBooks 2003 or later is required by Costrel Works"});
}

TEST_F(ItemImportTest, PartsGetFreshRecordsTheirCostBasisAndSalesOrPurchasePrices)
{
    // A soft-deleted part with unit fields of its own stays as it is.
    add(data.PartsTable3, [](TableComponent& t) {
        t.setInteger("PARTID", 77);
        t.setBoolean("DELETEDX", true);
        t.setInteger("LENTYPE", 3);
        t.setBoolean("METRIC", true);
        t.setText("ITEMLID", "");
    });
    qbsdk::CompanyFile f = company();
    // A zero purchase cost and a sales price of 12 make the result depend on UseSales.
    item(f, "Wire 12/2").PurchaseCost = 0.0;
    item(f, "Wire 12/2").SalesPrice = 12.0;
    writeCompany(f);
    ASSERT_TRUE(run(InventoryToParts));
    // Without UseSales the zero-cost item gives no new part.
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("0 New inventory items imported"));
    ASSERT_TRUE(run(InventoryToParts, true));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("1 New inventory items imported"));
    auto parts = rows(data.PartsTable3);
    ASSERT_EQ(parts.size(), 2u);
    // The deleted row stays as it was and is not reused: the new part gets another PARTID.
    EXPECT_TRUE(parts[0]["DELETEDX"].toBool());
    EXPECT_EQ(parts[0]["PARTID"].toLongLong(), 77);
    auto& part = parts[1];
    EXPECT_DOUBLE_EQ(part["PRICE"].toDouble(), 12.0);
    EXPECT_EQ(part["TYPE"].toInt(), 2);
    EXPECT_EQ(part["TYPESTR"].toString(), catalog::CostBasisMarker);
    // The unit fields of a new part come from the cost basis units of its type 2.
    const catalog::CostBasisUnits units = catalog::CostBasisUnitsOf(2);
    EXPECT_EQ(part["LENTYPE"].toInt(), units.lengthType);
    EXPECT_EQ(part["WEITYPE"].toInt(), units.weightType);
    EXPECT_EQ(part["METRIC"].toBool(), units.metric);
    EXPECT_EQ(part["VOLTYPE"].toInt(), 0);
    EXPECT_TRUE(part["S3"].toBool());
    EXPECT_EQ(part["RN"].toInt(), 2);
    EXPECT_NE(part["PARTID"].toLongLong(), 77);

    // A non-inventory item priced as a percentage has no price and is passed over.
    f = company();
    ItemRet percent = newItem(f, ItemKind::NonInventory, QStringLiteral("Markup line"));
    // A price of nullopt with a percentage of 10 leaves the item without a price.
    percent.ORSalesPurchase.SalesOrPurchase = qbsdk::SalesOrPurchase{QStringLiteral("x"), std::nullopt, 10.0};
    f.Items.append(percent);
    ItemRet both = newItem(f, ItemKind::OtherCharge, QStringLiteral("Delivery"));
    both.ORSalesPurchase.SalesAndPurchase =
        qbsdk::SalesAndPurchase{QStringLiteral("Sell"), QStringLiteral("Buy"), 30.0, 20.0};
    f.Items.append(both);
    writeCompany(f);
    ASSERT_TRUE(run(NonInventoryToParts));
    // The percentage-priced item is passed over, so no non-inventory part is added.
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("0 New non-inventory items imported"));
    ASSERT_TRUE(run(OtherChargeToParts));
    auto after = rows(data.PartsTable3);
    ASSERT_EQ(after.size(), 3u);
    // Without UseSales the purchase side is taken: cost 20 and description "Buy".
    EXPECT_DOUBLE_EQ(after[2]["PRICE"].toDouble(), 20.0);
    EXPECT_EQ(after[2]["DESC"].toString(), QStringLiteral("Buy"));
}

TEST_F(ItemImportTest, AnAssemblyImportedTwiceUpdatesItsOwnLinesWhateverTheViewShows)
{
    qbsdk::CompanyFile f = company();
    const QString wire = *item(f, "Wire 12/2").ListID;
    ItemRet extra = newItem(f, ItemKind::Inventory, QStringLiteral("Box"));
    extra.PurchaseCost = 2.0;
    f.Items.append(extra);
    ItemRet assembly = newItem(f, ItemKind::InventoryAssembly, QStringLiteral("Outlet"));
    assembly.SalesDesc = QStringLiteral("Outlet installed");
    assembly.Lines = {{wire, 10.0},
                      {item(f, "Electrician").ListID, 1.0},
                      {extra.ListID, 1.0},
                      {std::nullopt, 1.0},
                      {extra.ListID, std::nullopt}};
    f.Items.append(assembly);
    writeCompany(f);
    // Parts are imported first, so the assembly's lines can find their parts.
    ASSERT_TRUE(run(InventoryToParts));
    ASSERT_TRUE(run(AssembliesToAssemblies));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("1 New inventory assemblies imported"));
    // The service item and the two lines without an item or a quantity are missing.
    EXPECT_EQ(importer.Counts.MissingLineCount, 3);
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("3 assembly line items not found"));
    EXPECT_EQ(boxes.shown().last().caption, QStringLiteral("Incomplete inventory assembly import"));
    auto assemblies = rows(data.AssyTable2);
    ASSERT_EQ(assemblies.size(), 1u);
    EXPECT_EQ(assemblies[0]["DESC"].toString(), QStringLiteral("Outlet installed"));
    const std::int64_t outletId = assemblies[0]["ASSYID"].toLongLong();
    // Only the wire line and the box line found a part.
    ASSERT_EQ(rows(data.IPartsTable2).size(), 2u);

    // Another assembly with a line of the same part; the view stands on it and hides Outlet.
    add(data.AssyTable2, [](TableComponent& t) {
        t.setInteger("ASSYID", 555);
        t.setText("DESC", "Other");
    });
    std::int64_t partOfWire = 0;
    for (auto& p : rows(data.PartsTable3))
        if (p["ITEMLID"].toString() == wire)
            partOfWire = p["PARTID"].toLongLong();
    // The other assembly uses the same wire part, with a quantity of 4.
    add(data.IPartsTable2, [&](TableComponent& t) {
        t.setInteger("IPARTID", 9001);
        t.setInteger("ASSYID", 555);
        t.setInteger("PARTID", partOfWire);
        t.setNumber("QTY", 4);
    });
    // The view now shows only assembly 555, so Outlet is not on screen when it is updated.
    data.AssyTable.setFilter("ASSYID = 555");
    data.AssyTable.setFiltered(true);

    f = company();
    f.itemByFullName("Outlet")->Lines[0].Quantity = 25.0;
    writeCompany(f);
    boxes.clear();
    // The re-import finds Outlet again and updates only its own lines.
    ASSERT_TRUE(run(AssembliesToAssemblies));
    EXPECT_EQ(importer.DuplicateItemsText(), QStringLiteral("1 duplicate assemblies found and updated"));
    EXPECT_EQ(rows(data.AssyTable2).size(), 2u);
    auto lines = rows(data.IPartsTable2);
    // The two Outlet lines and the line of assembly 555, with no duplicates added.
    ASSERT_EQ(lines.size(), 3u);
    for (auto& line : lines) {
        if (line["ASSYID"].toLongLong() == 555)
            EXPECT_DOUBLE_EQ(line["QTY"].toDouble(), 4.0);
        else if (line["PARTID"].toLongLong() == partOfWire) {
            EXPECT_EQ(line["ASSYID"].toLongLong(), outletId);
            EXPECT_DOUBLE_EQ(line["QTY"].toDouble(), 25.0);
        }
    }
}

TEST_F(ItemImportTest, FailuresStillWriteTheCountsAndOtherStopsWithoutThem)
{
    int refreshedChoice = -1;
    link.CatalogImported = [&](int choice) { refreshedChoice = choice; };
    // The connection fails when it is opened.
    sdk.host.Faults = {{QStringLiteral("OpenConnection"), 0x8004041DL}};
    // The run still returns true, writes a zero count and calls the refresh.
    EXPECT_TRUE(run(ServiceToLabor));
    EXPECT_EQ(importer.NewItemsText(), QStringLiteral("0 New service items imported"));
    EXPECT_EQ(refreshedChoice, 0);
    sdk.host.Faults.clear();

    qbsdk::CompanyFile f = company();
    f.Items.clear();
    writeCompany(f);
    boxes.clear();
    EXPECT_TRUE(run(InventoryToParts));
    // An empty item list gives this message, and the run still returns true.
    EXPECT_EQ(boxes.texts(), QStringList{"No QuickBooks items were found"});

    // With Country set to 2 the run returns false and calls no refresh, leaving Verified false.
    state.Country = 2;
    refreshedChoice = -1;
    boxes.clear();
    EXPECT_FALSE(run(InventoryToParts));
    EXPECT_EQ(refreshedChoice, -1);
    EXPECT_FALSE(state.QuickBooksSettings.Verified);
}

// A price too large for its field (QuickBooks allows more integer digits than the catalog's fields
// hold) refuses that item, naming its row and the field, before anything of it is written; the other
// items are imported and the window is told once.
TEST_F(ItemImportTest, AValueTooLargeForItsFieldRefusesTheItemNamingRowAndField)
{
    const struct {
        const char* what;
        int choice;
        ItemKind kind;
        const char* field;
        TableComponent* table;
    } cases[] = {
        {"service price", ServiceToLabor, ItemKind::Service, "RATE of rates.DBF, N(", &data.RatesTable2},
        {"part price", InventoryToParts, ItemKind::Inventory, "PRICE of parts.DBF, N(", &data.PartsTable3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qbsdk::CompanyFile f = company();
        ItemRet big = newItem(f, c.kind, QStringLiteral("Big"));
        // A service item's price comes from its sales-or-purchase price; an inventory item's comes
        // from its purchase cost.
        if (c.kind == ItemKind::Service)
            big.ORSalesPurchase.SalesOrPurchase =
                qbsdk::SalesOrPurchase{QStringLiteral("huge"), 1.2e29, std::nullopt};
        else
            big.PurchaseCost = 1.2e29;
        f.Items.append(big);
        writeCompany(f);
        // The table's row count before the run; afterward it holds exactly one more.
        const size_t before = rows(*c.table).size();
        boxes.clear();
        ASSERT_TRUE(run(c.choice));
        // One item is written as new while Big is refused.
        EXPECT_EQ(importer.NewItemsText().left(2), QStringLiteral("1 "));
        EXPECT_EQ(rows(*c.table).size(), before + 1);
        ASSERT_EQ(importer.RefusedItems.size(), 1);
        const QString refusal = importer.RefusedItems[0];
        EXPECT_TRUE(refusal.startsWith(
            QStringLiteral("Row %1, item \"Big\": its price 1.2e+29 does not fit the field ")
                .arg(f.Items.size())))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.field)) << refusal.toStdString();
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
        // All the refusals are reported in one box.
        EXPECT_EQ(boxes.texts()[0], "1 QuickBooks items were not imported:\n" + refusal);
        EXPECT_EQ(boxes.shown()[0].caption, "QuickBooks items not imported");
    }
}

TEST(ItemTexts, CodesAndCutDescriptions)
{
    data::MainState state;
    state.SectionFillMode.SectionCopyCount = 0;
    EXPECT_EQ(MakeItemCode(QStringLiteral("abcdefghijklmnopqrstuvwxy"), state),
              QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // The call also leaves SectionCopyCount at 4.
    EXPECT_EQ(state.SectionFillMode.SectionCopyCount, 4);
    // The 2 spaces and 22 letters are cut to 20 characters, two of them spaces, which leaves 18
    // after trimming.
    EXPECT_EQ(MakeItemCode(QStringLiteral("  abcdefghijklmnopqrstuv"), state).trimmed().size(), 18);
    EXPECT_EQ(CutText(QString(70, QLatin1Char('d')), 60).size(), 60);
    // Trailing whitespace is dropped when the text is cut.
    EXPECT_EQ(CutText(QString(60, QLatin1Char('d')) + QStringLiteral("   \t"), 60),
              QString(60, QLatin1Char('d')));
    // The control characters and the spaces around them go, leaving "x".
    EXPECT_EQ(CutText(QStringLiteral("\x01 x \x02"), 60), QStringLiteral("x"));
}

} // namespace
