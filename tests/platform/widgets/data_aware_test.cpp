#include "platform/dataset/data_source.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_check_box.h"
#include "platform/widgets/db_date_picker.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_memo.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/pending_edits.h"
#include "platform/widgets/radio_group.h"
#include "support/list_compare.h"
#include "support/message_recorder.h"
#include "support/write_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <map>

#include <fcntl.h>
#include <unistd.h>

using namespace costrel;
using dataset::TableComponent;
using widgets::GridColumn;

namespace {

class DataAwareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parts.setUp(table);
        table.setFilter("NOT DELETEDX");
        table.setFiltered(true);
        table.addCalculatedField("cBasis", 20);
        table.setOnCalcFields(
            [](TableComponent& t) { t.setText("cBasis", QStringLiteral("%1 each").arg(t.number("PRICE"))); });
        table.open();
        parts.setUp(other);
    }

    // The code of every record as the file holds it, by PARTID.
    std::map<qint64, QString> storedCodes()
    {
        std::map<qint64, QString> out;
        TableComponent reader{"reader"};
        parts.setUp(reader);
        reader.open();
        for (reader.first(); !reader.eof(); reader.next())
            out[reader.integer("PARTID")] = reader.text("CODE");
        return out;
    }

    // An editable grid of the codes and prices, shown in the active window.
    void showEditingGrid(widgets::DBGrid& grid)
    {
        grid.setDataSource(&source);
        grid.setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8}});
        grid.setEditable(true);
        grid.resize(400, 500);
        grid.show();
        QApplication::setActiveWindow(&grid);
    }

    // A grid of the codes, shown, its column as wide as its widest code.
    void showCodesWhole(widgets::DBGrid& grid)
    {
        grid.setDataSource(&source);
        grid.setColumns({{"CODE", "Code", 4}});
        grid.resize(400, 500);
        grid.show();
        grid.setValueFit(0, 2000);
    }

    // Another writer's record, first in the code order.
    static void addRecordFirstInCodeOrder(TableComponent& writer)
    {
        writer.append();
        writer.setInteger("PARTID", 500);
        writer.setText("CODE", "A-FIRST");
        writer.setBoolean("DELETEDX", false);
        writer.post();
    }

    test::PartsFolder parts{20};
    TableComponent table{"PartsTable"};
    dataset::DataSource source{&table};
    TableComponent other{"other"}; // another writer of the file, opened by the tests that need it
};

TEST_F(DataAwareTest, GridModelShowsFieldsAndCalculatedFields)
{
    widgets::DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns({{"CODE", "Code", 12}, {"cBasis", "Cost basis", 20, Qt::AlignRight}, {"S3", "S3", 3}});
    widgets::DataGridModel& model = grid.gridModel();
    ASSERT_EQ(model.rowCount(), 18);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Cost basis");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "P999");
    EXPECT_EQ(model.data(model.index(9, 1)).toString(), "2.75 each"); // part 11; 7 is soft-deleted
    EXPECT_EQ(model.data(model.index(9, 2)).toString(), "");          // blank logical
    EXPECT_EQ(model.data(model.index(9, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight);
    EXPECT_EQ(table.integer("PARTID"), 1); // painting rows does not move the cursor

    // The selection follows the cursor, and the cursor follows the selection.
    table.locate("PARTID", 5);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    grid.setCurrentIndex(model.index(10, 0));
    EXPECT_EQ(table.integer("PARTID"), 12);

    // A new row shows where it is inserted; an edit shows at once.
    table.insert();
    EXPECT_EQ(model.rowCount(), 19);
    EXPECT_EQ(model.data(model.index(10, 0)).toString(), "");
    table.setText("CODE", "NEW");
    EXPECT_EQ(model.data(model.index(10, 0)).toString(), "NEW");
    table.cancel();
    EXPECT_EQ(model.rowCount(), 18);

    table.setFilter("(PARTID = 9999999999) AND (NOT DELETEDX)");
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataAwareTest, BoundEditShowsAndEditsItsField)
{
    widgets::DBEdit code, price;
    code.setDataSource(&source);
    code.setDataField("CODE");
    price.setDataSource(&source);
    price.setDataField("PRICE");
    EXPECT_EQ(code.text(), "P999");
    EXPECT_EQ(price.text(), "0.25");
    table.next();
    EXPECT_EQ(code.text(), "P998");

    QTest::keyClick(&code, Qt::Key_End); // the record shows from the start of its value
    QTest::keyClicks(&code, "X");
    EXPECT_EQ(table.state(), TableComponent::State::Edit);
    EXPECT_EQ(table.text("CODE"), "P998X");
    price.clear();
    QTest::keyClicks(&price, "4.5");
    EXPECT_EQ(table.text("cBasis"), "4.5 each"); // calculated fields follow each keystroke
    table.refresh();                             // posts
    EXPECT_EQ(table.state(), TableComponent::State::Browse);

    TableComponent reader("PartsTable3");
    parts.setUp(reader);
    reader.open();
    ASSERT_TRUE(reader.locate("PARTID", 2));
    EXPECT_EQ(reader.text("CODE"), "P998X");
    EXPECT_DOUBLE_EQ(reader.number("PRICE"), 4.5);

    // Disabled controls do not follow until enabled again.
    table.disableControls();
    table.next();
    EXPECT_EQ(code.text(), "P998X");
    table.enableControls();
    EXPECT_EQ(code.text(), "P997");

    // Typing stops at the field's width.
    code.clear();
    QTest::keyClicks(&code, QString(25, u'w'));
    EXPECT_EQ(code.text(), QString(20, u'w'));
    table.post();
    EXPECT_EQ(table.text("CODE"), QString(20, u'w'));

    // Every key of a number is taken; at Return a number PRICE, N(12,2), cannot hold whole is refused
    // and the field keeps the value it held before the typing, also when the first keys were written.
    test::MessageRecorder boxes;
    const QString holds =
        QStringLiteral(" does not fit this box, which holds numbers of up to 9 digits before "
                       "the point (8 for a negative number) and 2 after it.");
    const struct {
        const char* typed;
        QString told;
        double stored;
    } cases[] = {
        {"0.75", "", 0.75},
        {"7777777777", "PRICE: 7777777777" + holds, 0.75},
        {"-777777777", "PRICE: -777777777" + holds, 0.75},
        {"2.555", "PRICE: 2.555" + holds, 0.75},
        {"-77777777", "", -77777777},
        {"1e9", "PRICE: 1e9" + holds, -77777777},
        {"123456789.12", "", 123456789.12},
        {"2.50", "", 2.5},
        {"0.00", "", 0},
        {"4x", "PRICE: '4x' is not a number.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        price.selectAll();
        QTest::keyClicks(&price, QString::fromLatin1(c.typed));
        EXPECT_EQ(price.text(), QString::fromLatin1(c.typed));
        QTest::keyClick(&price, Qt::Key_Return);
        if (c.told.isEmpty())
            EXPECT_EQ(boxes.texts(), QStringList());
        else
            EXPECT_EQ(boxes.texts(), QStringList{c.told + "\n\nThe value the box held is kept."});
        boxes.clear();
        EXPECT_EQ(table.number("PRICE"), c.stored);
    }
    const qint64 edited = table.integer("PARTID");
    table.post();
    TableComponent after("PartsTable4");
    parts.setUp(after);
    after.open();
    ASSERT_TRUE(after.locate("PARTID", edited));
    EXPECT_EQ(after.number("PRICE"), 0);
}

// A value longer than its box is read from its start whenever a record is shown; the user who enters
// the box finds the cursor at its end, where typing goes on.
TEST_F(DataAwareTest, ABoundEditShowsTheStartOfALongValueUntilTheUserEntersIt)
{
    const QString longCode = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    table.locate("PARTID", 2);
    table.edit();
    table.setText("CODE", longCode);
    table.post();
    table.first();

    QWidget window;
    widgets::DBEdit price(&window), code(&window);
    price.setDataSource(&source);
    price.setDataField("PRICE");
    code.setDataSource(&source);
    code.setDataField("CODE");
    code.setGeometry(0, 40, 60, code.sizeHint().height()); // far too narrow for twenty letters
    window.show();
    QApplication::setActiveWindow(&window);
    price.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (int pass = 0; pass < 2; ++pass) { // shown afresh, and shown again after another record
        table.locate("PARTID", 2);
        ASSERT_EQ(code.text(), longCode);
        EXPECT_EQ(code.cursorPosition(), 0);
        EXPECT_FALSE(code.hasSelectedText());
        table.first();
        EXPECT_EQ(code.cursorPosition(), 0);
    }

    // Another box of the record typed in: the code box shows its value as it did.
    table.locate("PARTID", 2);
    ASSERT_EQ(code.cursorPosition(), 0);
    QTest::keyClick(&price, Qt::Key_End);
    QTest::keyClicks(&price, "5");
    ASSERT_EQ(table.state(), TableComponent::State::Edit);
    EXPECT_EQ(code.cursorPosition(), 0);
    table.post();
    EXPECT_EQ(code.cursorPosition(), 0);

    QTest::keyClick(&price, Qt::Key_Tab);
    ASSERT_TRUE(code.hasFocus());
    EXPECT_EQ(code.cursorPosition(), longCode.size());
    QTest::keyClick(&code, Qt::Key_End);
    QTest::keyClicks(&code, "X"); // the field is full: nothing more goes in, nothing is lost
    EXPECT_EQ(code.text(), longCode);
    // Left, the box shows its value from the start again.
    QTest::keyClick(&code, Qt::Key_Tab);
    ASSERT_FALSE(code.hasFocus());
    EXPECT_EQ(code.cursorPosition(), 0);
}

TEST_F(DataAwareTest, CheckBoxMemoAndDatePicker)
{
    widgets::DBCheckBox s3("Taxable");
    widgets::DBMemo notes;
    widgets::DBDatePicker date;
    s3.setDataSource(&source);
    s3.setDataField("S3");
    notes.setDataSource(&source);
    notes.setDataField("NOTES");
    date.setDataSource(&source);
    date.setDataField("DATE");
    EXPECT_FALSE(s3.isChecked());
    EXPECT_EQ(date.date(), QDate(2020, 1, 21));

    s3.click();
    EXPECT_TRUE(table.boolean("S3"));
    notes.setPlainText("line one\nline two");
    EXPECT_EQ(table.text("NOTES"), "line one\nline two");
    table.post();
    table.next();
    EXPECT_FALSE(s3.isChecked());
    EXPECT_EQ(notes.toPlainText(), "");
    table.prior();
    EXPECT_TRUE(s3.isChecked());
    EXPECT_EQ(notes.toPlainText(), "line one\nline two");
}

TEST_F(DataAwareTest, NavigatorActsAndAsksBeforeDelete)
{
    test::MessageRecorder messages;
    widgets::DBNavigator navigator;
    navigator.setDataSource(&source);
    std::vector<widgets::NavigateButton> before;
    navigator.setBeforeAction([&](widgets::NavigateButton b) {
        before.push_back(b);
        return b != widgets::NavigateButton::Edit;
    });
    navigator.click(widgets::NavigateButton::Last);
    EXPECT_EQ(table.integer("PARTID"), 20);
    EXPECT_FALSE(navigator.button(widgets::NavigateButton::Next)->isEnabled());
    navigator.click(widgets::NavigateButton::Edit); // refused by the handler
    EXPECT_EQ(table.state(), TableComponent::State::Browse);

    messages.answerNext(widgets::MessageButton::Cancel);
    navigator.click(widgets::NavigateButton::Delete);
    EXPECT_EQ(table.recordCount(), 18);
    messages.answerNext(widgets::MessageButton::Ok);
    navigator.click(widgets::NavigateButton::Delete);
    EXPECT_EQ(table.recordCount(), 17);
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown().front().text, "Delete record?");
    EXPECT_EQ(before.size(), 4u);
}

TEST_F(DataAwareTest, AFailedNavigatorActionShowsItsReasonAndUndoesWhatTheBeforeHandlerBegan)
{
    test::MessageRecorder messages;
    widgets::DBNavigator navigator;
    navigator.setDataSource(&source);
    bool begun = false;
    QStringList clicked;
    navigator.setBeforeAction([&](widgets::NavigateButton) { return begun = true; });
    navigator.setOnClick([&](widgets::NavigateButton) { clicked << "click"; });
    navigator.setOnFailure([&](widgets::NavigateButton) { begun = false; });
    table.setBeforeScroll([](TableComponent&) { throw std::runtime_error("the row cannot be left"); });

    navigator.click(widgets::NavigateButton::Insert);
    EXPECT_FALSE(begun);
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_EQ(table.state(), TableComponent::State::Browse);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text,
              "the row cannot be left\n\nNo row was added to " + table.engineStructure().fileName() + ".");

    table.setBeforeScroll({});
    navigator.click(widgets::NavigateButton::Insert);
    EXPECT_TRUE(begun);
    EXPECT_EQ(clicked, QStringList{"click"});
    table.cancel();
}

TEST_F(DataAwareTest, AnEditableGridConvertsTypedTextByFieldAndPostsWhenTheRowIsLeft)
{
    test::MessageRecorder boxes;
    widgets::DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns({{"CODE", "Code", 12},
                     {"PRICE", "Price", 8},
                     {"S3", "S3", 3},
                     {"DATE", "Date", 10},
                     {"cBasis", "Cost basis", 20},
                     {"PARTID", "Id", 8}});
    widgets::DataGridModel& model = grid.gridModel();
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable); // read-only until asked
    grid.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable); // calculated
    model.setColumnReadOnly(5, true);
    EXPECT_FALSE(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);

    std::vector<QString> edited;
    QObject::connect(&model, &widgets::DataGridModel::cellEdited,
                     [&](int, const QString& field) { edited.push_back(field); });
    const struct {
        int column;
        QString typed;
        QVariant stored; // null: refused
    } cases[] = {
        {1, "12.5", 12.5}, {1, " 7 ", 7.0},     {1, "", QVariant()},
        {2, "t", true},    {2, "False", false}, {3, "3/4/2026", QDate(2026, 3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(model.setCellText(1, c.column, c.typed));
        EXPECT_EQ(table.value(model.columns()[static_cast<size_t>(c.column)].field), c.stored);
    }
    EXPECT_EQ(table.recNo(), 2); // the edit moved the cursor to its row
    EXPECT_TRUE(table.isEditing());
    for (const auto& [column, typed] : {std::pair{1, QString("12,5x")}, std::pair{2, QString("maybe")},
                                        std::pair{3, QString("31/31/2026")}})
        EXPECT_FALSE(model.setCellText(1, column, typed)) << typed.toStdString();
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("'12,5x' is not a number."))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.endsWith("press Esc to drop the edit."))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(edited.size(), 6u);
    const qint64 id = table.integer("PARTID");

    table.next(); // leaving the row posts it
    TableComponent reader{"reader"};
    parts.setUp(reader);
    reader.open();
    ASSERT_TRUE(reader.locate("PARTID", id));
    EXPECT_EQ(reader.value("DATE"), QVariant(QDate(2026, 3, 4)));
    EXPECT_FALSE(reader.boolean("S3"));

    // Typing what a field already holds changes nothing.
    edited.clear();
    EXPECT_TRUE(model.setCellText(table.currentRow(), 0, table.text("CODE")));
    EXPECT_TRUE(edited.empty());
    EXPECT_FALSE(table.isEditing());
}

// A cell editor opened by a click and F2, with a value typed or nothing typed, while something other
// than the grid moves or re-reads the table's rows (a refresh after another writer, a filter, an
// index, a new row, a move): what was typed goes into the record the editor was opened on before the
// rows change, and the editor closes. Nothing is written when nothing was typed.
TEST_F(DataAwareTest, AnOpenEditorStoresIntoItsOwnRecordBeforeTheRowsChange)
{
    widgets::DBGrid grid;
    showEditingGrid(grid);
    other.open();
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"another writer's record, then a refresh",
         [&] {
             addRecordFirstInCodeOrder(other);
             table.refresh();
         }},
        {"a filter that drops earlier rows", [&] { table.setFilter("(PARTID > 3) AND (NOT DELETEDX)"); }},
        {"the code order", [&] { table.setIndexName("CODE"); }},
        {"a new row opened and dropped",
         [&] {
             table.insert();
             table.cancel();
         }},
        {"a move to the first row", [&] { table.first(); }},
    };
    int round = 0;
    for (const auto& change : changes)
        for (const bool typing : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (typing ? ", typed" : ", nothing typed"));
            table.setIndexName(QString());
            table.setFilter("NOT DELETEDX");
            std::map<qint64, QString> expected = storedCodes();
            const QModelIndex cell = grid.model()->index(5, 0);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            const qint64 id = table.integer("PARTID");
            QTest::keyClick(grid.viewport(), Qt::Key_F2);
            ASSERT_TRUE(grid.isCellEditorOpen());
            if (typing) {
                const QString typed = QStringLiteral("TYPED-%1").arg(++round);
                QTest::keyClicks(QApplication::focusWidget(), typed);
                expected[id] = typed;
            }
            change.change();
            EXPECT_FALSE(grid.isCellEditorOpen());
            QApplication::processEvents();
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualRect(grid.model()->index(0, 1)).center());
            for (const auto& [key, code] : storedCodes())
                if (!expected.count(key))
                    expected[key] = code; // the record another writer added
            EXPECT_EQ(storedCodes(), expected);
        }
}

// The rows change under an open editor with no word to the grid beforehand, as a re-sort or a re-read
// that the table starts itself: what is typed afterwards still goes into the record the editor was
// opened on, never into the record that has come to stand on the editor's row.
TEST_F(DataAwareTest, AnOpenEditorStoresIntoItsRecordAfterAnUnannouncedChangeOfTheRows)
{
    widgets::DBGrid grid;
    showEditingGrid(grid);
    other.open();
    const struct {
        const char* name;
        QString index; // the order the rows are in when the editor opens
        std::function<void()> change;
    } changes[] = {
        {"a re-sort by code", QString(), [&] { table.setIndexName("CODE"); }},
        {"a re-read with another writer's record first in the order", "CODE",
         [&] {
             addRecordFirstInCodeOrder(other);
             table.refresh();
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        table.setIndexName(change.index);
        const QModelIndex cell = grid.model()->index(5, 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        const qint64 id = table.integer("PARTID");
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        ASSERT_TRUE(grid.isCellEditorOpen());
        {
            const QSignalBlocker quiet(table);
            change.change();
        }
        std::map<qint64, QString> expected = storedCodes();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("TYPED-%1").arg(id));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        expected[id] = QStringLiteral("TYPED-%1").arg(id);
        EXPECT_EQ(storedCodes(), expected);
        EXPECT_FALSE(table.isEditing());
    }
}

// An editor that shows a value otherwise than it is stored (a price shown to fewer decimals) and is
// left without a key typed writes nothing, however it is closed.
TEST_F(DataAwareTest, AnUntouchedEditorWritesNothingWhereItShowsTheValueOtherwiseThanStored)
{
    test::MessageRecorder boxes;
    QWidget window;
    widgets::DBGrid grid(&window);
    grid.setDataSource(&source);
    grid.setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8, Qt::AlignRight, [](const QVariant& v) {
                                                return QString::number(v.toDouble(), 'f', 1);
                                            }}});
    grid.setEditable(true);
    grid.resize(400, 500);
    window.resize(420, 520);
    window.show();
    QApplication::setActiveWindow(&window);
    const QString file = dbf::resolveTablePath(parts.folder.path(), "parts.dbf");
    auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"Return", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Tab", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"a click on another row",
         [&] {
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                               grid.visualRect(grid.model()->index(8, 0)).center());
         }},
        {"a command of the window", [&] { EXPECT_TRUE(widgets::postPendingEdits(&window)); }},
        {"a re-read of the rows", [&] { table.refresh(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const QModelIndex cell = grid.model()->index(0, 1); // 0.25 shown as 0.2
        ASSERT_NE(grid.model()->data(cell).toString(), table.text("PRICE"));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        ASSERT_TRUE(grid.isCellEditorOpen());
        way.leave();
        QApplication::processEvents();
        if (grid.isCellEditorOpen())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(table.isEditing());
        EXPECT_TRUE(bytes() == before) << "parts.dbf was written";
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(RadioGroupTest, HandlerRunsWhenCodeChangesTheItem)
{
    widgets::RadioGroup group("Display");
    group.setItems({"All", "Vendor", "Assembly"});
    int runs = 0;
    group.setOnClick([&] { ++runs; });
    group.setItemIndex(0);
    EXPECT_EQ(runs, 1);
    group.setItemIndex(0); // no change, no run
    EXPECT_EQ(runs, 1);
    group.setItemIndex(2);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(group.itemIndex(), 2);

    auto buttons = group.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    buttons[1]->click();
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(buttons[1]->isChecked());
}

TEST(BusyCursorTest, StacksAndRestores)
{
    {
        widgets::BusyCursor outer;
        {
            widgets::BusyCursor inner;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// Another program cuts the table file short while the window shows it: a click on the navigator's
// last-record button reports the cut and the window stays up; the records still in the file go on
// showing.
TEST(CutTableTest, NavigatingPastACutShowsTheReasonAndTheWindowStaysUp)
{
    test::MessageRecorder messages;
    test::PartsFolder parts{30000};
    TableComponent table{"PartsTable"};
    parts.setUp(table);
    // As the Parts tab's table: a calculated field read from each record moved to.
    table.addCalculatedField("cBasis", 20);
    table.setOnCalcFields(
        [](TableComponent& t) { t.setText("cBasis", QStringLiteral("%1 each").arg(t.number("PRICE"))); });
    table.open();
    dataset::DataSource source{&table};
    QWidget window;
    widgets::DBNavigator navigator(&window);
    navigator.setDataSource(&source);
    widgets::DBEdit price(&window); // shows the record the navigator moves to
    price.move(0, 40);
    price.setDataSource(&source);
    price.setDataField("PRICE");
    window.show();
    table.moveToRow(14999);
    EXPECT_EQ(price.text(), "3750");

    const QString file = dbf::resolveTablePath(parts.folder.path(), "parts.dbf");
    const qint64 size = QFileInfo(file).size();
    ASSERT_TRUE(QFile::resize(file, size / 3));
    QTest::mouseClick(navigator.button(widgets::NavigateButton::Last), Qt::LeftButton);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown().front().text.contains("the file is shorter than its header says"))
        << messages.shown().front().text.toStdString();

    QTest::mouseClick(navigator.button(widgets::NavigateButton::First), Qt::LeftButton);
    EXPECT_EQ(price.text(), "0.25");
    EXPECT_TRUE(window.isVisible());
}

// Another program cuts the table short under the record the window shows: the user types a new price
// and posts, and is told of the cut; nothing is written (no record of zeros with the new price), and
// the window stays up. The cut inside the page of that record gives zeros there without a fault;
// the cut of many pages a fault.
TEST(CutTableTest, AnEditOfARecordCutOffIsRefusedAndWritesNothing)
{
    const struct {
        const char* what;
        int parts;
        int keptRecords; // whole records left; the last record's first 5 bytes too when 0
    } cases[] = {
        {"cut inside the last record", 300, 0},
        {"cut of many pages", 30000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MessageRecorder messages;
        test::PartsFolder parts{c.parts};
        TableComponent table{"PartsTable"};
        parts.setUp(table);
        table.open();
        dataset::DataSource source{&table};
        QWidget window;
        widgets::DBNavigator navigator(&window);
        navigator.setDataSource(&source);
        widgets::DBEdit price(&window);
        price.move(0, 40);
        price.setDataSource(&source);
        price.setDataField("PRICE");
        window.show();
        QTest::mouseClick(navigator.button(widgets::NavigateButton::Last), Qt::LeftButton);
        ASSERT_EQ(price.text(), QString::number(c.parts / 4.0));

        const QString file = dbf::resolveTablePath(parts.folder.path(), "parts.dbf");
        const qint64 length = table.engineTable().recordLength();
        const qint64 headerLength = QFileInfo(file).size() - 1 - c.parts * length;
        const qint64 kept = c.keptRecords > 0 ? c.keptRecords * length : (c.parts - 1) * length + 5;
        ASSERT_TRUE(QFile::resize(file, headerLength + kept));
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray cut = before.readAll();
        before.close();

        price.setFocus();
        price.selectAll();
        QTest::keyClicks(&price, "7");
        QTest::mouseClick(navigator.button(widgets::NavigateButton::Post), Qt::LeftButton);
        ASSERT_FALSE(messages.shown().isEmpty());
        EXPECT_TRUE(messages.texts().join("|").contains("the file is shorter than its header says ("))
            << messages.texts().join("|").toStdString();
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), cut);
        EXPECT_TRUE(window.isVisible());
    }
}

// "+" opens a new row under the grid's editor, the user types into it, and the table's Cancel drops
// the row: the typing goes with it, into no record, also not into the one the cursor returns to.
TEST_F(DataAwareTest, CancelDropsANewRowWithWhatItsOpenEditorHolds)
{
    test::MessageRecorder boxes;
    QWidget window;
    widgets::DBGrid grid(&window);
    showEditingGrid(grid);
    grid.setParent(&window);
    widgets::DBNavigator navigator(&window);
    navigator.setDataSource(&source);
    navigator.move(0, 510);
    window.resize(420, 560);
    window.show();
    QApplication::setActiveWindow(&window);
    const std::map<qint64, QString> before = storedCodes();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(2, 0)).center());
    QTest::mouseClick(navigator.button(widgets::NavigateButton::Insert), Qt::LeftButton);
    ASSERT_EQ(table.state(), TableComponent::State::Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(grid.isCellEditorOpen());
    QTest::keyClicks(QApplication::focusWidget(), "nEWPART");
    table.cancel(); // as a failure path that cancels the new row does
    EXPECT_FALSE(grid.isCellEditorOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(table.state(), TableComponent::State::Browse);
    EXPECT_EQ(storedCodes(), before);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A window over a parts table: a navigator, and a grid of the codes and prices above it.
struct PartsWindow {
    explicit PartsWindow(int count) : parts(count)
    {
        parts.setUp(table);
        table.open();
        grid.setDataSource(&source);
        grid.setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8}});
        grid.setEditable(true);
        grid.resize(400, 400);
        navigator.setDataSource(&source);
        navigator.move(0, 410);
        window.resize(420, 460);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QString file() const { return dbf::resolveTablePath(parts.folder.path(), "parts.dbf"); }
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The size of the file up to the end of `records` records and `extra` bytes more.
    qint64 sizeWith(qint64 records, qint64 extra = 0)
    {
        const qint64 length = table.engineTable().recordLength();
        const qint64 headerLength = QFileInfo(file()).size() - 1 - table.engineTable().recordCount() * length;
        return headerLength + records * length + extra;
    }
    // Types into the price cell of the current row and presses Return.
    void typePrice(const QString& typed)
    {
        const QModelIndex cell = grid.model()->index(table.currentRow(), 1);
        grid.scrollTo(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    test::MessageRecorder messages;
    test::PartsFolder parts;
    TableComponent table{"PartsTable"};
    dataset::DataSource source{&table};
    QWidget window;
    widgets::DBGrid grid{&window};
    widgets::DBNavigator navigator{&window};
};

// Another program cuts the file while the grid shows its last rows, and a re-read of the rows (a
// filter set again as the page is entered) fails: the rows the file no longer holds go, "+" then
// makes no row that a repaint would read past the rows, and a failed filling of the new row leaves
// no blank row behind.
TEST(CutTableTest, ARowsReReadThatFindsTheCutKeepsTheRowsInTheFileAndAFailedNewRowIsDropped)
{
    PartsWindow w{3000};
    w.navigator.setOnClick([&](widgets::NavigateButton) { w.table.refresh(); }); // the new row's filling
    QTest::mouseClick(w.navigator.button(widgets::NavigateButton::Last), Qt::LeftButton);
    ASSERT_TRUE(QFile::resize(w.file(), w.sizeWith(100)));
    EXPECT_THROW(w.table.setFiltered(true), std::exception);
    EXPECT_EQ(w.grid.model()->rowCount(), 100);
    EXPECT_EQ(w.table.physicalRecord(), 100);

    w.messages.clear();
    QTest::mouseClick(w.navigator.button(widgets::NavigateButton::Insert), Qt::LeftButton);
    w.grid.repaint();
    ASSERT_EQ(w.messages.shown().size(), 1u);
    EXPECT_TRUE(w.messages.shown().front().text.contains(
        "Close the program and start it again: it offers to shorten the table"))
        << w.messages.shown().front().text.toStdString();
    EXPECT_EQ(w.table.state(), TableComponent::State::Browse);
    EXPECT_EQ(w.grid.model()->rowCount(), 100);

    w.messages.clear();
    QTest::mouseClick(w.navigator.button(widgets::NavigateButton::First), Qt::LeftButton);
    EXPECT_EQ(w.messages.shown().size(), 1u); // a move on the cut table tells the cut too
}

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Another order chosen for a large file while its rows are read aside (as the start-up puts the sort
// choices back): another open of the file reads and sorts it on another thread while the grid keeps
// painting the rows in the order they had, on the same current record; then it shows the order a view
// building it in place shows, still on that record. A failure to build it is shown once and leaves the
// view in the order it had.
TEST(OrderAsideTest, AGridKeepsPaintingTheOldOrderWhileTheNewOneIsBuiltAside)
{
    static const QStringList tags{"", "CODE", "ASSYID"};
    const struct {
        const char* name;
        bool liveOnly; // a filter leaves the soft-deleted parts out
        int from, to;  // the sort choices
        bool fileGone;
    } cases[] = {
        {"every record, as entered to by code", false, 0, 1, false},
        {"live records only, as entered to by code", true, 0, 1, false},
        {"by code to by assembly", false, 1, 2, false},
        {"the file gone from its folder", false, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartsWindow w{12000}; // over a megabyte of records
        if (c.liveOnly) {
            w.table.setFilter("NOT DELETEDX");
            w.table.setFiltered(true);
        }
        w.table.setIndexName(tags[c.from]);
        widgets::RadioGroup sortBy("Sort by", &w.window);
        sortBy.setItems({"As entered", "By code", "By assembly"});
        sortBy.setItemIndex(c.from);
        sortBy.setOnClick([&] { w.table.setIndexName(tags[sortBy.itemIndex()]); });
        sortBy.move(0, 460);
        w.window.resize(420, 600);
        sortBy.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.table.locate("PARTID", 5000));
        const std::vector<int> before = w.table.visibleRecords();
        const QString firstBefore = w.grid.model()->index(0, 0).data().toString();
        const QString renamed = w.file() + QStringLiteral(".gone");
        if (c.fileGone) {
            ASSERT_TRUE(QFile::rename(w.file(), renamed));
        }

        PaintCount count(w.grid.viewport());
        int calls = 0;
        bool kept = true;
        {
            const dataset::RowReadsAside readsAside([&] {
                ++calls;
                w.grid.viewport()->repaint();
                kept = kept && w.table.visibleRecords() == before &&
                       w.grid.model()->index(0, 0).data().toString() == firstBefore &&
                       w.table.integer("PARTID") == 5000;
            });
            QTest::mouseClick(sortBy.findChildren<QRadioButton*>().at(c.to), Qt::LeftButton);
        }
        EXPECT_GT(calls, 0);
        EXPECT_GE(count.paints, calls);
        EXPECT_TRUE(kept) << "the rows changed while the order was built";
        EXPECT_EQ(w.table.integer("PARTID"), 5000);
        if (c.fileGone) {
            ASSERT_EQ(w.messages.shown().size(), 1u);
            EXPECT_TRUE(w.messages.shown().front().text.contains("parts"))
                << w.messages.texts().join("|").toStdString();
            EXPECT_EQ(w.table.indexName(), tags[c.from]);
            EXPECT_TRUE(test::sameList(w.table.visibleRecords(), before));
            EXPECT_EQ(w.grid.model()->index(0, 0).data().toString(), firstBefore);
            ASSERT_TRUE(QFile::rename(renamed, w.file()));
            continue;
        }
        EXPECT_TRUE(w.messages.shown().isEmpty()) << w.messages.texts().join("|").toStdString();
        TableComponent inPlace("inPlace");
        w.parts.setUp(inPlace);
        if (c.liveOnly) {
            inPlace.setFilter("NOT DELETEDX");
            inPlace.setFiltered(true);
        }
        inPlace.setIndexName(tags[c.to]);
        inPlace.open();
        EXPECT_EQ(w.table.indexName(), tags[c.to]);
        EXPECT_TRUE(test::sameList(w.table.visibleRecords(), inPlace.visibleRecords()));
        EXPECT_NE(w.table.visibleRecords(), before);
        EXPECT_EQ(w.grid.model()->index(0, 0).data().toString(), inPlace.text("CODE"));
    }
}

// A grid and a navigator on a tab not shown read nothing of their table while it opens and moves: they
// show its rows, its current row and the buttons for it once the tab is clicked, as a grid following it
// all along would; changes made while the tab is left again show when it comes back.
TEST(HiddenPageTest, AGridOnATabNotShownReadsItsRowsWhenTheTabIsShown)
{
    test::PartsFolder parts(300);
    TableComponent table("PartsTable");
    parts.setUp(table);
    dataset::DataSource source(&table);
    QTabWidget window;
    auto* first = new QWidget;
    auto* page = new QWidget;
    window.addTab(first, "First");
    window.addTab(page, "Parts");
    widgets::DBGrid grid(page);
    grid.setRowsWhenShown(true);
    grid.setDataSource(&source);
    grid.setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8}});
    grid.resize(300, 300);
    widgets::DBNavigator navigator(page);
    navigator.setButtonsWhenShown(true);
    navigator.setDataSource(&source);
    navigator.move(0, 310);
    window.resize(400, 420);
    window.show();
    QApplication::processEvents();

    table.setFilter("NOT DELETEDX");
    table.setFiltered(true);
    table.open();
    QApplication::processEvents();
    EXPECT_EQ(table.rowBuilds(), 0) << "the rows were read for a tab not shown";

    auto showParts = [&] {
        QTabBar* tabs = window.tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QApplication::processEvents();
        ASSERT_TRUE(grid.isVisible());
    };
    auto expectFollowing = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(grid.model()->rowCount(), table.rowCount());
        EXPECT_EQ(grid.currentIndex().row(), table.currentRow());
        for (int row : {0, table.rowCount() - 1})
            EXPECT_EQ(grid.model()->index(row, 0).data().toString(),
                      QString::fromLatin1("P%1").arg(1000 - table.visibleRecords()[size_t(row)]));
        const bool atStart = table.currentRow() == 0, atEnd = table.currentRow() == table.rowCount() - 1;
        EXPECT_EQ(navigator.button(widgets::NavigateButton::First)->isEnabled(), !atStart);
        EXPECT_EQ(navigator.button(widgets::NavigateButton::Last)->isEnabled(), !atEnd);
    };
    showParts();
    expectFollowing("first shown");
    EXPECT_EQ(table.rowBuilds(), 1);

    QTest::mouseClick(window.tabBar(), Qt::LeftButton, {}, window.tabBar()->tabRect(0).center());
    QApplication::processEvents();
    table.last();
    table.deleteRecord();
    showParts();
    expectFollowing("shown again after a move and a removal");
    EXPECT_EQ(table.rowCount(), 300 - 300 / 7 - 1);
}

// A price typed into the grid of a table another program cut short, on the record cut off and on a
// record still in the file: refused in one box naming the table and the way out, nothing written, the
// rows the file no longer holds gone from the grid, and no box again at the next command.
TEST(CutTableTest, AGridEditOnACutTableIsRefusedOnceAndWritesNothing)
{
    for (const bool cutOff : {true, false}) {
        SCOPED_TRACE(cutOff ? "the record cut off" : "a record still in the file");
        PartsWindow w{3000};
        QTest::mouseClick(w.navigator.button(widgets::NavigateButton::Last), Qt::LeftButton);
        if (!cutOff)
            w.table.moveToRow(49);
        const qint64 id = w.table.integer("PARTID");
        ASSERT_TRUE(QFile::resize(w.file(), w.sizeWith(100)));
        const QByteArray cut = w.bytes();
        w.typePrice("7");
        ASSERT_EQ(w.messages.shown().size(), 1u);
        const QString text = w.messages.shown().front().text;
        EXPECT_TRUE(text.contains("parts.DBF: the file is shorter than its header says (3000 records; the "
                                  "file holds 100)"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("it offers to shorten the table")) << text.toStdString();
        EXPECT_FALSE(w.grid.isCellEditorOpen());
        EXPECT_FALSE(w.table.isEditing());
        EXPECT_EQ(w.grid.model()->rowCount(), 100);
        EXPECT_TRUE(w.bytes() == cut) << "part " << id << " was written";
        EXPECT_TRUE(widgets::postPendingEdits(&w.window));
        EXPECT_EQ(w.messages.shown().size(), 1u);
    }
}

// A change the file cannot take (a file-size limit, as a full disk): told once in one box that says
// it was not saved, and dropped, so that the next command and the close go on without a box; the file
// is as it was.
TEST(CutTableTest, AChangeTheFileCannotTakeIsToldOnceAndDropped)
{
    PartsWindow w{3000};
    widgets::DBEdit price(&w.window);
    price.move(0, 440);
    price.setDataSource(&w.source);
    price.setDataField("PRICE");
    QTest::mouseClick(w.navigator.button(widgets::NavigateButton::Last), Qt::LeftButton);
    const QByteArray before = w.bytes();
    const test::FileSizeLimit limit(w.sizeWith(100));

    // Typed into the grid and stored with Return.
    w.typePrice("7");
    ASSERT_EQ(w.messages.shown().size(), 1u);
    EXPECT_TRUE(w.messages.texts().join("|").contains("File too large"))
        << w.messages.texts().join("|").toStdString();
    EXPECT_TRUE(w.messages.texts().join("|").contains("The change to parts.DBF was not saved."));
    EXPECT_FALSE(w.grid.isCellEditorOpen());
    EXPECT_FALSE(w.table.isEditing());
    EXPECT_TRUE(widgets::postPendingEdits(&w.window));
    EXPECT_EQ(w.messages.shown().size(), 1u);

    // Typed into an edit and left pending until a command (or the close) stores what was typed.
    w.messages.clear();
    price.setFocus();
    price.selectAll();
    QTest::keyClicks(&price, "8");
    ASSERT_TRUE(w.table.isEditing());
    EXPECT_TRUE(widgets::postPendingEdits(&w.window));
    ASSERT_EQ(w.messages.shown().size(), 1u);
    EXPECT_TRUE(w.messages.shown().front().text.contains("was not saved"));
    EXPECT_FALSE(w.table.isEditing());
    EXPECT_TRUE(widgets::postPendingEdits(&w.window));
    EXPECT_EQ(w.messages.shown().size(), 1u);
    EXPECT_TRUE(w.bytes() == before) << "parts.dbf was written";
}

// A cell reached by the arrow keys: a long column whose start shows already is read from there, the grid
// keeping its sideways place and its first column in sight; a narrow column only peeking in at the
// right is brought whole into sight.
TEST_F(DataAwareTest, AGridBroughtToACellScrollsSidewaysOnlyForACellThatBarelyShows)
{
    struct Case {
        const char* name;
        int vendorPast; // how far the long column after the code reaches past the grid's right edge
        int reached;    // the column reached from the first by the right arrow
        bool keepsItsPlace;
    };
    const Case cases[] = {
        {"a long column wider than the grid", 600, 1, true},
        {"a long column cut at the right", 40, 1, true},
        {"a narrow column peeking in", -20, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widgets::DBGrid grid;
        grid.setDataSource(&source);
        grid.setColumns({{"CODE", "Code", 12}, {"VENDOR", "Vendor", 30}, {"PRICE", "Price", 8}});
        grid.resize(400, 300);
        grid.show();
        QApplication::processEvents();
        const int shownWidth = grid.viewport()->width();
        grid.setColumnWidth(0, 80);
        grid.setColumnWidth(1, shownWidth - 80 + c.vendorPast);
        grid.setColumnWidth(2, 80);
        QApplication::processEvents();
        ASSERT_EQ(grid.viewport()->width(), shownWidth);
        const int left = grid.columnViewportPosition(c.reached);
        ASSERT_GT(shownWidth, left + 2);
        ASSERT_GT(left + grid.columnWidth(c.reached), shownWidth) << "the column reached is cut";
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(40, grid.rowViewportPosition(2) + 5));
        for (int column = 0; column < c.reached; ++column)
            QTest::keyClick(grid.viewport(), Qt::Key_Right);
        QApplication::processEvents();
        EXPECT_EQ(grid.currentIndex().column(), c.reached);
        if (c.keepsItsPlace) {
            EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
            EXPECT_EQ(grid.columnViewportPosition(0), 0);
        } else {
            EXPECT_LE(grid.columnViewportPosition(c.reached) + grid.columnWidth(c.reached), shownWidth)
                << "brought whole into sight";
        }
    }
}

// A code column that gives way, widened by its values or by a least width set for it, in a grid whose
// vendor column fills it: as the grid narrows, the vendor gives way first down to its least width,
// then the code down to its layout width, so that the price after them stays in sight; the code cut
// ends in "…", shows whole in its hint and in its editor, and comes back whole when the grid widens.
TEST_F(DataAwareTest, ACodeThatGivesWayKeepsTheColumnsAfterItInSight)
{
    const QString longCode = QStringLiteral("WWMM-CONDUIT-34-EMTW");
    table.locate("PARTID", 3);
    table.edit();
    table.setText("CODE", longCode);
    table.post();
    const int longRow = table.currentRow();

    const struct {
        const char* what;
        bool byValues; // widened by its values, else by a least width the caller set
    } cases[] = {{"widened by its values", true}, {"widened by a least width", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        widgets::DBGrid grid;
        grid.setDataSource(&source);
        grid.setColumns(
            {{"CODE", "Code", 6}, {"VENDOR", "Vendor", 30}, {"PRICE", "Price", 10, Qt::AlignRight}});
        grid.setEditable(true);
        grid.resize(900, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        const int codeNeeds = grid.cellWidthFor(longCode);
        if (c.byValues)
            grid.setValueFit(0, 2000, true);
        else {
            grid.setMinimumShownWidth(0, codeNeeds);
            grid.setGivesWay(0, true);
        }
        constexpr int Margin = 40; // the frame, the vertical scroll bar and a little room
        grid.setFillColumn(1, Margin);
        const int layoutWidth = grid.layoutColumnWidth(0);
        ASSERT_LT(layoutWidth, codeNeeds);
        // The window's layout gives the vendor what the others leave, as they change.
        auto fill = [&grid] {
            grid.setColumnWidth(1,
                                std::max(widgets::MinimumFillColumnWidth(grid, 1),
                                         grid.width() - grid.columnWidth(0) - grid.columnWidth(2) - Margin));
        };
        QObject::connect(&grid, &widgets::DBGrid::valueWidthsChanged, &grid, fill);
        auto settle = [&] {
            grid.fitColumnsToValues();
            fill();
            QApplication::processEvents();
        };
        settle();
        EXPECT_GE(grid.columnWidth(0), codeNeeds) << "room enough: the code whole";

        const int least = widgets::MinimumFillColumnWidth(grid, 1);
        const int tight = layoutWidth + least + grid.columnWidth(2) + Margin + 4;
        for (const int width : {tight + codeNeeds - layoutWidth - 10, tight}) {
            SCOPED_TRACE(width);
            grid.resize(width, 300);
            settle();
            const int priceRight = grid.columnViewportPosition(2) + grid.columnWidth(2);
            EXPECT_LE(priceRight, grid.viewport()->width()) << "the price stays in sight";
            EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
            EXPECT_GE(grid.columnWidth(1), least) << "the vendor keeps its least width";
            EXPECT_LT(grid.columnWidth(0), codeNeeds);
            EXPECT_GE(grid.columnWidth(0), layoutWidth);
        }

        // The cut code whole in its hint.
        const QRect cell = grid.visualRect(grid.gridModel().index(longRow, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), longCode);
        QToolTip::hideText();
        // And in its editor.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(grid.viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), longCode);
        QTest::keyClick(editor, Qt::Key_Escape);

        grid.resize(900, 300);
        settle();
        EXPECT_GE(grid.columnWidth(0), codeNeeds) << "widened again: the code whole";
    }
}

TEST_F(DataAwareTest, AColumnThatFollowsItsValuesIsMeasuredAgainInALargerFont)
{
    widgets::DBGrid grid;
    showCodesWhole(grid);
    // The widest code, and the width a cell needs for it in a font, with room for its editor.
    QString widest;
    int widestAdvance = 0;
    for (int row = 0; row < grid.gridModel().rowCount(); ++row) {
        const QString code = grid.gridModel().data(grid.gridModel().index(row, 0)).toString();
        if (const int advance = grid.fontMetrics().horizontalAdvance(code); advance > widestAdvance) {
            widestAdvance = advance;
            widest = code;
        }
    }
    ASSERT_FALSE(widest.isEmpty());
    grid.fitColumnsToValues();
    const int before = grid.columnWidth(0);
    EXPECT_GE(before, widestAdvance);

    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    grid.setFont(larger);
    grid.fitColumnsToValues();
    EXPECT_GE(grid.columnWidth(0), QFontMetrics(larger).horizontalAdvance(widest));
    EXPECT_GT(grid.columnWidth(0), before);
}

TEST_F(DataAwareTest, AGridOutOfSightMeasuresItsValuesWhenItsTabIsShown)
{
    int calculated = 0;
    table.setOnCalcFields([&calculated](TableComponent& t) {
        ++calculated;
        t.setText("cBasis", QStringLiteral("%1 each").arg(t.number("PRICE")));
    });
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("First"));
    auto* grid = new widgets::DBGrid;
    tabs.addTab(grid, QStringLiteral("Grid"));
    grid->setDataSource(&source);
    grid->setColumns({{"CODE", "Code", 4}, {"cBasis", "Basis", 2}});
    tabs.resize(500, 400);
    tabs.show();
    QApplication::setActiveWindow(&tabs);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const int given = grid->columnWidth(1);
    grid->setValueFit(1, 2000);
    calculated = 0;
    grid->fitColumnsToValues();
    // Out of sight: no row read for it, the width as given.
    EXPECT_EQ(calculated, 0);
    EXPECT_EQ(grid->columnWidth(1), given);

    QTabBar* bar = tabs.findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_TRUE(grid->isVisible());
    int widest = 0;
    for (int row = 0; row < grid->gridModel().rowCount(); ++row)
        widest = std::max(widest, grid->fontMetrics().horizontalAdvance(
                                      grid->gridModel().data(grid->gridModel().index(row, 1)).toString()));
    ASSERT_GT(widest, given);
    // Measured as it is shown, before it paints.
    EXPECT_GE(grid->columnWidth(1), widest);
}

// A fit measures the values again once they change, however they change; with nothing changed it gives
// the same widths.
TEST_F(DataAwareTest, AColumnThatFollowsItsValuesIsMeasuredAgainWhenTheyChange)
{
    widgets::DBGrid grid;
    showCodesWhole(grid);
    grid.fitColumnsToValues();
    const int before = grid.columnWidth(0);
    grid.fitColumnsToValues();
    EXPECT_EQ(grid.columnWidth(0), before);

    other.open();
    const struct {
        const char* name;
        QString code;
        std::function<void(const QString&)> change;
    } changes[] = {
        {"another writer's code, then a refresh", QStringLiteral("P-ANOTHER-WRITER"),
         [&](const QString& code) {
             ASSERT_TRUE(other.locate("PARTID", 2));
             other.edit();
             other.setText("CODE", code);
             other.post();
             table.refresh();
         }},
        {"the grid's own record posted", QStringLiteral("WWWWWWWWWWWWWWWWWWWW"),
         [&](const QString& code) {
             table.edit();
             table.setText("CODE", code);
             table.post();
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change(c.code);
        grid.fitColumnsToValues();
        EXPECT_GE(grid.columnWidth(0), grid.fontMetrics().horizontalAdvance(c.code));
    }
}

// A busy disk dropped the middle of the file from memory: dragging the scroll bar there paints those
// rows empty at once rather than waiting for the disk, and fills them once their records were read on
// another thread.
TEST(DiskReadsAsideTest, RowsWhoseRecordsAreOnDiskPaintEmptyAndFillWhenRead)
{
    PartsWindow w{12000};
    QApplication::processEvents();
    {
        // Written pages are dropped only once they are on the disk.
        QFile file(w.file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_EQ(::fsync(file.handle()), 0);
        ASSERT_EQ(::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED), 0);
    }
    if (!w.table.rowOnDisk(6000))
        GTEST_SKIP() << "this file system keeps the file in memory";

    QScrollBar* bar = w.grid.verticalScrollBar();
    const QPoint handle(bar->width() / 2, bar->height() / 40 + 20); // near the top, on the handle
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    QTest::mouseMove(bar, {handle.x(), bar->height() / 2});
    QTest::mouseRelease(bar, Qt::LeftButton, {}, {handle.x(), bar->height() / 2});
    const int top = w.grid.rowAt(0);
    ASSERT_GT(top, 4000);
    ASSERT_LT(top, 8000);
    QAbstractItemModel* model = w.grid.model();
    // PARTID top + 1 has the code P<1000 - id>.
    const QString code = QStringLiteral("P%1").arg(1000 - (top + 1));
    EXPECT_EQ(model->index(top, 0).data().toString(), QString()) << "read in place";
    // A failed QTRY_ would only return from the test: waited for, then told.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(top, 0).data().toString() == code; }));
    EXPECT_EQ(model->index(top + 1, 0).data().toString(), QStringLiteral("P%1").arg(1000 - (top + 2)));
    EXPECT_EQ(w.table.integer("PARTID"), 1) << "the cursor moved";
    EXPECT_TRUE(w.messages.shown().isEmpty()) << w.messages.texts().join("|").toStdString();
}
