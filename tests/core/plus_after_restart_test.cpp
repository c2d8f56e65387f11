// "+" on a list that a start has just opened: the program is closed and started again over records
// typed before, and what is typed after "+" lands in the new record only. Every earlier record keeps
// what it held and no blank record is left. The table files are read back with dbfread.
#include "catalog/catalog_page.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/radio_group.h"
#include "typing_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

struct PlusCase {
    const char* name;
    QWidget* core::TMainScreen::*page;
    const char* navigator;
    const char* grid; // null: the new record is typed into the boxes of the tab
    const char* file;
    const char* field;      // the field that the first typed value goes to
    QStringList earlier;    // the keys typed after "+" in the first run, one record each
    QString typed;          // the keys typed after "+" after the start
    QStringList stored;     // the field of every record afterwards, in file order
    bool needsRate = false; // a labor item takes the current rate
};

const PlusCase plusCases[] = {
    {"parts",
     &core::TMainScreen::Materials,
     "PartsNavigator",
     "PartsGrid",
     "parts.DBF",
     "CODE",
     {"a1\r", "a2\r", "a3\r"},
     "zz\r",
     {"A1", "A2", "A3", "ZZ"}},
    {"labor_items",
     &core::TMainScreen::LaborRates,
     "LaborNavigator",
     "LaborItemGrid",
     "labor.dbf",
     "DESC",
     {"l1\tLabor one\r", "l2\tLabor two\r", "l3\tLabor three\r"},
     "zz\tTyped after plus\r",
     {"Labor one", "Labor two", "Labor three", "Typed after plus"},
     true},
    {"labor_rates",
     &core::TMainScreen::LaborRates,
     "RateNavigator",
     "LaborRateGrid",
     "rates.DBF",
     "DESC",
     {"30\tHelper\r", "45\tApprentice\r", "60\tForeman\r"},
     "99\tTyped after plus\r",
     {"Helper", "Apprentice", "Foreman", "Typed after plus"}},
    {"assemblies",
     &core::TMainScreen::Materials,
     "AssyNavigator1",
     "AssyGrid1",
     "assy.DBF",
     "CODE",
     {"b1\tBath fan\r", "c1\tCloset light\r", "d1\tDeck lights\r"},
     "zz\tTyped after plus\r",
     {"B1", "C1", "D1", "ZZ"}},
    {"other_items",
     &core::TMainScreen::BidContents,
     "OtherNavigator",
     "OtherGrid",
     "other.DBF",
     "DESC",
     {"1\t250\tPermit\r", "2\t400\tDumpster\r", "1\t90\tCleanup\r"},
     "3\t12.5\tTyped after plus\r",
     {"Permit", "Dumpster", "Cleanup", "Typed after plus"}},
    {"customers",
     &core::TMainScreen::Customers,
     "CustomerNavigator",
     nullptr,
     "company.dbf",
     "NAME",
     {"Alder Homes", "Birch Builders", "Cedar Court"},
     "Typed after plus",
     {"Alder Homes", "Birch Builders", "Cedar Court", "Typed after plus"}},
};

class PlusAfterRestartParts : public TypingFixture {
protected:
    widgets::DBNavigator* navigator(const PlusCase& c)
    {
        return screen().findChild<widgets::DBNavigator*>(QLatin1String(c.navigator));
    }

    // "+" and the keys, with the focus checked where the keys are to land.
    void typeNew(const PlusCase& c, const QString& keys)
    {
        widgets::DBNavigator* plus = navigator(c);
        ASSERT_NE(plus, nullptr);
        press(plus, NavigateButton::Insert);
        if (c.grid) {
            auto* grid = screen().findChild<widgets::DBGrid*>(QLatin1String(c.grid));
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
        for (const QVariantMap& row : rows(c.file))
            out << row.value(QLatin1String(c.field)).toString().trimmed();
        return out;
    }
};

class PlusAfterRestart : public PlusAfterRestartParts, public ::testing::WithParamInterface<PlusCase> {};

TEST_P(PlusAfterRestart, TypingGoesIntoTheNewRecord)
{
    const PlusCase& c = GetParam();
    showTab(screen().*c.page);
    if (c.needsRate) {
        press(screen().findChild<widgets::DBNavigator*>("RateNavigator"), NavigateButton::Insert);
        typeKeys("50\tStandard\r");
    }
    for (const QString& keys : c.earlier)
        typeNew(c, keys);
    showTab(screen().Utilities); // leaving the tab stores the record being typed
    ASSERT_EQ(stored(c), c.stored.mid(0, 3));

    restart();
    showTab(screen().*c.page);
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
    showTab(screen().*c.page);
    for (const QString& keys : c.earlier)
        typeNew(c, keys);
    restart();
    showTab(screen().*c.page);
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

INSTANTIATE_TEST_SUITE_P(Lists, PlusAfterRestart, ::testing::ValuesIn(plusCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace costrel::test
