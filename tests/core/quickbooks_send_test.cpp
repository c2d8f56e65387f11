// "Send to QuickBooks" on the bid summary dialog of a started program: the bid priced, its customer
// added to the simulated company file, the estimate written there, the dialog closed and the
// outcome on the main window's status bar.
#include "core/main_screen.h"
#include "core/quickbooks_send_wiring.h"
#include "platform/money/cents.h"
#include "platform/qbsdk/sample_company.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using test::ProgramRun;

// Fixture for sending a bid to QuickBooks from the bid summary. It holds a started program, a
// simulated company file in a temporary folder served by a scoped SDK host, and a recorder that
// answers and lists the message boxes. Members are built in declaration order, so folder,
// companyPath and sdk all exist before the constructor body writes the company file.
class QuickBooksSendTest : public ::testing::Test {
protected:
    QuickBooksSendTest()
    {
        run.start();
        // The sample company gets one non-inventory item, "Roof material", which the first test
        // later finds as the estimate line for the bid's only part. The file is written to the
        // path the SDK host serves before any send.
        qbsdk::CompanyFile file = test::SampleCompany();
        qbsdk::ItemRet roof;
        roof.ortype = qbsdk::ItemKind::NonInventory;
        roof.ListID = file.NewListId();
        roof.Name = QStringLiteral("Roof material");
        file.Items.append(roof);
        EXPECT_TRUE(qbsdk::WriteCompanyFile(file, companyPath));
        run.screen.State.Country = 1;
        run.screen.State.QuickBooksSettings.CompanyFile.clear();
        // With group items off, the first test expects a single plain line named "Roof material"
        // rather than a group item.
        run.screen.State.QuickBooksSettings.UseGroupItems = false;
    }

    // A new live record of `t`, filled by `fill`, stored.
    static void post(TableComponent& t, const std::function<void(TableComponent&)>& fill)
    {
        // fill runs on the freshly appended record. DELETEDX and UPDATE are set after it, so every
        // posted record is live with UPDATE 1 whatever fill wrote.
        t.append();
        fill(t);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }

    // Posts a customer, a project, one estimate line, a bid and the link from bid to project, all
    // numbered from shift. With shift 100 the ids are CID 105, PID 150, ESTID 151, BIDID 170 and
    // IPID 171, which the credits test relies on. Different shifts let several bids share one
    // run's data.
    void addBid(const QString& customer = QStringLiteral("Acme Roofing"),
                const QString& bid = QStringLiteral("Garage and porch"), qint64 shift = 0)
    {
        post(run.data.CompanyTable2, [&customer, shift](TableComponent& t) {
            t.setInteger("CID", 5 + shift);
            t.setText("NAME", customer);
            t.setText("CITY", "Dayton");
        });
        post(run.data.ProjectsTable2, [shift](TableComponent& t) {
            t.setInteger("PID", 50 + shift);
            t.setInteger("CID", 5 + shift);
            t.setText("DESC", "Garage roof");
            t.setDate("DATE", QDate(2024, 3, 5));
        });
        // The one part is 3 at 12.50, so 37.50, in the section "Roof". S3 is left unset here.
        post(run.data.EstimateTable2, [shift](TableComponent& t) {
            t.setInteger("ESTID", 51 + shift);
            t.setInteger("PID", 50 + shift);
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
        // TEXT3 and BIDNO end up in the estimate's memo. The bid's own DATE differs from the date
        // picked in the dialog, so the test can tell which one the estimate takes.
        post(run.data.BidTable2, [&bid, shift](TableComponent& t) {
            t.setInteger("BIDID", 70 + shift);
            t.setInteger("CID", 5 + shift);
            t.setText("DESC", bid);
            t.setText("TEXT3", "Bid No.");
            t.setNumber("BIDNO", 1042);
            t.setDate("DATE", QDate(2026, 5, 4));
        });
        post(run.data.IProjectTable2, [shift](TableComponent& t) {
            t.setInteger("IPID", 71 + shift);
            t.setInteger("BIDID", 70 + shift);
            t.setInteger("PID", 50 + shift);
        });
        // The posts went through the tables suffixed 2. The views the screen reads are refreshed
        // so the locates below find the new records.
        for (TableComponent* table :
             {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.EstimateTable, &run.data.BidTable})
            table->refresh();
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5 + shift}));
        // Locating the customer and the bid makes them current, so the summary dialog opens on
        // this bid.
        ASSERT_TRUE(run.data.BidTable.locate("BIDID", RecordId{70 + shift}));
        run.screen.TabControl->setCurrentWidget(run.screen.BidContents);
    }

    // The bid summary opened from the Bid contents tab, and "Send to QuickBooks" clicked on it with the
    // mouse once the date is set; whether the dialog closed after the send (false when it did not open).
    bool sendFromSummary()
    {
        auto* button = run.screen.BidContents->findChild<QPushButton*>("CallPrintPreviewBidSummary");
        EXPECT_NE(button, nullptr);
        if (!button)
            return false;
        bool closed = false;
        // The timer is queued before the click and fires inside the modal dialog's own event loop,
        // where the dialog is the active modal widget. If no dialog opens, it fires at
        // processEvents below, finds none and leaves closed false.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QDateEdit*>("DatePicker")->setDate(QDate(2026, 5, 6));
            QTest::mouseClick(dialog->findChild<QPushButton*>("ExportBidSummary"), Qt::LeftButton);
            // The send is expected to close the dialog itself. If the dialog stays up, it is
            // closed here so that button->click() can return.
            closed = !dialog->isVisible();
            if (!closed)
                dialog->close();
        });
        button->click();
        QApplication::processEvents();
        return closed;
    }

    ProgramRun run;
    test::TempFolder folder;
    // The company file lives in the fixture's own temporary folder, so each test starts from a
    // fresh one.
    QString companyPath = folder.file(QStringLiteral("Company.qbw"));
    // Constructed after companyPath, which it is given, so it serves the file the constructor
    // writes.
    test::ScopedSdkHost sdk{companyPath};
    test::MessageRecorder boxes;
};

TEST_F(QuickBooksSendTest, TheDialogsSendButtonPutsThePricedBidIntoTheCompanyFile)
{
    addBid();
    auto* button = run.screen.BidContents->findChild<QPushButton*>("CallPrintPreviewBidSummary");
    ASSERT_NE(button, nullptr);
    // Ok is the reply to the one confirmation box the send raises.
    boxes.answerNext(widgets::MessageButton::Ok);
    bool opened = false, closed = false;
    // The same timer pattern as sendFromSummary, which also records whether the dialog opened at
    // all and clicks the export button directly.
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
    // The confirmation names the bid as stored and the customer in capitals. A single box means no
    // other box followed it.
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Send Garage and porch bid to customer  ACME ROOFING  as an estimate?"));
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(run.screen.statusText(0), QStringLiteral("Garage and porch sent to QB"));

    const qbsdk::CompanyFile file = *qbsdk::ReadCompanyFile(companyPath).file;
    ASSERT_EQ(file.Estimates.size(), 1);
    const qbsdk::EstimateRet& e = file.Estimates[0];
    // The memo joins the bid's TEXT3 and BIDNO, "Bid No." and 1042, with its description.
    EXPECT_EQ(e.Memo, QStringLiteral("CW Bid No. 1042 Garage and porch"));
    // The transaction date is the 6 May set in the picker, not the 4 May stored on the bid.
    EXPECT_EQ(e.TxnDate, QStringLiteral("2026-05-06"));
    ASSERT_EQ(e.Lines.size(), 1);
    EXPECT_EQ(e.Lines[0].Desc, QStringLiteral("Roof material"));
    // The rate is 3 × 12.50. The part has no S3 set, so its line is coded "Non" for tax.
    EXPECT_EQ(e.Lines[0].Rate, 37.5);
    EXPECT_EQ(e.Lines[0].SalesTaxCodeName, QStringLiteral("Non"));
    // The customer added by the send follows the sample company's own, so it is the last one, and
    // the estimate points at its ListID.
    const qbsdk::CustomerRet& customer = file.Customers.last();
    EXPECT_EQ(customer.Name, QStringLiteral("Acme Roofing"));
    EXPECT_EQ(e.CustomerListID, *customer.ListID);
    // The new ListID is written back to the program's customer record, and the view is refreshed
    // to read it.
    run.data.CompanyTable.refresh();
    ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
    EXPECT_EQ(run.data.CompanyTable.text("LISTID"), *customer.ListID);
}

// A bid with a section of credits, a markup, a tax on all and a tax on materials alone: the
// estimate read back from the company file, totalled as the accounting program totals it (its
// lines and the sales tax item's rate on the lines coded "Tax"), is the bid's grand total.
TEST_F(QuickBooksSendTest, TheSentEstimateWithCreditsAndTaxesEndsOnTheBidsGrandTotal)
{
    // Extra items are added to the company file the fixture wrote and saved before the send, so
    // the send finds them. They are a credits item, one named taxallowance, and two sales tax
    // items with rates 7 and 1.25.
    qbsdk::CompanyFile company = *qbsdk::ReadCompanyFile(companyPath).file;
    auto addItem = [&](qbsdk::ItemKind kind, const QString& name, std::optional<double> rate = std::nullopt) {
        qbsdk::ItemRet item;
        item.ortype = kind;
        item.ListID = company.NewListId();
        item.Name = name;
        item.TaxRate = rate;
        company.Items.append(item);
        return *item.ListID;
    };
    const QString credits = addItem(qbsdk::ItemKind::NonInventory, QStringLiteral("Credits material"));
    const QString allowance = addItem(qbsdk::ItemKind::NonInventory, QStringLiteral("taxallowance"));
    addItem(qbsdk::ItemKind::SalesTax, QStringLiteral("Sales tax 7"), 7.0);
    const QString county = addItem(qbsdk::ItemKind::SalesTax, QStringLiteral("County"), 1.25);
    ASSERT_TRUE(qbsdk::WriteCompanyFile(company, companyPath));
    // Shift 100 gives PID 150 and BIDID 170, the ids used by the credits line, the others and the
    // S3 edit below.
    addBid(QStringLiteral("Acme Roofing"), QStringLiteral("Garage and porch"), 100);
    // A credit of one at 12.50 in the section Credits, taxable: −12.50 against the roof's 37.50.
    post(run.data.EstimateTable2, [](TableComponent& t) {
        t.setInteger("ESTID", 152);
        t.setInteger("PID", 150);
        t.setText("CODE", "CR1");
        t.setText("DESC", "Returned shingles");
        t.setText("SECTION", "Credits");
        t.setBoolean("S3", true); // taxable
        t.setBoolean("S4", true);
        t.setBoolean("S5", true);
        t.setBoolean("ISPART", true);
        t.setNumber("TYPE", 4);
        t.setNumber("QTY", -1);
        t.setNumber("PRICE", 12.5);
    });
    // Markup, state tax on materials and county tax, as their descriptions say. Each is linked to
    // bid 170 below.
    const struct {
        RecordId id;
        int type;
        const char* desc;
        double price;
        int etaxi, otaxi;
    } others[] = {
        {80, 3, "Markup", 0.15, 0, 0},
        {81, 2, "State sales tax (materials)", 0.0575, 3, 0},
        {82, 2, "County tax", 0.0125, 1, 0},
    };
    // Each OTHER record gets a link to bid 170 numbered its id plus 200, so 280, 281 and 282.
    for (const auto& o : others) {
        post(run.data.OtherTable2, [&](TableComponent& t) {
            t.setInteger("OTHERID", o.id);
            t.setInteger("TYPE", o.type);
            t.setText("DESC", o.desc);
            t.setNumber("PRICE", o.price);
            t.setNumber("QTY", 1);
            t.setInteger("ETAXI", o.etaxi);
            t.setInteger("OTAXI", o.otaxi);
        });
        post(run.data.IOtherTable2, [&](TableComponent& t) {
            t.setInteger("IOTHERID", o.id + 200);
            t.setInteger("BIDID", 170);
            t.setInteger("OTHERID", o.id);
            t.setNumber("QTY", 1);
        });
    }
    // The roof's shingles are taxable too.
    ASSERT_TRUE(run.data.EstimateTable2.locate("ESTID", RecordId{151}));
    // Record 151 is the shingles line posted by addBid with shift 100. The view is refreshed after
    // the edit so the pricing reads the new S3.
    run.data.EstimateTable2.edit();
    run.data.EstimateTable2.setBoolean("S3", true);
    run.data.EstimateTable2.post();
    run.data.EstimateTable.refresh();
    boxes.answerNext(widgets::MessageButton::Ok);
    ASSERT_TRUE(sendFromSummary());
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(run.screen.statusText(0), QStringLiteral("Garage and porch sent to QB"));

    // Roof 37.50 and Credits -12.50 marked up 15 %: 28.75; county tax 1.25 % of it, 0.36; state
    // tax 5.75 % of the 25.00 of materials, 1.44.
    const money::Cents grandTotal = 3055;
    // The pricing stored its parts on the bid itself. The total before taxes plus the three tax
    // fields, read back after a refresh, must come to 30.55.
    run.data.BidTable2.refresh();
    ASSERT_TRUE(run.data.BidTable2.locate("BIDID", RecordId{170}));
    const double stored = run.data.BidTable2.number("GTOTAL") + run.data.BidTable2.number("TAX1") +
                          run.data.BidTable2.number("TAX2") + run.data.BidTable2.number("TAX3");
    EXPECT_EQ(money::ToCents(stored), grandTotal);

    const qbsdk::CompanyFile file = *qbsdk::ReadCompanyFile(companyPath).file;
    ASSERT_EQ(file.Estimates.size(), 1);
    const qbsdk::EstimateRet& e = file.Estimates[0];
    // The county item, not the 7 % one, is the estimate's sales tax item.
    EXPECT_EQ(e.ItemSalesTaxListID, county);
    money::Cents lines = 0, taxed = 0;
    QStringList items;
    // Sums the cents of every line, and separately those coded "Tax", which are the lines the
    // sales tax item's rate applies to.
    for (const qbsdk::EstimateLineRet& line : e.Lines) {
        items << line.ItemFullName;
        lines += money::ToCents(line.Amount);
        if (line.SalesTaxCodeName == QLatin1String("Tax"))
            taxed += money::ToCents(line.Amount);
        if (line.ItemListID == credits) {
            EXPECT_EQ(money::ToCents(line.Amount), -1437); // the tied half cent to the earlier line
        }
        if (line.ItemListID == allowance) {
            EXPECT_EQ(line.SalesTaxCodeName, QStringLiteral("Non"));
        }
    }
    // Exactly these three items appear, in this order.
    EXPECT_EQ(items, QStringList({"Credits material", "Roof material", "taxallowance"}));
    // All line amounts plus 1.25 % of the taxed lines must give 3055 cents, the bid's grand total.
    EXPECT_EQ(lines + money::RateOf(0.0125, taxed), grandTotal);
}

// The outcome of a send whose bid and customer names are longer than the status bar's panels at the
// window's smallest size: what became of the send comes first, where the panel shows it, and the
// names after it.
TEST_F(QuickBooksSendTest, TheOutcomeOfASendWithLongNamesIsReadFirstOnTheStatusBar)
{
    const QString customer = QStringLiteral("Maximilian Featherstonehaugh-Worthington the Third Esq.");
    const QString bid = QStringLiteral(
        "Featherstonehaugh Precision Mechanical & Electrical Contractors LLC Authority Dist Bid");
    // At 890 × 612 and shown, the status bar's panels have the widths they take at this size
    // before the send writes to them.
    run.screen.resize(890, 612);
    run.screen.show();
    QApplication::processEvents();
    addBid(customer, bid.left(80), 1000); // beside the records other tests of this run added
    boxes.answerNext(widgets::MessageButton::Ok);
    EXPECT_TRUE(sendFromSummary());

    // Panel 0 gets the outcome of the send with the bid's stored first 80 characters. Panel 1 gets
    // the added customer. Each is led by its outcome.
    const struct {
        int panel;
        QString outcome;
        QString names;
    } panels[] = {
        {0, QStringLiteral("Sent to QB"), bid.left(80)},
        {1, QStringLiteral("Customer added to QB"), customer}, // as long as QuickBooks keeps it
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.panel);
        const QString shown = run.screen.statusText(p.panel);
        // The outcome is followed by a space, an en dash and a space.
        const QString lead = p.outcome + QStringLiteral(" \u2013 ");
        ASSERT_TRUE(shown.startsWith(lead)) << shown.toStdString();
        // At least 30 characters of names must follow the lead, and what shows must be a start of
        // the full names. Case is ignored because names may show in capitals, as the confirmation
        // box shows the customer.
        EXPECT_GE(shown.size() - lead.size(), 30) << shown.toStdString();
        EXPECT_TRUE(p.names.startsWith(shown.mid(lead.size()), Qt::CaseInsensitive)) << shown.toStdString();
        const auto* label = run.screen.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(p.panel));
        ASSERT_NE(label, nullptr);
        // The outcome and dash alone fit within the label's content width, so the outcome is read
        // whole even where the names are cut.
        EXPECT_LT(label->fontMetrics().horizontalAdvance(p.outcome + QStringLiteral(" \u2013")),
                  label->contentsRect().width());
        // The whole text in the panel's hint.
        EXPECT_EQ(label->toolTip(), shown);
    }
}

// The outcomes a send writes, with the outcome put first; any other text as it was.
TEST(QuickBooksOutcome, TheOutcomeComesBeforeTheNames)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Garage and porch sent to QB", "Sent to QB \u2013 Garage and porch"},
        {"Garage and porch not sent to QB: no QuickBooks session",
         "Not sent to QB: no QuickBooks session \u2013 Garage and porch"},
        {"Garage and porch not sent to QB", "Not sent to QB \u2013 Garage and porch"},
        {"Garage and porch sent to QB, but the group item kept its description",
         "Sent to QB, but the group item kept its description \u2013 Garage and porch"},
        {"ACME ROOFING customer added to QB", "Customer added to QB \u2013 ACME ROOFING"},
        {"Accessing QuickBooks", "Accessing QuickBooks"},
        {" sent to QB", " sent to QB"}, // no name: nothing to put after it
        {"", ""},
    };
    // Each text is passed through OutcomeBeforeNames. Texts with no outcome, or with an outcome
    // but no name before it, come back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(core::OutcomeBeforeNames(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

} // namespace
} // namespace costrel
