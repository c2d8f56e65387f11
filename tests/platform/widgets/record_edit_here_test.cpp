// Views of this program on one record, each through its own table of the file (as windows and tabs of
// the program are): a view that starts to change the record while another holds a change of it is told
// at once that the change is under way elsewhere in this program, takes no key and waits for nothing;
// once the first has stored or dropped its change, the second changes the record as stored.
#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_fixture.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/record_edit.h"
#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace costrel;
using dataset::TableComponent;

namespace {

class RecordEditHereTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (TableComponent* t : {&first, &second, &third}) {
            parts.setUp(*t);
            t->setCaptionField("CODE");
            t->open();
            ASSERT_TRUE(t->locate("PARTID", 2)); // P998, priced 0.50
        }
        auto* layout = new QHBoxLayout(&window);
        for (auto [grid, source] :
             {std::pair{&firstGrid, &firstSource}, std::pair{&secondGrid, &secondSource}}) {
            grid->setDataSource(source);
            grid->setColumns({{"CODE", "Code", 12}, {"PRICE", "Price", 8}});
            grid->setEditable(true);
            layout->addWidget(grid);
        }
        box.setDataSource(&thirdSource);
        box.setDataField("CODE");
        layout->addWidget(&box);
        navigator.setDataSource(&thirdSource);
        layout->addWidget(&navigator);
        window.resize(1000, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A click on the grid's price cell of the record, from another row first: a click on the current
    // row would open its editor.
    static void clickPrice(widgets::DBGrid& grid)
    {
        const int row = grid.gridModel().currentRow();
        for (const int r : {row == 0 ? 1 : 0, row})
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualRect(grid.model()->index(r, 1)).center());
    }
    // A click on another row, which stores the change of the row left.
    static void leaveRow(widgets::DBGrid& grid)
    {
        const int other = grid.gridModel().currentRow() == 0 ? 1 : 0;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(other, 0)).center());
    }
    // A key to whatever has the focus, as the keyboard delivers it.
    static void key(Qt::Key k)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k);
    }
    // The code box entered and "X" typed at the end of the code.
    void typeIntoBox()
    {
        QTest::mouseClick(&box, Qt::LeftButton);
        ASSERT_TRUE(box.hasFocus());
        key(Qt::Key_End);
        QTest::keyClicks(&box, "X");
    }
    static bool editorOpen(widgets::DBGrid& grid) { return grid.isCellEditorOpen(); }
    static QString editorText()
    {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor ? editor->text() : QString();
    }

    // PARTID 2 as the file holds it.
    std::pair<QString, double> stored()
    {
        TableComponent reader{"reader"};
        parts.setUp(reader);
        reader.open();
        EXPECT_TRUE(reader.locate("PARTID", 2));
        return {reader.text("CODE"), reader.number("PRICE")};
    }

    test::PartsFolder parts{5};
    TableComponent first{"PartsTable"}, second{"PartsTable2"}, third{"PartsTable3"};
    dataset::DataSource firstSource{&first}, secondSource{&second}, thirdSource{&third};
    QWidget window;
    widgets::DBGrid firstGrid{&window}, secondGrid{&window};
    widgets::DBEdit box{&window};
    widgets::DBNavigator navigator{&window};
    test::MessageRecorder boxes;
};

const QString HeldHere = widgets::RecordHeldHereText(QStringLiteral("P998"));

// A box holds its change of the record until it is stored or dropped: a key or F2 in either grid on the
// record meanwhile is refused with one box that names the record and says where it is being changed.
TEST_F(RecordEditHereTest, AnotherViewIsToldTheChangeIsUnderWayInThisProgram)
{
    EXPECT_EQ(HeldHere, "P998 is already being changed elsewhere in Costrel Works; finish that change first");
    typeIntoBox();
    ASSERT_EQ(box.text(), "P998X");
    ASSERT_EQ(third.state(), TableComponent::State::Edit);

    const struct {
        const char* name;
        widgets::DBGrid& grid;
        Qt::Key key;
    } tries[] = {
        {"a key in a grid", firstGrid, Qt::Key_9},
        {"F2 in a grid", firstGrid, Qt::Key_F2},
        {"a key in another grid", secondGrid, Qt::Key_9},
        {"F2 in another grid", secondGrid, Qt::Key_F2},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(t.name);
        clickPrice(t.grid);
        key(t.key);
        EXPECT_EQ(boxes.texts(), QStringList{HeldHere});
        boxes.clear();
        EXPECT_FALSE(editorOpen(firstGrid));
        EXPECT_FALSE(editorOpen(secondGrid));
        EXPECT_EQ(first.state(), TableComponent::State::Browse);
        EXPECT_EQ(second.state(), TableComponent::State::Browse);
        EXPECT_EQ(third.text("CODE"), "P998X") << "the box's change is kept";
    }
    EXPECT_EQ(stored(), std::pair(QStringLiteral("P998"), 0.5));

    // Stored, the box's change lets the record go; a grid's change then starts from it.
    QTest::mouseClick(navigator.button(widgets::NavigateButton::Post), Qt::LeftButton);
    EXPECT_EQ(stored(), std::pair(QStringLiteral("P998X"), 0.5));
    clickPrice(secondGrid);
    key(Qt::Key_7);
    EXPECT_EQ(editorText(), "7");
    key(Qt::Key_Return);
    leaveRow(secondGrid);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(stored(), std::pair(QStringLiteral("P998X"), 7.0));
}

// Esc in the box drops its change and lets the record go: a grid then changes the record as stored.
TEST_F(RecordEditHereTest, AViewChangesTheRecordOnceTheOtherDropsItsChange)
{
    typeIntoBox();
    clickPrice(firstGrid);
    key(Qt::Key_F2);
    EXPECT_EQ(boxes.texts(), QStringList{HeldHere});
    boxes.clear();

    QTest::mouseClick(&box, Qt::LeftButton);
    key(Qt::Key_Escape);
    EXPECT_EQ(third.state(), TableComponent::State::Browse);
    EXPECT_EQ(box.text(), "P998");

    clickPrice(firstGrid);
    key(Qt::Key_F2);
    EXPECT_EQ(editorText().toDouble(), 0.5);
    key(Qt::Key_Escape);
    key(Qt::Key_3);
    key(Qt::Key_Return);
    leaveRow(firstGrid);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(stored(), std::pair(QStringLiteral("P998"), 3.0));
}

// A grid stores its change when it is left, so a box typed into next takes the record at once, from
// the value the grid stored: neither change is lost.
TEST_F(RecordEditHereTest, AGridLeftStoresItsChangeAndTheNextViewStartsFromIt)
{
    clickPrice(firstGrid);
    key(Qt::Key_7);
    ASSERT_EQ(editorText(), "7");
    typeIntoBox();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(box.text(), "P998X");
    QTest::mouseClick(navigator.button(widgets::NavigateButton::Post), Qt::LeftButton);
    EXPECT_EQ(stored(), std::pair(QStringLiteral("P998X"), 7.0));
}

} // namespace
