// Customers entered on the Customers tab with the mouse and the keyboard alone: "+", the name typed over
// "New customer", every other box reached by Tab, the check boxes clicked; company.dbf read back.
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/db_check_box.h"
#include "platform/widgets/db_edit.h"
#include "typing_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

// The boxes of the tab in the order Tab reaches them after the name.
const char* const TabbedFields[] = {
    "CONTACT1", "PHONE1", "FAX",  "EMAIL1", "ADDR1", "ADDR2", "CITY",  "STATE",  "POSTAL",  "COUNTRY",
    "CONTACT2", "PHONE2", "FAX2", "EMAIL2", "ADDR3", "ADDR4", "CITY2", "STATE2", "POSTAL2", "COUNTRY2"};

struct TypedCustomer {
    QString name;
    QStringList values; // one for each of TabbedFields
    bool inactive, useAlternate;
};

const TypedCustomer customers[] = {
    {"Hillside Dental Clinic",
     {"Dr. Mara Quinn",  "555-0101",
      "555-0102",        "mara@hillside.example",
      "14 Orchard Lane", "Suite 3",
      "Hillside",        "ON",
      "K1A 0B1",         "Canada",
      "Tom Reyes",       "555-0103",
      "555-0104",        "tom@hillside.example",
      "PO Box 88",       "Dock 2",
      "Lakeview",        "QC",
      "H2X 1Y4",         "Canada"},
     false,
     true},
    {"Riverside Roofing",
     {"Ann Diaz",    "555-0201",
      "555-0202",    "ann@riverside.example",
      "9 Mill Road", "Unit B",
      "Riverside",   "CA",
      "90210",       "USA",
      "Ben Ortiz",   "555-0203",
      "555-0204",    "ben@riverside.example",
      "77 Pier St",  "Floor 2",
      "Bayside",     "WA",
      "98101",       "USA"},
     true,
     false},
};

class CustomerTyping : public TypingFixture {
protected:
    estimates::CustomersPage& page() { return *screen().CustomersTab; }

    widgets::DBCheckBox* checkBox(const char* name)
    {
        return screen().Customers->findChild<widgets::DBCheckBox*>(QString::fromLatin1(name));
    }

    void typeCustomer(const TypedCustomer& c)
    {
        press(page().CustomerNavigator, NavigateButton::Insert);
        // The name box has the focus with "New customer" selected: typing replaces it.
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(name, nullptr) << "the focus is not in a box after +";
        EXPECT_EQ(name->objectName(), "DBEdit1");
        EXPECT_EQ(name->selectedText(), "New customer");
        QString keys = c.name;
        for (const QString& value : c.values)
            keys += QStringLiteral("\t") + value;
        typeKeys(keys);
        for (const auto& [name, wanted] :
             {std::pair{"DBCheckBox1", c.inactive}, std::pair{"UseAlt", c.useAlternate}})
            if (wanted) {
                widgets::DBCheckBox* box = checkBox(name);
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
                settle();
                EXPECT_TRUE(box->isChecked()) << name;
            }
    }
};

TEST_F(CustomerTyping, TwoCustomersWithEveryFieldTypedAreStoredAsTyped)
{
    showTab(screen().Customers);
    for (const TypedCustomer& c : customers)
        typeCustomer(c);
    showTab(screen().Estimate); // leaving the tab stores the record being typed

    const QList<QVariantMap> stored = rows("company.DBF");
    ASSERT_EQ(stored.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const TypedCustomer& c = customers[i];
        const QVariantMap& row = stored[i];
        EXPECT_EQ(row.value("NAME").toString(), c.name);
        for (int f = 0; f < static_cast<int>(std::size(TabbedFields)); ++f)
            EXPECT_EQ(row.value(TabbedFields[f]).toString(), c.values[f])
                << c.name.toStdString() << " " << TabbedFields[f];
        EXPECT_EQ(row.value("S1").toBool(), c.inactive) << c.name.toStdString();
        EXPECT_EQ(row.value("USEALT").toBool(), c.useAlternate) << c.name.toStdString();
        EXPECT_FALSE(row.value("DELETEDX").toBool());
        EXPECT_NE(row.value("CID").toLongLong(), 0);
    }
    EXPECT_NE(stored[0].value("CID"), stored[1].value("CID"));
}

// The navigator moves while a customer is being typed (the move stores it first); a click into a new
// customer's name box selects "New customer", so what is typed replaces it; a find names its count.
TEST_F(CustomerTyping, TheNavigatorMovesAfterTypingAndTheNewNameIsReplaced)
{
    showTab(screen().Customers);
    press(page().CustomerNavigator, NavigateButton::Insert);
    typeKeys("Harbourview Strata Corp");
    press(page().CustomerNavigator, NavigateButton::Insert);
    typeKeys("Acme Builders");
    // "|<" with the name still being typed: the name is stored and the cursor moves. The list is
    // then read again in name order, where the cursor's customer comes last.
    press(page().CustomerNavigator, NavigateButton::First);
    auto* name = screen().Customers->findChild<QLineEdit*>("DBEdit1");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Harbourview Strata Corp");
    QStringList stored;
    for (const QVariantMap& row : rows("company.dbf"))
        stored << row.value("NAME").toString();
    EXPECT_EQ(stored, (QStringList{"Harbourview Strata Corp", "Acme Builders"}));
    press(page().CustomerNavigator, NavigateButton::Prior);
    EXPECT_EQ(name->text(), "Acme Builders");

    // A click elsewhere, then a click at the end of the new customer's name.
    press(page().CustomerNavigator, NavigateButton::Insert);
    auto* contact = screen().Customers->findChild<QLineEdit*>("DBEdit2");
    ASSERT_NE(contact, nullptr);
    QTest::mouseClick(contact, Qt::LeftButton);
    settle();
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() - 10, name->height() / 2));
    settle();
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->selectedText(), "New customer");
    typeKeys("Cedar Court");
    // "+" leaves the focus in the name box; a click into it there selects the name all the same.
    press(page().CustomerNavigator, NavigateButton::Insert);
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() / 2, name->height() / 2));
    settle();
    EXPECT_EQ(name->selectedText(), "New customer");
    typeKeys("Dune & Sons");
    showTab(screen().Estimate);
    QStringList names;
    for (const QVariantMap& row : rows("company.dbf"))
        names << row.value("NAME").toString();
    EXPECT_EQ(names, (QStringList{"Harbourview Strata Corp", "Acme Builders", "Cedar Court", "Dune & Sons"}));

    showTab(screen().Customers);
    QTest::mouseClick(page().CustName, Qt::LeftButton);
    typeKeys("harb");
    press(page().LocateCustName);
    EXPECT_EQ(screen().statusText(0), "1 matching customer names found");
    EXPECT_EQ(name->text(), "Harbourview Strata Corp");
}

// "Add name" on the My company tab puts the focus in the new estimator's row: the name is typed there.
TEST_F(CustomerTyping, EstimatorsAreNamedAsTheyAreAdded)
{
    showTab(screen().MySelf);
    estimates::EstimatePage& page = *screen().EstimateTab;
    for (const char* name : {"Dana Marlow", "Lee Chan", "Sam Ortiz"}) {
        press(page.AddEstimator);
        ASSERT_EQ(QApplication::focusWidget(), page.EstimatorGrid);
        typeKeys(QString::fromLatin1(name) + "\r");
    }
    widgets::DBGrid* grid = page.EstimatorGrid;
    typeInCell(grid, 1, column(grid, "NAME"), "Lee Chang\r");
    clickCell(grid, 2, column(grid, "NAME"));
    press(page.RemoveEstimator);
    showTab(screen().Estimate);
    QStringList live;
    for (const QVariantMap& row : rows("estnames.dbf"))
        if (!row.value("DELETEDX").toBool())
            live << row.value("NAME").toString();
    EXPECT_EQ(live, (QStringList{"Dana Marlow", "Lee Chang"}));
}

} // namespace
} // namespace costrel::test
