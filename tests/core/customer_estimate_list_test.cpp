// The estimate list of the Estimate tab follows the customer clicked in the customer list, and shows
// an estimate another workstation added for that customer once the list is refreshed; a list filtered
// otherwise still reads every estimate.
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "typing_fixture.h"

#include <QPushButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

class CustomerEstimateList : public TypingFixture {
protected:
    void SetUp() override
    {
        TypingFixture::SetUp();
        for (const char* name : {"Able Co", "Baker Co"}) {
            showTab(screen().Customers);
            press(screen().CustomersTab->CustomerNavigator, NavigateButton::Insert);
            typeKeys(QString::fromLatin1(name) + "\r");
        }
        showTab(screen().Estimate);
        clickCell(customers(), 0, column(customers(), "NAME"));
        press(page().AddProject);
        clickCell(customers(), 1, column(customers(), "NAME"));
        press(page().AddProject);
        press(page().AddProject);
    }
    estimates::EstimatePage& page() { return *screen().EstimateTab; }
    widgets::DBGrid* customers() { return page().CompanyGrid; }
    widgets::DBGrid* list() { return page().ProjectGrid; }
    qint64 cidOf(const QString& name)
    {
        for (const QVariantMap& row : rows("company.dbf"))
            if (row.value("NAME").toString().trimmed() == name)
                return row.value("CID").toLongLong();
        ADD_FAILURE() << "no customer " << name.toStdString();
        return 0;
    }
    QStringList shown()
    {
        QStringList out;
        const int desc = column(list(), "DESC");
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            out << list()->model()->index(row, desc).data().toString().trimmed();
        out.sort();
        return out;
    }
};

TEST_F(CustomerEstimateList, FollowsTheCustomerAndShowsAnEstimateAddedElsewhere)
{
    ASSERT_EQ(list()->model()->rowCount(), 2);
    clickCell(customers(), 0, column(customers(), "NAME"));
    EXPECT_EQ(list()->model()->rowCount(), 1);
    clickCell(customers(), 1, column(customers(), "NAME"));
    EXPECT_EQ(list()->model()->rowCount(), 2);

    // Another workstation adds an estimate for Baker Co, and one for Able Co.
    {
        dbf::Table projects;
        projects.open(screen().Data->ProjectsTable.database()->folder(), "projects.dbf");
        for (const auto& [pid, customer, desc] :
             {std::tuple{901, "Baker Co", "From the office"}, std::tuple{902, "Able Co", "Not Baker's"}}) {
            projects.clearBuffer();
            projects.setInteger("PID", pid);
            projects.setInteger("CID", cidOf(customer));
            projects.setText("DESC", desc);
            projects.setBoolean("DELETEDX", false);
            projects.append();
        }
    }
    screen().Data->ProjectsTable.refresh();
    settle();
    EXPECT_EQ(list()->model()->rowCount(), 3);
    EXPECT_TRUE(shown().contains("From the office")) << shown().join(", ").toStdString();
    EXPECT_FALSE(shown().contains("Not Baker's"));
    clickCell(customers(), 0, column(customers(), "NAME"));
    EXPECT_EQ(list()->model()->rowCount(), 2);
    EXPECT_TRUE(shown().contains("Not Baker's"));

    // A list filtered otherwise than by its customer reads every estimate.
    screen().Data->ProjectsTable.setFilter("NOT DELETEDX");
    settle();
    EXPECT_EQ(list()->model()->rowCount(), 5);
}

} // namespace
} // namespace costrel::test
