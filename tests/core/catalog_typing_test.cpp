// The catalog grids used with the mouse and the keyboard alone: what is typed lands in the table files.
#include "catalog/catalog_assemblies.h"
#include "catalog/catalog_page.h"
#include "catalog/find_assy.h"
#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/radio_group.h"
#include "support/test_cases.h"
#include "typing_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

struct TypedField {
    const char* field;
    QString rows[3]; // the value typed in rows 1, 2 and 3
};

struct CatalogGrid {
    const char* name;
    QWidget* core::TMainScreen::*page;
    widgets::DBGrid* core::TMainScreen::*grid;
    widgets::DBNavigator* catalog::CatalogPage::*navigator;
    QPushButton* catalog::CatalogPage::*remove;
    QPushButton* catalog::CatalogPage::*undo; // the find group's "Undo", where the grid has one
    const char* file;
    std::vector<TypedField> tabbed;  // typed after "+" into the first columns shown, Tab between them
    std::vector<TypedField> clicked; // then each typed after a click on its cell
    const char* textField;           // a text column for the edits of rows 1, 2 and the last
    const char* numberField;         // a number column for the bad value
};

const CatalogGrid catalogGrids[] = {
    {"labor rates",
     &core::TMainScreen::LaborRates,
     &core::TMainScreen::LaborRateGrid,
     &catalog::CatalogPage::RateNavigator,
     &catalog::CatalogPage::DeleteRate,
     nullptr,
     "rates.DBF",
     {{"RATE", {"30", "45.5", "65"}}, {"DESC", {"Helper", "Apprentice", "Electrician"}}},
     {},
     "DESC",
     "RATE"},
    {"labor items",
     &core::TMainScreen::LaborRates,
     &core::TMainScreen::LaborItemGrid,
     &catalog::CatalogPage::LaborNavigator,
     &catalog::CatalogPage::DeleteLaborItem,
     &catalog::CatalogPage::ClearLaborFilter,
     "labor.dbf",
     {{"CODE", {"wire-12-2", "OUTLET", "Switch"}}, {"DESC", {"Hang fixture", "Set outlet", "Set switch"}}},
     {{"HOURS", {"1.5", "0.25", "0.2"}}},
     "DESC",
     "HOURS"},
    {"parts",
     &core::TMainScreen::Materials,
     &core::TMainScreen::PartsGrid,
     &catalog::CatalogPage::PartsNavigator,
     &catalog::CatalogPage::DeletePart,
     &catalog::CatalogPage::ClearPartsFilter,
     "parts.DBF",
     {{"CODE", {"WIRE-12", "BOX-4", "PIPE"}}},
     {{"DESC", {"Wire 12 ga", "Box 4 in", "Conduit"}}, {"PRICE", {"0.12", "2.5", "3.75"}}},
     "DESC",
     "PRICE"},
};

class CatalogTyping : public TypingFixture, public ::testing::WithParamInterface<CatalogGrid> {
protected:
    catalog::CatalogPage& page() { return *screen().Catalog; }

    QStringList liveValues(const char* file, const char* field)
    {
        QStringList out;
        for (const QVariantMap& row : live(file))
            out << row.value(QLatin1String(field)).toString().trimmed();
        return out;
    }

    void addRow(const CatalogGrid& g, int row)
    {
        widgets::DBGrid* grid = screen().*g.grid;
        press(page().*g.navigator, NavigateButton::Insert);
        // The focus is in the new row's first cell that takes typing.
        ASSERT_EQ(QApplication::focusWidget(), grid)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        ASSERT_EQ(grid->currentIndex().row(), grid->gridModel().currentRow());
        QString keys;
        for (const TypedField& f : g.tabbed)
            keys += (keys.isEmpty() ? QString() : QStringLiteral("\t")) + f.rows[row];
        typeKeys(keys + QStringLiteral("\r"));
        const int current = grid->gridModel().currentRow();
        for (const TypedField& f : g.clicked)
            typeInCell(grid, current, column(grid, f.field), f.rows[row] + QStringLiteral("\r"));
    }

    // A labor item needs a rate: one is typed first when the grid is the labor items'.
    void addRateForLaborItems(const CatalogGrid& g)
    {
        if (g.grid != &core::TMainScreen::LaborItemGrid)
            return;
        press(page().RateNavigator, NavigateButton::Insert);
        typeKeys("50\tStandard\r");
    }

    // The values of rows 1 to 3 as stored: codes in upper case.
    static QStringList stored(const TypedField& f)
    {
        QStringList values{f.rows[0], f.rows[1], f.rows[2]};
        if (QLatin1String(f.field) == QLatin1String("CODE"))
            for (QString& code : values)
                code = code.toUpper();
        return values;
    }

    void expectColumn(const CatalogGrid& g, const char* field, const QStringList& expected)
    {
        EXPECT_EQ(liveValues(g.file, field), expected) << g.name << " " << field;
    }
};

TEST_P(CatalogTyping, RowsTypedEditedCancelledRefusedAndRemoved)
{
    const CatalogGrid& g = GetParam();
    showTab(screen().*g.page);
    widgets::DBGrid* grid = screen().*g.grid;
    addRateForLaborItems(g);
    for (int row = 0; row < 3; ++row)
        addRow(g, row);
    for (const auto* list : {&g.tabbed, &g.clicked})
        for (const TypedField& f : *list)
            expectColumn(g, f.field, stored(f));

    // Rows 2, 1 and the last edited in that order, each by a click and typing.
    const int text = column(grid, g.textField);
    typeInCell(grid, 1, text, "Second\r");
    typeInCell(grid, 0, text, "First\r");
    typeInCell(grid, 2, text, "Last\r");
    expectColumn(g, g.textField, {"First", "Second", "Last"});
    EXPECT_EQ(grid->gridModel().currentRow(), 2);

    // F2 opens the editor on the current cell; Esc drops what was typed.
    clickCell(grid, 1, text);
    typeKeys(QStringLiteral("\x02") + "Dropped\x1b");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    expectColumn(g, g.textField, {"First", "Second", "Last"});

    // Text that is no number is refused with a message; the editor stays open with it.
    expectNumberRefused(grid, 1, column(grid, g.numberField));

    // A value still in its editor is stored before another tab shows.
    typeInCell(grid, 0, text, "Pending");
    showTab(screen().Customers);
    expectColumn(g, g.textField, {"Pending", "Second", "Last"});
    showTab(screen().*g.page);

    // Remove acts on the row clicked last.
    clickCell(grid, 1, text);
    boxes.answerNext(widgets::MessageButton::Yes);
    press(page().*g.remove);
    boxes.clear();
    expectColumn(g, g.textField, {"Pending", "Last"});
}

// Keys typed quickly after "+", all waiting before the program handles the first, land whole: the
// cell editor that the first key opens takes every key after it.
TEST_P(CatalogTyping, KeysTypedQuicklyAfterPlusAreAllKept)
{
    const CatalogGrid& g = GetParam();
    showTab(screen().*g.page);
    if (g.grid == &core::TMainScreen::LaborItemGrid) {
        press(page().RateNavigator, NavigateButton::Insert);
        typeBurst("50\tStandard\r");
        EXPECT_EQ(liveValues("rates.DBF", "DESC"), QStringList{"Standard"});
    }
    for (int row = 0; row < 3; ++row) {
        press(page().*g.navigator, NavigateButton::Insert);
        QString keys;
        for (const TypedField& f : g.tabbed)
            keys += (keys.isEmpty() ? QString() : QStringLiteral("\t")) + f.rows[row];
        typeBurst(keys + QStringLiteral("\r"));
    }
    for (const TypedField& f : g.tabbed)
        expectColumn(g, f.field, stored(f));
}

// A number column takes every key typed; a number its field cannot hold whole (14 digits, a negative
// of 13, "1e14") is refused at Return naming the column as its header shows it and the number as
// typed, and the stored value stays. At the close the refusal also says that the program stays
// open; after Esc it closes.
TEST_P(CatalogTyping, ANumberPastItsFieldIsRefusedByCaptionAndTheCloseWaitsForIt)
{
    const CatalogGrid& g = GetParam();
    showTab(screen().*g.page);
    widgets::DBGrid* grid = screen().*g.grid;
    addRateForLaborItems(g);
    addRow(g, 0);
    const int number = column(grid, g.numberField);
    const QString stored = liveValues(g.file, g.numberField).value(0);
    const QString caption = grid->model()->headerData(number, Qt::Horizontal).toString().simplified();

    for (const QString& typed : {QStringLiteral("12345678901234"), QStringLiteral("-1234567890123")}) {
        typeInCell(grid, 0, number, typed);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), typed) << "every key is taken";
        typeKeys("\r");
        EXPECT_EQ(boxes.texts(),
                  QStringList{caption + ": " + typed +
                              " does not fit this column, which holds numbers of up to 13 digits before the "
                              "point (12 for a negative number) and 6 after it, 15 significant digits in "
                              "all.\n\nCorrect it, or press Esc to drop the edit."});
        boxes.clear();
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), typed);
        typeKeys("\x1b");
        EXPECT_EQ(liveValues(g.file, g.numberField).value(0), stored);
    }

    typeInCell(grid, 0, number, "1e14");
    screen().close();
    settle();
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString told = boxes.shown()[0].text;
    EXPECT_TRUE(told.startsWith(caption + ": 1e14 does not fit")) << told.toStdString();
    EXPECT_TRUE(told.contains("press Esc to drop the edit")) << told.toStdString();
    EXPECT_TRUE(told.contains("stays open so that nothing typed is lost")) << told.toStdString();
    EXPECT_TRUE(screen().isVisible());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1e14");
    boxes.clear();

    typeKeys("\x1b");
    screen().close();
    settle();
    EXPECT_FALSE(screen().isVisible());
    EXPECT_EQ(liveValues(g.file, g.numberField).value(0), stored);
}

void PrintTo(const CatalogGrid& c, std::ostream* out)
{
    test::printCase(c, out);
}

INSTANTIATE_TEST_SUITE_P(Grids, CatalogTyping, ::testing::ValuesIn(catalogGrids), test::ByCaseName());

// Row commands pressed while a cell editor is open: the navigator's ">" and "<" and Remove store
// what was typed first; a refused value is reported once and stops the command; Remove on the last
// row and "Undo" after it lose nothing.
class CatalogRowCommands : public CatalogTyping {};

TEST_P(CatalogRowCommands, StoreTheOpenEditorFirst)
{
    const CatalogGrid& g = GetParam();
    showTab(screen().*g.page);
    widgets::DBGrid* grid = screen().*g.grid;
    widgets::DBNavigator* navigator = page().*g.navigator;
    QPushButton* remove = page().*g.remove;
    if (g.grid == &core::TMainScreen::LaborItemGrid) {
        press(page().RateNavigator, NavigateButton::Insert);
        typeKeys("50\tStandard\r");
    }
    for (int row = 0; row < 3; ++row)
        addRow(g, row);
    const int text = column(grid, g.textField);
    const QString first = stored(g.tabbed[0])[0];
    const QString lastText = liveValues(g.file, g.textField).value(2);

    // ">" and "<" with the editor open; row 2 is typed into at once after a click on the current cell.
    typeInCell(grid, 0, text, "Moved on");
    press(navigator, NavigateButton::Next);
    EXPECT_EQ(grid->gridModel().currentRow(), 1);
    typeInCell(grid, 1, text, "Moved back");
    press(navigator, NavigateButton::Prior);
    EXPECT_EQ(grid->gridModel().currentRow(), 0);
    expectColumn(g, g.textField, {"Moved on", "Moved back", lastText});

    // Remove on the last row while its editor is open: the typed text is stored with the removal.
    typeInCell(grid, 2, text, "Removed last");
    press(remove);
    QStringList removed;
    for (const QVariantMap& row : rows(g.file))
        if (row.value("DELETEDX").toBool())
            removed << row.value(QLatin1String(g.textField)).toString().trimmed();
    EXPECT_EQ(removed, QStringList{"Removed last"});
    expectColumn(g, g.textField, {"Moved on", "Moved back"});

    // A refused value: one message, the editor keeps the focus and the text, nothing is removed.
    typeInCell(grid, 1, column(grid, g.numberField), "abc");
    press(remove);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(
        boxes.texts()[0].contains(": 'abc' is not a number.\n\nCorrect it, or press Esc to drop the edit."))
        << boxes.texts()[0].toStdString();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "abc");
    expectColumn(g, g.textField, {"Moved on", "Moved back"});
    typeKeys("\x1b");
    boxes.clear();

    // Remove, then "Undo" shows the rows still in use; the last one removed leaves an empty grid.
    press(remove);
    press(page().*g.undo);
    expectColumn(g, g.textField, {"Moved on"});
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(liveValues(g.file, g.tabbed[0].field), QStringList{first});
    clickCell(grid, 0, text);
    press(remove);
    expectColumn(g, g.textField, {});
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Grids, CatalogRowCommands, ::testing::Values(catalogGrids[1], catalogGrids[2]),
                         test::ByCaseName());

// An editor opened by a click on the current cell, with nothing typed or with a value typed, then a
// command that changes the grid's rows before the editor closes: the typed value goes to the record
// the editor was opened on, the command does what it does, and no other record takes anything.
class CatalogOpenEditor : public CatalogTyping {};

TEST_P(CatalogOpenEditor, StoresIntoItsOwnRecordOnly)
{
    const CatalogGrid& g = GetParam();
    showTab(screen().*g.page);
    widgets::DBGrid* grid = screen().*g.grid;
    const bool parts = g.grid == &core::TMainScreen::PartsGrid;
    if (!parts) {
        press(page().RateNavigator, NavigateButton::Insert);
        typeKeys("50\tStandard\r");
    }
    for (int row = 0; row < 3; ++row)
        addRow(g, row);
    const int text = column(grid, g.textField);
    // The text field of every record of the file, soft-deleted ones too, in file order.
    auto allValues = [&] {
        QStringList out;
        for (const QVariantMap& row : rows(g.file))
            out << row.value(QLatin1String(g.textField)).toString().trimmed();
        return out;
    };
    widgets::RadioGroup* sortBy = parts ? screen().PartsSortBy : screen().LaborSortBy;
    QPushButton* duplicate = parts ? page().DupPart : page().DupLaborItem;
    enum class Adds { Nothing, Blank, Copy };
    int plusses = 0;
    const struct {
        const char* name;
        std::function<void()> command;
        Adds adds;
    } commands[] = {
        // A code typed into the new row stores it; its text column stays blank.
        {"plus",
         [&] {
             press(page().*g.navigator, NavigateButton::Insert);
             typeKeys(QStringLiteral("new%1\r").arg(++plusses));
         },
         Adds::Blank},
        {"duplicate", [&] { press(duplicate); }, Adds::Copy},
        {"sort", [&] { press(sortBy->findChildren<QRadioButton*>().value(1)); }, Adds::Nothing},
        {"undo", [&] { press(page().*g.undo); }, Adds::Nothing},
        {"tab",
         [&] {
             showTab(screen().Customers);
             showTab(screen().*g.page);
         },
         Adds::Nothing},
    };
    int round = 0;
    for (const auto& command : commands)
        for (const bool typing : {false, true}) {
            SCOPED_TRACE(std::string(command.name) + (typing ? " after typing" : " with nothing typed"));
            sortBy->setItemIndex(0);
            settle();
            QStringList expected = allValues();
            const QString before = grid->model()->index(1, text).data().toString().trimmed();
            const int record = expected.indexOf(before);
            ASSERT_GE(record, 0) << before.toStdString();
            clickCell(grid, 1, text);
            clickCell(grid, 1, text);
            ASSERT_TRUE(waitFor([&] { return grid->isCellEditorOpen(); }, 3000));
            const QString typed = QStringLiteral("Typed %1").arg(++round);
            if (typing) {
                QTest::keyClicks(QApplication::focusWidget(), typed);
                expected[record] = typed;
            }
            command.command();
            if (command.adds == Adds::Blank)
                expected << QString();
            else if (command.adds == Adds::Copy)
                expected << expected[record];
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            clickCell(grid, 0, text);
            if (grid->isCellEditorOpen())
                typeKeys("\x1b");
            EXPECT_EQ(allValues(), expected);
        }
}

INSTANTIATE_TEST_SUITE_P(Grids, CatalogOpenEditor, ::testing::Values(catalogGrids[1], catalogGrids[2]),
                         test::ByCaseName());

// The assemblies are typed in place on both catalog tabs: code and description after "+", the code
// kept in upper case.
class AssemblyTyping
    : public TypingFixture,
      public ::testing::WithParamInterface<std::pair<QWidget * core::TMainScreen::*, const char*>> {};

TEST_P(AssemblyTyping, CodeAndDescriptionTypedAfterPlusAreKept)
{
    const auto& [page, navigator] = GetParam();
    showTab(screen().*page);
    auto* plus = screen().findChild<widgets::DBNavigator*>(QLatin1String(navigator));
    ASSERT_NE(plus, nullptr);
    press(plus, NavigateButton::Insert);
    typeBurst("kitchen-01\tKitchen circuit\r");
    press(plus, NavigateButton::Insert);
    typeBurst("BATH-02\tBath fan\r");
    QStringList assemblies;
    for (const QVariantMap& row : rows("assy.DBF"))
        assemblies << row.value("CODE").toString().trimmed() + " " + row.value("DESC").toString().trimmed();
    EXPECT_EQ(assemblies, QStringList({"KITCHEN-01 Kitchen circuit", "BATH-02 Bath fan"}));
}

// New assemblies typed one after another over a list that already has rows, with Return after each
// code: every "+" makes a row of its own and the grid stands on it, so a code never lands in the
// assembly before it. The list is ordered by description, where a new row (no description yet) sorts
// first.
TEST_P(AssemblyTyping, NewAssembliesTypedInARowOverALongerListEachKeepTheirCode)
{
    const auto& [page, navigator] = GetParam();
    dataset::TableComponent& work = data().AssyTable2;
    const std::pair<const char*, const char*> older[] = {
        {"A1", "Attic fan"}, {"B2", "Basement lights"}, {"C3", "Closet light"}};
    data::RecordId id = 100;
    for (const auto& [code, desc] : older) {
        work.append();
        work.setInteger("ASSYID", id++);
        work.setText("CODE", code);
        work.setText("DESC", desc);
        work.setNumber("COUNT", 1);
        work.setNumber("UPDATE", 1);
        work.setBoolean("DELETEDX", false);
        work.post();
    }
    data().AssyTable.refresh();
    showTab(screen().*page);
    auto* plus = screen().findChild<widgets::DBNavigator*>(QLatin1String(navigator));
    ASSERT_NE(plus, nullptr);
    auto* grid = qobject_cast<widgets::DBGrid*>(screen().findChild<QWidget*>(
        QLatin1String(navigator) == QLatin1String("AssyNavigator1") ? "AssyGrid1" : "AssyGrid2"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 3);

    auto codes = [this] {
        QStringList out;
        for (const QVariantMap& row : rows("assy.DBF"))
            out << row.value("CODE").toString().trimmed() + "|" + row.value("DESC").toString().trimmed();
        return out;
    };
    const QStringList typed[] = {{"d4\r"}, {"e5\r"}, {"f6\tFurnace\r"}, {"g7\r"}};
    QStringList expected{"A1|Attic fan", "B2|Basement lights", "C3|Closet light"};
    for (const QStringList& keys : typed) {
        press(plus, NavigateButton::Insert);
        // The focus is in the new, empty row; the typed keys go to it.
        ASSERT_EQ(QApplication::focusWidget(), grid);
        const int current = grid->gridModel().currentRow();
        EXPECT_EQ(grid->currentIndex().row(), current);
        EXPECT_EQ(grid->model()->index(current, 0).data().toString().trimmed(), QString());
        typeKeys(keys[0]);
        const QStringList parts = keys[0].chopped(1).split('\t');
        expected << parts[0].toUpper() + "|" + parts.value(1);
        EXPECT_EQ(codes(), expected) << keys[0].toStdString();
    }
    EXPECT_EQ(grid->model()->rowCount(), 7);
}

// A new assembly typed with a description longer than the grid shows: the grid scrolls sideways
// only as far as the description's start, so the code column stays in sight while the description
// is typed and after it is stored.
TEST_P(AssemblyTyping, ANewAssemblyWithALongDescriptionLeavesTheCodeInSight)
{
    const auto& [page, navigator] = GetParam();
    const bool partsPage = QLatin1String(navigator) == QLatin1String("AssyNavigator1");
    showTab(screen().*page);
    auto* plus = screen().findChild<widgets::DBNavigator*>(QLatin1String(navigator));
    auto* grid = screen().findChild<widgets::DBGrid*>(partsPage ? "AssyGrid1" : "AssyGrid2");
    ASSERT_TRUE(plus && grid);
    for (const char* code : {"RF-ASSEMBLY-0001", "GUTTER-SEAMLESS-6"}) {
        SCOPED_TRACE(code);
        press(plus, NavigateButton::Insert);
        typeKeys(QString::fromLatin1(code) + "\t");
        typeKeys("Tear-off and reroof with architectural shingles, thirty year, ice and water shield");
        EXPECT_EQ(grid->columnViewportPosition(0), 0) << "while the description is typed";
        typeKeys("\r");
        // The description is cut rather than push the code out of sight; where the grid scrolls
        // sideways it stays at its start.
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(grid->columnViewportPosition(0), 0);
        EXPECT_EQ(rows("assy.DBF").back().value("CODE").toString().trimmed(), QLatin1String(code));
    }
}

// Esc in "Find an Assembly" leaves it as "Close" does: the whole list and its caption come back, the
// Display groups answer again, and "Find" opens the window once more.
TEST_P(AssemblyTyping, EscInTheFindWindowRestoresTheListAsCloseDoes)
{
    const auto& [page, navigator] = GetParam();
    const bool partsPage = QLatin1String(navigator) == QLatin1String("AssyNavigator1");
    std::unique_ptr<catalog::TFindAssy> window = screen().Assemblies->CreateFindWindow();
    showTab(screen().*page);
    auto* plus = screen().findChild<widgets::DBNavigator*>(QLatin1String(navigator));
    ASSERT_NE(plus, nullptr);
    for (const char* keys : {"PIPE-2IN\t2in steel pipe run\r", "BOX-1\tOutlet box\r", "FAN\tAttic fan\r"}) {
        press(plus, NavigateButton::Insert);
        typeKeys(QString::fromLatin1(keys));
    }
    auto* grid = screen().findChild<QTableView*>(partsPage ? "AssyGrid1" : "AssyGrid2");
    auto* panel = screen().findChild<QGroupBox*>(partsPage ? "AssyPanel" : "AssyPanel2");
    auto* find = screen().findChild<QPushButton*>(partsPage ? "CallFind1" : "CallFind2");
    auto* display = screen().findChild<widgets::RadioGroup*>(partsPage ? "AssySelection1" : "AssySelection2");
    auto* items =
        screen().findChild<widgets::RadioGroup*>(partsPage ? "PartsSelection" : "LaborItemSelection");
    ASSERT_TRUE(grid && panel && find && display && items);
    ASSERT_EQ(grid->model()->rowCount(), 3);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        press(find);
        ASSERT_TRUE(window->isVisible());
        // The phrase typed the first time is still there the second time.
        QTest::mouseClick(window->SearchText, Qt::LeftButton);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), window->SearchText);
        typeKeys(round == 0 ? "pipe\r" : "\r");
        EXPECT_EQ(window->StatusBar->text(), "1 assemblies found ");
        EXPECT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(panel->title(), "Assembly items matching find");
        EXPECT_EQ(items->itemIndex(), 1);
        typeKeys("\x1b");
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->FindWindowOpen);
        EXPECT_EQ(grid->model()->rowCount(), 3);
        EXPECT_EQ(panel->title(), "All assemblies");
        EXPECT_EQ(items->itemIndex(), 0);
    }
    // The Display group narrows the list again, as it does before any find.
    QList<QAbstractButton*> choices = display->findChildren<QAbstractButton*>();
    ASSERT_EQ(choices.size(), 2);
    press(choices[1]);
    EXPECT_EQ(display->itemIndex(), 1);
    EXPECT_NE(panel->title(), "All assemblies");
    // A click on the caption of "All" (a radio button takes clicks on its circle and caption only).
    QTest::mouseClick(choices[0], Qt::LeftButton, {}, QPoint(12, choices[0]->height() / 2));
    settle();
    EXPECT_EQ(display->itemIndex(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(panel->title(), "All assemblies");
}

INSTANTIATE_TEST_SUITE_P(Pages, AssemblyTyping,
                         ::testing::Values(std::pair{&core::TMainScreen::Materials, "AssyNavigator1"},
                                           std::pair{&core::TMainScreen::LaborRates, "AssyNavigator2"}),
                         [](const auto& info) { return std::string(info.param.second); });

} // namespace
} // namespace costrel::test

namespace costrel::test {
namespace {

// Renaming a vendor with the parts list showing that vendor's parts: every part of the old name takes
// the new one, and the part the user was on stays the current one.
class VendorRename : public TypingFixture {};

TEST_F(VendorRename, TheCurrentPartStaysCurrent)
{
    putRecords("parts.DBF", {{{"PARTID", 1}, {"CODE", "P1"}, {"VENDOR", "Acme"}},
                             {{"PARTID", 2}, {"CODE", "P2"}, {"VENDOR", "Bolt"}},
                             {{"PARTID", 3}, {"CODE", "P3"}, {"VENDOR", "Acme"}},
                             {{"PARTID", 4}, {"CODE", "P4"}, {"VENDOR", "Acme"}}});
    // The vendor field in use, as the setup's estimate fields page sets it.
    dataset::TableComponent& fields = data().FieldsTable;
    fields.first();
    fields.edit();
    fields.setBoolean("F4TYPE", true);
    fields.setText("F4NAME", "Vendor");
    fields.post();
    restart();
    showTab(screen().Materials);
    widgets::DBGrid* grid = screen().PartsGrid;
    const int code = column(grid, "CODE");
    clickCell(grid, 2, code);
    auto currentCode = [&] {
        return grid->model()->index(grid->gridModel().currentRow(), code).data().toString().trimmed();
    };
    ASSERT_EQ(currentCode(), "P3");

    auto* display = screen().findChild<widgets::RadioGroup*>("VendorFilterPanel1");
    ASSERT_NE(display, nullptr);
    const QList<QRadioButton*> items = display->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 3);
    QTest::mouseClick(items[2], Qt::LeftButton, {}, QPoint(6, items[2]->height() / 2)); // the vendor's parts
    settle();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_EQ(currentCode(), "P3");

    auto* name = screen().findChild<QLineEdit*>("VendorText1");
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Acme Supply");
    press(screen().findChild<QPushButton*>("ChangePartsVendor"));

    EXPECT_EQ(values("parts.DBF", "VENDOR"),
              QStringList({"Acme Supply", "Bolt", "Acme Supply", "Acme Supply"}));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(currentCode(), "P3");
    EXPECT_EQ(data().PartsTable.integer("PARTID"), 3);
}

} // namespace
} // namespace costrel::test
