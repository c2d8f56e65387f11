#include "import_fixture.h"

#include "exchange/assembly_pairs.h"
#include "exchange/catalog_import.h"
#include "exchange/customer_import.h"

using namespace costrel;
using namespace costrel::exchange;
using costrel::exchange::test::ImportFixture;

namespace {

CustomerMapping customerMapping(bool combineZip)
{
    CustomerMapping m;
    m.CustomerName = "Company";
    m.ContactName = "contact"; // case does not matter
    m.ContactPhone = " Phone ";
    m.City = "City";
    m.Zip5 = "Zip";
    m.Zip4 = "Plus4";
    m.CombineZip = combineZip;
    return m;
}

const QString customers = QStringLiteral("Company,Contact,Phone,City,Zip,Plus4\r\n"
                                         "\"Smith, John\",  Ann ,555-1234,Oslo,12345,6789\r\n"
                                         "Acme,Bob,,Bergen,54321,\r\n");

} // namespace

class CustomerImportTest : public ImportFixture {};

TEST_F(CustomerImportTest, ValuesTrimmedAndZipCombined)
{
    const ImportOutcome outcome = ImportCustomers(state, data, rowsOf(customers), customerMapping(true));
    EXPECT_EQ(outcome.CustomersAdded, 2);
    const auto rows = records("company.dbf");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("NAME"), "Smith, John");
    EXPECT_EQ(rows[0].at("CONTACT1"), "Ann");
    EXPECT_EQ(rows[0].at("PHONE1"), "555-1234");
    EXPECT_EQ(rows[0].at("POSTAL"), "12345-6789");
    EXPECT_EQ(rows[0].at("ORGID").toLongLong(), 4242);
    EXPECT_FALSE(rows[0].at("S1").toBool());
    EXPECT_FALSE(rows[0].at("USEALT").toBool());
    EXPECT_TRUE(rows[1].at("POSTAL").isNull()); // second part empty: no postal code at all
    EXPECT_TRUE(rows[1].at("PHONE1").isNull());
}

TEST_F(CustomerImportTest, ZipAloneWithoutCombining)
{
    ImportCustomers(state, data, rowsOf(customers), customerMapping(false));
    const auto rows = records("company.dbf");
    EXPECT_EQ(rows[0].at("POSTAL"), "12345");
    EXPECT_EQ(rows[1].at("POSTAL"), "54321");
}

TEST_F(CustomerImportTest, SameNameUpdatesOtherCaseAppends)
{
    ImportCustomers(state, data, rowsOf(customers), customerMapping(true));
    const ImportOutcome again =
        ImportCustomers(state, data, rowsOf("Company,City\r\nAcme,Stavanger\r\nACME,Tromso\r\n,Nowhere\r\n"),
                        customerMapping(true));
    EXPECT_EQ(again.CustomersAdded, 2); // ACME, and the record with no name
    const auto rows = records("company.dbf");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].at("CITY"), "Stavanger");
    EXPECT_EQ(rows[1].at("CONTACT1"), "Bob"); // empty values are not written
    EXPECT_EQ(rows[2].at("NAME"), "ACME");
}

TEST_F(CustomerImportTest, LongValuesAreCut)
{
    ImportCustomers(state, data,
                    rowsOf("Company,Phone\r\n" + QString(90, u'n') + "," + QString(25, u'5') + "\r\n"),
                    customerMapping(true));
    const auto rows = records("company.dbf");
    EXPECT_EQ(rows[0].at("NAME").toString().size(), 80);
    EXPECT_EQ(rows[0].at("PHONE1").toString().size(), 20);
}

TEST_F(CustomerImportTest, UnstorableCharacterStopsWithItsRow)
{
    const ImportOutcome outcome = ImportCustomers(
        state, data,
        rowsOf(QStringLiteral("Company,City\r\nAcme,Oslo\r\n\u6771\u4eac Ltd,Tokyo\r\nLast,Rome\r\n")),
        customerMapping(false));
    EXPECT_EQ(outcome.CustomersAdded, 1);
    EXPECT_TRUE(outcome.error.startsWith(
        QStringLiteral("Row 2, column \"Company\": the character \"\u6771\" (U+6771)")))
        << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("Imported before this row: 1 customers."))
        << outcome.error.toStdString();
    EXPECT_EQ(records("company.dbf").size(), 1u);
}

class AssemblyPairsTest : public ImportFixture {};

TEST_F(AssemblyPairsTest, PairsBecomeAssembliesOnce)
{
    CatalogMapping m;
    m.CodeField = "Code";
    m.DescField = "Description";
    m.CostBasisField = "Unit";
    m.MaterialUnitPriceField = "Material";
    m.LaborHourValueField = "Hours";
    ImportCatalogItems(state, data,
                       rowsOf("Code,Description,Unit,Material,Hours\r\n"
                              ",Acme,,,\r\n"
                              "M1,Metric conduit run,Lm,4,0.5\r\n"
                              "F1,Copper pipe,Lf,2,0.2\r\n"
                              "E1,Elbow fitting,Ea,1,0.1\r\n"
                              "E2,ELBOW FITTING,,,0.3\r\n" // same code as E1's once raised; no part
                              "L1,Labor only,,,1\r\n"),
                       m);
    EXPECT_EQ(AddAssembliesFromPairs(state, data), 3);
    EXPECT_EQ(AddAssembliesFromPairs(state, data), 0);

    const auto assemblies = records("assy.DBF");
    ASSERT_EQ(assemblies.size(), 3u);
    EXPECT_EQ(assemblies[0].at("CODE"), "METRIC CONDUIT RUN");
    EXPECT_EQ(assemblies[0].at("DESC"), "Metric conduit run");
    EXPECT_EQ(assemblies[0].at("COUNT").toInt(), 1);
    const auto partLines = records("iparts.dbf");
    ASSERT_EQ(partLines.size(), 3u);
    EXPECT_EQ(partLines[0].at("ASSYID"), assemblies[0].at("ASSYID"));
    const std::pair<double, double> lengths[] = {{0, 1}, {1, 0}, {0, 0}}; // feet, meters
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(partLines[i].at("QTY").toDouble(), 1);
        EXPECT_EQ(partLines[i].at("FEET").toDouble(), lengths[i].first) << i;
        EXPECT_EQ(partLines[i].at("METERS").toDouble(), lengths[i].second) << i;
    }
    const auto laborLines = records("ilabor.dbf");
    ASSERT_EQ(laborLines.size(), 3u);
    EXPECT_EQ(laborLines[2].at("HOURS").toDouble(), 1);
    EXPECT_EQ(laborLines[2].at("ASSYID"), assemblies[2].at("ASSYID"));
}

TEST_F(AssemblyPairsTest, OtherVendorGivesNoAssembly)
{
    CatalogMapping m;
    m.CodeField = "Code";
    m.DescField = "Description";
    m.MaterialUnitPriceField = "Material";
    m.LaborHourValueField = "Hours";
    ImportCatalogItems(
        state, data,
        rowsOf("Code,Description,Material,Hours\r\n,Acme,,\r\nP1,Pipe,2,\r\n,Bolt,,\r\nL1,Pipe,,1\r\n"), m);
    EXPECT_EQ(AddAssembliesFromPairs(state, data), 0);
}
