// The estimate list of the Estimate tab used with the mouse and the keyboard alone: a description is
// typed over an estimate's automatic name, and its estimator is picked from the list of estimators.
// The price override window is left with Esc and opened again. projects.dbf and estimate.dbf are read
// back by dbfread.
#include "estimates/customers_page.h"
#include "estimates/enter_price.h"
#include "estimates/estimate_grid.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/radio_group.h"
#include "typing_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

const QStringList Estimators{"Ann Baker", "Ben Cole", "ann baker"};

class EstimateListTyping : public TypingFixture {
protected:
    void SetUp() override
    {
        TypingFixture::SetUp();
        showTab(screen().MySelf);
        for (const QString& name : Estimators) {
            press(page().AddEstimator);
            typeKeys(name + "\r");
        }
        showTab(screen().Customers);
        press(screen().CustomersTab->CustomerNavigator, NavigateButton::Insert);
        typeKeys("Smith Roofing\r");
        showTab(screen().Estimate);
        press(page().AddProject);
        press(page().AddProject);
        ASSERT_EQ(list()->model()->rowCount(), 2);
    }

    estimates::EstimatePage& page() { return *screen().EstimateTab; }
    widgets::DBGrid* list() { return page().ProjectGrid; }

    // The live estimates as stored, by description.
    std::map<QString, QVariantMap> estimates()
    {
        std::map<QString, QVariantMap> out;
        for (const QVariantMap& row : rows("projects.dbf"))
            if (!row.value("DELETEDX").toBool())
                out[row.value("DESC").toString().trimmed()] = row;
        return out;
    }

    QStringList descriptions()
    {
        QStringList out;
        for (const auto& [desc, row] : estimates())
            out << desc;
        return out;
    }

    QString shown(int row, const char* field)
    {
        return list()->model()->index(row, column(list(), field)).data().toString().trimmed();
    }

    int rowOf(const QString& desc)
    {
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            if (shown(row, "DESC") == desc)
                return row;
        ADD_FAILURE() << "no estimate " << desc.toStdString();
        return 0;
    }
};

// A click on the current cell and typing, F2, and a double click each open the description's editor;
// Esc drops what was typed; the Date column takes nothing.
TEST_F(EstimateListTyping, DescriptionsAreTypedInPlace)
{
    ASSERT_EQ(descriptions(), (QStringList{"Smith Roofing 1", "Smith Roofing 2"}));
    const int desc = column(list(), "DESC");

    typeInCell(list(), rowOf("Smith Roofing 1"), desc, "Kitchen rewire\r");
    EXPECT_EQ(descriptions(), (QStringList{"Kitchen rewire", "Smith Roofing 2"}));

    clickCell(list(), rowOf("Smith Roofing 2"), desc);
    typeKeys(QStringLiteral("\x02") + "Attic fan\r");
    EXPECT_EQ(descriptions(), (QStringList{"Attic fan", "Kitchen rewire"}));

    const int attic = rowOf("Attic fan");
    clickCell(list(), attic, desc);
    const QRect cell = list()->visualRect(list()->model()->index(attic, desc));
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "a double click opens the description's editor";
    EXPECT_EQ(editor->text(), "Attic fan");
    typeKeys("Garage\r");
    EXPECT_EQ(descriptions(), (QStringList{"Garage", "Kitchen rewire"}));

    clickCell(list(), rowOf("Garage"), desc);
    typeKeys(QStringLiteral("\x02") + "Dropped\x1b");
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(descriptions(), (QStringList{"Garage", "Kitchen rewire"}));

    // The window's caption names the estimate by its new description.
    EXPECT_TRUE(screen().windowTitle().contains("Garage")) << screen().windowTitle().toStdString();

    const int date = column(list(), "SDATE");
    const QString dated = shown(rowOf("Garage"), "SDATE");
    clickCell(list(), rowOf("Garage"), date);
    typeKeys(QStringLiteral("\x02") + "Jan 01, 2000\r");
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(shown(rowOf("Garage"), "SDATE"), dated);
}

// The Estimator cell opens a drop-down of the live estimators, 11 rows high; the pick is stored and
// re-dates the estimate. A name typed over the pick is taken as typed.
TEST_F(EstimateListTyping, EstimatorsArePickedFromTheirList)
{
    const int estimator = column(list(), "ESTNAME");
    const int row = rowOf("Smith Roofing 2");
    clickCell(list(), row, estimator);
    typeKeys(QStringLiteral("\x02"));
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    if (!combo && QApplication::focusWidget())
        combo = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
    ASSERT_NE(combo, nullptr) << "F2 on the Estimator opens its pick list";
    EXPECT_EQ(combo->maxVisibleItems(), 11);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    EXPECT_EQ(offered, Estimators);

    // Alt+Down drops the list down; Down and Return pick the next name, Return stores it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    settle();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(combo->currentText(), Estimators[1]);
    typeKeys("\r");
    std::map<QString, QVariantMap> stored = estimates();
    EXPECT_EQ(stored["Smith Roofing 2"].value("ESTNAME").toString(), Estimators[1]);
    // A new estimate took the estimator current on the My company tab, the one typed last.
    EXPECT_EQ(stored["Smith Roofing 1"].value("ESTNAME").toString(), Estimators[2]);
    EXPECT_GT(stored["Smith Roofing 2"].value("ADATE").toDouble(),
              stored["Smith Roofing 1"].value("ADATE").toDouble());

    // Typing over the pick stores the typed name; a double click opens the editor as well.
    const QRect cell = list()->visualRect(list()->model()->index(rowOf("Smith Roofing 1"), estimator));
    clickCell(list(), rowOf("Smith Roofing 1"), estimator);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    typeKeys("Cara Dunn\r");
    EXPECT_EQ(estimates()["Smith Roofing 1"].value("ESTNAME").toString(), "Cara Dunn");
}

// An editor opened on an estimate's description, with nothing typed or with a new name typed, then
// a command that changes the list's rows before the editor is closed: the typed name goes to the
// estimate the editor was opened on, and no other estimate is renamed. The editor opens as a person
// opens it, by a click on the current cell; sometimes the command comes before the click's wait for
// a double click is over.
struct OpenEditorCase {
    const char* name;
    QString typed;       // empty: nothing typed
    bool waitForEditor;  // the command comes only once the editor has opened
    const char* command; // "new", "sort", "tab", "remove"
};

TEST_F(EstimateListTyping, AnOpenEditorStoresIntoItsOwnEstimateOnly)
{
    const OpenEditorCase cases[] = {
        {"nothing typed, New estimate", {}, true, "new"},
        {"nothing typed, New estimate at once", {}, false, "new"},
        {"typed, New estimate", "Kitchen job", true, "new"},
        {"nothing typed, sort by Date", {}, true, "sort"},
        {"typed, sort by Estimator", "Attic", true, "sort"},
        {"typed, other tab", "Porch", true, "tab"},
        {"nothing typed, other tab at once", {}, false, "tab"},
    };
    const int desc = column(list(), "DESC");
    for (const OpenEditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        page().ProjectSortBy->setItemIndex(0);
        settle();
        QStringList expected = descriptions();
        ASSERT_GE(expected.size(), 2);
        const QString edited = shown(1, "DESC");
        clickCell(list(), 1, desc);
        clickCell(list(), 1, desc); // the current cell: its editor opens after the double-click time
        if (c.waitForEditor || !c.typed.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return list()->isCellEditorOpen(); }, 3000));
            if (!c.typed.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), c.typed);
        }
        if (!c.typed.isEmpty())
            expected.replace(expected.indexOf(edited), c.typed);
        if (QLatin1String(c.command) == QLatin1String("new")) {
            press(page().AddProject);
            expected << QStringLiteral("Smith Roofing %1").arg(expected.size() + 1);
        } else if (QLatin1String(c.command) == QLatin1String("sort")) {
            const QList<QRadioButton*> items = page().ProjectSortBy->findChildren<QRadioButton*>();
            ASSERT_EQ(items.size(), 3);
            press(items[c.typed.isEmpty() ? 2 : 1]);
        } else {
            showTab(screen().Customers);
            showTab(screen().Estimate);
        }
        // The double-click time passes; then another row is clicked, which stores any editor.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        clickCell(list(), 0, desc);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        if (list()->isCellEditorOpen())
            typeKeys("\x1b");
        expected.sort();
        EXPECT_EQ(descriptions(), expected);
        EXPECT_EQ(list()->model()->rowCount(), expected.size());
    }
}

// Esc in the price override leaves it as its close box does: nothing is written, and a double click
// on "Price per" opens it again, on the row double-clicked then.
TEST_F(EstimateListTyping, EscLeavesThePriceOverrideFreeToOpenAgain)
{
    dataset::TableComponent& parts = data().PartsTable3;
    for (const auto& [id, code, price] : {std::tuple{1, "BOX-4", 2.5}, std::tuple{2, "SWITCH", 3.2}}) {
        parts.append();
        parts.setInteger("PARTID", id);
        parts.setText("CODE", code);
        parts.setText("DESC", code);
        parts.setInteger("TYPE", 2);
        parts.setNumber("PRICE", price);
        parts.setText("TYPESTR", "cw");
        parts.setBoolean("DELETEDX", false);
        parts.setNumber("UPDATE", 1);
        parts.post();
    }
    data().PartsTable.refresh();
    showTab(screen().Materials);
    boxes.answerNext(widgets::MessageButton::Ok);
    press(screen().findChild<QPushButton*>(QStringLiteral("AddAllParts")));
    boxes.clear();
    showTab(screen().Estimate);
    widgets::DBGrid* items = screen().EstimateGrid;
    ASSERT_EQ(items->model()->rowCount(), 2);
    estimates::TEnterPrice& window = screen().EstimateItems->grid().enterPrice();
    const int price = column(items, "cPrice");
    auto doubleClickPrice = [&](int row) {
        clickCell(items, row, price);
        QTest::mouseDClick(items->viewport(), Qt::LeftButton, {},
                           items->visualRect(items->model()->index(row, price)).center());
        settle();
    };
    auto storedPrices = [this] {
        QStringList out;
        for (const QVariantMap& row : rows("estimate.dbf"))
            out << row.value("CODE").toString().trimmed() + "=" + row.value("PRICE").toString();
        return out;
    };
    const QStringList before = storedPrices();

    for (int round = 0; round < 2; ++round) {
        doubleClickPrice(round);
        ASSERT_TRUE(window.isVisible()) << "round " << round;
        EXPECT_EQ(window.windowTitle(), "Enter new price per amount");
        ASSERT_EQ(QApplication::focusWidget(), window.Amount);
        typeKeys("99\x1b");
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.isOpen());
        EXPECT_EQ(storedPrices(), before);
    }

    doubleClickPrice(1);
    ASSERT_TRUE(window.isVisible());
    const QString code = items->model()->index(1, column(items, "CODE")).data().toString().trimmed();
    EXPECT_EQ(window.Amount->text(), code == "BOX-4" ? "2.5" : "3.2");
    typeKeys("4.75\r");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(storedPrices().contains(code + "=4.75")) << storedPrices().join(' ').toStdString();
    EXPECT_EQ(screen().statusText(0), "Price per updated");
}

} // namespace
} // namespace costrel::test
