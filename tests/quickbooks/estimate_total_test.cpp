// The estimate a bid is sent as ends, in the company file, on the bid's grand total: sections of
// credits go with their negative amounts, markups are shared over every line, and the company
// file's tax on the taxable lines plus the "Tax allowance" line come to the bid's taxes, in line
// mode and with group items, in the United States and in Canada.
#include "estimate_send_fixture.h"

#include "bids/bid_pricing.h"

#include <map>
#include <random>

namespace costrel::quickbooks {
namespace {

using qbsdk::ItemKind;

// The rates the company file's Canadian tax codes charge: "G" GST, "S" GST and PST, "H" HST.
struct CodeRates {
    double gst = 0, pst = 0, hst = 0;
};

class EstimateTotalTest : public test::EstimateSendFixture {
protected:
    EstimateTotalTest()
    {
        customer(QStringLiteral("Smith"), company().Customers[0].ListID.value(), QStringLiteral("Smith"));
    }

    // The bid's grand total as its summary prices it, in cents.
    money::Cents bidGrandTotal()
    {
        const std::vector<bids::BidOtherItem> items = bids::ReadBidOtherItems(data, Bid);
        return money::ToCents(
            bids::CollectBidTotals(data, Bid, items, bids::ComputeMarkupRates(items), state.Country)
                .grandTotal);
    }

    // Every priced line of the estimate, its group's lines included.
    static QList<qbsdk::EstimateLineRet> linesOf(const qbsdk::EstimateRet& e)
    {
        QList<qbsdk::EstimateLineRet> lines = e.Lines;
        for (const qbsdk::EstimateGroupLineRet& g : e.GroupLines)
            lines += g.Lines;
        return lines;
    }

    // The estimate as the accounting program totals it: its lines, and the sales tax item's rate
    // (United States) or each tax code's rates (Canada) on the lines so coded, each tax rounded
    // once on the sum of its lines.
    money::Cents companyTotal(const qbsdk::EstimateRet& e, const CodeRates& canada = {})
    {
        money::Cents lines = 0, taxed = 0, gst = 0, pst = 0, hst = 0;
        for (const qbsdk::EstimateLineRet& line : linesOf(e)) {
            const money::Cents amount = money::ToCents(line.Amount);
            EXPECT_EQ(money::FromCents(amount), line.Amount) << line.Desc.toStdString() << ": whole cents";
            lines += amount;
            if (line.SalesTaxCodeName == QLatin1String("Tax"))
                taxed += amount;
            if (line.TaxCodeName == QLatin1String("G") || line.TaxCodeName == QLatin1String("S"))
                gst += amount;
            if (line.TaxCodeName == QLatin1String("S"))
                pst += amount;
            if (line.TaxCodeName == QLatin1String("H"))
                hst += amount;
        }
        money::Cents tax =
            money::RateOf(canada.gst, gst) + money::RateOf(canada.pst, pst) + money::RateOf(canada.hst, hst);
        if (!e.ItemSalesTaxListID.isEmpty()) {
            const qbsdk::ItemRet* item = file.itemByListId(e.ItemSalesTaxListID);
            EXPECT_TRUE(item && item->TaxRate);
            if (item && item->TaxRate)
                tax += money::RateOf(money::DecimalProduct(*item->TaxRate, 0.01), taxed);
        }
        return lines + tax;
    }

    // Sends the bid in line mode, then with one group of the given items, and checks each estimate
    // against the bid's grand total.
    void sendBothWays(const QStringList& groupItems, const CodeRates& canada = {})
    {
        const money::Cents expected = bidGrandTotal();
        for (const bool groups : {false, true}) {
            SCOPED_TRACE(groups ? "group items" : "estimate lines");
            state.QuickBooksSettings.UseGroupItems = groups;
            if (groups)
                group("Whole bid", groupItems);
            boxes.clear();
            ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
            if (groups) {
                ASSERT_TRUE(sender->FixGroupLinesInEstimate()) << boxes.texts().join('|').toStdString();
            }
            const qbsdk::EstimateRet* e = estimate();
            ASSERT_TRUE(e);
            EXPECT_EQ(companyTotal(*e, canada), expected);
        }
    }

    money::Cents amountOf(const qbsdk::EstimateRet& e, const QString& itemListId)
    {
        for (const qbsdk::EstimateLineRet& line : linesOf(e))
            if (line.ItemListID == itemListId)
                return money::ToCents(line.Amount);
        ADD_FAILURE() << "no line of item " << itemListId.toStdString();
        return 0;
    }
};

// Site 10 x $100, Walls 5 x $100 and Credits -2 x $100 under a 10 % markup: the bid is $1,430.00
// or $880.00, and the credit section goes with its marked-up negative amount.
TEST_F(EstimateTotalTest, ASectionOfCreditsGoesWithItsNegativeAmount)
{
    const struct {
        bool labor;
        int markupKind; // OTAXI
        double site, walls, credits;
        money::Cents total, creditLine;
    } cases[] = {
        {false, 2, 1000, 500, -200, 143000, -22000},
        {true, 1, 600, 400, -200, 88000, -22000},
        {true, 0, 600, 400, -200, 88000, -22000},
    };
    // The company file's items and one group of them for each kind of line.
    std::map<QString, QString> ids;
    for (const bool labor : {false, true}) {
        const QString kind = labor ? QStringLiteral(" labor") : QStringLiteral(" material");
        QStringList members;
        for (const char* name : {"Site", "Walls", "Credits"})
            members << (ids[name + kind] =
                            item(labor ? ItemKind::Service : ItemKind::NonInventory, name + kind));
        group("Credits group" + kind, members);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labor ? "labor credits" : "material credits");
        // Each case starts from an empty bid.
        for (dataset::TableComponent* table : {&data.MatssumTable, &data.OtherTable2, &data.IOtherTable2}) {
            table->refresh();
            const std::vector<int> all = table->visibleRecords();
            if (!all.empty())
                table->deleteRecords(all);
        }
        const QString kind = c.labor ? QStringLiteral(" labor") : QStringLiteral(" material");
        const QString credits = ids["Credits" + kind];
        auto sec = [&](const char* name, double amount) {
            if (c.labor)
                section(name, 0, amount, 0, 0);
            else
                section(name, amount, 0, 0, 0);
        };
        sec("Site", c.site);
        sec("Walls", c.walls);
        sec("Credits", c.credits);
        other({.type = 3, .desc = "Markup", .price = 0.1, .otaxi = c.markupKind});
        ASSERT_EQ(bidGrandTotal(), c.total);
        for (const bool groups : {false, true}) {
            SCOPED_TRACE(groups ? "group items" : "estimate lines");
            state.QuickBooksSettings.UseGroupItems = groups;
            ASSERT_TRUE(send(input())) << boxes.texts().join('|').toStdString();
            if (groups) {
                ASSERT_TRUE(sender->FixGroupLinesInEstimate()) << boxes.texts().join('|').toStdString();
            }
            const qbsdk::EstimateRet* e = estimate();
            ASSERT_TRUE(e);
            EXPECT_EQ(amountOf(*e, credits), c.creditLine);
            EXPECT_EQ(companyTotal(*e), c.total);
        }
    }
}

// A tax on materials alone goes as the allowance line and not also in the sales tax item's rate:
// the estimate names the 1.25 % item for the county tax, not a 7 % one, and the state's 5.75 % of
// the materials is counted once.
TEST_F(EstimateTotalTest, AUsTaxOnMaterialsAloneIsCountedOnceInTheAllowance)
{
    const QString material = item(ItemKind::NonInventory, "Kitchen material");
    const QString labor = item(ItemKind::Service, "Kitchen labor");
    const QString allowance = item(ItemKind::NonInventory, "taxallowance");
    item(ItemKind::SalesTax, "Sales tax 7", 7.0);
    const QString county = item(ItemKind::SalesTax, "County", 1.25);
    section("Kitchen", 548, 600, 548, 600);
    other({.type = 2, .desc = "State sales tax (materials)", .price = 0.0575, .etaxi = 3});
    other({.type = 2, .desc = "County tax", .price = 0.0125, .etaxi = 1});
    // 1,148.00 of cost, 14.35 of county tax and 31.51 of state tax on the 548.00 of materials.
    ASSERT_EQ(bidGrandTotal(), 119386);
    sendBothWays({material, labor, allowance});
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ItemSalesTaxListID, county);
    EXPECT_EQ(amountOf(*e, allowance), 3151);
}

// GST on all beside a PST on materials: the lines are coded for GST alone and the PST goes once,
// as the not-taxable allowance line; with the PST on markup and materials instead the material
// lines carry it by their code and no allowance is needed.
TEST_F(EstimateTotalTest, ACanadianPstOnMaterialsBesideGstIsCountedOnce)
{
    state.Country = 0;
    const QString material = item(ItemKind::NonInventory, "Deck material");
    const QString labor = item(ItemKind::Service, "Deck labor");
    const QString freight = item(ItemKind::NonInventory, "Freight");
    const QString allowance = item(ItemKind::NonInventory, "taxallowance");
    section("Deck", 1234.56, 789.01, 1234.56, 789.01);
    other({.type = 3, .desc = "Markup", .price = 0.15, .otaxi = 0});
    other({.type = 1, .desc = "Freight", .price = 45.5, .qty = 3});
    other({.type = 2, .desc = "GST", .price = 0.05, .etaxi = 1});
    other({.type = 2, .desc = "PST", .price = 0.07, .etaxi = 5});
    // PST on the 1,371.06 of materials without markup: 95.97.
    sendBothWays({material, labor, freight, allowance}, {0.05, 0, 0});
    const qbsdk::EstimateRet* e = estimate();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->ItemSalesTaxListID.isEmpty());
    EXPECT_EQ(amountOf(*e, allowance), 9597);
    for (const qbsdk::EstimateLineRet& line : linesOf(*e))
        if (line.ItemListID != allowance && line.Quantity != 0) {
            EXPECT_EQ(line.TaxCodeName, QStringLiteral("G")) << line.Desc.toStdString();
        }
}

// Generated bids with credits: sections of which a fifth or more are credits, markups of every
// kind, general and freight items (credits among them), fixed and percentage commissions and the
// taxes a country allows in its three slots. In each, the estimate in the company file adds up to
// the bid's grand total to the cent, line by line and with group items.
class GeneratedCreditBidTest : public EstimateTotalTest,
                               public ::testing::WithParamInterface<std::tuple<int, unsigned>> {};

TEST_P(GeneratedCreditBidTest, TheEstimateAddsUpToTheBid)
{
    const auto [country, seed] = GetParam();
    state.Country = country;
    const bool us = country != 0;
    std::mt19937 rng(seed * 7919u + unsigned(country));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto cents = [&](int lo, int hi) { return money::FromCents(pick(lo, hi)); };

    QStringList groupItems;
    static const char* const names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    const int sections = pick(3, 6);
    for (int i = 0; i < sections; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        // The second section is always credits, the others one time in five.
        const double sign = i == 1 || pick(1, 5) == 1 ? -1 : 1;
        const double material = pick(0, 4) == 0 ? 0 : sign * cents(1, 5000000);
        const double labor = pick(0, 3) == 0 ? 0 : sign * cents(1, 3000000);
        // Taxable: all of it, none of it, or a part.
        auto taxable = [&](double amount) {
            const int how = pick(0, 2);
            return how == 0 ? amount : how == 1 ? 0 : money::FromCents(money::ToCents(amount) / 3);
        };
        section(name, material, labor, taxable(material), taxable(labor));
        groupItems << item(ItemKind::NonInventory, name + " material")
                   << item(ItemKind::Service, name + " labor");
    }
    static const double markupRates[] = {0.1, 0.05, 0.125, 0.0333, 0.2};
    for (int i = pick(0, 3); i > 0; --i)
        other({.type = 3,
               .desc = QStringLiteral("Markup %1").arg(i),
               .price = markupRates[pick(0, 4)],
               .otaxi = pick(0, 2),
               .opiggy = pick(0, 5) == 0});
    static const char* const generals[] = {"Permit", "Hauling", "Rental"};
    for (int i = pick(0, 3); i > 0; --i) {
        const bool labor = pick(0, 1) == 1;
        const double sign = pick(1, 5) == 1 ? -1 : 1;
        static const double quantities[] = {1, 2, 2.5, 0.333};
        other({.type = pick(0, 1),
               .desc = QString::fromLatin1(generals[i - 1]),
               .price = sign * cents(1, 200000),
               .qty = quantities[pick(0, 3)],
               .labor = labor,
               .untax = pick(0, 3) == 0});
        groupItems << item(labor ? ItemKind::Service : ItemKind::NonInventory, generals[i - 1]);
    }
    static const char* const commissions[] = {"Finder", "Sales commission"};
    for (int i = pick(0, 2); i > 0; --i) {
        const bool percent = pick(0, 1) == 1;
        other({.type = 4,
               .desc = QString::fromLatin1(commissions[i - 1]),
               .price = percent ? 0.025 : cents(100, 100000),
               .otaxi = percent ? 1 : 0});
        groupItems << item(ItemKind::Service, commissions[i - 1]);
    }
    // The taxes, by ETAXI, as the country's limits allow them.
    struct Tax {
        int etaxi;
        double rate;
    };
    static const std::vector<std::vector<Tax>> usTaxes = {
        {{1, 0.0575}, {2, 0.0125}, {3, 0.02}},
        {{1, 0.04}, {1, 0.0225}, {4, 0.0575}},
        {{2, 0.0625}},
        {{3, 0.07}},
        {{1, 0.05}, {2, 0.01}, {1, 0.0125}},
    };
    static const std::vector<std::vector<Tax>> canadaTaxes = {
        {{1, 0.05}, {2, 0.07}},
        {{1, 0.05}, {4, 0.08}},
        {{1, 0.05}, {5, 0.07}},
        {{1, 0.05}, {7, 0.06}},
        {{3, 0.13}},
        {{1, 0.05}},
    };
    const std::vector<Tax>& taxes =
        us ? usTaxes[seed % usTaxes.size()] : canadaTaxes[seed % canadaTaxes.size()];
    CodeRates canada;
    double salesTax = 0;
    for (const Tax& tax : taxes) {
        other({.type = 2,
               .desc = QStringLiteral("Tax %1").arg(tax.etaxi),
               .price = tax.rate,
               .etaxi = tax.etaxi});
        if (us && (tax.etaxi == 1 || tax.etaxi == 2))
            salesTax = money::DecimalSum(salesTax, tax.rate);
        if (!us && tax.etaxi == 1)
            canada.gst = tax.rate;
        if (!us && (tax.etaxi == 2 || tax.etaxi == 4))
            canada.pst = tax.rate;
        if (!us && tax.etaxi == 3)
            canada.hst = tax.rate;
    }
    if (salesTax > 0)
        item(ItemKind::SalesTax, "Sales tax", money::DecimalProduct(salesTax, 100));
    groupItems << item(ItemKind::NonInventory, "taxallowance");
    sendBothWays(groupItems, canada);
}

INSTANTIATE_TEST_SUITE_P(UsAndCanada, GeneratedCreditBidTest,
                         ::testing::Combine(::testing::Values(1, 0), ::testing::Range(1u, 16u)));

} // namespace
} // namespace costrel::quickbooks
