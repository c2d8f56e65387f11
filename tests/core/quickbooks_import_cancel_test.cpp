// The imports from the company file on a started program, as a user runs them: the window keeps
// painting, a Cancel button is offered while the import runs, a click on it stops the import between
// two records, and clicks on anything else meanwhile do nothing. The tables are read back whole.
#include "core/quickbooks_wiring.h"
#include "platform/qbsdk/sample_company.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "quickbooks/import_qb_items_dialog.h"
#include "quickbooks/item_import.h"
#include "support/dbf_rows.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace costrel {
namespace {

using test::ProgramRun;

constexpr int CompanyCustomers = 40;
constexpr int CompanyItems = 150;

class QuickBooksImportCancelTest : public ::testing::Test {
protected:
    QuickBooksImportCancelTest()
    {
        run.start();
        qbsdk::CompanyFile file;
        file.CompanyName = QStringLiteral("Cancel Builders");
        for (int i = 1; i <= CompanyCustomers; ++i) {
            qbsdk::CustomerRet c;
            c.ListID = file.NewListId();
            c.Name = QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'));
            c.FullName = c.Name;
            c.BillAddress.emplace();
            c.BillAddress->Addr1 = QStringLiteral("%1 Main Street").arg(i);
            file.Customers.append(c);
        }
        for (int i = 1; i <= CompanyItems; ++i) {
            qbsdk::ItemRet item;
            item.ortype = qbsdk::ItemKind::NonInventory;
            item.ListID = file.NewListId();
            item.Name = QStringLiteral("Part %1").arg(i, 3, 10, QLatin1Char('0'));
            item.ORSalesPurchase.SalesOrPurchase.emplace();
            item.ORSalesPurchase.SalesOrPurchase->Desc = QStringLiteral("Bought part");
            item.ORSalesPurchase.SalesOrPurchase->Price = 2.5 + i;
            file.Items.append(item);
        }
        EXPECT_TRUE(qbsdk::WriteCompanyFile(file, companyPath));
        run.screen.State.Country = 1;
        run.screen.State.QuickBooksSettings.CompanyFile.clear();
        run.screen.State.QuickBooksSettings.UseGroupItems = false;
        forms = core::CreateQuickBooksForms(run.screen, &run.data);
    }

    // The live records of a table of the data database, as an independent reader sees them.
    QList<QVariantMap> tableRows(const char* file)
    {
        return test::dbfRows(run.data.CostrelDatabase.folder() + QLatin1Char('/') + QLatin1String(file));
    }

    test::TempFolder folder;
    QString companyPath = folder.file(QStringLiteral("Company.qbw"));
    test::ScopedSdkHost sdk{companyPath};
    test::MessageRecorder boxes;
    ProgramRun run;
    std::unique_ptr<QObject> forms;
};

TEST_F(QuickBooksImportCancelTest, CancelStopsTheCustomerMergeBetweenCustomersAndOtherClicksDoNothing)
{
    const int before = static_cast<int>(tableRows("company.dbf").size());
    auto* import = run.screen.findChild<QPushButton*>(QStringLiteral("ImportCustomers"));
    auto* cancel = run.screen.findChild<QPushButton*>(QStringLiteral("CancelImportCustomers"));
    ASSERT_TRUE(import && cancel);
    EXPECT_TRUE(cancel->isHidden());
    run.screen.TabControl->setCurrentWidget(run.screen.Customers);
    run.screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run.screen));

    // When the fifth customer's address stands in the status bar, the user clicks Import customers
    // again and then Cancel.
    bool cancelOffered = false;
    const auto shown = run.screen.State.ShowStatusText;
    run.screen.State.ShowStatusText = [&](int panel, const QString& text) {
        shown(panel, text);
        if (panel == 1 && text == QStringLiteral("5 Main Street")) {
            cancelOffered = cancel->isVisibleTo(&run.screen) && cancel->isEnabled();
            QTest::mouseClick(import, Qt::LeftButton);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    };
    boxes.answerNext(widgets::MessageButton::Ok);
    QTest::mouseClick(import, Qt::LeftButton);

    EXPECT_TRUE(cancelOffered);
    EXPECT_TRUE(cancel->isHidden());
    // The second click asked for no second merge.
    EXPECT_EQ(boxes.texts(), QStringList{"Merge QuickBooks active customers?"});
    // Five customers came in, each one whole.
    QStringList added;
    for (const QVariantMap& row : tableRows("company.dbf")) {
        if (row.value("LISTID").toString().isEmpty())
            continue;
        added << row.value("NAME").toString();
        EXPECT_TRUE(row.value("S3").toBool());
        EXPECT_FALSE(row.value("DELETEDX").toBool());
        EXPECT_EQ(row.value("FULLNAME").toString(), row.value("NAME").toString());
    }
    EXPECT_EQ(added,
              QStringList({"Customer 01", "Customer 02", "Customer 03", "Customer 04", "Customer 05"}));
    EXPECT_EQ(static_cast<int>(tableRows("company.dbf").size()), before + 5);

    // A second import without a cancel brings the rest, once each.
    run.screen.State.ShowStatusText = shown;
    boxes.answerNext(widgets::MessageButton::Ok);
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(static_cast<int>(tableRows("company.dbf").size()), before + CompanyCustomers);
}

TEST_F(QuickBooksImportCancelTest, CancelStopsTheItemImportBetweenItemsAndTheCountsSayWhatCameIn)
{
    auto* dialog = dynamic_cast<quickbooks::TImportQBItems*>(forms.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->CancelImport->isHidden());
    dialog->PrepareToShow();
    dialog->ItemType->setItemIndex(quickbooks::NonInventoryToParts);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    // The dialog shows the count as it grows; at 64 the user clicks Import items again, Help and
    // then Cancel.
    bool cancelOffered = false;
    QObject::connect(dialog->StatusBar1, &QStatusBar::messageChanged, dialog, [&](const QString& text) {
        if (text != QStringLiteral("64 New non-inventory items imported") || cancelOffered)
            return;
        cancelOffered = dialog->CancelImport->isVisible() && dialog->CancelImport->isEnabled();
        QTest::mouseClick(dialog->ImportQBItems, Qt::LeftButton);
        QTest::mouseClick(dialog->CancelImport, Qt::LeftButton);
    });
    QTest::mouseClick(dialog->ImportQBItems, Qt::LeftButton);

    EXPECT_TRUE(cancelOffered);
    EXPECT_TRUE(dialog->CancelImport->isHidden());
    EXPECT_EQ(dialog->StatusBar1->currentMessage(), QStringLiteral("64 New non-inventory items imported"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    QStringList imported;
    for (const QVariantMap& row : tableRows("parts.dbf")) {
        if (row.value("ITEMLID").toString().isEmpty())
            continue;
        imported << row.value("CODE").toString();
        EXPECT_EQ(row.value("DESC").toString(), QStringLiteral("Bought part"));
        EXPECT_GT(row.value("PRICE").toDouble(), 2.5);
        EXPECT_FALSE(row.value("DELETEDX").toBool());
    }
    ASSERT_EQ(imported.size(), 64);

    // The next import finds those 64 again and brings the rest.
    QObject::disconnect(dialog->StatusBar1, nullptr, dialog, nullptr);
    QTest::mouseClick(dialog->ImportQBItems, Qt::LeftButton);
    EXPECT_EQ(dialog->StatusBar1->currentMessage(),
              QString::number(CompanyItems - 64) + QStringLiteral(" New non-inventory items imported"));
    EXPECT_EQ(dialog->StatusBar2->currentMessage(),
              QStringLiteral("64 duplicate non-inventory items found and updated"));
    dialog->hide();
}

} // namespace
} // namespace costrel
