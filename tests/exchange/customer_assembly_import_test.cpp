/*
 * Tests two import paths against data tables in a test folder: customer rows read from
 * comma-separated text into company.dbf, and catalog items that are then paired into assemblies.
 * Each test builds its source text with the fixture's rowsOf, runs ImportCustomers or
 * ImportCatalogItems with a mapping from file columns to fields, and reads the written records
 * back with records to check them. The customer tests cover trimming, joined postal codes,
 * updating by exact name, overlong values that are either refused or cut and listed, quoting of
 * long values in messages, a full disk, and characters that cannot be stored. The assembly tests
 * run AddAssembliesFromPairs after a catalog import and check the assembly, part-line and
 * labor-line tables.
 */
#include "import_fixture.h"

#include "exchange/assembly_pairs.h"
#include "exchange/catalog_import.h"
#include "exchange/customer_import.h"
#include "exchange/import_checks.h"
#include "support/write_limits.h"

#include <QFileInfo>

using namespace costrel;
using namespace costrel::exchange;
using costrel::exchange::test::ImportFixture;

namespace {

// Builds the column mapping that every customer test shares. ContactName and ContactPhone differ
// from the file's headers in case and padding, so the contact and phone checks below pass only if
// lookup ignores both.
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

// The first row's name holds a quoted comma and its contact is padded with spaces. The second row
// has an empty phone and an empty Plus4, which exercise the null cases.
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
    // With CombineZip the two parts are joined by a hyphen.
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
    // "Acme" equals the stored name exactly, so it updates record 1. "ACME" differs only in case
    // and is appended. The row with no name is also appended, which makes four records.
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

// Names are matched exactly, so one longer than its field would, cut, merge with another customer:
// the import stops before anything is written, naming the row, the column and the width.
TEST_F(CustomerImportTest, ANameLongerThanItsFieldStopsTheImportBeforeAnyWrite)
{
    // Two names share their first 80 characters and differ only in the 81st. Both would become the
    // same value once cut to the 80-character field.
    const QString shared(80, u'n');
    const ImportOutcome outcome = ImportCustomers(
        state, data, rowsOf("Company,Phone\r\nFirst,555\r\n" + shared + "1,556\r\n" + shared + "2,557\r\n"),
        customerMapping(false));
    // The first overlong row is reported and quoted by its first 40 characters. Row numbers count
    // data rows, so "First" is row 1.
    EXPECT_EQ(outcome.error, "Row 2, column \"Company\": \"" + QString(40, u'n') +
                                 "...\" has 81 characters, and its field holds 80. Cut to its field's width "
                                 "it could match another record, so nothing was imported.");
    // "First" fits its field but is not written either: the check runs over every row before any
    // record is written.
    EXPECT_EQ(outcome.CustomersAdded, 0);
    EXPECT_EQ(outcome.valuesCut, 0);
    EXPECT_TRUE(records("company.dbf").empty());
}

// A value from outside is quoted by its first 40 characters and its length: a key of ten megabytes
// gives a message of one line, as does a column name of the same size.
TEST_F(CustomerImportTest, AHugeKeyOrColumnNameIsQuotedByItsFirstFortyCharacters)
{
    // "Acme" plus ten million characters is 10000004 characters in all. The same string also
    // serves as a column name in the NotANumberText check below.
    const QString huge = "Acme" + QString(10'000'000, u'x');
    const ImportOutcome outcome =
        ImportCustomers(state, data, rowsOf("Company,Phone\r\n" + huge + ",555\r\n"), customerMapping(false));
    EXPECT_EQ(outcome.error, "Row 1, column \"Company\": \"Acme" + QString(36, u'x') +
                                 "...\" has 10000004 characters, and its field holds 80. Cut to its field's "
                                 "width it could match another record, so nothing was imported.");
    EXPECT_TRUE(records("company.dbf").empty());
    EXPECT_EQ(NotANumberText("12", 3, huge), "Row 3, column \"Acme" + QString(36, u'x') +
                                                 "...\" (10000004 characters): \"12\" is not a number.");

    // Case by case: exactly 40 units are quoted whole with no length. With 41 units the text is
    // cut to 40 and the length is added. In the third case a cut at 40 would split the surrogate
    // pair, so only 39 units are shown, while the length is still counted in UTF-16 units (41). An
    // empty value gives two quote marks.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const struct {
        QString value, quoted;
    } cases[] = {
        {QString(40, u'a'), "\"" + QString(40, u'a') + "\""},
        {QString(41, u'a'), "\"" + QString(40, u'a') + "...\" (41 characters)"},
        {QString(39, u'a') + face, "\"" + QString(39, u'a') + "...\" (41 characters)"},
        {QString(), "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedValue(c.value), c.quoted) << c.value.size();
}

// Other texts longer than their fields are stored cut and listed: the first ten rows and columns.
TEST_F(CustomerImportTest, LongValuesAreCutAndListed)
{
    CustomerMapping m = customerMapping(true);
    m.ContactEmail = "Email";
    // The name is exactly 80 characters, so it fits and is not cut. The phone has 25 characters
    // for a 20-character field. The 16-digit Zip joined with Plus4 is too long and counts as one
    // cut naming both columns.
    QString file = "Company,Phone,Email,Zip,Plus4\r\n" + QString(80, u'n') + "," + QString(25, u'5') +
                   ",ann@example.test,1234567890123456,6789\r\n";
    // 45 + 13 = 58 characters, cut to the 50 that EMAIL1 holds. "1" and "2" join into a postal
    // code that fits.
    const QString longAddress = QString(45, u'a') + "@example.test"; // 58 characters
    for (int i = 0; i < 11; ++i)
        file += QStringLiteral("Customer %1,555,%2,1,2\r\n").arg(i).arg(longAddress);
    const ImportOutcome outcome = ImportCustomers(state, data, rowsOf(file), m);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.CustomersAdded, 12);
    // 13 = the phone and postal code of row 1 plus one address in each of the 11 rows that follow.
    // Only the first ten are kept in firstCuts, which is why the text ends with "(and 3 more)".
    EXPECT_EQ(outcome.valuesCut, 13);
    ASSERT_EQ(outcome.firstCuts.size(), 10);
    EXPECT_EQ(outcome.firstCuts[0], "Row 1, column \"Phone\"");
    EXPECT_EQ(outcome.firstCuts[1], "Row 1, column \"Zip\" and \"Plus4\"");
    EXPECT_EQ(outcome.firstCuts[2], "Row 2, column \"Email\"");
    EXPECT_EQ(outcome.firstCuts[9], "Row 9, column \"Email\"");
    EXPECT_TRUE(
        CutValuesText(outcome).startsWith("13 values were cut to their field's width:\nRow 1, column"));
    EXPECT_TRUE(CutValuesText(outcome).endsWith("\nRow 9, column \"Email\"\n(and 3 more)"));
    const auto rows = records("company.dbf");
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].at("NAME").toString().size(), 80);
    EXPECT_EQ(rows[0].at("PHONE1").toString().size(), 20);
    EXPECT_EQ(rows[1].at("EMAIL1").toString(), longAddress.left(50));
}

// A disk that fills during the import: the import stops with the system's reason, and the count
// says how many customers the file holds, not 0.
TEST_F(CustomerImportTest, AWriteFailureStopsTheImportAndCountsWhatWasWritten)
{
    // The size of the table file with no records, i.e. its header only. The limit below is
    // measured from it.
    const qint64 empty = QFileInfo(folder.file("company.dbf")).size();
    dbf::Table company;
    company.open(folder.path(), "company.dbf");
    const qint64 recordLength = company.recordLength();
    company.close();
    // Rows for about 4 MB, room on the disk for half of them: the batches written before the disk is
    // full stay.
    const int count = int(4 * 1024 * 1024 / recordLength) + 100;
    QString file = "Company,City\r\n";
    for (int i = 0; i < count; ++i)
        file += QStringLiteral("Customer %1,Oslo\r\n").arg(i);
    const SourceRows rows = rowsOf(file);
    ImportOutcome outcome;
    {
        // The limit lasts only for this scope, so the table is read back afterwards without it.
        // The expected message text is the one the system gives when a file exceeds its size
        // limit.
        costrel::test::FileSizeLimit limit(empty + count / 2 * recordLength);
        outcome = ImportCustomers(state, data, rows, customerMapping(false));
    }
    EXPECT_TRUE(outcome.error.contains("File too large")) << outcome.error.toStdString();
    const auto written = records("company.dbf");
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), size_t(count));
    // The count equals the records actually left in the file, so the batches written before the
    // failure are counted, not discarded.
    EXPECT_EQ(outcome.CustomersAdded, int(written.size()));
    EXPECT_TRUE(
        outcome.error.endsWith(QStringLiteral("Written before it: %1 customers.").arg(written.size())))
        << outcome.error.toStdString();
}

TEST_F(CustomerImportTest, UnstorableCharacterStopsWithItsRow)
{
    // The two CJK characters in row 2 cannot be stored. Unlike the overlong-name check, this stops
    // during writing: row 1 stays written and "Last" is never reached.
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

// A row with no code and only a description, as ",Acme,,,", sets the vendor for the rows below it.
// Three descriptions have both a material price and hours: M1 and F1 on one row each, and the
// elbow across E1 and E2, whose descriptions differ only in case. "Labor only" has no material and
// gives no assembly.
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
    // A second run finds every pair already made and adds nothing.
    EXPECT_EQ(AddAssembliesFromPairs(state, data), 0);

    const auto assemblies = records("assy.DBF");
    ASSERT_EQ(assemblies.size(), 3u);
    // The assembly code is the description in capitals, while DESC keeps the original case.
    EXPECT_EQ(assemblies[0].at("CODE"), "METRIC CONDUIT RUN");
    EXPECT_EQ(assemblies[0].at("DESC"), "Metric conduit run");
    EXPECT_EQ(assemblies[0].at("COUNT").toInt(), 1);
    const auto partLines = records("iparts.dbf");
    ASSERT_EQ(partLines.size(), 3u);
    EXPECT_EQ(partLines[0].at("ASSYID"), assemblies[0].at("ASSYID"));
    // Lm gives one meter, Lf one foot, and Ea neither.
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
    // Both rows describe "Pipe", but the material is listed under vendor Acme and the hours under
    // vendor Bolt. Pairs are not formed across vendors.
    ImportCatalogItems(
        state, data,
        rowsOf("Code,Description,Material,Hours\r\n,Acme,,\r\nP1,Pipe,2,\r\n,Bolt,,\r\nL1,Pipe,,1\r\n"), m);
    EXPECT_EQ(AddAssembliesFromPairs(state, data), 0);
}
