// The QuickBooks item lists: which kinds a load keeps, the flags of each, and the name and rate
// look-ups that resolve an estimate's lines.
#include "quickbooks_fixture.h"

#include "quickbooks/item_lists.h"
#include "quickbooks/quickbooks_session.h"

#include <QLocale>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::quickbooks::test::QuickBooksFixture;
using qbsdk::ItemKind;

// Each case holds the typed text, an item name, how many leading characters of the name are
// skipped, and the expected result. "pipe" with 3 skipped matches "01 Pipe fittings" but not
// "Pipe", which leaves only "e"; text longer than the name, blank text, an empty name, or a skip
// past the name's end (19 on "01 pipe") gives no match.
TEST(ItemNameMatches, PrefixTrimCaseAndIgnoredCharacters)
{
    struct Case {
        const char* text;
        const char* name;
        int ignored;
        bool matches;
    } cases[] = {
        {"pipe", "01 Pipe fittings", 3, true},
        {"pipe", "Pipe", 3, false},
        {"pipe", "Pipe fittings", 0, true},
        {"Pipes", "Pipe", 0, false},
        {"", "Pipe", 0, false},
        {"   ", "Pipe", 0, false},
        {"pipe", "", 0, false},
        {" pipe\t", "  PIPE  ", 0, true},
        {"wire", "01 Pipe", 3, false},
        {"ärger", "ÄRGER", 0, false},
        {"pipe", "01 pipe", 19, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemNameMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.name), c.ignored), c.matches)
            << c.text << " / " << c.name << " / " << c.ignored;
}

namespace {

// One item of every kind, named after it, plus a second service item and a tax item without a rate.
qbsdk::CompanyFile everyKind()
{
    qbsdk::CompanyFile f;
    // One item per kind index, so ListID, EditSequence and list position all carry the index k;
    // the tests below rely on this, with index 9 being the sales tax item.
    for (int k = 0; k < qbsdk::ItemKindCount; ++k) {
        qbsdk::ItemRet item;
        item.ortype = static_cast<ItemKind>(k);
        item.ListID = QStringLiteral("ID%1").arg(k);
        item.EditSequence = QStringLiteral("ES%1").arg(k);
        item.Name = qbsdk::ItemKindName(item.ortype);
        // Only the sales tax kind gets a rate: a percentage, read back as the text "8.25" and
        // found by the fraction 0.0825.
        if (item.ortype == ItemKind::SalesTax)
            item.TaxRate = 8.25;
        f.Items.append(item);
    }
    // A copy of item 0 under another ListID duplicates its name, so the look-ups must settle on
    // the first one listed.
    qbsdk::ItemRet second = f.Items[0];
    second.ListID = QStringLiteral("ID-second");
    f.Items.append(second);
    // Copies the sales tax item at index 9 and clears both its rate and its name; the load still
    // keeps it.
    qbsdk::ItemRet noRate = f.Items[9];
    noRate.ListID = QStringLiteral("ID-norate");
    noRate.TaxRate.reset();
    noRate.Name.reset();
    f.Items.append(noRate);
    return f;
}

class ItemListsTest : public QuickBooksFixture {
protected:
    ItemListsTest() { writeCompany(everyKind()); }
    // A session that does not open fails the load before any item is read; the session ends when
    // it leaves scope on return.
    bool load()
    {
        QuickBooksSession session(link);
        if (session.open(QString()) != SessionOutcome::Open)
            return false;
        return LoadQuickBooksItems(link, session.countryCode(), session.manager());
    }
    // The lists belong to the link, so they outlive each load and show what the last load left.
    const QuickBooksItemLists& lists() const { return link.ItemLists; }
};

TEST_F(ItemListsTest, WithoutGroupsEveryKindIsListedWithItsFlags)
{
    ASSERT_TRUE(load());
    ASSERT_EQ(lists().count(), 14);
    // These lists run parallel to ListIds, indexed alike, so each needs one entry per item.
    for (const QStringList* list : {&lists().EditSequences, &lists().Names, &lists().LaborFlags,
                                    &lists().TaxFlags, &lists().Rates, &lists().GroupFlags})
        EXPECT_EQ(list->size(), 14);
    // The labor pair is the service item and its copy; the tax pair is ID9 and ID-norate, both of
    // the sales tax kind.
    EXPECT_EQ(lists().LaborFlags.count(IsLabor), 2);
    EXPECT_EQ(lists().TaxFlags.count(IsTax), 2);
    EXPECT_EQ(lists().GroupFlags.count(IsGroup), 1);
    EXPECT_EQ(lists().Rates[9], QStringLiteral("8.25"));
    EXPECT_EQ(lists().EditSequences[3], QStringLiteral("ES3"));
    // The item without a name keeps the lists in step with an empty entry.
    EXPECT_EQ(lists().Names[13], QString());
    EXPECT_EQ(lists().ListIds[13], QStringLiteral("ID-norate"));

    const int m = 0;
    EXPECT_EQ(lists().FindLaborItem("itemservice", m), QStringLiteral("ID0"));
    // The service item is labor, so the material look-up finds nothing, while the payment item ID8
    // counts as material.
    EXPECT_EQ(lists().FindMaterialItem("itemservice", m), QString());
    EXPECT_EQ(lists().FindMaterialItem("ItemPaymentRet", m), QStringLiteral("ID8"));
    EXPECT_EQ(lists().FindNonTaxItem("ItemSalesTaxGroup", m), QStringLiteral("ID10"));
    EXPECT_EQ(lists().FindNonTaxItem("ItemSalesTaxRet", m), QString());
    EXPECT_EQ(lists().FindNonTaxItem("ItemGroupRet", m), QString());
    // "Item" begins every name: the first listed wins.
    EXPECT_EQ(lists().FindNonTaxItem("item", m), QStringLiteral("ID0"));
    // With four characters skipped from each name, ID1 is the first whose remainder begins with
    // "nonInventory".
    EXPECT_EQ(lists().FindMaterialItem("nonInventory", 4), QStringLiteral("ID1"));
}

TEST_F(ItemListsTest, GroupItemsKeepGroupsAndOutsideCanadaTaxItems)
{
    state.QuickBooksSettings.UseGroupItems = true;
    ASSERT_TRUE(load());
    EXPECT_EQ(lists().ListIds, QStringList({"ID9", "ID11", "ID-norate"}));
    EXPECT_EQ(lists().FindNonTaxItem("item", 0), QString());
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0825), QStringLiteral("ID9"));

    // Switches to Canada with an installation accepting CA3.0, and clears Verified so the next
    // session checks the versions again instead of reusing the US check.
    state.Country = 0;
    sdk.host.Installation.Country = QStringLiteral("CA");
    sdk.host.Installation.AcceptedVersions = {QStringLiteral("CA3.0")};
    state.QuickBooksSettings.Verified = false;
    ASSERT_TRUE(load());
    // In Canada both sales tax items are dropped, so the 8.25 rate finds nothing.
    EXPECT_EQ(lists().ListIds, QStringList({"ID11"}));
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0825), QString());
}

TEST_F(ItemListsTest, RatesMatchRoundedToFourDecimalsWhateverTheLocale)
{
    // A rate of 7.12345 % is 7.1235 % to four decimals, rounded as it reads.
    qbsdk::CompanyFile company = everyKind();
    qbsdk::ItemRet fine = company.Items[9];
    fine.ListID = QStringLiteral("ID-fine");
    fine.TaxRate = 7.1235;
    company.Items.append(fine);
    writeCompany(company);
    // German writes decimals with a comma; the rate match must not depend on how the locale
    // formats numbers.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(load());
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0712345), QStringLiteral("ID-fine"));
    // 7.123449 % rounds to 7.1234, one step off the stored 7.1235.
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.07123449), QString());
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0825), QStringLiteral("ID9"));
    // 8.250004 % rounds to 8.2500 and still matches ID9.
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.08250004), QStringLiteral("ID9"));
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0826), QString());
    // The tax item without a rate is no match, not an error.
    EXPECT_EQ(lists().FindSalesTaxItemByRate(0.0), QString());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(ItemListsTest, NothingFoundOrAnErrorLeavesTheListsEmpty)
{
    // A first good load fills the lists, so the checks below show that a failed load empties them.
    ASSERT_TRUE(load());
    writeCompany(qbsdk::CompanyFile{});
    EXPECT_FALSE(load());
    EXPECT_EQ(lists().count(), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"No QuickBooks items were found"});
    writeCompany(everyKind());
    // Makes the ItemQuery call fail with code 3000; the load then shows a single QuickBooks error
    // box.
    sdk.host.Faults = {{QStringLiteral("ItemQuery"), 3000}};
    boxes.clear();
    EXPECT_FALSE(load());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("QuickBooks error"));
    EXPECT_EQ(lists().FindLaborItem("item", 0), QString());
}

} // namespace
