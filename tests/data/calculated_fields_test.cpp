/*
 * Checks the texts in the tables' calculated fields: first the pure text functions for cost bases,
 * item types, tax labels, hours and money, then cType, cHours, cPrice, cWeight, cAmount, cRate,
 * cBasis, cTaxType and cCustomer on StoreFixture's tables as rows are added, refreshed or fetched
 * for painting. Look-ups into other tables must leave those tables' cursors where they were. Every
 * field stays empty before start-up ends, while tables close or with the database shut. The
 * customer look-up reads the company file aside, turns paints away meanwhile and resets the rows
 * once when the read ends.
 */
#include "data/calculated_fields.h"

#include "store_fixture.h"

#include "platform/dataset/row_reads_aside.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace costrel::data::test {
namespace {

using dataset::TableComponent;

// Basis 0 to Basis 14, so slot 15 and slot -1 fall outside and show "unknown".
QStringList fifteenNames()
{
    QStringList names;
    for (int i = 0; i < 15; ++i)
        names << QStringLiteral("Basis %1").arg(i);
    return names;
}

TEST(CalculatedFieldTexts, CostBasisOfAPart)
{
    const QStringList names = fifteenNames();
    struct Case {
        int type;
        const char* typeText;
        std::int64_t partId;
        bool grid;
        const char* expected;
    } cases[] = {
        {3, "cw", 7, true, "Basis 3"},           {3, "Per sq yard", 7, true, "Per sq yard"},
        {3, "Per sq yard", 7, false, "Basis 3"}, // PartsTable2 always names the slot
        {15, "cw", 7, true, "unknown"},          {-1, "cw", 7, true, "unknown"},
        {3, "cw", 0, true, "unknown"},
    };
    // A typed text other than "cw" shows only in the grid; PartsTable2 (grid false) and "cw" give
    // the slot name, and a part id of 0 gives "unknown" even with a valid slot.
    for (const Case& c : cases)
        EXPECT_EQ(PartCostBasisText(c.type, c.typeText, c.partId, names, c.grid), c.expected)
            << c.type << " " << c.typeText;
}

TEST(CalculatedFieldTexts, TypeOfAnEstimateItem)
{
    const QStringList names = fifteenNames();
    EXPECT_EQ(EstimateItemTypeText(false, 4, "cw", names), "Labor");
    EXPECT_EQ(EstimateItemTypeText(true, 0, "cw", names), "Basis 2"); // below 2 counts as per item
    // A part's type need not equal its slot: type 5 shows Basis 3, and 17 is past the list.
    EXPECT_EQ(EstimateItemTypeText(true, 5, "cw", names), "Basis 3");
    EXPECT_EQ(EstimateItemTypeText(true, 17, "cw", names), "unknown");
    // A typed text other than "cw" wins over the slot name.
    EXPECT_EQ(EstimateItemTypeText(true, 5, "Per roll", names), "Per roll");
}

TEST(CalculatedFieldTexts, OtherItemTypesAndTaxLabelsByCountry)
{
    struct Case {
        int type, etaxi, otaxi, country;
        bool untaxed, labor;
        const char *kind, *detail;
    } cases[] = {
        {0, 0, 0, 1, true, true, "General", "Untaxed"},
        {1, 0, 0, 1, false, true, "Freight", "Labor"},
        {0, 0, 0, 1, false, false, "General", "Material"},
        {2, 5, 0, 0, false, false, "Tax rate", "PST on materials only"},
        {2, 5, 0, 1, false, false, "Tax rate", ""},
        {2, 7, 0, 0, false, false, "Tax rate", "PST on Materials only"},
        {2, 1, 0, 0, false, false, "Tax rate", "GST all"},
        {2, 1, 0, 2, false, false, "Tax rate", "Tax all"},
        {2, 4, 0, 1, false, false, "Tax rate", "Materials only"},
        {2, 8, 0, 0, false, false, "Tax rate", ""},
        {3, 0, 2, 1, false, false, "Markup", "Materials"},
        {3, 0, 3, 1, false, false, "Markup", ""},
        {4, 0, 1, 1, false, false, "Commission", "Percentage"},
        {5, 0, 0, 1, false, false, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OtherItemTypeText(c.type), c.kind);
        // The kind follows the type alone; the detail checks untaxed before labor for types 0 and
        // 1, etaxi with the country for tax rates, otaxi for markup and commission, and gives ""
        // where no label fits.
        EXPECT_EQ(OtherItemDetailText(c.type, c.untaxed, c.labor, c.etaxi, c.otaxi, c.country), c.detail)
            << c.type << "/" << c.etaxi << "/" << c.country;
    }
}

TEST(CalculatedFieldTexts, HoursWithFourDecimalsAndMoneyInTheLocaleFormat)
{
    // QLocale::setDefault is process-wide, so the dollar sign and comma grouping below come from
    // this locale, and it stays set for later tests in the run.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        double hours;
        const char* text;
    } cases[] = {
        {2.5, "2.5000"},
        {0, "0.0000"},
        {1.25 * 3, "3.7500"},
        {-0.00001, "0.0000"},
        {1234567.06255, "1234567.0630"}, // ten significant digits first
        {123456.78915, "123456.7892"},   // held just below: a half rounds away from zero
        {-123456.78915, "-123456.7892"},
        {36.02495, "36.0250"},
        {1.5e12, "1.5E12"},
    };
    // Always four decimals, no minus sign on a value that rounds to zero, and scientific form for
    // 1.5e12.
    for (const Case& c : cases)
        EXPECT_EQ(LineHoursText(c.hours), c.text) << c.hours;
    // The second argument is the number of decimals.
    EXPECT_EQ(FormatMoney(1234.5, 2), "$1,234.50");
    EXPECT_EQ(FormatMoney(12.25, 4), "$12.2500");
    EXPECT_EQ(FormatMoney(1.005, 2), "$1.01"); // the figure as it reads, not 1.00499999...
    EXPECT_EQ(FormatMoney(2.675, 2), "$2.68");
    EXPECT_EQ(FormatMoney(10.045, 2), "$10.05");
    EXPECT_EQ(FormatMoney(3333333.33, 4), "$3,333,333.3300");
}

// data and state come from StoreFixture.
class CalculatedFieldsTest : public StoreFixture {
protected:
    // Fifteen names, so types resolve to "Basis n" as in the pure tests above.
    CalculatedFieldsTest() { state.CostBasisNames = fifteenNames(); }
    // Declared in the derived class, so it is built from data and state after StoreFixture has
    // constructed them.
    CalculatedFields fields{data, state};

    // A company file well past what is read in place, and two estimates: of customers 2999 and 7.
    void largeCompanyFileAndTwoEstimates()
    {
        data.CompanyTable2.open();
        // Writes 3000 records straight into the engine table rather than through the component.
        dbf::Table& file = data.CompanyTable2.engineTable();
        for (int cid = 1; cid <= 3000; ++cid) {
            file.clearBuffer();
            file.setInteger("CID", cid);
            file.setText("NAME", QStringLiteral("Company %1").arg(cid));
            file.append();
        }
        // Closed after the writes; the tests open the component again before a look-up.
        data.CompanyTable2.close();
        data.ProjectsTable.open();
        // The comma operator runs both setters, as in the other one-line adds below.
        add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 1), t.setInteger("CID", 2999); });
        add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 2), t.setInteger("CID", 7); });
        // Cursor on PID 1, the estimate of customer 2999, which the tests read as the current row.
        data.ProjectsTable.first();
    }
};

TEST_F(CalculatedFieldsTest, EstimateLinesShowTheirTypePriceHoursWeightAndTotal)
{
    data.EstimateTable.open();
    add(data.EstimateTable, [](TableComponent& t) {
        t.setInteger("ESTID", 1);
        t.setBoolean("ISPART", false);
        t.setNumber("QTY", 2);
        t.setNumber("HOURS", 1.25);
        t.setNumber("RATE", 40);
        // ISPART false makes it labor: hours 2 × 1.25 = 2.5, price shows the rate, amount 2 × 1.25
        // × 40 = 100, weight empty.
        t.setInteger("TYPE", 1);
    });
    EXPECT_EQ(data.EstimateTable.text("cType"), "Labor");
    EXPECT_EQ(data.EstimateTable.text("cHours"), "2.5000");
    EXPECT_EQ(data.EstimateTable.text("cWeight"), "");
    EXPECT_EQ(data.EstimateTable.text("cPrice"), "$40.0000");
    EXPECT_EQ(data.EstimateTable.text("cAmount"), "$100.00");

    add(data.EstimateTable, [](TableComponent& t) {
        t.setInteger("ESTID", 2);
        t.setBoolean("ISPART", true);
        t.setInteger("TYPE", 0); // costed and named as per item
        t.setText("TYPESTR", "cw");
        t.setNumber("QTY", 3);
        t.setNumber("PRICE", 1.5);
        // Part row: amount 3 × 1.5 = 4.50, weight 3 × 2 = 6 in the money format, hours empty.
        t.setNumber("WEIGHTPER", 2);
    });
    EXPECT_EQ(data.EstimateTable.text("cType"), "Basis 2");
    EXPECT_EQ(data.EstimateTable.text("cHours"), "");
    EXPECT_EQ(data.EstimateTable.text("cPrice"), "$1.5000");
    EXPECT_EQ(data.EstimateTable.text("cAmount"), "$4.50");
    EXPECT_EQ(data.EstimateTable.text("cWeight"), "$6.00");
}

TEST_F(CalculatedFieldsTest, HoursAsStoredShowInEveryGridRow)
{
    struct Case {
        double qty, hours;
        const char* shown;
    } cases[] = {
        {2, 1.25, "2.5000"},         {1, 0.1, "0.1000"},
        {3, 123.456789, "370.3704"}, {1, 1234567.5, "1234567.5000"},
        {-2, 1.25, "-2.5000"},
    };
    data.EstimateTable.open();
    int id = 0;
    for (const Case& c : cases)
        add(data.EstimateTable, [&](TableComponent& t) {
            t.setInteger("ESTID", ++id);
            t.setNumber("QTY", c.qty);
            t.setNumber("HOURS", c.hours);
        });
    data.EstimateTable.refresh();
    data.EstimateTable.first();
    const int hoursField = data.EstimateTable.field("cHours");
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        // The rows the grid paints are fetched without moving the cursor.
        EXPECT_EQ(data.EstimateTable.rowValues(row).at(static_cast<size_t>(hoursField)).toString(),
                  cases[row].shown)
            << "row " << row;
    }
}

TEST_F(CalculatedFieldsTest, LaborRateLookUpLeavesRatesTable2WhereItWas)
{
    data.RatesTable2.open();
    add(data.RatesTable2, [](TableComponent& t) {
        t.setInteger("RATEID", 10);
        t.setNumber("RATE", 55.5);
    });
    add(data.RatesTable2, [](TableComponent& t) {
        t.setInteger("RATEID", 20);
        t.setNumber("RATE", 70);
    });
    // The cursor sits on RATEID 10; looking up rate 20 must leave it there.
    data.RatesTable2.first();
    data.LaborTable.open();
    add(data.LaborTable, [](TableComponent& t) { t.setInteger("LABORID", 1), t.setInteger("RATEID", 20); });
    EXPECT_EQ(data.LaborTable.text("cRate"), "$70.0000");
    EXPECT_EQ(data.RatesTable2.integer("RATEID"), 10);
    // RATEID 99 has no rate, so cRate is empty.
    add(data.LaborTable, [](TableComponent& t) { t.setInteger("LABORID", 2), t.setInteger("RATEID", 99); });
    EXPECT_EQ(data.LaborTable.text("cRate"), "");

    // A rate changed through another component shows at the next fetch.
    data.RatesTable.open();
    ASSERT_TRUE(data.RatesTable.locate("RATEID", std::int64_t{20}));
    data.RatesTable.edit();
    data.RatesTable.setNumber("RATE", 80);
    data.RatesTable.post();
    // first() fetches LaborTable's row LABORID 1 again, so rate 20 is looked up anew and shows 80.
    data.LaborTable.first();
    EXPECT_EQ(data.LaborTable.text("cRate"), "$80.0000");
}

TEST_F(CalculatedFieldsTest, CustomerOfAnEstimateAndOfOneRemovedForGood)
{
    data.CompanyTable2.open();
    add(data.CompanyTable2, [](TableComponent& t) {
        t.setInteger("CID", 5);
        t.setText("NAME", "Harrow & Sons");
    });
    add(data.CompanyTable2, [](TableComponent& t) {
        t.setInteger("CID", 7);
        t.setText("NAME", "Zeller");
    });
    data.ProjectsTable.open();
    add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 1), t.setInteger("CID", 5); });
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "Harrow & Sons");
    // CID 6 has no company, so the customer is empty.
    add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 2), t.setInteger("CID", 6); });
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "");
    EXPECT_EQ(data.CompanyTable2.integer("CID"), 7); // where the customer scan left it

    data.CompanyTable2.close();
    // With CompanyTable2 closed, even CID 5 of PID 1 shows no customer.
    data.ProjectsTable.first();
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "");
}

// The company file is read aside the first time a customer is looked up, and the window paints
// meanwhile. A paint that asks for a customer then gets none at once, rather than having the file read
// on the window's thread, and its rows are worked out again once the first look-up has ended.
TEST_F(CalculatedFieldsTest, ACustomerAskedForWhileTheCompanyFileIsReadAsideShowsOnceItIsRead)
{
    largeCompanyFileAndTwoEstimates();
    data.CompanyTable2.open(); // the look-up's own cursor opens at the next look-up

    const int customer = data.ProjectsTable.field("cCustomer");
    std::vector<QString> paintedMeanwhile;
    {
        // The callback paints row 1, the estimate of customer 7, while the refresh's read is
        // aside; the object lives only for this block, so it is gone before the checks after it.
        const dataset::RowReadsAside reads([&] {
            paintedMeanwhile.push_back(
                data.ProjectsTable.rowValues(1).at(static_cast<size_t>(customer)).toString());
        });
        data.ProjectsTable.refresh();
    }
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "Company 2999");
    ASSERT_FALSE(paintedMeanwhile.empty()); // the file was read aside
    for (const QString& painted : paintedMeanwhile)
        EXPECT_EQ(painted, "");

    int resets = 0;
    // The lambda refers to the local resets, so the connection is dropped before the test returns.
    const QMetaObject::Connection counting =
        QObject::connect(&data.ProjectsTable, &TableComponent::rowsReset, [&resets] { ++resets; });
    // Delivers what was posted when the read ended; the reset it brings makes row 1 show Company
    // 7.
    QCoreApplication::sendPostedEvents();
    QObject::disconnect(counting); // the tables close after this test's end
    EXPECT_EQ(resets, 1);          // once, however many paints were turned away
    EXPECT_EQ(data.ProjectsTable.rowValues(1).at(static_cast<size_t>(customer)).toString(), "Company 7");
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "Company 2999");
}

// A paint that asks for a customer where the company file cannot be read aside (no read aside under
// way, or a turn of the event loop inside another table's read aside, as at the start) gets none at
// once rather than the whole file read on the window's thread; the file's keys are read aside a frame
// later and the rows are worked out again then.
TEST_F(CalculatedFieldsTest, ACustomerAskedForWhereNoReadCanGoAsideShowsOnceReadAsideLater)
{
    largeCompanyFileAndTwoEstimates();
    // Both situations run in turn on one fixture, the second after the first's reset.
    for (const bool insideAnotherRead : {true, false}) {
        SCOPED_TRACE(insideAnotherRead ? "inside another read aside" : "no read aside under way");
        data.CompanyTable2.close(); // the look-up's own cursor opens afresh at the next look-up
        data.CompanyTable2.open();
        const int customer = data.ProjectsTable.field("cCustomer");
        // Row 0 is PID 1, of customer 2999.
        auto painted = [&] {
            return data.ProjectsTable.rowValues(0).at(static_cast<size_t>(customer)).toString();
        };
        data.ProjectsTable.first();
        QString paintedAtOnce = QStringLiteral("not painted");
        if (insideAnotherRead) {
            // between() gives the callable a read aside calls on a turn of the event loop; calling
            // it here runs this object's paint as inside another table's read.
            const dataset::RowReadsAside reads([&] { paintedAtOnce = painted(); });
            dataset::RowReadsAside::between()(); // as another table's read aside calls it
        } else {
            // The fields are worked out with no read aside under way, and the paint follows
            // straight after.
            data.ProjectsTable.recalculate();
            paintedAtOnce = painted();
        }
        EXPECT_EQ(paintedAtOnce, "");

        int resets = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&data.ProjectsTable, &TableComponent::rowsReset, [&resets] { ++resets; });
        QElapsedTimer waited;
        waited.start();
        // Waits up to five seconds, in slices of 20 ms, for the reset that follows the keys' read
        // a frame later.
        while (resets == 0 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass, so a second reset would be counted before the check.
        QCoreApplication::processEvents();
        QObject::disconnect(counting);
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(painted(), "Company 2999");
        EXPECT_EQ(data.ProjectsTable.rowValues(1).at(static_cast<size_t>(customer)).toString(), "Company 7");
    }
}

TEST_F(CalculatedFieldsTest, FieldsStayEmptyUntilStartUpHasFinished)
{
    state.StartupDone = false;
    data.OtherTable.open();
    add(data.OtherTable, [](TableComponent& t) { t.setInteger("OTHERID", 1), t.setInteger("TYPE", 1); });
    EXPECT_EQ(data.OtherTable.text("cType"), "");
    state.StartupDone = true;
    // The fields are worked out again now that start-up has ended.
    data.OtherTable.refresh();
    EXPECT_EQ(data.OtherTable.text("cType"), "Freight");
}

TEST_F(CalculatedFieldsTest, EveryFieldHasItsWidth)
{
    struct Case {
        TableComponent& table;
        const char* field;
        int width;
    } cases[] = {
        {data.PartsTable, "cBasis", 20},     {data.PartsTable2, "cBasis", 20},
        {data.LaborTable, "cRate", 20},      {data.LaborTable2, "cRate", 20},
        {data.EstimateTable, "cType", 20},   {data.EstimateTable, "cPrice", 20},
        {data.EstimateTable, "cHours", 20},  {data.EstimateTable, "cWeight", 20},
        {data.EstimateTable, "cAmount", 20}, {data.OtherTable, "cType", 30},
        {data.OtherTable, "cTaxType", 30},   {data.ProjectsTable, "cCustomer", 80},
    };
    for (const Case& c : cases) {
        c.table.open();
        // ASSERT ends the test at the first missing field rather than reading a width for it.
        ASSERT_TRUE(c.table.hasField(c.field)) << c.table.name().toStdString() << "." << c.field;
        EXPECT_EQ(c.table.fields().at(c.table.field(c.field)).width, c.width) << c.field;
    }
}

TEST_F(CalculatedFieldsTest, ThePartsGridShowsATypedBasisAndPartsTable2AlwaysTheSlotName)
{
    data.PartsTable.open();
    add(data.PartsTable, [](TableComponent& t) {
        t.setInteger("PARTID", 1), t.setInteger("TYPE", 3), t.setText("TYPESTR", "Per sq yard");
    });
    add(data.PartsTable, [](TableComponent& t) {
        t.setInteger("PARTID", 2), t.setInteger("TYPE", 3), t.setText("TYPESTR", "cw");
    });
    data.PartsTable2.open();
    for (int id : {1, 2}) {
        // Both tables are moved to the same part, so the two texts belong to one record.
        ASSERT_TRUE(data.PartsTable.locate("PARTID", std::int64_t{id}));
        ASSERT_TRUE(data.PartsTable2.locate("PARTID", std::int64_t{id}));
        EXPECT_EQ(data.PartsTable.text("cBasis"), id == 1 ? "Per sq yard" : "Basis 3");
        EXPECT_EQ(data.PartsTable2.text("cBasis"), "Basis 3");
    }
}

TEST_F(CalculatedFieldsTest, LaborTable2ShowsTheRateAndAClosedRatesTable2ShowsNone)
{
    data.RatesTable2.open();
    add(data.RatesTable2, [](TableComponent& t) { t.setInteger("RATEID", 10), t.setNumber("RATE", 1234.5); });
    data.LaborTable2.open();
    add(data.LaborTable2, [](TableComponent& t) { t.setInteger("LABORID", 1), t.setInteger("RATEID", 10); });
    // Comma grouping and four decimals, as for the other price fields.
    EXPECT_EQ(data.LaborTable2.text("cRate"), "$1,234.5000");
    data.RatesTable2.close();
    // With RatesTable2 closed, the refresh looks the rate up again and none shows.
    data.LaborTable2.refresh();
    EXPECT_EQ(data.LaborTable2.text("cRate"), "");
}

TEST_F(CalculatedFieldsTest, TaxDetailFollowsTheCountry)
{
    data.OtherTable.open();
    add(data.OtherTable, [](TableComponent& t) {
        t.setInteger("OTHERID", 1), t.setInteger("TYPE", 2), t.setInteger("ETAXI", 5);
    });
    // Country is read when the fields are worked out, so each change is followed by a refresh.
    state.Country = 0;
    data.OtherTable.refresh();
    EXPECT_EQ(data.OtherTable.text("cType"), "Tax rate");
    EXPECT_EQ(data.OtherTable.text("cTaxType"), "PST on materials only");
    state.Country = 1;
    data.OtherTable.refresh();
    // Country 1 has no label for tax index 5.
    EXPECT_EQ(data.OtherTable.text("cTaxType"), "");
}

TEST_F(CalculatedFieldsTest, FieldsStayEmptyWhileTheTablesAreClosedOrClosing)
{
    data.OtherTable.open();
    add(data.OtherTable, [](TableComponent& t) { t.setInteger("OTHERID", 1), t.setInteger("TYPE", 1); });
    data.PartsTable.open();
    add(data.PartsTable, [](TableComponent& t) {
        t.setInteger("PARTID", 1), t.setInteger("TYPE", 3), t.setText("TYPESTR", "cw");
    });
    data.EstimateTable.open();
    // A row with only a quantity has no price or hours, so its live amount is $0.00.
    add(data.EstimateTable, [](TableComponent& t) { t.setInteger("ESTID", 1), t.setNumber("QTY", 1); });
    struct Case {
        bool startupDone, closingTables, databaseOpen;
    } cases[] = {{false, false, true}, {true, true, false}, {true, false, false}, {true, false, true}};
    for (const Case& c : cases) {
        state.StartupDone = c.startupDone;
        state.ClosingTables = c.closingTables;
        state.DatabaseOpen = c.databaseOpen;
        // All three must hold; every case but the last breaks at least one.
        const bool live = c.startupDone && !c.closingTables && c.databaseOpen;
        // Refreshed so the fields are worked out under the new state.
        for (TableComponent* table : {&data.OtherTable, &data.PartsTable, &data.EstimateTable})
            table->refresh();
        EXPECT_EQ(data.OtherTable.text("cType"), live ? "Freight" : "");
        EXPECT_EQ(data.PartsTable.text("cBasis"), live ? "Basis 3" : "");
        EXPECT_EQ(data.EstimateTable.text("cAmount"), live ? "$0.00" : "");
    }
}

} // namespace
} // namespace costrel::data::test
