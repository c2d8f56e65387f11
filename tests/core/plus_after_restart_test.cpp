// "+" on a list that a start has just opened: the program is closed and started again over records
// typed before, and what is typed after "+" lands in the new record only. Every earlier record keeps
// what it held and no blank record is left. The table files are read back with dbfread.
#include "catalog/catalog_page.h"
#include "navigator_lists.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/radio_group.h"
#include "support/test_cases.h"
#include "typing_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

struct PlusCase {
    NavigatorList list;
    const char* field;      // the field that the first typed value goes to
    QStringList earlier;    // the keys typed after "+" in the first run, one record each
    QString typed;          // the keys typed after "+" after the start
    QStringList stored;     // the field of every record afterwards, in file order
    bool needsRate = false; // a labor item takes the current rate
};

const PlusCase plusCases[] = {
    {PartsList, "CODE", {"a1\r", "a2\r", "a3\r"}, "zz\r", {"A1", "A2", "A3", "ZZ"}},
    {LaborItemsList,
     "DESC",
     {"l1\tLabor one\r", "l2\tLabor two\r", "l3\tLabor three\r"},
     "zz\tTyped after plus\r",
     {"Labor one", "Labor two", "Labor three", "Typed after plus"},
     true},
    {LaborRatesList,
     "DESC",
     {"30\tHelper\r", "45\tApprentice\r", "60\tForeman\r"},
     "99\tTyped after plus\r",
     {"Helper", "Apprentice", "Foreman", "Typed after plus"}},
    {AssembliesList,
     "CODE",
     {"b1\tBath fan\r", "c1\tCloset light\r", "d1\tDeck lights\r"},
     "zz\tTyped after plus\r",
     {"B1", "C1", "D1", "ZZ"}},
    {OtherItemsList,
     "DESC",
     // From the description back to the amount and the quantity.
     {"Permit\x19"
      "250\x19"
      "1\r",
      "Dumpster\x19"
      "400\x19"
      "2\r",
      "Cleanup\x19"
      "90\x19"
      "1\r"},
     "Typed after plus\x19"
     "12.5\x19"
     "3\r",
     {"Permit", "Dumpster", "Cleanup", "Typed after plus"}},
    {CustomersList,
     "NAME",
     {"Alder Homes", "Birch Builders", "Cedar Court"},
     "Typed after plus",
     {"Alder Homes", "Birch Builders", "Cedar Court", "Typed after plus"}},
};

class PlusAfterRestartParts : public TypingFixture {
protected:
    widgets::DBNavigator* navigator(const PlusCase& c)
    {
        return screen().findChild<widgets::DBNavigator*>(QLatin1String(c.list.navigator));
    }

    // "+" and the keys, with the focus checked where the keys are to land.
    void typeNew(const PlusCase& c, const QString& keys)
    {
        widgets::DBNavigator* plus = navigator(c);
        ASSERT_NE(plus, nullptr);
        press(plus, NavigateButton::Insert);
        if (c.list.grid) {
            auto* grid = screen().findChild<widgets::DBGrid*>(QLatin1String(c.list.grid));
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(QApplication::focusWidget(), grid);
            ASSERT_EQ(grid->currentIndex().row(), grid->gridModel().currentRow());
        } else {
            auto* name = qobject_cast<widgets::DBEdit*>(QApplication::focusWidget());
            ASSERT_NE(name, nullptr) << "the focus is not in the name box after +";
        }
        typeKeys(keys);
    }

    QStringList stored(const PlusCase& c)
    {
        QStringList out;
        for (const QVariantMap& row : rows(c.list.file))
            out << row.value(QLatin1String(c.field)).toString().trimmed();
        return out;
    }
};

class PlusAfterRestart : public PlusAfterRestartParts, public ::testing::WithParamInterface<PlusCase> {};

TEST_P(PlusAfterRestart, TypingGoesIntoTheNewRecord)
{
    const PlusCase& c = GetParam();
    showTab(screen().*c.list.page);
    if (c.needsRate) {
        press(screen().findChild<widgets::DBNavigator*>("RateNavigator"), NavigateButton::Insert);
        typeKeys("50\tStandard\r");
    }
    for (const QString& keys : c.earlier)
        typeNew(c, keys);
    showTab(screen().Utilities); // leaving the tab stores the record being typed
    ASSERT_EQ(stored(c), c.stored.mid(0, 3));

    restart();
    showTab(screen().*c.list.page);
    typeNew(c, c.typed);
    showTab(screen().Utilities);
    EXPECT_EQ(stored(c), c.stored);
    restart();
    EXPECT_EQ(stored(c), c.stored);
}

// After a start, a sort choice and a find narrowed the parts list: "+" shows every part again and
// the typing still goes into the new part.
TEST_F(PlusAfterRestartParts, TypingAfterASortAndAFindGoesIntoTheNewPart)
{
    const PlusCase& c = plusCases[0];
    showTab(screen().*c.list.page);
    for (const QString& keys : c.earlier)
        typeNew(c, keys);
    restart();
    showTab(screen().*c.list.page);
    catalog::CatalogPage& page = *screen().Catalog;
    press(screen().PartsSortBy->findChildren<QRadioButton*>().value(1));
    QTest::mouseClick(page.PartCode, Qt::LeftButton);
    typeKeys("a2");
    press(page.LookUpPart);
    ASSERT_EQ(screen().PartsGrid->model()->rowCount(), 1);
    typeNew(c, c.typed);
    showTab(screen().Utilities);
    EXPECT_EQ(stored(c), c.stored);
}

void PrintTo(const PlusCase& c, std::ostream* out)
{
    test::printCase(c, out);
}

INSTANTIATE_TEST_SUITE_P(Lists, PlusAfterRestart, ::testing::ValuesIn(plusCases), test::ByCaseName());

} // namespace
} // namespace costrel::test
