// The item grid of the Estimate tab and the catalog's adds to it, on a started program.
#include "core/application_look.h"
#include "core/report_dialogs.h"
#include "data/calculated_fields.h"
#include "estimate_field_steps.h"
#include "estimate_program_fixture.h"
#include "estimates/assy_quantity_dialog.h"
#include "estimates/catalog_add_handlers.h"
#include "estimates/customers_page.h"
#include "estimates/enter_price.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "platform/dbf/table.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "reports/printed_over.h"
#include "reports/reports_fixture.h"
#include "setup/setup_services.h"
#include "support/dbf_rows.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace costrel {
namespace {

using data::RecordId;
using dataset::TableComponent;
using estimates::EstimateGrid;

class EstimateItemsTest : public test::EstimateProgramTest {
protected:
    EstimateItemsTest()
    {
        run.screen.State.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo"};
        customer(5, "Acme Roofing");
        estimate(50, 5, "Garage roof");
        estimate(51, 5, "Porch");
    }

    TableComponent& items() { return run.data.EstimateTable; }
    EstimateGrid& grid() { return run.screen.EstimateItems->grid(); }
    estimates::CatalogAddHandlers& adding() { return run.screen.EstimateItems->adding(); }

    void part(RecordId id, const char* code, int slot, double price, double weight,
              const char* vendor = "Acme")
    {
        TableComponent& t = run.data.PartsTable3;
        t.append();
        t.setInteger("PARTID", id);
        t.setText("CODE", code);
        t.setText("DESC", QStringLiteral("Part %1").arg(code));
        t.setText("VENDOR", vendor);
        t.setInteger("TYPE", slot);
        t.setNumber("PRICE", price);
        t.setNumber("WEIGHTPER", weight);
        t.setInteger("LENTYPE", slot == 0 || slot == 1 ? 2 : slot == 3 || slot == 4 ? 1 : 0);
        t.setBoolean("METRIC", slot == 3 || slot == 4);
        t.setText("TYPESTR", "cw");
        t.setBoolean("S3", true);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void labor(RecordId id, const char* code, RecordId rateId, double hours)
    {
        TableComponent& t = run.data.LaborTable3;
        t.append();
        t.setInteger("LABORID", id);
        t.setText("CODE", code);
        t.setText("DESC", QStringLiteral("Labor %1").arg(code));
        t.setText("SUBC", "Crew");
        t.setInteger("RATEID", rateId);
        t.setNumber("HOURS", hours);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void rate(RecordId id, double value)
    {
        TableComponent& t = run.data.RatesTable2;
        t.append();
        t.setInteger("RATEID", id);
        t.setNumber("RATE", value);
        t.setText("DESC", "Journeyman");
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void assembly(RecordId id, const char* code, const char* desc)
    {
        TableComponent& t = run.data.AssyTable2;
        t.append();
        t.setInteger("ASSYID", id);
        t.setText("CODE", code);
        t.setText("DESC", desc);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void line(TableComponent& lines, const char* itemField, const char* qtyField, RecordId assyId,
              RecordId itemId, double qty)
    {
        lines.append();
        lines.setInteger("ASSYID", assyId);
        lines.setInteger(itemField, itemId);
        lines.setInteger(QLatin1String(itemField) == QLatin1String("PARTID") ? "IPARTID" : "ILABORID",
                         assyId * 100 + itemId);
        lines.setNumber(qtyField, qty);
        lines.setBoolean("DELETEDX", false);
        lines.setNumber("UPDATE", 1);
        lines.post();
    }

    // An assembly with its part lines and labor lines, each as (item id, quantity or hours).
    using Lines = std::initializer_list<std::pair<RecordId, double>>;
    void assemblyOf(RecordId id, const char* code, const char* desc, Lines partLines, Lines laborLines)
    {
        assembly(id, code, desc);
        for (const auto& [itemId, qty] : partLines)
            line(run.data.IPartsTable2, "PARTID", "QTY", id, itemId, qty);
        for (const auto& [itemId, hours] : laborLines)
            line(run.data.ILaborTable2, "LABORID", "HOURS", id, itemId, hours);
    }

    // Shows the customer's estimate with the catalog read again, as a move in the lists does.
    void showEstimate(RecordId pid)
    {
        for (TableComponent* t : {&run.data.CompanyTable, &run.data.ProjectsTable, &run.data.PartsTable,
                                  &run.data.LaborTable, &run.data.RatesTable, &run.data.AssyTable})
            t->refresh();
        run.screen.State.FilteredCustomerId = 0;
        ASSERT_TRUE(run.data.CompanyTable.locate("CID", RecordId{5}));
        run.screen.CustomersTab->ApplyCustomerFilters();
        ASSERT_TRUE(run.data.ProjectsTable.locate("PID", pid));
        run.screen.EstimateTab->ShowEstimateItems();
    }

    void addPart(RecordId id)
    {
        ASSERT_TRUE(run.data.PartsTable.locate("PARTID", id));
        adding().PartsGridDblClick();
    }

    // Answers the quantity dialog once it is shown.
    void answerQuantity(const QString& quantity, bool single)
    {
        QTimer::singleShot(0, [this, quantity, single] {
            estimates::TEditAssyDetail& dialog = adding().quantityDialog();
            dialog.AddAsSingle->setChecked(single);
            dialog.Qty->findChild<QLineEdit*>()->setText(quantity);
            dialog.DoneClick();
            if (dialog.isVisible()) // refused: leave by Cancel
                dialog.CancelClick();
        });
    }

    // Inserts the assembly into the estimate shown, answering its quantity dialog.
    void insertAssembly(RecordId id, const QString& quantity, bool single)
    {
        ASSERT_TRUE(run.data.AssyTable.locate("ASSYID", id));
        run.data.IPartsTable.refresh();
        run.data.ILaborTable.refresh();
        answerQuantity(quantity, single);
        adding().AssyGridDblClick();
    }

    int column(const char* field)
    {
        const auto& columns = run.screen.EstimateGrid->gridModel().columns();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
                return c;
        return -1;
    }
};

// "Enter Assembly quantity" shows a description from its first word: a short one whole, a long one
// as wide as the dialog allows and whole in its hint. Esc leaves the dialog as Cancel does.
TEST_F(EstimateItemsTest, TheQuantityDialogShowsTheStartOfALongDescription)
{
    const struct {
        const char* name;
        QString description;
    } cases[] = {
        {"short", "Bathroom rough-in"},
        {"sixty characters", "Attic & basement rough-in, branch circuits, boxes & conduit"},
        {"sixty capitals", "MECHANICAL, ELECTRICAL & PLUMBING ROUGH-IN PER FLOOR AREA, 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        estimates::TEditAssyDetail& dialog = adding().quantityDialog();
        QString shownStart, hint;
        bool whole = false;
        QTimer::singleShot(0, [&] {
            QApplication::processEvents();
            QLineEdit* desc = dialog.Desc;
            // The text the field shows: from the character at its left edge on.
            const int first =
                desc->cursorPositionAt(QPoint(desc->contentsRect().left() + 4, desc->height() / 2));
            shownStart = desc->text().mid(first, 8);
            // Whole when the character under the right edge is past the last one.
            whole = desc->cursorPositionAt(QPoint(desc->contentsRect().right() - 2, desc->height() / 2)) >=
                    desc->text().size();
            hint = desc->toolTip();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.ShowAssyQuantity("AB175", c.description, 1);
        EXPECT_EQ(shownStart, c.description.left(8));
        EXPECT_EQ(hint, whole ? QString() : c.description) << "a cut description shows whole in its hint";
        EXPECT_TRUE(dialog.AssyInsertCancelled);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(EstimateItemsTest, LengthColumnsShowWhenARowIsPricedByLength)
{
    part(1, "ELBOW", 2, 3, 1);
    part(2, "CABLE", 3, 0.5, 0.1);
    part(3, "PIPE", 0, 2, 1);
    labor(4, "INST", 40, 1);
    rate(40, 50);
    showEstimate(50);
    widgets::DBGrid* g = run.screen.EstimateGrid;
    run.screen.show();
    run.screen.resize(1400, 700); // room for every column
    QApplication::processEvents();
    auto shown = [g](int c) { return !g->isColumnHidden(c) && g->columnWidth(c) > 0; };
    auto descFills = [g] {
        int others = 0;
        for (int c = 0; c < EstimateGrid::ColumnCount; ++c)
            if (c != EstimateGrid::DescColumn && !g->isColumnHidden(c))
                others += g->columnWidth(c);
        return g->columnWidth(EstimateGrid::DescColumn) == g->width() - others - 48;
    };

    addPart(1);
    ASSERT_TRUE(run.data.LaborTable.locate("LABORID", RecordId{4}));
    adding().LaborItemGridDblClick();
    EXPECT_FALSE(shown(EstimateGrid::MetersColumn));
    EXPECT_FALSE(shown(EstimateGrid::FeetColumn));
    EXPECT_FALSE(shown(EstimateGrid::InchesColumn));
    EXPECT_TRUE(descFills());

    addPart(2); // per meter
    EXPECT_TRUE(shown(EstimateGrid::MetersColumn));
    // At its remembered width (the screen may show it wider, so that its title shows whole).
    EXPECT_EQ(g->layoutColumnWidth(EstimateGrid::MetersColumn),
              run.screen.EstimateColumnWidths[EstimateGrid::MetersColumn]);
    EXPECT_EQ(g->gridModel().headerData(EstimateGrid::MetersColumn, Qt::Horizontal).toString(), "Meters");
    EXPECT_FALSE(shown(EstimateGrid::FeetColumn));
    EXPECT_TRUE(descFills());

    addPart(3); // per foot
    EXPECT_TRUE(shown(EstimateGrid::FeetColumn));
    EXPECT_TRUE(shown(EstimateGrid::InchesColumn));
    EXPECT_TRUE(descFills());
    EXPECT_EQ(status[1], "PIPE added to estimate");
    EXPECT_EQ(items().recordCount(), 4);

    // The other estimate has none of them.
    showEstimate(51);
    EXPECT_FALSE(shown(EstimateGrid::MetersColumn));
    EXPECT_FALSE(shown(EstimateGrid::FeetColumn));
}

// "Sum" over two lines of $46,116,860,184,280,000.00 once showed a wrapped total; the sum is refused
// in a box that names the estimate and the sum in plain figures, and the box shows "too large".
TEST_F(EstimateItemsTest, ASumPastWhatCentsHoldIsRefusedByName)
{
    part(1, "BEAM", 2, 10'000'000'000, 0);
    showEstimate(50);
    run.screen.show();
    addPart(1);
    addPart(1);
    ASSERT_EQ(items().recordCount(), 2);
    widgets::DataGridModel& model = run.screen.EstimateGrid->gridModel();
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(model.setCellText(row, column("QTY"), "4611686.018428"));
        if (items().isEditing())
            items().post();
    }
    boxes.clear();
    auto* sum = run.screen.Estimate->findChild<QPushButton*>(QStringLiteral("QuickTotal"));
    ASSERT_TRUE(sum);
    QTest::mouseClick(sum, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.shown().back().text,
              "Estimate \"Garage roof\": The sum 92233720368560000.00 is too large "
              "to be worked in cents");
    EXPECT_EQ(run.screen.EstimateTab->TotalAmt->text(), "too large");

    // One line alone is taken.
    ASSERT_TRUE(model.setCellText(1, column("QTY"), "1"));
    if (items().isEditing())
        items().post();
    boxes.clear();
    QTest::mouseClick(sum, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(run.screen.EstimateTab->TotalAmt->text(), "46,116,870,184,280,000.00");
}

// "Sum" with a nine-digit weight: each figure box shows its figure whole or gives it whole in its
// hint.
TEST_F(EstimateItemsTest, TheQuickTotalsGiveAFigureTooLongForTheirBoxInTheirHint)
{
    part(1, "BEAM", 2, 123'456'789.25, 133'334'039.1);
    showEstimate(50);
    run.screen.show();
    QLineEdit* amount = run.screen.EstimateTab->TotalAmt;
    QLineEdit* weight = run.screen.EstimateTab->TotalWeight;
    addPart(1);
    ASSERT_TRUE(run.screen.EstimateGrid->gridModel().setCellText(0, column("QTY"), "1"));
    if (items().isEditing())
        items().post();
    auto* sum = run.screen.Estimate->findChild<QPushButton*>(QStringLiteral("QuickTotal"));
    ASSERT_TRUE(sum);
    QTest::mouseClick(sum, Qt::LeftButton);
    const std::pair<QLineEdit*, const char*> boxes[] = {{amount, "123,456,789.25"}, {weight, "133334039.10"}};
    for (const auto& [box, figure] : boxes) {
        EXPECT_EQ(box->text(), figure);
        EXPECT_EQ(box->cursorPosition(), 0) << "shown from its first digit";
        const int room = box->contentsRect().width() - box->textMargins().left() - box->textMargins().right();
        const bool whole = box->fontMetrics().horizontalAdvance(box->text()) + 4 < room;
        EXPECT_TRUE(whole || box->toolTip() == figure) << figure << " in " << box->width();
    }
    EXPECT_EQ(weight->toolTip(), "133334039.10");
}

TEST_F(EstimateItemsTest, ADoubleClickOnTaxableTogglesIt)
{
    part(1, "ELBOW", 2, 3, 1);
    showEstimate(50);
    addPart(1);
    items().first();
    ASSERT_TRUE(items().boolean("S3"));
    grid().EstimateGridDblClick(EstimateGrid::TaxableColumn);
    EXPECT_FALSE(items().boolean("S3"));
    grid().EstimateGridDblClick(EstimateGrid::TaxableColumn);
    EXPECT_TRUE(items().boolean("S3"));
    EXPECT_FALSE(items().isEditing());
}

TEST_F(EstimateItemsTest, PriceOverrideShowsFourDecimalsAndWritesTheRowItOpenedOn)
{
    part(1, "ELBOW", 2, 12.50, 1);
    part(2, "TEE", 2, 0.03125, 1);
    showEstimate(50);
    addPart(1);
    addPart(2);
    estimates::TEnterPrice& window = grid().enterPrice();
    ASSERT_TRUE(items().locate("CODE", QVariant("TEE")));
    grid().EstimateGridDblClick(EstimateGrid::PriceColumn);
    EXPECT_EQ(window.Amount->text(), "0.0312");
    EXPECT_EQ(window.windowTitle(), "Enter new price per amount");
    window.close();

    ASSERT_TRUE(items().locate("CODE", QVariant("ELBOW")));
    grid().EstimateGridDblClick(EstimateGrid::PriceColumn);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.Amount->text(), "12.5");
    // Bad text keeps the window open.
    window.Amount->setText("12,5");
    window.OkClick();
    EXPECT_EQ(status[0], "Invalid amount entered");
    EXPECT_TRUE(window.isVisible());
    // A price the field cannot hold whole is refused, every key of it taken.
    for (const char* typed : {"12345678901234", "-1234567890123", "12.1234567"}) {
        boxes.clear();
        window.Amount->selectAll();
        QTest::keyClicks(window.Amount, QLatin1String(typed));
        EXPECT_EQ(window.Amount->text(), QLatin1String(typed));
        QTest::keyClick(window.Amount, Qt::Key_Return);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Price per: ") + typed +
                                             " does not fit this box, which holds numbers of up to 13 digits "
                                             "before the point (12 for a negative number) and 6 after it, 15 "
                                             "significant digits in all."});
        EXPECT_TRUE(window.isVisible());
    }
    boxes.clear();
    // The grid moves on; the window still writes the row it opened on.
    ASSERT_TRUE(items().locate("CODE", QVariant("TEE")));
    window.Amount->setText("13");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window.Amount, &enter);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(status[0], "Price per updated");
    items().refresh();
    ASSERT_TRUE(items().locate("CODE", QVariant("ELBOW")));
    EXPECT_DOUBLE_EQ(items().number("PRICE"), 13);
    ASSERT_TRUE(items().locate("CODE", QVariant("TEE")));
    EXPECT_DOUBLE_EQ(items().number("PRICE"), 0.03125);
}

TEST_F(EstimateItemsTest, AnAssemblyAsASingleItemShowsOneHeaderAndIsRefusedTheSecondTime)
{
    part(1, "ELBOW", 2, 2.5, 1.5);
    part(2, "PIPE", 0, 0.3, 0.2);
    labor(4, "INST", 40, 1.5);
    rate(40, 40);
    assemblyOf(9, "WALL", "Wall frame", {{1, 2}, {2, 1}}, {{4, 0.5}});
    showEstimate(50);
    insertAssembly(9, "3", true);
    EXPECT_EQ(status[1], "WALL assy added to estimate");
    EXPECT_EQ(items().recordCount(), 1); // the header alone
    items().first();
    EXPECT_EQ(items().text("CODE"), "WALL");
    // The check box keeps its state for the next insertion.
    EXPECT_TRUE(adding().quantityDialog().AddAsSingle->isChecked());

    answerQuantity("1", false);
    adding().AssyGridDblClick();
    EXPECT_EQ(status[1], "Assembly already exists in this estimate");
    EXPECT_EQ(items().recordCount(), 1);

    // A quantity out of range is refused with a message and inserts nothing.
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{51}));
    run.screen.EstimateTab->ShowEstimateItems();
    answerQuantity("0", false);
    adding().AssyGridDblClick();
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, "The quantity must be a number above 0 and at most 9999999999999.");
    EXPECT_EQ(items().recordCount(), 0);

    // The quick total counts the header once.
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{50}));
    run.screen.EstimateTab->ShowEstimateItems();
    run.screen.EstimateTab->QuickTotalClick();
    items().first();
    EXPECT_EQ(run.screen.EstimateTab->TotalAmt->text(), data::FormatMoney(items().number("PRICE"), 2));
}

// A quantity typed into "Enter Assembly quantity" is taken as typed, fractions and all, whether the
// assembly goes in as separate rows or as one item: each member at its line quantity times the typed
// quantity, the header at that quantity times the exact cost of one assembly ($201.225: 8 x $3.45,
// 0.125 x $129, 2.5 x 1.5 h x $42). Leaving the field keeps the text; 0 and below insert nothing.
TEST_F(EstimateItemsTest, AnAssemblyGoesInAtTheQuantityTypedIntoItsDialog)
{
    rate(41, 42);
    labor(21, "TRENCH", 41, 1.5);
    for (const auto& [id, code, price] : {std::tuple{1, "HEAD", 3.45}, {2, "CTRL", 129.0}})
        part(id, code, 2, price, 0);
    assemblyOf(9, "ZONE1", "Sprinkler zone", {{1, 8}, {2, 0.125}}, {{21, 2.5}});
    struct Case {
        const char* typed;
        bool single;
        bool byReturn;                       // Return in the dialog, else a click on OK
        std::map<QString, double> memberQty; // by CODE; empty when refused
        double header;                       // PRICE of the header row, when single
        QString told = {};                   // the refusal, when not the range's
    };
    const Case cases[] = {
        {"0.125", false, true, {{"HEAD", 1}, {"CTRL", 0.015625}, {"TRENCH", 0.3125}}, 0},
        {"0.125", true, false, {{"HEAD", 1}, {"CTRL", 0.015625}, {"TRENCH", 0.3125}}, 25.15},
        {"2.5", false, false, {{"HEAD", 20}, {"CTRL", 0.3125}, {"TRENCH", 6.25}}, 0},
        {"2.5", true, true, {{"HEAD", 20}, {"CTRL", 0.3125}, {"TRENCH", 6.25}}, 503.06},
        {"0.5", true, true, {{"HEAD", 4}, {"CTRL", 0.0625}, {"TRENCH", 1.25}}, 100.61},
        // Past the arrows' 32767: the field holds it.
        {"40000", false, true, {{"HEAD", 320000}, {"CTRL", 5000}, {"TRENCH", 100000}}, 0},
        {"0", false, true, {}, 0},
        {"-1", true, true, {}, 0},
        {"", false, false, {}, 0},
        // Every decimal typed is kept, up to the six the quantity field holds.
        {"0.00008", false, true, {{"HEAD", 0.00064}, {"CTRL", 0.00001}, {"TRENCH", 0.0002}}, 0},
        {"1.0000001",
         false,
         true,
         {},
         0,
         "Quantity: 1.0000001 does not fit this box, which holds numbers of up to 13 digits before the point "
         "(12 for a negative number) and 6 after it, 15 significant digits in all."},
    };
    const QString file = run.data.CostrelDatabase.folder() + "/estimate.dbf";
    RecordId pid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed + (c.single ? ", single item" : ", separate rows"));
        estimate(++pid, 5, QStringLiteral("Zone at %1").arg(QLatin1String(c.typed)));
        showEstimate(pid);
        boxes.clear();
        QString textAfterLeaving;
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            estimates::TEditAssyDetail& dialog = adding().quantityDialog();
            // The focus is in the quantity, its text selected: typing replaces it.
            QTest::keyClicks(dialog.Qty, QLatin1String(c.typed));
            if (c.typed[0] == '\0')
                QTest::keyClick(dialog.Qty, Qt::Key_Backspace);
            if (dialog.AddAsSingle->isChecked() != c.single)
                QTest::mouseClick(dialog.AddAsSingle, Qt::LeftButton, {},
                                  QPoint(8, dialog.AddAsSingle->height() / 2));
            QTest::keyClick(dialog.Qty, Qt::Key_Tab); // leaves the field
            textAfterLeaving = dialog.Qty->findChild<QLineEdit*>()->text();
            if (c.byReturn)
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(dialog.Done, Qt::LeftButton);
            stillOpen = dialog.isVisible();
            if (stillOpen)
                QTest::mouseClick(dialog.Cancel, Qt::LeftButton);
        });
        ASSERT_TRUE(run.data.AssyTable.locate("ASSYID", RecordId{9}));
        run.data.IPartsTable.refresh();
        run.data.ILaborTable.refresh();
        adding().AssyGridDblClick();
        if (c.typed[0] != '\0') {
            EXPECT_EQ(textAfterLeaving, QLatin1String(c.typed));
        }

        std::map<QString, double> members;
        double header = -1;
        for (const QVariantMap& row : test::dbfRows(file)) {
            if (row.value("PID").toLongLong() != pid)
                continue;
            const bool isHeader = row.value("S4").toBool() && !row.value("S5").toBool();
            if (isHeader)
                header = row.value("PRICE").toDouble();
            else
                members[row.value("CODE").toString()] = row.value("QTY").toDouble();
        }
        EXPECT_EQ(members, c.memberQty);
        if (c.memberQty.empty()) {
            EXPECT_TRUE(stillOpen) << "a refused quantity keeps the dialog open";
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().front().text,
                      c.told.isEmpty() ? "The quantity must be a number above 0 and at most 9999999999999."
                                       : c.told);
            EXPECT_EQ(header, -1);
        } else {
            EXPECT_EQ(boxes.shown().size(), 0);
            EXPECT_EQ(header, c.single ? c.header : -1);
        }
    }
}

// A quantity whose members would not fit the estimate's quantity field inserts none of them.
TEST_F(EstimateItemsTest, AnAssemblyTooLargeForTheEstimateInsertsNothing)
{
    part(1, "HEAD", 2, 3.45, 0.5);
    part(2, "CTRL", 2, 129, 0);
    assemblyOf(9, "ZONE1", "Sprinkler zone", {{1, 8}, {2, 1000}}, {});
    showEstimate(50);
    insertAssembly(9, "9999999999999", false); // the quantity field holds it; 1000 times it does not
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().front().text,
              "9999999999999 assemblies give a quantity or an amount too large for the estimate; nothing was "
              "inserted.");
    EXPECT_EQ(items().recordCount(), 0);
}

// Three zones of sprinklers inserted as one item: the header is 3 x the zone's exact $413.34, not
// the sum of members rounded one by one (0.375 x $129 and 2.25 h x $58.50 end on half a cent). A new
// valve price and "Update" give 3 x $414.54.
TEST_F(EstimateItemsTest, AnAssemblyAsOneItemIsItsMembersExactCostAfterInsertionAndUpdate)
{
    part(1, "HEAD", 2, 3.45, 0.5);
    part(2, "VALVE", 2, 24.99, 2);
    part(3, "PIPE", 0, 0.42, 0);
    part(4, "CTRL", 2, 129, 0);
    rate(41, 42);
    rate(58, 58.5);
    labor(21, "TRENCH", 41, 1.5);
    labor(22, "HEADSET", 58, 0.25);
    labor(23, "VALVESET", 58, 1);
    assembly(9, "ZONE1", "Sprinkler zone");
    for (const auto& [partId, qty] : {std::pair{1, 8.0}, {2, 1.0}, {3, 1.0}, {4, 0.125}})
        line(run.data.IPartsTable2, "PARTID", "QTY", 9, partId, qty);
    {
        // 62 ft 6 in of pipe.
        TableComponent& lines = run.data.IPartsTable2;
        ASSERT_TRUE(lines.locate("IPARTID", RecordId{903}));
        lines.edit();
        lines.setNumber("FEET", 62);
        lines.setNumber("INCHES", 6);
        lines.post();
    }
    for (const auto& [laborId, hours] : {std::pair{21, 2.5}, {22, 8.0}, {23, 0.75}})
        line(run.data.ILaborTable2, "LABORID", "HOURS", 9, laborId, hours);
    showEstimate(50);
    insertAssembly(9, "3", true);
    ASSERT_EQ(status[1], "ZONE1 assy added to estimate");

    const QString file = run.data.CostrelDatabase.folder() + "/estimate.dbf";
    auto headerPrice = [&] {
        for (const QVariantMap& row : test::dbfRows(file))
            if (row.value("CODE").toString().trimmed() == "ZONE1" && row.value("S4").toBool() &&
                !row.value("S5").toBool())
                return row.value("PRICE").toDouble();
        return -1.0;
    };
    EXPECT_EQ(headerPrice(), 1240.02);

    run.screen.show();
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    QApplication::processEvents();
    ASSERT_TRUE(run.data.PartsTable3.locate("PARTID", RecordId{2}));
    run.data.PartsTable3.edit();
    run.data.PartsTable3.setNumber("PRICE", 26.19);
    run.data.PartsTable3.post();
    auto* update = run.screen.findChild<QPushButton*>("UpdateEstimate");
    ASSERT_NE(update, nullptr);
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(status[1], "1 estimate items were updated");
    EXPECT_EQ(headerPrice(), 1243.62);
    run.screen.EstimateTab->QuickTotalClick();
    EXPECT_EQ(run.screen.EstimateTab->TotalAmt->text(), data::FormatMoney(1243.62, 2));
}

TEST_F(EstimateItemsTest, DuplicateCopiesAFreeRowAndRefusesAnAssemblyHeader)
{
    part(1, "ELBOW", 2, 2.5, 1.5);
    assembly(9, "WALL", "Wall frame");
    line(run.data.IPartsTable2, "PARTID", "QTY", 9, 1, 2);
    showEstimate(50);
    addPart(1);
    insertAssembly(9, "1", true);
    ASSERT_EQ(items().recordCount(), 2);

    ASSERT_TRUE(items().locate("CODE", QVariant("WALL")));
    grid().DupEstItemClick();
    EXPECT_EQ(status[1], "An assembly inserted as a single item cannot be duplicated");
    EXPECT_EQ(items().recordCount(), 2);

    ASSERT_TRUE(items().locate("CODE", QVariant("ELBOW")));
    grid().DupEstItemClick();
    EXPECT_EQ(status[1], "ELBOW added to estimate");
    EXPECT_EQ(items().recordCount(), 3);
    EXPECT_EQ(run.screen.EstimateSortBy->itemIndex(), 1);
}

TEST_F(EstimateItemsTest, PickListsReachTheirColumnsAndTheGridEditsInPlace)
{
    part(1, "ELBOW", 2, 2.5, 1.5, "Bolt Co");
    showEstimate(50);
    addPart(1);
    items().first();
    widgets::DataGridModel& model = run.screen.EstimateGrid->gridModel();
    // A typed section or location is posted and its list rebuilt at once.
    ASSERT_TRUE(model.setCellText(0, column("SECTION"), "  North "));
    EXPECT_FALSE(items().isEditing());
    ASSERT_TRUE(model.setCellText(0, column("LOCATION"), "Attic"));
    EXPECT_EQ(model.columns()[static_cast<size_t>(column("SECTION"))].pickList, QStringList{"North"});
    EXPECT_EQ(model.columns()[static_cast<size_t>(column("LOCATION"))].pickList, QStringList{"Attic"});
    run.screen.Hooks.FillVendorPickLists();
    EXPECT_TRUE(model.columns()[static_cast<size_t>(column("VENDOR"))].pickList.contains("Bolt Co"));
    // Code and the calculated columns stay as they are.
    EXPECT_FALSE(model.flags(model.index(0, column("CODE"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, column("cAmount"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, column("QTY"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(run.screen.EstimateGrid->horizontalHeader()->sectionsMovable());
}

TEST_F(EstimateItemsTest, AVendorTypedIntoAnItemIsOfferedByTheNextVendorDropDown)
{
    part(1, "ELBOW", 2, 2.5, 1.5, "Bolt Co");
    showEstimate(50);
    addPart(1);
    items().first();
    widgets::DBGrid* grid = run.screen.EstimateGrid;
    widgets::DataGridModel& model = grid->gridModel();
    const int vendor = column("VENDOR");
    auto vendors = [](widgets::DBGrid* of) {
        for (const widgets::GridColumn& c : of->gridModel().columns())
            if (c.field == QLatin1String("VENDOR"))
                return c.pickList;
        return QStringList{"no VENDOR column"};
    };
    run.screen.Hooks.FillVendorPickLists();
    ASSERT_EQ(vendors(grid), QStringList{"Bolt Co"});

    // The typed vendor only marks the lists: no pass over the catalog as the row is posted.
    ASSERT_TRUE(model.setCellText(0, vendor, "Dock Supply"));
    EXPECT_FALSE(items().isEditing());
    EXPECT_TRUE(run.screen.State.VendorPickListsStale);
    EXPECT_EQ(vendors(grid), QStringList{"Bolt Co"});

    // The cell's editor is a drop-down of the lists built as it opens, the estimate's own vendors too.
    QAbstractItemDelegate* delegate = grid->itemDelegateForColumn(vendor);
    ASSERT_NE(delegate, nullptr);
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(grid->viewport(), QStyleOptionViewItem(), model.index(0, vendor)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    EXPECT_EQ(offered, QStringList({"Bolt Co", "Dock Supply"}));
    EXPECT_FALSE(run.screen.State.VendorPickListsStale);
    EXPECT_EQ(vendors(run.screen.PartsGrid), offered);
}

TEST_F(EstimateItemsTest, AddingNeedsAnEstimateAndALaborRate)
{
    labor(4, "INST", 41, 1);
    showEstimate(50);
    ASSERT_TRUE(run.data.LaborTable.locate("LABORID", RecordId{4}));
    adding().LaborItemGridDblClick();
    EXPECT_EQ(status[1], "No labor rate defined");
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().caption, "Error");
    EXPECT_EQ(items().recordCount(), 0);
}

// Fields set to "Do not use" hide their columns; Description takes the rest of the grid's width,
// also after the window is resized; a field turned back on shows its column at its remembered width.
TEST_F(EstimateItemsTest, FieldsNotInUseHideTheirColumnsAndDescriptionFillsTheGrid)
{
    showEstimate(50);
    run.screen.show();
    run.screen.resize(1000, 700);
    QApplication::processEvents();
    widgets::DBGrid* estimateGrid = run.screen.EstimateGrid;
    auto visibleWidths = [&] {
        int sum = 0;
        for (int c = 0; c < EstimateGrid::ColumnCount; ++c)
            if (!estimateGrid->isColumnHidden(c))
                sum += estimateGrid->columnWidth(c);
        return sum;
    };
    // Index, Vendor, Section, Tax and T. Weight are off in a fresh database.
    const std::array<int, 5> off{1, 3, 4, 6, 15};
    for (int c : off)
        EXPECT_TRUE(estimateGrid->isColumnHidden(c)) << "column " << c;
    for (int c : {0, 2, 5, 7, 8, 9, 13, 14, 16}) {
        EXPECT_FALSE(estimateGrid->isColumnHidden(c)) << "column " << c;
        EXPECT_GT(estimateGrid->columnWidth(c), 0) << "column " << c;
    }
    EXPECT_EQ(visibleWidths(), estimateGrid->width() - 48);
    EXPECT_GT(estimateGrid->columnWidth(EstimateGrid::DescColumn), 250);

    // A retitling of the length columns keeps the off columns hidden.
    part(2, "CU-12", 0, 3.1, 0.29, "Acme Supply");
    showEstimate(50);
    addPart(2);
    QApplication::processEvents();
    EXPECT_FALSE(estimateGrid->isColumnHidden(EstimateGrid::FeetColumn));
    for (int c : off)
        EXPECT_TRUE(estimateGrid->isColumnHidden(c)) << "column " << c;
    EXPECT_EQ(visibleWidths(), estimateGrid->width() - 48);

    for (QSize size : {QSize(1300, 800), QSize(900, 650)}) {
        run.screen.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(visibleWidths(), estimateGrid->width() - 48) << size.width();
    }

    // Index turned on: shown at its remembered width, Description narrower by as much.
    run.screen.EstimateColumnWidths[1] = 37;
    test::DefineEstimateFields(run.screen, run.data,
                               [](int slot, bool builtInUse) { return builtInUse || slot == 2; });
    EXPECT_FALSE(estimateGrid->isColumnHidden(1));
    EXPECT_EQ(estimateGrid->layoutColumnWidth(1), 37);
    EXPECT_TRUE(estimateGrid->isColumnHidden(3));
    // Description takes what the others leave: twenty characters at least, unless they leave it less
    // but its title; the grid scrolls sideways only when they leave it less than its title.
    const int description = estimateGrid->columnWidth(EstimateGrid::DescColumn);
    const int left = estimateGrid->width() - 48 - (visibleWidths() - description);
    const int title = estimateGrid->horizontalHeader()->sectionSizeHint(EstimateGrid::DescColumn);
    EXPECT_EQ(description, left >= title
                               ? left
                               : widgets::MinimumFillColumnWidth(*estimateGrid, EstimateGrid::DescColumn));
}

// Pictures of the Estimate tab with free items and a single-item assembly, for a look by eye,
// kept where COSTREL_SHOTS_DIR names.
// "Update" rewrites a row only when a value copied from the catalog differs as the row stores it.
// Prices that single precision cannot hold are stored as the catalog holds them when an item is
// added, so an Update right after adding rewrites nothing: no stamp moves and a typed section stays.
// A changed price then rewrites exactly the rows of that part.
TEST_F(EstimateItemsTest, UpdateRewritesOnlyRowsWhoseCatalogValuesChanged)
{
    run.screen.State.SectionFillMode.mode = 1; // the section copies the first characters of the code
    run.screen.State.SectionFillMode.SectionCopyCount = 4;
    rate(7, 0.1);
    part(1, "FAN", 2, 289.99, 0.1);
    part(2, "WIRE", 2, 0.1, 0.3);
    part(3, "BOX", 2, 1234.57, 0);
    labor(4, "HANG", 7, 0.1);
    showEstimate(50);
    for (RecordId id : {1, 2, 3, 1})
        addPart(id);
    ASSERT_TRUE(run.data.LaborTable.locate("LABORID", RecordId{4}));
    adding().LaborItemGridDblClick();

    const QString file = run.data.CostrelDatabase.folder() + "/estimate.dbf";
    {
        // A section typed for the first fan.
        dbf::Table t;
        t.open(run.data.CostrelDatabase.folder(), "estimate.dbf");
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            if (t.text("CODE") == "FAN") {
                t.setText("SECTION", "FIXTURES");
                t.write();
                break;
            }
        }
    }
    auto stored = [&] {
        QStringList out;
        for (const QVariantMap& row : test::dbfRows(file))
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(row.value("CODE").toString().trimmed(), row.value("PRICE").toString(),
                            row.value("HOURS").toString(), row.value("RATE").toString(),
                            row.value("SECTION").toString().trimmed(),
                            QString::number(row.value("UPDATE").toDouble(), 'f', 3));
        return out;
    };
    const QStringList added = stored();
    ASSERT_EQ(added.size(), 5);
    for (const char* price : {"FAN 289.99 ", "WIRE 0.1 ", "BOX 1234.57 "})
        EXPECT_TRUE(added.filter(price).size() >= 1) << price << " in " << added.join(" | ").toStdString();
    ASSERT_EQ(added.filter("HANG ").size(), 1);
    EXPECT_TRUE(added.filter("HANG ")[0].contains(" 0.1 0.1 ")) << added.filter("HANG ")[0].toStdString();

    auto* update = run.screen.findChild<QPushButton*>("UpdateEstimate");
    ASSERT_NE(update, nullptr);
    update->click();
    EXPECT_EQ(status[1], "0 estimate items were updated");
    EXPECT_EQ(stored(), added);

    // The fan's price changes in the catalog: its two rows are rewritten, the others are not.
    ASSERT_TRUE(run.data.PartsTable3.locate("PARTID", RecordId{1}));
    run.data.PartsTable3.edit();
    run.data.PartsTable3.setNumber("PRICE", 299.99);
    run.data.PartsTable3.post();
    update->click();
    EXPECT_EQ(status[1], "2 estimate items were updated");
    const QStringList after = stored();
    ASSERT_EQ(after.size(), added.size());
    for (int i = 0; i < after.size(); ++i) {
        if (added[i].startsWith("FAN "))
            EXPECT_TRUE(after[i].startsWith("FAN 299.99 ")) << after[i].toStdString();
        else
            EXPECT_EQ(after[i], added[i]);
    }
}

TEST_F(EstimateItemsTest, Screenshots)
{
    const QString folder = costrel::test::shotsFolder();
    QDir().mkpath(folder);
    part(1, "EL-90", 2, 2.35, 0.4, "Acme Supply");
    part(2, "CU-12", 0, 3.1, 0.29, "Acme Supply");
    part(3, "CBL-3", 3, 1.85, 0.12, "Bolt & Co");
    part(4, "VALVE", 2, 18.5, 1.2, "Bolt & Co");
    labor(5, "INST", 40, 1.5);
    labor(6, "SOLDER", 40, 0.25);
    rate(40, 52.5);
    assembly(9, "BATH", "Bathroom rough-in");
    line(run.data.IPartsTable2, "PARTID", "QTY", 9, 1, 6);
    line(run.data.IPartsTable2, "PARTID", "QTY", 9, 4, 2);
    line(run.data.ILaborTable2, "LABORID", "HOURS", 9, 5, 3);
    showEstimate(50);
    run.screen.show();
    run.screen.resize(1000, 700);
    QApplication::processEvents();
    for (RecordId id : {1, 2, 3})
        addPart(id);
    ASSERT_TRUE(run.data.LaborTable.locate("LABORID", RecordId{6}));
    adding().LaborItemGridDblClick();
    insertAssembly(9, "2", true);
    // Quantities, lengths and sections typed into the free rows.
    struct Typed {
        const char* code;
        const char* field;
        const char* value;
    };
    const Typed typed[] = {
        {"EL-90", "QTY", "8"},       {"EL-90", "SECTION", "Bath"}, {"CU-12", "QTY", "4"},
        {"CU-12", "FEET", "10"},     {"CU-12", "INCHES", "6"},     {"CBL-3", "QTY", "2"},
        {"CBL-3", "METERS", "12.5"}, {"SOLDER", "QTY", "6"},       {"SOLDER", "SECTION", "Kitchen"}};
    widgets::DataGridModel& model = run.screen.EstimateGrid->gridModel();
    for (const Typed& t : typed) {
        ASSERT_TRUE(items().locate("CODE", QVariant(t.code)));
        ASSERT_TRUE(model.setCellText(items().currentRow(), column(t.field), t.value));
        if (items().isEditing())
            items().post();
    }
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    ASSERT_TRUE(run.data.ProjectsTable.locate("PID", RecordId{50}));
    run.screen.EstimateTab->ShowEstimateItems();
    run.screen.EstimateTab->QuickTotalClick();
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("estimate_items.png")));
    ASSERT_TRUE(items().locate("CODE", QVariant("EL-90")));
    grid().EstimateGridDblClick(EstimateGrid::PriceColumn);
    QApplication::processEvents();
    EXPECT_TRUE(grid().enterPrice().grab().save(QDir(folder).filePath("enter_price.png")));
    grid().enterPrice().close();
    run.screen.TabControl->setCurrentWidget(run.screen.Materials);
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("parts_add_all.png")));
    run.screen.TabControl->setCurrentWidget(run.screen.LaborRates);
    QApplication::processEvents();
    EXPECT_TRUE(run.screen.grab().save(QDir(folder).filePath("labor_add_all.png")));
    estimates::TEditAssyDetail& dialog = adding().quantityDialog();
    QTimer::singleShot(0, [&dialog, folder] {
        QApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QDir(folder).filePath("assembly_quantity.png")));
        dialog.CancelClick();
    });
    dialog.ShowAssyQuantity("BATH", "Bathroom rough-in", 1);
}

// A new user's first estimate report: twelve parts with codes of 14 to 20 characters and three
// assemblies with codes of 12 to 18, added from the catalog; the grid widens its Code and Assy
// columns to show them, the report keeps the fields' own widths. "Print estimate", then "Preview",
// both clicked, give the report on Letter portrait with every default column, each code whole on
// its line or broken onto the next inside its column, nothing cut or printed over.
TEST_F(EstimateItemsTest, TheEstimateReportOfLongCodesPrintsOnLetterPortraitWithTheDefaultFields)
{
    reports::test::CapturedOutput output;
    const char* const partCodes[] = {"CU-PIPE-075-TYPEL",    "PVC-SCH40-0750-CPLG1", "ELBOW-90-075-CU",
                                     "RTU-25T-ECON-GASHEAT", "THHN-12-SOL-500FT",    "PNLBD-225A-42CKT-ML",
                                     "FIRESTOP-SEALNT-10Z",  "DUCT-RECT-24X12-G90",  "VLV-BALL-050-LF",
                                     "HANGER-CLEVIS-075",    "ANCHOR-WEDGE-38X3",    "GFCI-20A-WR-TR-WHT"};
    const char* const assemblyCodes[] = {"ROOF-CURB-12", "WALL-FRAME-2X6-16O", "DUCT-DROP-KIT-3"};
    QStringList codes;
    RecordId id = 0;
    for (const char* code : partCodes) {
        ++id;
        part(id, code, 2, 10.5 + double(id), 0);
        codes << code;
    }
    rate(40, 45.5);
    labor(20, "INST", 40, 1.5);
    for (int a = 0; a < 3; ++a) {
        assemblyOf(30 + a, assemblyCodes[a], "Assembly of three parts",
                   {{RecordId(a + 1), 2}, {RecordId(a + 4), 1}}, {{20, 0.5}});
        codes << assemblyCodes[a];
    }
    run.screen.show();
    run.screen.TabControl->setCurrentWidget(run.screen.Estimate);
    showEstimate(50);
    for (RecordId p = 1; p <= 12; ++p)
        addPart(p);
    for (int a = 0; a < 3; ++a)
        insertAssembly(30 + a, "1", a != 1);
    QApplication::processEvents();
    widgets::DBGrid& estimateGrid = *run.screen.EstimateGrid;
    const int code = column("CODE"), assy = column("ASSY");
    // The screen shows the codes whole; the fields keep their own widths.
    EXPECT_GT(estimateGrid.columnWidth(code), estimateGrid.layoutColumnWidth(code));
    const reports::EstimateGridColumns columns = run.screen.Reports->gridColumns();
    EXPECT_EQ(columns.widths[size_t(code)], estimateGrid.layoutColumnWidth(code));
    EXPECT_EQ(columns.widths[size_t(assy)], estimateGrid.layoutColumnWidth(assy));
    EXPECT_LT(columns.widths[size_t(code)], 100);
    EXPECT_LT(columns.widths[size_t(assy)], 100);

    boxes.clear();
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* preview = dialog->findChild<QPushButton*>("PreviewEstimate");
        ASSERT_NE(preview, nullptr);
        QTest::mouseClick(preview, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(run.screen.EstimateTab->PrintEstimate, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList());
    ASSERT_EQ(output.previews.size(), 1u);
    const report::ReportDocument& document = output.previews.front();
    EXPECT_EQ(document.setup.printableSize(), QSizeF(720, 960));
    for (const report::ReportPage& page : document.pages)
        EXPECT_EQ(reports::test::PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
    EXPECT_EQ(reports::test::LostValues(document, codes), QStringList());

    const QString pdf = home.path() + "/long-codes.pdf";
    QString error;
    ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
    const QString text = reports::test::runTool("pdftotext", {"-layout", pdf, "-"});
    // The headings of the fields a fresh install uses (no length column without a row priced by length).
    ASSERT_FALSE(columns.titled(reports::EstimateGridColumns::Feet));
    for (const char* heading :
         {"Code", "Assy", "Location", "Desc", "Type", "Qty", "Price", "Per", "hours", "Total"})
        EXPECT_TRUE(text.contains(heading)) << heading << "\n" << text.toStdString();
    // A code that does not print whole on its line goes on under itself on the next lines.
    const QStringList lines = text.split('\n');
    auto brokenInItsColumn = [&](const QString& c) {
        const QRegularExpression word("\\S+");
        for (qsizetype i = 0; i < lines.size(); ++i)
            for (auto it = word.globalMatch(lines[i]); it.hasNext();) {
                const QRegularExpressionMatch start = it.next();
                const qsizetype at = std::max<qsizetype>(0, start.capturedStart() - 1);
                QString joined = start.captured();
                for (qsizetype j = i + 1; j < lines.size() && c.startsWith(joined) && joined != c; ++j)
                    joined += lines[j].mid(at).simplified().section(' ', 0, 0);
                if (joined == c)
                    return true;
            }
        return false;
    };
    for (const QString& c : codes)
        EXPECT_TRUE(text.contains(c) || brokenInItsColumn(c)) << c.toStdString() << "\n"
                                                              << text.toStdString();
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(shots) + "/estimate-report-first-codes.pdf");
        QFile::copy(pdf, QString::fromLocal8Bit(shots) + "/estimate-report-first-codes.pdf");
    }
}

} // namespace
} // namespace costrel
