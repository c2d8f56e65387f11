// The sheets of a window are left and entered before the control that takes the focus sees it,
// whatever kind of control it is, as the focus moves by mouse clicks.
#include "platform/widgets/sheet_focus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace costrel;

namespace {

// Notes the focus-in of a control, as its own enter step would run.
class EnterStep : public QObject {
public:
    // Parented to the control, so it goes when the control goes; the filter it installs is what
    // records the step.
    EnterStep(QWidget* control, QStringList& steps) : QObject(control), steps_(steps)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees the event before the control's own handler, so the note lands in the list
        // in the order focus reached each control, e.g. "second combo in".
        if (event->type() == QEvent::FocusIn)
            steps_ << watched->objectName() + QStringLiteral(" in");
        // Returning false lets the focus-in go on to the control, so the focus itself is not
        // disturbed.
        return false;
    }

private:
    // A reference into the fixture's list, shared by every EnterStep and by the sheet callbacks,
    // so all steps fall into one ordered list.
    QStringList& steps_;
};

// Several rounds, so events posted while others are handled, such as focus changes after a click,
// have run before the test looks.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class SheetFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // From left to right: the outside edit, then the "first" and "second" sheets, each a group
        // box holding an edit, an editable combo and a table.
        auto* layout = new QHBoxLayout(&window);
        outside = new QLineEdit(&window);
        outside->setObjectName("outside");
        new EnterStep(outside, steps);
        layout->addWidget(outside);
        std::vector<widgets::SheetFocus::Sheet> sheets;
        for (const char* name : {"first", "second"}) {
            auto* sheet = new QGroupBox(QString::fromLatin1(name), &window);
            layout->addWidget(sheet);
            auto* sheetLayout = new QVBoxLayout(sheet);
            auto* edit = new QLineEdit(sheet);
            edit->setObjectName(QStringLiteral("%1 edit").arg(name));
            auto* combo = new QComboBox(sheet);
            combo->setEditable(true);
            combo->setObjectName(QStringLiteral("%1 combo").arg(name));
            auto* table = new QTableView(sheet);
            table->setObjectName(QStringLiteral("%1 table").arg(name));
            table->setModel(&model);
            for (QWidget* control : std::initializer_list<QWidget*>{edit, combo, table}) {
                sheetLayout->addWidget(control);
                new EnterStep(control, steps);
            }
            const QString sheetName = QString::fromLatin1(name);
            // Each sheet is its group box with an enter and an exit callback that record "enter
            // first", "exit first" and so on, in the same list as the controls' focus-ins.
            sheets.push_back({sheet, [this, sheetName] { steps << "enter " + sheetName; },
                              [this, sheetName] { steps << "exit " + sheetName; }});
        }
        // Made only once every sheet and control exists, and given the whole list at once.
        new widgets::SheetFocus(&window, std::move(sheets));
        window.resize(900, 300);
        window.show();
        // Made active, so that a click gives focus to the control under it.
        QApplication::setActiveWindow(&window);
        settle();
        // Focus starts outside both sheets, and the steps this start-up made are cleared, so each
        // test sees only its own clicks.
        click(outside);
        steps.clear();
    }

    static void click(QWidget* control)
    {
        // A table takes mouse presses on its viewport, so the click goes there.
        if (auto* table = qobject_cast<QTableView*>(control))
            control = table->viewport();
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
        settle();
    }

    QWidget* control(const QString& name) { return window.findChild<QWidget*>(name); }

    // Three rows and two columns, shared by both tables, so a click at (5, 5) lands on a cell.
    // Declared before the window, so it outlives the tables.
    QStandardItemModel model{3, 2};
    QWidget window;
    QLineEdit* outside = nullptr;
    QStringList steps;
};

// Name endings: with "first " or "second " in front they give the controls' object names.
const char* const kinds[] = {"edit", "combo", "table"};

TEST_F(SheetFocusTest, TheSheetIsEnteredBeforeEachKindOfControlAndLeftBeforeTheNext)
{
    for (const char* kind : kinds) {
        const QString name = QStringLiteral("second ") + QLatin1String(kind);
        SCOPED_TRACE(name.toStdString());
        click(control(name));
        ASSERT_EQ(QApplication::focusWidget(), control(name));
        click(outside);
        // The sheet is entered before the control sees the focus, and left before the outside edit
        // does.
        EXPECT_EQ(steps, QStringList({"enter second", name + " in", "exit second", "outside in"}));
        steps.clear();
    }
}

TEST_F(SheetFocusTest, FromOneSheetToAnotherTheOldIsLeftAndTheNewEnteredBeforeTheControl)
{
    for (const char* from : kinds)
        for (const char* to : kinds) {
            const QString first = QStringLiteral("first ") + QLatin1String(from);
            const QString second = QStringLiteral("second ") + QLatin1String(to);
            SCOPED_TRACE((first + " to " + second).toStdString());
            click(control(first));
            steps.clear();
            click(control(second));
            EXPECT_EQ(steps, QStringList({"exit first", "enter second", second + " in"}));
            // Moving inside a sheet enters and leaves nothing.
            steps.clear();
            click(control(QStringLiteral("second edit")));
            click(control(QStringLiteral("second table")));
            // When the move went to "second edit", that edit already has the focus, so clicking it
            // again gives no focus-in and the first expected step is dropped.
            EXPECT_EQ(steps, QStringList({"second edit in", "second table in"}).mid(to == kinds[0] ? 1 : 0));
            click(outside);
            steps.clear();
        }
}

} // namespace
