#include "data/calculated_fields.h"

#include "store_fixture.h"

namespace costrel::data::test {
namespace {

using dataset::TableComponent;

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
    for (const Case& c : cases)
        EXPECT_EQ(PartCostBasisText(c.type, c.typeText, c.partId, names, c.grid), c.expected)
            << c.type << " " << c.typeText;
}

TEST(CalculatedFieldTexts, TypeOfAnEstimateItem)
{
    const QStringList names = fifteenNames();
    EXPECT_EQ(EstimateItemTypeText(false, 4, "cw", names), "Labor");
    EXPECT_EQ(EstimateItemTypeText(true, 0, "cw", names), "Basis 2"); // below 2 counts as per item
    EXPECT_EQ(EstimateItemTypeText(true, 5, "cw", names), "Basis 3");
    EXPECT_EQ(EstimateItemTypeText(true, 17, "cw", names), "unknown");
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
        EXPECT_EQ(OtherItemDetailText(c.type, c.untaxed, c.labor, c.etaxi, c.otaxi, c.country), c.detail)
            << c.type << "/" << c.etaxi << "/" << c.country;
    }
}

TEST(CalculatedFieldTexts, HoursWithFourDecimalsAndMoneyInTheLocaleFormat)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(LineHoursText(2.5), "2.5000");
    EXPECT_EQ(LineHoursText(0), "0.0000");
    EXPECT_EQ(FormatMoney(1234.5, 2), "$1,234.50");
    EXPECT_EQ(FormatMoney(12.25, 4), "$12.2500");
}

class CalculatedFieldsTest : public StoreFixture {
protected:
    CalculatedFieldsTest() { state.CostBasisNames = fifteenNames(); }
    CalculatedFields fields{data, state};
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
        t.setNumber("WEIGHTPER", 2);
    });
    EXPECT_EQ(data.EstimateTable.text("cType"), "Basis 2");
    EXPECT_EQ(data.EstimateTable.text("cHours"), "");
    EXPECT_EQ(data.EstimateTable.text("cPrice"), "$1.5000");
    EXPECT_EQ(data.EstimateTable.text("cAmount"), "$4.50");
    EXPECT_EQ(data.EstimateTable.text("cWeight"), "$6.00");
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
    data.RatesTable2.first();
    data.LaborTable.open();
    add(data.LaborTable, [](TableComponent& t) { t.setInteger("LABORID", 1), t.setInteger("RATEID", 20); });
    EXPECT_EQ(data.LaborTable.text("cRate"), "$70.0000");
    EXPECT_EQ(data.RatesTable2.integer("RATEID"), 10);
    add(data.LaborTable, [](TableComponent& t) { t.setInteger("LABORID", 2), t.setInteger("RATEID", 99); });
    EXPECT_EQ(data.LaborTable.text("cRate"), "");

    // A rate changed through another component shows at the next fetch.
    data.RatesTable.open();
    ASSERT_TRUE(data.RatesTable.locate("RATEID", std::int64_t{20}));
    data.RatesTable.edit();
    data.RatesTable.setNumber("RATE", 80);
    data.RatesTable.post();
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
    data.ProjectsTable.open();
    add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 1), t.setInteger("CID", 5); });
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "Harrow & Sons");
    add(data.ProjectsTable, [](TableComponent& t) { t.setInteger("PID", 2), t.setInteger("CID", 6); });
    EXPECT_EQ(data.ProjectsTable.text("cCustomer"), "");
}

TEST_F(CalculatedFieldsTest, FieldsStayEmptyUntilStartUpHasFinished)
{
    state.StartupDone = false;
    data.OtherTable.open();
    add(data.OtherTable, [](TableComponent& t) { t.setInteger("OTHERID", 1), t.setInteger("TYPE", 1); });
    EXPECT_EQ(data.OtherTable.text("cType"), "");
    state.StartupDone = true;
    data.OtherTable.refresh();
    EXPECT_EQ(data.OtherTable.text("cType"), "Freight");
}

} // namespace
} // namespace costrel::data::test
