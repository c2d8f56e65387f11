// Two workstations on one data folder, each its own process, change the same record: the one that
// starts second is told at once that the record is being changed elsewhere and its typing is not
// taken; once the first has stored or dropped its change, the second changes the value as stored.
// Each workstation is this test program run again as RecordEditWorkstation.DISABLED_FollowsOrders, steered
// line by line through its standard input; after each order it writes what its window shows.
#include "program_fixture.h"
#include "support/dbf_rows.h"
#include "support/temp_folder.h"
#include "typing_fixture.h"
#include "workstation_process.h"

#include "platform/dbf/table.h"
#include "platform/widgets/record_edit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <iostream>
#include <string>

namespace costrel::test {
namespace {

const char* const WorkstationHome = "COSTREL_RECORD_EDIT_WORKSTATION_HOME";

// Keys of an order, with <CR>, <ESC> and <F2> for Return, Esc and F2, as typeKeys takes them.
QString keysOf(QString text)
{
    return text.replace("<CR>", "\r").replace("<ESC>", "\x1b").replace("<F2>", "\x02");
}

// One workstation: the program started on the shared home. Orders, one a line:
//   tab parts|customers      a click on the tab
//   cell CODE FIELD          a click on the Parts grid's cell of the part CODE, column FIELD
//   keys KEYS                keys to whatever has the focus
//   contact KEYS             a click into the customer's contact box, then the keys
// After each it writes "shown EDITOR|CELL|CONTACT|BOXES": the open cell editor's text ("-" when none),
// the last cell clicked as the grid shows it, the contact box's text and the boxes shown since.
class RecordEditWorkstation : public TypingFixture {
protected:
    void SetUp() override
    {
        const QByteArray home = qgetenv(WorkstationHome);
        if (home.isEmpty())
            GTEST_SKIP() << "run by RecordEditOnTwoWorkstations as one of its workstations";
        qputenv("COSTREL_HOME", home);
        TypingFixture::SetUp();
    }

    int rowOf(const QString& code)
    {
        widgets::DBGrid* grid = screen().PartsGrid;
        const int column = gridColumn(grid, "CODE");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, column).data().toString().trimmed() == code)
                return row;
        ADD_FAILURE() << "no part " << code.toStdString();
        return 0;
    }

    void report()
    {
        widgets::DBGrid* grid = screen().PartsGrid;
        auto* editor =
            grid->isCellEditorOpen() ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
        const QString cell = code_.isEmpty()
                                 ? QString()
                                 : grid->model()
                                       ->index(rowOf(code_), gridColumn(grid, field_.toLatin1().constData()))
                                       .data()
                                       .toString()
                                       .trimmed();
        auto* contact = screen().Customers->findChild<QLineEdit*>("DBEdit2");
        const QString line = QStringList{editor ? editor->text() : QStringLiteral("-"), cell,
                                         contact ? contact->text() : QString(), boxes.texts().join(" // ")}
                                 .join(u'|');
        boxes.clear();
        std::cout << "shown " << line.toStdString() << std::endl;
    }

    QString code_, field_;
};

TEST_F(RecordEditWorkstation, DISABLED_FollowsOrders)
{
    showTab(screen().Materials);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString order = QString::fromStdString(line);
        const QString verb = order.section(u' ', 0, 0), rest = order.section(u' ', 1);
        if (verb == "tab")
            showTab(rest == "parts" ? screen().Materials : screen().Customers);
        else if (verb == "cell") {
            code_ = rest.section(u' ', 0, 0);
            field_ = rest.section(u' ', 1, 1);
            widgets::DBGrid* grid = screen().PartsGrid;
            const int row = rowOf(code_);
            // A click on the row already current opens its cell's editor once the double-click time
            // has passed: the row is come to from another, as a click to start typing at once.
            if (grid->gridModel().currentRow() == row)
                clickCell(grid, row == 0 ? 1 : 0, gridColumn(grid, "DESC"));
            clickCell(grid, row, gridColumn(grid, field_.toLatin1().constData()));
        } else if (verb == "keys")
            typeKeys(keysOf(rest));
        else if (verb == "contact") {
            auto* contact = screen().Customers->findChild<QLineEdit*>("DBEdit2");
            ASSERT_NE(contact, nullptr);
            QTest::mouseClick(contact, Qt::LeftButton);
            settle();
            typeKeys(keysOf(rest));
        }
        report();
    }
}

class Workstation : public test::WorkstationProcess {
public:
    explicit Workstation(const QString& home)
        : WorkstationProcess(WorkstationHome, home,
                             QStringLiteral("RecordEditWorkstation.DISABLED_FollowsOrders"))
    {
    }
    bool ready() { return lineStartingWith("ready") == "ready"; }
    // Gives an order and returns what the window shows once it is carried out.
    struct Shown {
        QString editor, cell, contact, boxes;
    };
    Shown order(const QString& text)
    {
        write(text);
        const QString line = lineStartingWith("shown ");
        EXPECT_TRUE(line.startsWith("shown ")) << text.toStdString() << ": " << output().toStdString();
        const QStringList parts = line.mid(6).split(u'|');
        return parts.size() == 4 ? Shown{parts[0], parts[1], parts[2], parts[3]} : Shown{};
    }
};

class RecordEditOnTwoWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramRun run;
        run.start();
        dataFolder_ = run.screen.State.DataFolder;
        dbf::Table parts;
        parts.open(dataFolder_, "parts.DBF");
        for (const auto& [id, code, price] : {std::tuple{1, "BRK20", 12.5}, std::tuple{2, "CLP10", 3.0}}) {
            parts.clearBuffer();
            parts.setInteger("PARTID", id);
            parts.setText("CODE", QString::fromLatin1(code));
            parts.setText("DESC", QStringLiteral("Part %1").arg(code));
            parts.setNumber("PRICE", price);
            parts.setNumber("UPDATE", 1);
            parts.append();
        }
        parts.close();
        AppendCustomer(run, 1, QStringLiteral("Maple Ridge"));
        run.screen.State.AutoBackupOff = true;
        run.shutDown();
    }

    QVariant stored(const char* file, const char* field, int record = 0)
    {
        const QList<QVariantMap> rows = dbfRows(dataFolder_ + u'/' + QLatin1String(file));
        return record < rows.size() ? rows[record].value(QLatin1String(field)) : QVariant();
    }
    double price() { return stored("parts.DBF", "PRICE").toDouble(); }

    ScopedHome home_;
    QString dataFolder_;
};

const QString HeldText = widgets::RecordHeldElsewhereText(QStringLiteral("BRK20"));

TEST_F(RecordEditOnTwoWorkstations, TheSecondIsToldAtOnceAndChangesTheValueAsStored)
{
    Workstation first(home_.path()), second(home_.path());
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(HeldText, "BRK20 is being changed on another workstation; try again when it is saved");

    first.order("cell BRK20 PRICE");
    Workstation::Shown typing = first.order("keys 14.25");
    EXPECT_EQ(typing.editor, "14.25");
    EXPECT_EQ(typing.boxes, "");

    const QString before = second.order("cell BRK20 PRICE").cell;
    // One key: a box that is up takes the keys typed after it.
    Workstation::Shown refused = second.order("keys 1");
    EXPECT_EQ(refused.boxes, HeldText) << "one box, naming the part by its code";
    EXPECT_EQ(refused.editor, "-") << "the typing was taken";
    EXPECT_EQ(refused.cell, before);
    refused = second.order("keys <F2>");
    EXPECT_EQ(refused.boxes, HeldText);
    EXPECT_EQ(refused.editor, "-");
    EXPECT_EQ(price(), 12.5);

    const Workstation::Shown posted = first.order("keys <CR>");
    EXPECT_EQ(posted.boxes, "");
    EXPECT_EQ(price(), 14.25);
    EXPECT_EQ(posted.cell.toDouble(), 14.25);

    // The edit starts from the value the first workstation stored, not the one drawn before.
    const Workstation::Shown editing = second.order("keys <F2>");
    EXPECT_EQ(editing.boxes, "");
    EXPECT_EQ(editing.editor.toDouble(), 14.25);
    EXPECT_EQ(editing.cell.toDouble(), 14.25);
    const Workstation::Shown stored = second.order("keys 15.75<CR>");
    EXPECT_EQ(stored.boxes, "");
    EXPECT_EQ(price(), 15.75);
    EXPECT_EQ(stored.cell.toDouble(), 15.75);

    EXPECT_TRUE(first.endsWell());
    EXPECT_TRUE(second.endsWell());
}

// Every way of leaving a change lets the record go: the other workstation then changes it, starting
// from what is stored (a value typed and taken by leaving the row, or the value as it was).
TEST_F(RecordEditOnTwoWorkstations, LeavingTheChangeLetsTheRecordGo)
{
    Workstation first(home_.path()), second(home_.path());
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    second.order("cell BRK20 PRICE");
    struct Case {
        const char* name;
        const char* hold;    // keys that start the change on the first workstation
        const char* release; // what lets it go
        double stored;       // the price afterwards
    };
    const Case cases[] = {
        {"Esc drops what was typed", "keys 9", "keys <ESC>", 12.5},
        {"F2 then Esc", "keys <F2>", "keys <ESC>", 12.5},
        {"leaving the row stores what was typed", "keys 9", "cell CLP10 PRICE", 9},
        {"leaving the row after F2", "keys <F2>", "cell CLP10 PRICE", 9},
        {"a change of tab", "keys 7", "tab customers", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.order("tab parts");
        first.order("cell BRK20 PRICE");
        first.order(c.hold);
        EXPECT_EQ(second.order("keys <F2>").boxes, HeldText);
        first.order(c.release);
        EXPECT_EQ(price(), c.stored);
        const Workstation::Shown shown = second.order("keys <F2>");
        EXPECT_EQ(shown.boxes, "");
        EXPECT_EQ(shown.editor.toDouble(), c.stored);
        second.order("keys <ESC>");
    }
    EXPECT_TRUE(first.endsWell());
    EXPECT_TRUE(second.endsWell());
    EXPECT_EQ(price(), 7);
}

// A program killed while it changes a record holds it no longer.
TEST_F(RecordEditOnTwoWorkstations, AKilledProgramHoldsNothing)
{
    Workstation first(home_.path()), second(home_.path());
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    first.order("cell BRK20 PRICE");
    EXPECT_EQ(first.order("keys 14").editor, "14");
    second.order("cell BRK20 PRICE");
    EXPECT_EQ(second.order("keys 1").boxes, HeldText);
    first.kill();
    const Workstation::Shown shown = second.order("keys 5<CR>");
    EXPECT_EQ(shown.boxes, "");
    EXPECT_EQ(price(), 5);
    EXPECT_TRUE(second.endsWell());
}

// A data-aware box holds its record from the first key that changes it, as a grid cell does.
TEST_F(RecordEditOnTwoWorkstations, ABoxOnARecordBeingChangedElsewhereTakesNoKey)
{
    Workstation first(home_.path()), second(home_.path());
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    first.order("tab customers");
    second.order("tab customers");
    EXPECT_EQ(first.order("contact Pat").contact, "Pat");
    const Workstation::Shown refused = second.order("contact L");
    EXPECT_EQ(refused.boxes, widgets::RecordHeldElsewhereText(QStringLiteral("Maple Ridge")));
    EXPECT_EQ(refused.contact, "");
    first.order("tab parts"); // stores the customer
    EXPECT_EQ(stored("company.dbf", "CONTACT1").toString(), "Pat");
    const Workstation::Shown typed = second.order("contact Lee");
    EXPECT_EQ(typed.boxes, "");
    EXPECT_EQ(typed.contact, "PatLee") << "the typing did not start from the stored contact";
    second.order("tab parts");
    EXPECT_EQ(stored("company.dbf", "CONTACT1").toString(), "PatLee");
    EXPECT_TRUE(first.endsWell());
    EXPECT_TRUE(second.endsWell());
}

} // namespace
} // namespace costrel::test
