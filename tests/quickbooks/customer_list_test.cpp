// The QuickBooks customer list of the bid summary: active customers and jobs in step with their
// ListIDs, the look-up by ListID, the bid's customer selected, and the panel that shows them.
#include "quickbooks_fixture.h"

#include "quickbooks/customer_list.h"
#include "quickbooks/customer_list_panel.h"
#include "quickbooks/quickbooks_session.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QStatusBar>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::dataset::TableComponent;
using costrel::quickbooks::test::QuickBooksFixture;

namespace {

// Rewrites the fixture's sample company so that customer order and ListID case exercise the list's
// matching rules.
class CustomerListTest : public QuickBooksFixture {
protected:
    CustomerListTest()
    {
        // company() hands out a copy; the changes only reach the company file through writeCompany
        // below.
        qbsdk::CompanyFile f = company();
        // Smithson Ltd comes before Smith in QuickBooks' order.
        qbsdk::CustomerRet smithson = f.Customers[2];
        // The copy gets its own ListID so it is a distinct customer. Prepending it shifts every
        // other record down by one, which is why Acme sits at index 3 afterwards.
        smithson.ListID = f.NewListId();
        smithson.Name = QStringLiteral("Smithson Ltd");
        f.Customers.prepend(smithson);
        // Letters in Acme's ListID, so that its case can differ.
        f.Customers[3].ListID = QStringLiteral("8000ABCD-77");
        // Written before the list is built, so every test sees the rewritten company.
        writeCompany(f);
    }
    // Adds a company record with CID 5 whose NAME the list treats as the bid's customer.
    void setBidCustomer(const QString& name)
    {
        add(data.CompanyTable, [&](TableComponent& t) {
            t.setInteger("CID", 5);
            t.setText("NAME", name);
        });
    }
    QuickBooksCustomerList list{link};
};

TEST_F(CustomerListTest, ListsActiveCustomersAndJobsAndSelectsTheFirstThatBeginsWithTheName)
{
    setBidCustomer(QStringLiteral("Smith"));
    list.LoadQuickBooksCustomerList(nullptr, QString());
    // Names come in QuickBooks' order and use full names, so a job appears as "Smith:Kitchen".
    // Only four entries appear, so the remaining record is left out.
    EXPECT_EQ(list.FullNames, QStringList({"Smithson Ltd", "Smith", "Smith:Kitchen", "Acme"}));
    ASSERT_EQ(list.CustomerListIds.size(), 4);
    // CustomerListIds runs in step with FullNames, index for index.
    EXPECT_EQ(list.CustomerListIds[1], *company().customerByFullName("Smith")->ListID);
    // Selection picks the first name that begins with the bid's name. "Smithson Ltd" at index 0
    // therefore wins over the exact "Smith" at index 1.
    EXPECT_EQ(list.Selected, 0);
    EXPECT_EQ(list.StatusText, QStringLiteral("Customer Smith located in QuickBooks"));
    EXPECT_EQ(list.selectedListId(), list.CustomerListIds[0]);
    // Given no session manager, the load opens its own session and ends it exactly once.
    EXPECT_EQ(calls().count(QStringLiteral("EndSession")), 1);

    list.LocateBidCustomer(QStringLiteral("Acme"));
    EXPECT_EQ(list.Selected, 3);
    // An empty name matches index 0, since every name begins with empty text.
    list.LocateBidCustomer(QString());
    EXPECT_EQ(list.Selected, 0);
    list.Selected = -1;
    list.LocateBidCustomer(QStringLiteral("acme"));
    // The lower-cased "acme" matches nothing, so the prefix test is case sensitive, and Selected
    // keeps its earlier -1.
    EXPECT_EQ(list.Selected, -1);
    EXPECT_EQ(list.StatusText, QStringLiteral("Customer acme NOT located in QuickBooks"));
}

TEST_F(CustomerListTest, TheLookUpFindsOnlyActiveCustomers)
{
    QuickBooksSession session(link);
    ASSERT_EQ(session.open(QString()), SessionOutcome::Open);
    const qbsdk::CompanyFile f = company();
    // Looks up a customer by ListID on an already open session's manager.
    EXPECT_TRUE(list.QueryQuickBooksCustomers("US", *f.Customers[3].ListID, true, session.manager()));
    // Customers[4] is not found, which the test's name ties to its not being active.
    EXPECT_FALSE(list.QueryQuickBooksCustomers("US", *f.Customers[4].ListID, true, session.manager()));
    // The same ListID in lower case is not found, so ListIDs are compared with their case.
    EXPECT_FALSE(
        list.QueryQuickBooksCustomers("US", f.Customers[3].ListID->toLower(), true, session.manager()));
    // The look-ups leave FullNames untouched.
    EXPECT_TRUE(list.FullNames.isEmpty());
    // A given session is used and left open.
    list.LoadQuickBooksCustomerList(&session.manager(), session.countryCode());
    // Given an open session's manager, the load lists all four customers and never ends the
    // session.
    EXPECT_EQ(list.FullNames.size(), 4);
    EXPECT_FALSE(calls().contains(QStringLiteral("EndSession")));
}

TEST_F(CustomerListTest, NoCustomersAFailedCheckAndErrorsLeaveTheListEmpty)
{
    setBidCustomer(QStringLiteral("Smith"));
    qbsdk::CompanyFile f = company();
    f.Customers.clear();
    writeCompany(f);
    list.LoadQuickBooksCustomerList(nullptr, QString());
    EXPECT_TRUE(list.FullNames.isEmpty());
    // An empty customer list raises no message box; only the status text reports the customer as
    // not located.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(list.StatusText, QStringLiteral("Customer Smith NOT located in QuickBooks"));

    sdk.host.Installation.AcceptedVersions = {QStringLiteral("1.1")};
    state.QuickBooksSettings.Verified = false;
    list.LoadQuickBooksCustomerList(nullptr, QString());
    // When the installation check fails, the load stops with the status still at its opening text.
    EXPECT_EQ(list.StatusText, QStringLiteral("Accessing QuickBooks customer list"));
    // Even after a failed load, CustomerListIds and FullNames keep the same length.
    EXPECT_EQ(list.CustomerListIds.size(), list.FullNames.size());
}

TEST_F(CustomerListTest, ThePanelFollowsTheCheckBoxAndShowsTheList)
{
    setBidCustomer(QStringLiteral("Acme"));
    QuickBooksCustomerPanel panel(link);
    // The customer panel starts disabled and is enabled by clicking the manual-selection check
    // box.
    EXPECT_FALSE(panel.CustomerPanel->isEnabled());
    panel.ManualQBCustomerSelection->click();
    EXPECT_TRUE(panel.CustomerPanel->isEnabled());
    EXPECT_TRUE(panel.CustomerList->isEnabled());
    // StoreChoice saves the check box into the QBSetupTable's OPT1 field, read back here after a
    // refresh.
    panel.StoreChoice();
    data.QBSetupTable.refresh();
    data.QBSetupTable.first();
    EXPECT_TRUE(data.QBSetupTable.boolean("OPT1"));

    panel.ShowQBCustomersClick();
    // Showing the customers fills the widget with the four names and selects Acme at row 3, the
    // bid's customer.
    EXPECT_EQ(panel.CustomerList->count(), 4);
    EXPECT_EQ(panel.CustomerList->currentRow(), 3);
    EXPECT_EQ(panel.StatusBar->currentMessage(), QStringLiteral("Customer Acme located in QuickBooks"));
    // Moving the widget's current row moves the list's selection, so selectedListId follows the
    // row the user picks.
    panel.CustomerList->setCurrentRow(1);
    EXPECT_EQ(panel.list().selectedListId(), *company().customerByFullName("Smith")->ListID);

    QuickBooksCustomerPanel reopened(link);
    // A new panel's OpenForBid restores the stored check state and enables the panel, but does not
    // load the customers.
    reopened.OpenForBid();
    EXPECT_TRUE(reopened.ManualQBCustomerSelection->isChecked());
    EXPECT_TRUE(reopened.CustomerPanel->isEnabled());
    EXPECT_EQ(reopened.CustomerList->count(), 0);
}

} // namespace
