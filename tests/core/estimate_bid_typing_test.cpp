// An estimate and a bid made with the mouse and the keyboard alone: quantities and lengths typed into
// the Estimate tab's item grid, other items typed into the Bid contents tab's grid, and the bid summary
// previewed while a typed value still sits in its cell editor. The table files are read back by dbfread
// and the previewed pages by pdftotext.
#include "bids/bid_contents_page.h"
#include "bids/bid_document_page.h"
#include "estimates/customers_page.h"
#include "estimates/estimate_page.h"
#include "platform/report/report_output.h"
#include "platform/widgets/radio_group.h"
#include "reports/bid_format.h"
#include "reports/print_preview_bid_summary.h"
#include "reports/reports_fixture.h"
#include "support/temp_folder.h"
#include "typing_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

// A catalog part: its cost basis slot (0 per foot, 2 per item, 3 per meter) and price.
struct CatalogPart {
    const char* code;
    int slot;
    double price;
};

const CatalogPart catalogParts[] = {
    {"BOX-4", 2, 2.5},  {"WIRE-12", 0, 0.12}, {"PIPE-20", 3, 1.75}, {"SWITCH", 2, 3.2},
    {"OUTLET", 2, 1.9}, {"WIRE-14", 0, 0.09}, {"TRAY", 3, 4.4},     {"CLAMP", 2, 0.35},
    {"PLATE", 2, 0.8},  {"CONDUIT", 0, 0.65}, {"CABLE", 3, 2.1},    {"FUSE", 2, 1.15},
};

// What is typed into one row: the quantity, and the length of a part priced by length.
struct TypedRow {
    const char* qty;
    const char* feet;   // per foot parts
    const char* inches; // per foot parts
    const char* meters; // per meter parts
};

const std::map<QString, TypedRow> typedRows = {
    {"BOX-4", {"4", "", "", ""}},      {"WIRE-12", {"2", "150", "6", ""}}, {"PIPE-20", {"3", "", "", "12.5"}},
    {"SWITCH", {"6", "", "", ""}},     {"OUTLET", {"12", "", "", ""}},     {"WIRE-14", {"1", "75", "0", ""}},
    {"TRAY", {"2", "", "", "3"}},      {"CLAMP", {"40", "", "", ""}},      {"PLATE", {"18", "", "", ""}},
    {"CONDUIT", {"5", "10", "3", ""}}, {"CABLE", {"1", "", "", "45"}},     {"FUSE", {"7", "", "", ""}},
};

class EstimateBidTyping : public TypingFixture {
protected:
    void SetUp() override
    {
        TypingFixture::SetUp();
        seedCatalog();
    }

    // The catalog is not what these tests are about: it is written straight into its files.
    void seedCatalog()
    {
        dataset::TableComponent& parts = data().PartsTable3;
        data::RecordId id = 1;
        for (const CatalogPart& p : catalogParts) {
            parts.append();
            parts.setInteger("PARTID", id++);
            parts.setText("CODE", p.code);
            parts.setText("DESC", QStringLiteral("Part %1").arg(p.code));
            parts.setText("VENDOR", "Acme");
            parts.setInteger("TYPE", p.slot);
            parts.setNumber("PRICE", p.price);
            parts.setNumber("WEIGHTPER", 0);
            parts.setInteger("LENTYPE", p.slot == 0 ? 2 : p.slot == 3 ? 1 : 0);
            parts.setBoolean("METRIC", p.slot == 3);
            parts.setText("TYPESTR", "cw");
            parts.setBoolean("S3", true);
            parts.setBoolean("DELETEDX", false);
            parts.setNumber("UPDATE", 1);
            parts.post();
        }
        data().PartsTable.refresh();
    }

    widgets::DBGrid* items() { return screen().EstimateGrid; }

    // A customer by "+" and its name, a new estimate for it, and every part of the catalog put into it.
    void newEstimateWithAllParts(const QString& customer)
    {
        showTab(screen().Customers);
        press(screen().CustomersTab->CustomerNavigator, NavigateButton::Insert);
        typeKeys(customer);
        showTab(screen().Estimate);
        press(screen().EstimateTab->AddProject);
        showTab(screen().Materials);
        boxes.answerNext(widgets::MessageButton::Ok);
        press(screen().findChild<QPushButton*>(QStringLiteral("AddAllParts")));
        ASSERT_EQ(boxes.shown().size(), 1);
        boxes.clear();
        showTab(screen().Estimate);
        ASSERT_EQ(items()->model()->rowCount(), 12);
    }

    QString codeInRow(int row)
    {
        return items()->model()->index(row, column(items(), "CODE")).data().toString().trimmed();
    }

    // The quantity and lengths of every row typed by clicks on their cells.
    void typeAllRows()
    {
        for (int row = 0; row < 12; ++row) {
            const auto found = typedRows.find(codeInRow(row));
            ASSERT_NE(found, typedRows.end()) << codeInRow(row).toStdString();
            const TypedRow& t = found->second;
            typeInCell(items(), row, column(items(), "QTY"), QString::fromLatin1(t.qty) + "\r");
            for (const auto& [field, value] :
                 {std::pair{"FEET", t.feet}, std::pair{"INCHES", t.inches}, std::pair{"METERS", t.meters}})
                if (*value)
                    typeInCell(items(), row, column(items(), field), QString::fromLatin1(value) + "\r");
        }
    }

    // The live rows of estimate.dbf by code.
    std::map<QString, QVariantMap> storedItems()
    {
        std::map<QString, QVariantMap> out;
        for (const QVariantMap& row : rows("estimate.dbf"))
            if (!row.value("DELETEDX").toBool())
                out[row.value("CODE").toString()] = row;
        return out;
    }

    static double number(const char* text) { return *text ? QString::fromLatin1(text).toDouble() : 0.0; }
};

TEST_F(EstimateBidTyping, TwelveRowsTypedEditedRefusedCancelledAndRemoved)
{
    newEstimateWithAllParts("Hillside Dental Clinic");
    typeAllRows();

    std::map<QString, QVariantMap> stored = storedItems();
    ASSERT_EQ(stored.size(), 12u);
    for (const CatalogPart& p : catalogParts) {
        const TypedRow& t = typedRows.at(p.code);
        const QVariantMap& row = stored[p.code];
        for (const auto& [field, typed] : {std::pair{"QTY", t.qty}, std::pair{"FEET", t.feet},
                                           std::pair{"INCHES", t.inches}, std::pair{"METERS", t.meters}})
            if (*typed) {
                EXPECT_DOUBLE_EQ(row.value(field).toDouble(), number(typed)) << p.code << " " << field;
            }
    }

    // Row 2 and the last edited again; the current row stays where the click put it.
    const int qty = column(items(), "QTY");
    const QString second = codeInRow(1);
    const QString last = codeInRow(11);
    typeInCell(items(), 1, qty, "9\r");
    typeInCell(items(), 11, qty, "11\r");
    EXPECT_EQ(items()->gridModel().currentRow(), 11);
    stored = storedItems();
    EXPECT_DOUBLE_EQ(stored[second].value("QTY").toDouble(), 9);
    EXPECT_DOUBLE_EQ(stored[last].value("QTY").toDouble(), 11);

    // A value that is no number keeps its editor with the message; Esc then drops it.
    expectNumberRefused(items(), 1, qty);
    // F2 and typing, then Esc: nothing is stored.
    clickCell(items(), 1, qty);
    typeKeys(QStringLiteral("\x02") + "77\x1b");
    EXPECT_DOUBLE_EQ(storedItems()[second].value("QTY").toDouble(), 9);

    // "Delete" takes the row clicked, not the first.
    const QString third = codeInRow(2);
    clickCell(items(), 2, qty);
    boxes.answerNext(widgets::MessageButton::Yes);
    press(screen().EstimateTab->EstimateItemDelete);
    boxes.clear();
    stored = storedItems();
    EXPECT_EQ(stored.size(), 11u);
    EXPECT_EQ(stored.count(third), 0u) << third.toStdString();
    EXPECT_EQ(items()->model()->rowCount(), 11);
}

class BidSummaryPreview : public EstimateBidTyping {
protected:
    bids::BidContentsPage& bidPage() { return *screen().BidsTab; }
    widgets::DBGrid* others() { return screen().OtherGrid; }

    void newBidWithTheEstimate()
    {
        newEstimateWithAllParts("Hillside Dental Clinic");
        typeAllRows();
        showTab(screen().BidContents);
        // A name typed into the new bid stores it.
        press(bidPage().BidNavigator, NavigateButton::Insert);
        widgets::DBGrid* bids = screen().BidGrid;
        typeInCell(bids, bids->gridModel().currentRow(), column(bids, "DESC"), "Dental work\r");
        clickCell(bidPage().ProjectGrid2, 0, 0);
        press(bidPage().AddEstimateToBid);
    }

    // A new other item of a type: chosen, "+", its description, amount and quantity typed (the new row
    // starts at the description, Shift+Tab goes back), added to the bid. With pending set, the amount
    // is typed last into its cell and left in the editor.
    void otherItem(const char* type, const QString& amount, const QString& desc, bool pending = false)
    {
        for (QRadioButton* choice : bidPage().OtherType->findChildren<QRadioButton*>())
            if (choice->text() == QLatin1String(type))
                QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
        settle();
        press(bidPage().OtherNavigator, NavigateButton::Insert);
        ASSERT_EQ(QApplication::focusWidget(), others());
        typeKeys(desc + "\x19" + (pending ? QStringLiteral("0") : amount) +
                 "\x19"
                 "1\r");
        press(bidPage().AddOtherToBid);
        if (pending)
            typeInCell(others(), others()->gridModel().currentRow(), column(others(), "PRICE"), amount);
    }

    // Presses "Print / export bid summary" and, in the dialog, "Preview"; the previewed pages as text.
    QString previewSummary()
    {
        reports::test::CapturedOutput output;
        bool previewed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<reports::TPrintPreviewBidSummary*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QTest::mouseClick(dialog->PreviewBidSummary, Qt::LeftButton);
            previewed = true;
            dialog->close();
        });
        press(bidPage().CallPrintPreviewBidSummary);
        EXPECT_TRUE(previewed) << "the bid summary dialog did not open";
        if (output.previews.empty()) {
            ADD_FAILURE() << "nothing previewed";
            return {};
        }
        const QString pdf = folder_.path() + QStringLiteral("/summary%1.pdf").arg(++previews_);
        QString error;
        EXPECT_TRUE(report::writePdf(output.previews.back(), pdf, &error)) << error.toStdString();
        return reports::test::runTool("pdftotext", {"-layout", pdf, "-"});
    }

    // The type and detail of every other item show whole at the window's own size.
    void expectTypesWhole()
    {
        const QFontMetrics metrics(others()->font());
        for (int row = 0; row < others()->model()->rowCount(); ++row)
            for (int c = 0; c < 2; ++c) {
                const QString text = others()->model()->index(row, c).data().toString();
                EXPECT_LE(metrics.horizontalAdvance(text) + 8, others()->columnWidth(c))
                    << text.toStdString();
            }
    }

    double storedGrandTotal()
    {
        const QList<QVariantMap> bids = rows("bid.dbf");
        return bids.isEmpty() ? -1 : bids.first().value("GTOTAL").toDouble();
    }

    // The estimate's material total worked out from what was typed: quantity x length x price.
    static double materialTotal()
    {
        double sum = 0;
        for (const CatalogPart& p : catalogParts) {
            const TypedRow& t = typedRows.at(p.code);
            const double length = p.slot == 0   ? number(t.feet) + number(t.inches) / 12
                                  : p.slot == 3 ? number(t.meters)
                                                : 1;
            sum += number(t.qty) * length * p.price;
        }
        return std::round(sum * 100) / 100;
    }

    static QString money(double amount) { return QStringLiteral("$%1").arg(amount, 0, 'f', 2); }

    TempFolder folder_;
    int previews_ = 0;
};

TEST_F(BidSummaryPreview, AMarkupLeftInItsEditorIsInTheFirstPreviewAndTheStoredTotal)
{
    newBidWithTheEstimate();
    otherItem("Freight", "45", "Delivery");
    otherItem("General", "120", "Permit");
    otherItem("Markup", "0.1", "Overhead", true);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << "the amount is not in its editor";

    expectTypesWhole();
    const QString first = previewSummary();
    const double materials = materialTotal(); // 351.16
    const double markup = std::round((materials + 45 + 120) * 10.0) / 100.0;
    EXPECT_TRUE(first.contains(QStringLiteral("Overhead @ 10.000 %: ") + money(markup)))
        << first.toStdString();
    EXPECT_TRUE(first.contains(money(materials + 45 + 120 + markup))) << first.toStdString();
    const double firstTotal = storedGrandTotal();
    EXPECT_NEAR(firstTotal, materials + 45 + 120 + markup, 0.001);

    // A second preview with nothing changed shows and stores the same.
    EXPECT_EQ(previewSummary(), first);
    EXPECT_DOUBLE_EQ(storedGrandTotal(), firstTotal);
}

TEST_F(BidSummaryPreview, ATaxLeftInItsEditorIsInTheFirstPreview)
{
    newBidWithTheEstimate();
    otherItem("Freight", "45", "Delivery");
    otherItem("Tax", "0.05", "Sales tax", true);
    expectTypesWhole();

    const QString first = previewSummary();
    const double taxable = materialTotal() + 45; // 396.16
    const double tax = std::round(taxable * 5.0) / 100.0;
    EXPECT_TRUE(first.contains(QStringLiteral("Sales tax @ 5.000 %: ") + money(tax))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Grand total: ") + money(taxable + tax)))
        << first.toStdString();
    const double firstTotal = storedGrandTotal();
    EXPECT_EQ(previewSummary(), first);
    EXPECT_DOUBLE_EQ(storedGrandTotal(), firstTotal);
}

// The templates of the bid document named in the template window's grid: "+" stores a copy of the
// current one, a click and typing renames a row, Esc drops the typing, Remove takes the clicked row, and a
// name still in its editor is kept when the window is closed.
TEST_F(EstimateBidTyping, TemplatesAreNamedInTheirGrid)
{
    showTab(screen().BidDocument);
    press(screen().BidDocumentTab->SetupBidFormat);
    auto* window = screen().findChild<reports::TBidFormat*>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QApplication::setActiveWindow(window);
    widgets::DBGrid* grid = window->TemplateGrid;
    const int name = column(grid, "DESC");
    auto live = [this] {
        QStringList out;
        for (const QVariantMap& row : rows("bidfrmt.dbf"))
            if (!row.value("DELETEDX").toBool())
                out << row.value("DESC").toString();
        return out;
    };
    ASSERT_EQ(live(), QStringList{"Default template"});

    // "+" stores a copy named "New template" and its name is typed at once; Esc keeps the copy as
    // "+" stored it.
    for (const char* typed : {"Service call\r", "Large job\r", "Not named\x1b"}) {
        press(window->Navigator, NavigateButton::Insert);
        ASSERT_EQ(QApplication::focusWidget(), grid);
        typeKeys(QString::fromLatin1(typed));
    }
    ASSERT_EQ(grid->model()->rowCount(), 4);
    typeInCell(grid, 1, name, "Service call\r");
    typeInCell(grid, 2, name, "Large job\r");
    typeInCell(grid, 0, name, QStringLiteral("\x02") + "Dropped\x1b");
    EXPECT_EQ(live(), (QStringList{"Default template", "Service call", "Large job", "New template"}));

    // Remove takes the clicked row, the copy kept by Esc as well.
    for (int row : {3, 1}) {
        clickCell(grid, row, name);
        boxes.answerNext(widgets::MessageButton::Yes);
        press(window->DeleteTemplate);
        boxes.clear();
    }
    EXPECT_EQ(live(), (QStringList{"Default template", "Large job"}));

    // Typed and left in the editor, then the window closed.
    typeInCell(grid, 1, name, "Small job");
    window->close();
    settle();
    EXPECT_EQ(live(), (QStringList{"Default template", "Small job"}));
}

} // namespace
} // namespace costrel::test
