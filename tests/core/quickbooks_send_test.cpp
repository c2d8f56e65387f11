// "Send to QuickBooks" on the bid summary dialog of a started program: the bid priced, its customer
// added to the simulated company file, the estimate written there, the dialog closed and the
// outcome on the main window's status bar.
#include "core/main_screen.h"
#include "platform/qbsdk/sample_company.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using test::ProgramRun;

class QuickBooksSendTest : public ::testing::Test {
protected:
    QuickBooksSendTest()
    {
        run.start();
        qbsdk::CompanyFile file = test::SampleCompany();
        qbsdk::ItemRet roof;
        roof.ortype = qbsdk::ItemKind::NonInventory;
        roof.ListID = file.NewListId();
        roof.Name = QStringLiteral("Roof material");
        file.Items.append(roof);
        EXPECT_TRUE(qbsdk::WriteCompanyFile(file, companyPath));
        run.screen.State.Country = 1;
        run.screen.State.QuickBooksSettings.CompanyFile.clear();
        run.screen.State.QuickBooksSettings.UseGroupItems = false;
    }

    void addBid()
    {
        auto post = [](TableComponent& t, const std::function<void(TableComponent&)>& fill) {
            t.append();
            fill(t);
            t.setBoolean("DELETEDX", false);
            t.setNumber("UPDATE", 1);
            t.post();
        };
        post(run.data.CompanyTable2, [](TableComponent& t) {
            t.setInteger("CID", 5);
            t.setText("NAME", "Acme Roofing");
            t.setText("CITY", "Dayton");
        });
        post(run.data.ProjectsTable2, [](TableComponent& t) {
            t.setInteger("PID", 50);
            t.setInteger("CID", 5);
            t.setText("DESC", "Garage roof");
            t.setDate("DATE", QDate(2024, 3, 5));
        });
        post(run.data.EstimateTable2, [](TableComponent& t) {
            t.setInteger("ESTID", 51);
            t.setInteger("PID", 50);
            t.setText("CODE", "SH1");
            t.setText("DESC", "Shingles");
            t.setText("SECTION", "Roof");
            t.setBoolean("S4", true);
            t.setBoolean("S5", true);
            t.setBoolean("ISPART", true);
            t.setNumber("TYPE", 4);
            t.setNumber("QTY", 3);
            t.setNumber("PRICE", 12.5);
        });
        post(run.data.BidTable2, [](TableComponent& t) {
            t.setInteger("BIDID", 70);
            t.setInteger("CID", 5);
            t.setText("DESC", "Garage and porch");
            t.setText("TEXT3", "Bid No.");
            t.setNumber("BIDNO", 1042);
            t.setDate("DATE", QDate(2026, 5, 4));
        });
        post(run.data.IProjectTable2, [](TableComponent& t) {
            t.setInteger("IPID", 71);
            t.setInteger("BIDID", 70);
            t.setInteger("PID", 50);
        });
        for (TableComponent* table :
             {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.EstimateTable, &run.data.BidTable})
            table->refresh();
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
        ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{70}));
        run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    }

    ProgramRun run;
    test::TempFolder folder;
    QString companyPath = folder.file(QStringLiteral("Company.qbw"));
    test::ScopedSdkHost sdk{companyPath};
    test::MessageRecorder boxes;
};

TEST_F(QuickBooksSendTest, TheDialogsSendButtonPutsThePricedBidIntoTheCompanyFile)
{
    addBid();
    auto* button = run.screen.BidContents->findChild<QPushButton*>("CallPrintPreviewBidSummary");
    ASSERT_NE(button, nullptr);
    boxes.answerNext(widgets::MessageButton::Ok);
    bool opened = false, closed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        dialog->findChild<QDateEdit*>("DatePicker")->setDate(QDate(2026, 5, 6));
        dialog->findChild<QPushButton*>("ExportBidSummary")->click();
        closed = !dialog->isVisible();
        if (!closed)
            dialog->close();
    });
    button->click();
    QApplication::processEvents();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(closed);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Send Garage and porch bid to customer  ACME ROOFING  as an estimate?"));
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(run.screen.statusText(0), QStringLiteral("Garage and porch sent to QB"));

    const qbsdk::CompanyFile file = *qbsdk::ReadCompanyFile(companyPath).file;
    ASSERT_EQ(file.Estimates.size(), 1);
    const qbsdk::EstimateRet& e = file.Estimates[0];
    EXPECT_EQ(e.Memo, QStringLiteral("CW Bid No. 1042 Garage and porch"));
    EXPECT_EQ(e.TxnDate, QStringLiteral("2026-05-06"));
    ASSERT_EQ(e.Lines.size(), 1);
    EXPECT_EQ(e.Lines[0].Desc, QStringLiteral("Roof material"));
    EXPECT_EQ(e.Lines[0].Rate, 37.5);
    EXPECT_EQ(e.Lines[0].SalesTaxCodeName, QStringLiteral("Non"));
    const qbsdk::CustomerRet& customer = file.Customers.last();
    EXPECT_EQ(customer.Name, QStringLiteral("Acme Roofing"));
    EXPECT_EQ(e.CustomerListID, *customer.ListID);
    run.data.CompanyTable.refresh();
    ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
    EXPECT_EQ(run.data.CompanyTable.text("LISTID"), *customer.ListID);
}

} // namespace
} // namespace costrel
