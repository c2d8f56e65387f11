/*
 * Tests the import of price book rows into the parts, labor and rates tables, and the helpers it
 * uses: the unit keyword table, the hourly rate rounding and the reading of source numbers. Every
 * import goes through ImportCatalogItems with a CatalogMapping that names a source column for each
 * field; the ImportFixture supplies the state, the data module, the table folder, a clock, rowsOf
 * to parse CSV text and records to read a table back. A row with a description but no code acts as
 * a vendor heading for the rows below it. A row with a material price gives a part, and a row with
 * hours gives a labor item whose rate comes from labor cost over hours. The later tests check how
 * the import holds the parts file when this program or another process has it open.
 */
#include "import_fixture.h"

#include "exchange/catalog_import.h"
#include "exchange/import_target.h"
#include "exchange/unit_keywords.h"
#include "support/tables_held_elsewhere.h"

using namespace costrel;
using namespace costrel::exchange;
using costrel::exchange::test::ImportFixture;

namespace {

// Every field is mapped to a heading of priceBook; other tests reuse this mapping on sources that
// lack some of these columns.
CatalogMapping priceBookMapping()
{
    CatalogMapping m;
    m.CodeField = "Code";
    m.DescField = "Description";
    m.CostBasisField = "Unit";
    m.MaterialUnitPriceField = "Material";
    m.OtherRateField = "Other";
    m.LaborHourValueField = "Hours";
    m.LaborRateField = "Labor";
    return m;
}

// Acme Supply heads P1 and P2, Bolt Electric heads E1 and E2. E2 has no Material, so it gives
// labor only, and P2 has no Hours, so it gives a part only.
const QString priceBook = QStringLiteral("Code,Description,Unit,Material,Other,Hours,Labor\r\n"
                                         ",Acme Supply,,,,,\r\n"
                                         "P1,Copper pipe,Lf,2.50,0.25,0.1,5\r\n"
                                         "P2,Elbow,Ea,1.25,,,\r\n"
                                         ",Bolt Electric,,,,,\r\n"
                                         "E1,Outlet,Ea,3,,0.5,16\r\n"
                                         "E2,Switch,Ea,,,0.25,8\r\n");

double number(const QVariant& value)
{
    return value.toDouble();
}

} // namespace

// Each keyword's type, weight per unit and the suffix added to the description. The lookup is
// exact: a different case, a blank on either side or an empty string finds nothing.
TEST(UnitKeywords, EveryKeyword)
{
    struct Case {
        const char* keyword;
        int type;
        double weightPer;
        const char* suffix;
    } cases[] = {
        {"Lf", 0, 0, ""},
        {"FtLb", 1, 1, ""},
        {"Ea", 2, 0, ""},
        {"Acre", 2, 0, " (Per acre)"},
        {"Mon", 2, 0, " (Mon)"},
        {"C", 2, 0, " (Per C)"},
        {"Bag", 2, 0, " (Per bag)"},
        {"Roll", 2, 0, " (Per roll)"},
        {"Lot", 2, 0, ""},
        {"Tube", 2, 0, " (Per tube)"},
        {"MBf", 2, 0, " (Per MBf)"},
        {"Rise", 2, 0, " (Per riser)"},
        {"Day", 2, 0, " (Per day)"},
        {"SfFl", 2, 0, " (SfFl)"},
        {"Lm", 3, 0, ""},
        {"MKilo", 4, 1, ""},
        {"Sy", 5, 0, ""},
        {"Sf", 6, 0, ""},
        {"Sm", 7, 0, ""},
        {"Cf", 8, 0, ""},
        {"Cy", 9, 0, ""},
        {"Lb", 10, 1, ""},
        {"Ton", 11, 2000, ""},
        {"Pint", 12, 0, ""},
        {"Qrt", 13, 0, ""},
        {"Gal", 14, 0, ""},
    };
    for (const Case& c : cases) {
        const UnitKeyword* found = FindUnitKeyword(QString::fromLatin1(c.keyword));
        ASSERT_NE(found, nullptr) << c.keyword;
        EXPECT_EQ(found->type, c.type) << c.keyword;
        EXPECT_EQ(found->weightPer, c.weightPer) << c.keyword;
        EXPECT_STREQ(found->suffix, c.suffix) << c.keyword;
    }
    for (const char* other : {"ea", "EA", "Ea ", " Ea", "ton", ""})
        EXPECT_EQ(FindUnitKeyword(QString::fromLatin1(other)), nullptr) << other;
}

// 100 / 3 = 33.3 gives 33, 50 / 0.75 = 66.7 gives 67, and 16 / 0.5 = 32 exactly.
TEST(HourlyRate, RoundsTheSinglePrecisionQuotient)
{
    EXPECT_EQ(HourlyRateOf(100, 3), 33);
    EXPECT_EQ(HourlyRateOf(50, 0.75), 67);
    EXPECT_EQ(HourlyRateOf(16, 0.5), 32);
    EXPECT_EQ(HourlyRateOf(5, 2), 2); // 2.5: the formatter's even rounding
}

class CatalogImportTest : public ImportFixture {};

TEST_F(CatalogImportTest, PriceBookGivesPartsLaborAndRates)
{
    const ImportOutcome outcome = ImportCatalogItems(state, data, rowsOf(priceBook), priceBookMapping());
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.PartsAdded, 3);
    EXPECT_EQ(outcome.LaborAdded, 3);

    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].at("CODE"), "P1");
    EXPECT_EQ(parts[0].at("VENDOR"), "Acme Supply");
    EXPECT_EQ(parts[0].at("DESC"), "Copper pipe");
    EXPECT_EQ(parts[0].at("TYPE").toInt(), 0);
    EXPECT_EQ(parts[0].at("LENTYPE").toInt(), 2);
    EXPECT_EQ(parts[0].at("TYPESTR"), "cw");
    EXPECT_EQ(number(parts[0].at("PRICE")), 2.75);
    EXPECT_EQ(parts[0].at("ORGID").toLongLong(), 4242);
    EXPECT_TRUE(parts[0].at("S3").toBool());
    EXPECT_TRUE(parts[0].at("MARKUP").toBool());
    EXPECT_FALSE(parts[0].at("DELETEDX").toBool());
    EXPECT_EQ(parts[0].at("RN").toInt(), 1);
    EXPECT_EQ(parts[2].at("VENDOR"), "Bolt Electric");
    EXPECT_EQ(parts[2].at("RN").toInt(), 3);

    const auto labor = records("labor.dbf");
    ASSERT_EQ(labor.size(), 3u);
    EXPECT_EQ(labor[0].at("CODE"), "P1");
    EXPECT_EQ(labor[0].at("SUBC"), "Acme Supply");
    EXPECT_EQ(labor[1].at("SUBC"), "Bolt Electric");
    EXPECT_EQ(number(labor[1].at("HOURS")), 0.5);

    // 5 / 0.1 = 50 for Acme; 16 / 0.5 and 8 / 0.25 = 32 for Bolt share one rate.
    const auto rates = records("rates.DBF");
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0].at("DESC"), "Acme Supply");
    EXPECT_EQ(number(rates[0].at("RATE")), 50);
    EXPECT_EQ(rates[1].at("DESC"), "Bolt Electric");
    EXPECT_EQ(number(rates[1].at("RATE")), 32);
    EXPECT_EQ(labor[1].at("RATEID"), rates[1].at("RATEID"));
    EXPECT_EQ(labor[2].at("RATEID"), rates[1].at("RATEID"));
}

// The same rows a minute later match every code, so nothing is added. The parts and labor records
// differ only in UPDATE, which moves forward, while the rates are left byte for byte.
TEST_F(CatalogImportTest, SecondImportAddsNothingAndChangesOnlyStamps)
{
    const SourceRows rows = rowsOf(priceBook);
    ImportCatalogItems(state, data, rows, priceBookMapping());
    auto before = std::make_tuple(records("parts.DBF"), records("labor.dbf"), records("rates.DBF"));
    clock.advanceMs(60'000);
    const ImportOutcome again = ImportCatalogItems(state, data, rows, priceBookMapping());
    EXPECT_EQ(again.PartsAdded, 0);
    EXPECT_EQ(again.LaborAdded, 0);
    auto after = std::make_tuple(records("parts.DBF"), records("labor.dbf"), records("rates.DBF"));
    auto withoutStamps = [](auto list) {
        for (auto& record : list)
            record.erase("UPDATE");
        return list;
    };
    EXPECT_EQ(withoutStamps(std::get<0>(after)), withoutStamps(std::get<0>(before)));
    EXPECT_EQ(withoutStamps(std::get<1>(after)), withoutStamps(std::get<1>(before)));
    EXPECT_EQ(std::get<2>(after), std::get<2>(before)); // rates are found, not touched
    EXPECT_GT(number(std::get<0>(after)[0].at("UPDATE")), number(std::get<0>(before)[0].at("UPDATE")));
}

// 55 x's plus " (Per riser)" make 67 characters. The first 60 of them are stored: the x's and "
// (Per".
TEST_F(CatalogImportTest, SuffixIsCutWithTheDescription)
{
    const QString description(55, u'x');
    CatalogMapping m = priceBookMapping();
    ImportCatalogItems(state, data,
                       rowsOf("Code,Description,Unit,Material\r\nR," + description + ",Rise,4\r\n"), m);
    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].at("DESC").toString(), (description + " (Per riser)").left(60));
    EXPECT_EQ(parts[0].at("TYPE").toInt(), 2);
}

// "ea", "EA" and "Ea " miss the keyword table, so they get type 2, no weight and no suffix. Ton
// weighs 2000 per unit, and the metric Lm gets LENTYPE 1 where Lf got 2.
TEST_F(CatalogImportTest, KeywordsAreExactAndTonWeighs)
{
    ImportCatalogItems(
        state, data,
        rowsOf("Code,Description,Unit,Material\r\n"
               "A1,one,ea,1\r\nA2,two,EA,1\r\nA3,three,\"Ea \",1\r\nA4,four,Ton,1\r\nA5,five,Lm,1\r\n"),
        priceBookMapping());
    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].at("TYPE").toInt(), 2);
        EXPECT_EQ(number(parts[i].at("WEIGHTPER")), 0);
    }
    EXPECT_EQ(parts[0].at("DESC"), "one");
    EXPECT_EQ(parts[3].at("TYPE").toInt(), 11);
    EXPECT_EQ(number(parts[3].at("WEIGHTPER")), 2000);
    EXPECT_EQ(parts[4].at("TYPE").toInt(), 3);
    EXPECT_TRUE(parts[4].at("METRIC").toBool());
    EXPECT_EQ(parts[4].at("LENTYPE").toInt(), 1);
}

// 100 / 3 = 33, 50 / 0.75 = 67 and 200 / 6 = 33. Rake's 33 still gets a rate of its own, because
// without a vendor each rate carries its item's description.
TEST_F(CatalogImportTest, RatesFromCostOverHours)
{
    ImportCatalogItems(state, data,
                       rowsOf("Code,Description,Hours,Labor\r\n"
                              "L1,Dig,3,100\r\nL2,Fill,0.75,50\r\nL3,Rake,6,200\r\nL4,No hours,,40\r\n"),
                       priceBookMapping());
    const auto labor = records("labor.dbf");
    ASSERT_EQ(labor.size(), 3u); // a cost without hours gives nothing
    const auto rates = records("rates.DBF");
    ASSERT_EQ(rates.size(), 3u); // no vendor: each rate is described by its item
    EXPECT_EQ(number(rates[0].at("RATE")), 33);
    EXPECT_EQ(rates[0].at("DESC"), "Dig");
    EXPECT_EQ(number(rates[1].at("RATE")), 67);
    EXPECT_EQ(number(rates[2].at("RATE")), 33);
    EXPECT_EQ(rates[2].at("DESC"), "Rake");
}

// "ab" and "AB" are two codes. The third row finds the first "ab" and overwrites its description,
// so only two parts are added.
TEST_F(CatalogImportTest, DuplicateCodesAndExactMatching)
{
    const ImportOutcome outcome = ImportCatalogItems(
        state, data, rowsOf("Code,Description,Material\r\nab,first,1\r\nAB,upper,2\r\nab,second,3\r\n"),
        priceBookMapping());
    EXPECT_EQ(outcome.PartsAdded, 2);
    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].at("CODE"), "ab");
    EXPECT_EQ(parts[0].at("DESC"), "second");
    EXPECT_EQ(parts[1].at("CODE"), "AB");
}

// The part X1 is stored marked DELETEDX through PartsTable3, opened first if needed, so the import
// must add a new X1 rather than update it.
TEST_F(CatalogImportTest, SoftDeletedPartIsNotFound)
{
    add(data.PartsTable3.isOpen() ? data.PartsTable3 : (data.PartsTable3.open(), data.PartsTable3),
        [](dataset::TableComponent& t) {
            t.setInteger("PARTID", 7);
            t.setText("CODE", "X1");
            t.setBoolean("DELETEDX", true);
        });
    const ImportOutcome outcome =
        ImportCatalogItems(state, data, rowsOf("Code,Material\r\nX1,5\r\n"), priceBookMapping());
    EXPECT_EQ(outcome.PartsAdded, 1);
}

// "1,250.00" is read as 1250. Row 3's "n/a" stops the import, so A4 is never reached. The message
// counts what was added before the stop: A1 and A2 as parts, and A2 alone as labor, because it is
// the only row with Hours.
TEST_F(CatalogImportTest, NotANumberStopsAtTheRowWithCounts)
{
    const ImportOutcome outcome = ImportCatalogItems(
        state, data, rowsOf("Code,Material,Hours\r\nA1,\"1,250.00\",\r\nA2,2,1\r\nA3,n/a,\r\nA4,4,\r\n"),
        priceBookMapping());
    EXPECT_EQ(outcome.PartsAdded, 2);
    EXPECT_EQ(outcome.LaborAdded, 1);
    EXPECT_TRUE(outcome.error.contains("Row 3, column \"Material\": \"n/a\" is not a number."))
        << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("2 parts and materials items, 1 labor items"))
        << outcome.error.toStdString();
    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(number(parts[0].at("PRICE")), 1250);
}

// "Café" is stored as it is, while the arrow in row 2 stops the import after A1 was added.
TEST_F(CatalogImportTest, UnstorableCharacterStopsWithItsRow)
{
    const ImportOutcome outcome = ImportCatalogItems(
        state, data,
        rowsOf(QStringLiteral("Code,Description,Material\r\nA1,Caf\u00e9,1\r\nA2,Pipe \u2192 tee,2\r\n")),
        priceBookMapping());
    EXPECT_EQ(outcome.PartsAdded, 1);
    EXPECT_TRUE(
        outcome.error.startsWith(QStringLiteral("Row 2, column \"Description\": the character \"\u2192\"")))
        << outcome.error.toStdString();
    EXPECT_EQ(records("parts.DBF")[0].at("DESC").toString(), QStringLiteral("Caf\u00e9"));
}

// A mapped column that the source lacks means no row counts as a heading, so ",Acme," sets no
// vendor for A1.
TEST_F(CatalogImportTest, HeadingNeedsEveryNamedColumn)
{
    CatalogMapping m = priceBookMapping();
    m.LaborHourValueField = "Missing"; // names no column: no row is a heading
    ImportCatalogItems(state, data, rowsOf("Code,Description,Material\r\n,Acme,\r\nA1,Pipe,1\r\n"), m);
    EXPECT_EQ(records("parts.DBF")[0].at("VENDOR").toString(), QString());
}

// The default locale is set so that "," reads as the group separator and "." as the decimal point.
// Blank text reads as 0, while NaN, infinities, units and a second point are refused.
TEST(SourceNumbers, ReadAsSpreadsheetsWriteThem)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"", 0.0},
        {"   ", 0.0},
        {"12.5", 12.5},
        {" 7 ", 7.0},
        {"1,250.00", 1250.0},
        {"-3", -3.0},
        {"1,234,567.5", 1234567.5},
        {"n/a", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"12 ft", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSourceNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

// The peer process holds parts.DBF only while the lambda runs, so the import works on a shared
// file. The second A1 updates the first, which gives two parts. Views that were open before the
// import stay open and see both records.
TEST_F(CatalogImportTest, SharedWhenAnotherHoldsTheFileAndViewsOpenAgain)
{
    data.PartsTable.open();
    data.PartsTable3.open();
    const ImportOutcome outcome = [&] {
        const costrel::test::TablesHeldElsewhere otherWorkstation(QStringLiteral(DBF_PEER_PROCESS),
                                                                  folder.path(), {"parts.DBF"});
        return ImportCatalogItems(state, data, rowsOf("Code,Material,Hours\r\nA1,2,1\r\nA1,3,\r\nB2,4,\r\n"),
                                  priceBookMapping());
    }();
    EXPECT_EQ(outcome.PartsAdded, 2);
    EXPECT_EQ(outcome.LaborAdded, 1);
    EXPECT_EQ(RecordsOnDisk(dbf::resolveTablePath(folder.path(), "parts.DBF")), 2);
    EXPECT_TRUE(data.PartsTable.isOpen());
    EXPECT_TRUE(data.PartsTable3.isOpen());
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
    EXPECT_FALSE(data.LaborTable.isOpen()) << "closed components stay closed";
}

// The file is held alone unless another process has it: this program's own opens of it outside the
// data module (a look-up's file a visited tab keeps) let go of it for the import and hold it again
// afterwards, seeing what was imported.
TEST_F(CatalogImportTest, FileHeldAloneOnlyWhileNoOtherProcessHasIt)
{
    {
        // With no other opens, the target holds the file alone.
        ImportTarget alone(state, data.PartsTable4, "CODE", "PARTID");
        EXPECT_TRUE(alone.heldAlone());
    }
    dbf::Table lookUp;
    lookUp.open(folder.path(), "parts.DBF");
    {
        // This program's own lookUp open does not stop the target from holding the file alone.
        // After finish, lookUp is open again and sees the row that was posted.
        ImportTarget aloneBesideOwnOpens(state, data.PartsTable4, "CODE", "PARTID");
        EXPECT_TRUE(aloneBesideOwnOpens.heldAlone());
        aloneBesideOwnOpens.openRow("A1");
        aloneBesideOwnOpens.postRow();
        aloneBesideOwnOpens.finish();
    }
    ASSERT_TRUE(lookUp.isOpen());
    EXPECT_EQ(lookUp.recordCount(), 1);
    const costrel::test::TablesHeldElsewhere otherWorkstation(QStringLiteral(DBF_PEER_PROCESS), folder.path(),
                                                              {"parts.DBF"});
    // Once another process holds the file, the target shares it.
    ImportTarget shared(state, data.PartsTable4, "CODE", "PARTID");
    EXPECT_FALSE(shared.heldAlone());
}

// The import as the user reaches it after a visit of the Parts tab: the opens that visit left are
// given back their table with the imported rows in it.
TEST_F(CatalogImportTest, AnImportAfterTheTabWasVisitedGivesItsOpensBackTheImportedRows)
{
    // These are the opens a visit of the Parts tab leaves: the data module's table and a look-up's
    // file.
    data.PartsTable.open();
    dbf::Table lookUp;
    lookUp.open(folder.path(), "parts.DBF");
    const ImportOutcome outcome = ImportCatalogItems(
        state, data, rowsOf("Code,Material,Hours\r\nA1,2,1\r\nB2,4,\r\n"), priceBookMapping());
    EXPECT_EQ(outcome.PartsAdded, 2);
    ASSERT_TRUE(lookUp.isOpen());
    EXPECT_EQ(lookUp.recordCount(), 2);
    EXPECT_TRUE(data.PartsTable.isOpen());
    EXPECT_EQ(data.PartsTable.recordCount(), 2);
}

// Codes are matched exactly: two that share their first 20 characters would become one item. The
// import stops before anything is written; a description is stored cut and listed.
TEST_F(CatalogImportTest, ACodeLongerThanItsFieldStopsTheImportBeforeAnyWrite)
{
    // The over-long code is found before anything is written, so even the valid P1 is missing. The
    // rows are counted after the heading, so the code is in row 2, and it has 24 characters.
    const ImportOutcome outcome = ImportCatalogItems(
        state, data,
        rowsOf("Code,Description,Material,Hours\r\nP1,Pipe,2,1\r\nABCDEFGHIJKLMNOPQRSTUV-1,Tee,3,1\r\n"
               "ABCDEFGHIJKLMNOPQRSTUV-2,Cross,4,1\r\n"),
        priceBookMapping());
    EXPECT_TRUE(outcome.error.startsWith("Row 2, column \"Code\": \"ABCDEFGHIJKLMNOPQRSTUV-1\" has 24 "
                                         "characters, and its field holds 20."))
        << outcome.error.toStdString();
    EXPECT_EQ(outcome.PartsAdded, 0);
    EXPECT_TRUE(records("parts.DBF").empty());
    EXPECT_TRUE(records("labor.dbf").empty());

    // Trailing blanks are not kept, so they do not count.
    const QString longDescription(70, u'd');
    // "ABCDEFGHIJKLMNOPQRST   " has 23 characters but 20 without its trailing blanks, so it fits.
    // The 70-character description is cut to 60 and its row and column are listed in firstCuts.
    const ImportOutcome cut =
        ImportCatalogItems(state, data,
                           rowsOf("Code,Description,Material\r\nABCDEFGHIJKLMNOPQRST   ,Pipe,2\r\nP2," +
                                  longDescription + ",3\r\n"),
                           priceBookMapping());
    EXPECT_TRUE(cut.error.isEmpty()) << cut.error.toStdString();
    EXPECT_EQ(cut.PartsAdded, 2);
    EXPECT_EQ(cut.firstCuts, QStringList{"Row 2, column \"Description\""});
    const auto parts = records("parts.DBF");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].at("CODE").toString(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(parts[1].at("DESC").toString(), longDescription.left(60));
}
